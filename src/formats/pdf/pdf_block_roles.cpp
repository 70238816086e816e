#include "pdf_text_rules.h"

// What a block of a PDF page is, beyond its lines: whether it can be a
// heading and how deep its number puts it, and the page's footnotes with
// the raised marks that refer to them. For pdf_page_structure.cpp.

#include <algorithm>
#include <limits>

#include <QHash>
#include <QRegularExpression>

#include "pdf_page_lines.h"

namespace PdfTextRules {

// Whether a block's text can be a heading at all: words (a run of two
// letters at least, three letters in all, most of its characters letters),
// no mathematical sign, a first letter not in lower case, and not a
// figure's or table's caption, a page's number or an equation's ("(2)").
bool couldBeHeading(const QString &text)
{
    static const QRegularExpression caption(
        QStringLiteral("^(?:fig(?:ure)?|tab(?:le)?|abb(?:ildung)?|tabelle|chart|scheme|listing|algorithm|plate)\\.?\\s*"
                       "[\\dIVX]+\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // A diagram's names of classes and stereotypes ("«CodeList»",
    // "CodeList::CL_Type") are no headings.
    if (text.contains(QStringLiteral("::")) || text.contains(QChar(0x00AB)) || text.contains(QLatin1Char('\\')))
        return false;
    int letters = 0, shown = 0, run = 0, longest = 0;
    QChar first;
    for (const QChar c : text) {
        if (c.category() == QChar::Symbol_Math)
            return false;
        if (c.isLetter()) {
            ++letters;
            longest = std::max(longest, ++run);
            if (first.isNull())
                first = c;
        } else {
            run = 0;
        }
        shown += !c.isSpace();
    }
    if (letters < 3 || longest < 2 || 2 * letters < shown || first.isLower() || isPageNumber(text))
        return false;
    return !caption.match(text).hasMatch();
}

bool isRunInLabel(const QString &text)
{
    static const QRegularExpression label(
        QStringLiteral("^(?:definition|theorem|lemma|corollary|proposition|remark|example|proof|conjecture|claim|"
                       "satz|beispiel|bemerkung|beweis|korollar|folgerung|d\\x{E9}finition|th\\x{E9}or\\x{E8}me|"
                       "exemple|remarque|preuve)\\b\\s*[\\d.]*\\s*[.:]?\\s*(?:\\([^)]*\\))?\\s*[.:]?$"),
        QRegularExpression::CaseInsensitiveOption);
    return label.match(text.trimmed()).hasMatch();
}

// How deep a heading's number puts it: "4" and "IV." 1, "4.2" and "A.1" 2,
// "4.2.1" 3...; 0 where the text starts with no such number.
int numberingDepth(const QString &text)
{
    static const QRegularExpression numbered(QStringLiteral(
        "^(?:(\\d{1,2}(?:\\.\\d{1,2}){0,4})\\.?|([A-Z])((?:\\.\\d{1,2})+)\\.?|([IVX]{1,5})\\.)\\s+(?=\\p{Lu})"));
    const QRegularExpressionMatch m = numbered.match(text);
    if (!m.hasMatch())
        return 0;
    if (!m.captured(1).isEmpty())
        return std::min(6, int(m.captured(1).count(QLatin1Char('.'))) + 1);
    if (!m.captured(2).isEmpty())
        return std::min(6, int(m.captured(3).count(QLatin1Char('.'))) + 1);
    return 1;
}

// A short line all in one face over a line that starts in another, at
// about its size (faces of one size differ in their boxes' heights): a
// heading over its paragraph where the fonts do not say which is bold (a
// publisher's faces named by number).
bool endsInOwnFace(const Line &a, const Line &b)
{
    if (a.face <= 0 || b.startFace == a.face || b.startFace == 0 || a.text.size() > 80 || a.height < 0.9 * b.height
        || a.height > 1.15 * b.height || a.box.right() > b.box.right() - 2 * a.height || isRunInLabel(a.text))
        return false;
    int letters = 0, shown = 0;
    for (const QChar c : a.text) {
        letters += c.isLetter();
        shown += !c.isSpace();
    }
    return letters >= 3 && 4 * letters >= 3 * shown && startsCapital(a.text);
}

// A short line in capitals, all in one face, over a line in small letters
// at about its size: a section's heading over its first sub-heading, or
// over its paragraph ("METHODS", then "Search strategy").
bool capitalsOver(const Line &a, const Line &b)
{
    return a.face > 0 && a.text.size() <= 40 && a.height >= 0.9 * b.height && a.height <= 1.15 * b.height
        && inCapitals(a.text) && !inCapitals(b.text) && !isPageNumber(a.text);
}

// A number alone just over the foot block or under the top one, nothing
// between them (a first page's number over the line that names the
// proceedings), is the page's: its line goes into furniture.
void numbersBesideEdges(const PageLines &page, const QVector<int> &tableAt, QSet<int> &furniture)
{
    const auto [top, bottom] = edgeBlocks(page);
    const QRectF topBox = page.lines.at(page.blocks.at(top).last).box;        // the top block's last line
    const QRectF footBox = page.lines.at(page.blocks.at(bottom).from.first()).box; // the foot block's first
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        if (b == top || b == bottom || block.lines.size() != 1 || tableAt.at(b) >= 0 || !isPageNumber(block.lines.first()))
            continue;
        const QRectF box = page.lines.at(block.from.first()).box;
        const bool overFoot = footBox.top() - box.bottom() >= 0 && footBox.top() - box.bottom() < 3 * box.height();
        const bool underTop = box.top() - topBox.bottom() >= 0 && box.top() - topBox.bottom() < 3 * box.height();
        if (!overFoot && !underTop)
            continue;
        const qreal from = overFoot ? box.bottom() : topBox.bottom(), to = overFoot ? footBox.top() : box.top();
        const bool between = std::any_of(page.lines.cbegin(), page.lines.cend(), [&](const Line &line) {
            return line.box.center().y() > from && line.box.center().y() < to;
        });
        // A page number stands alone on its row: a number beside a line
        // (a contents entry's page, a table's last figure) is the page's text.
        const bool beside = std::any_of(page.lines.cbegin(), page.lines.cend(), [&](const Line &line) {
            return &line != &page.lines.at(block.from.first()) && line.box.top() < box.bottom()
                && line.box.bottom() > box.top();
        });
        if (!between && !beside)
            furniture.insert(block.from.first());
    }
}

bool inCapitals(const QString &text)
{
    int capitals = 0;
    for (const QChar c : text) {
        if (c.isLetter() && !c.isUpper())
            return false;
        capitals += c.isUpper();
    }
    return capitals >= 3;
}

bool startsCapital(const QString &text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return c.isUpper();
    }
    return false;
}

int bodyFace(const PageLines &page)
{
    QHash<int, int> weight;
    for (const Line &line : page.lines) {
        if (line.face > 0)
            weight[line.face] += line.text.size();
    }
    int face = 0, most = 0;
    for (auto it = weight.cbegin(); it != weight.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < face)) {
            most = it.value();
            face = it.key();
        }
    }
    return face;
}

int blockFace(const PageLines &page, const PageBlock &block, int own)
{
    int face = 0;
    for (int l = 0; l < own && l < block.from.size(); ++l) {
        const int f = page.lines.at(block.from.at(l)).face;
        if (f < 0 || (face > 0 && f != face))
            return -1;
        face = f > 0 ? f : face;
        for (const Emphasis &e : block.emphasis.at(l)) {
            if (e.italic)
                return -1;
        }
    }
    return face;
}

// A line's text after a prefix of plain text, from its character `from`
// on, in runs of its emphasis. A line without emphasis is one piece.
// A raised mark that is one of `notes` is the note's reference.
void emphasised(DocumentSink &sink, const QString &prefix, const QString &line, const QVector<Emphasis> &emphasis,
                int from, const QSet<QString> *notes)
{
    if (emphasis.isEmpty()) {
        sink.text(prefix + line.mid(from));
        return;
    }
    if (!prefix.isEmpty())
        sink.text(prefix);
    int at = from;
    for (const Emphasis &e : emphasis) {
        const int start = std::max(e.from, at);
        if (e.to <= start)
            continue;
        if (start > at)
            sink.text(line.mid(at, start - at));
        if (e.raised && notes && start == e.from && notes->contains(line.mid(start, e.to - start))) {
            sink.noteReference(line.mid(start, e.to - start));
            at = e.to;
            continue;
        }
        // Marks side by side ("\u2020\u2217"): each symbol that a note has
        // refers to it, the others stay as they are.
        if (e.raised && notes && start == e.from && e.to - start > 1 && !line.at(start).isDigit()) {
            for (int c = start; c < e.to; ++c) {
                if (notes->contains(QString(line.at(c))))
                    sink.noteReference(QString(line.at(c)));
                else
                    sink.text(QString(line.at(c)));
            }
            at = e.to;
            continue;
        }
        Doc::Style style;
        style.bold = e.bold;
        style.italic = e.italic;
        sink.text(line.mid(start, e.to - start), style);
        at = e.to;
    }
    if (at < line.size())
        sink.text(line.mid(at));
}


// A note's line's mark and how much of the line it takes (none: empty): a
// mark set apart before it, a raised mark or a mark and a blank at its start.
std::pair<QString, int> noteMark(const PageBlock &block, int l, const QHash<int, QString> &notePrefix)
{
    const QString prefix = notePrefix.value(block.from.at(l)).trimmed();
    if (!prefix.isEmpty())
        return {prefix, 0};
    const QString &line = block.lines.at(l);
    for (const Emphasis &e : block.emphasis.at(l)) {
        if (e.raised && e.from == 0) {
            int cut = e.to;
            while (cut < line.size() && line.at(cut).isSpace())
                ++cut;
            return {line.left(e.to), cut};
        }
    }
    const int space = int(line.indexOf(QLatin1Char(' ')));
    if (space > 0 && isNoteMark(line.left(space)))
        return {line.left(space), space + 1};
    return {QString(), 0};
}

PageNotes findNotes(const PageLines &page, const QVector<int> &tableAt, const QVector<int> &ownLines,
                    const QSet<int> &furniture, const QHash<int, QString> &notePrefix, qreal body)
{
    const QVector<Line> &lines = page.lines;
    QSet<QString> raisedMarks; // the marks the text raises
    qreal pageTop = std::numeric_limits<qreal>::max(), pageFoot = std::numeric_limits<qreal>::lowest();
    for (const Line &line : lines) {
        pageTop = std::min(pageTop, line.box.top());
        pageFoot = std::max(pageFoot, line.box.bottom());
    }
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        for (int l = 0; tableAt.at(b) < 0 && l < block.lines.size(); ++l) {
            for (const Emphasis &e : block.emphasis.at(l)) {
                if (!e.raised || e.from == 0)
                    continue;
                const QString mark = block.lines.at(l).mid(e.from, e.to - e.from);
                raisedMarks.insert(mark);
                for (int c = 0; c < mark.size() && mark.size() > 1 && !mark.at(0).isDigit(); ++c)
                    raisedMarks.insert(QString(mark.at(c))); // each of the symbols side by side
            }
        }
    }
    // A line's note mark and how much of the line it takes, or none.
    const auto noteStart = [&](const PageBlock &block, int l) { return noteMark(block, l, notePrefix); };
    PageNotes found;
    QVector<int> &noteBlocks = found.blocks;
    QSet<QString> &noteMarks = found.marks;
    for (int b = 0; !raisedMarks.isEmpty() && b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        if (tableAt.at(b) >= 0 || ownLines.at(b) == 0 || furniture.contains(block.from.first())
            || lines.at(block.from.first()).box.top() < (pageTop + pageFoot) / 2
            || blockHeight(page, block, block.last) > 0.92 * body)
            continue;
        const auto [mark, cut] = noteStart(block, 0);
        int letters = 0; // a note says something: a figure's "1 o" is none
        for (const QChar c : block.lines.first().mid(cut))
            letters += c.isLetter();
        if (!mark.isEmpty() && raisedMarks.contains(mark) && letters >= 4) {
            noteBlocks.append(b);
            noteMarks.insert(mark);
            // Further notes in the block, each on a line of its own.
            for (int l = 1; l < block.lines.size(); ++l) {
                const QString next = noteStart(block, l).first;
                if (!next.isEmpty() && raisedMarks.contains(next))
                    noteMarks.insert(next);
            }
        }
    }
    return found;
}

QRectF lineBox(const PageLines &page, const PageBlock &block, int l)
{
    const int from = block.from.at(l);
    const int to = l + 1 < block.lines.size() ? block.from.at(l + 1) - 1 : block.last;
    QRectF box;
    for (int i = from; i <= to && i < page.lines.size(); ++i)
        box = box.isNull() ? page.lines.at(i).box : box.united(page.lines.at(i).box);
    return box;
}

void writeNotes(const PageLines &page, const PageNotes &notes, const QVector<int> &ownLines, const QSet<int> &furniture,
                const QHash<int, QString> &notePrefix, DocumentSink &sink)
{
    if (notes.blocks.isEmpty())
        return;
    sink.beginNotes();
    for (const int b : qAsConst(notes.blocks)) {
        const PageBlock &block = page.blocks.at(b);
        bool open = false;
        for (int l = 0; l < ownLines.at(b); ++l) {
            if (furniture.contains(block.from.at(l)))
                continue;
            const auto [mark, cut] = noteMark(block, l, notePrefix);
            const bool starts = !mark.isEmpty() && notes.marks.contains(mark);
            if (starts) {
                if (open) {
                    sink.endBlock();
                    sink.endNote();
                }
                sink.beginNote(mark);
                sink.beginBlock(Doc::Block());
                open = true;
            } else if (open) {
                sink.text(QStringLiteral(" "));
            }
            if (open) {
                sink.area(lineBox(page, block, l));
                emphasised(sink, QString(), block.lines.at(l), block.emphasis.at(l), starts ? cut : 0);
            }
        }
        if (open) {
            sink.endBlock();
            sink.endNote();
        }
    }
    sink.endNotes();
}

} // namespace PdfTextRules
