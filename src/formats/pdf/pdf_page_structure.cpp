#include "pdf_text_rules.h"

// The structured events of a PDF page: headings, list items, tables, notes'
// marks, running headers and footers left out, paragraphs joined across a
// page break, bold and italic. The plain text's rules are in
// pdf_text_rules.cpp; both start from pdf_page_lines.h.

#include <algorithm>
#include <limits>
#include <vector>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "pdf_page_lines.h"
#include "pdf_tables.h"

namespace PdfTextRules {

namespace {

// Text as a title is compared: letters and digits, lower case, single spaces.
QString titleKey(const QString &text)
{
    QString key;
    bool space = false;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            if (space && !key.isEmpty())
                key += QLatin1Char(' ');
            key += c.toLower();
            space = false;
        } else {
            space = true;
        }
    }
    return key;
}

// The body's type: the height most of the page's characters are set in.
qreal bodyHeight(const PageLines &page)
{
    QHash<int, int> weight;
    for (const Line &line : page.lines)
        weight[qRound(line.height * 2)] += line.text.size();
    int bodyKey = 0, most = -1;
    for (auto it = weight.cbegin(); it != weight.cend(); ++it) {
        if (it.value() > most || (it.value() == most && it.key() < bodyKey)) {
            most = it.value();
            bodyKey = it.key();
        }
    }
    return std::max<qreal>(bodyKey / 2.0, 0.5);
}


// Marks set apart from their items' text (a bullet at a tab stop): a line
// that is only a mark, at the end of its block, marks the line beside it
// (to its right, on its baseline), wherever Poppler read that line: right
// after it, or after a column of such marks.
struct MarksApart {
    QHash<int, QString> markOf; // a page line -> the mark before it, with a blank
    QHash<int, qreal> markAt;   // a page line -> where that mark stands
    QVector<int> ownLines;      // per block: how many of its lines are not others' marks
};

MarksApart marksApart(const PageLines &page, const QVector<int> &tableAt = {})
{
    MarksApart marks;
    const QVector<Line> &lines = page.lines;
    const auto inTable = [&](int b) { return !tableAt.isEmpty() && tableAt.at(b) >= 0; };
    QVector<int> starts; // the page lines that start a block's line: those a mark can mark
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        marks.ownLines.append(block.lines.size());
        for (int l = 0; !inTable(b) && l < block.lines.size(); ++l) {
            if (!isLoneMark(block.lines.at(l).trimmed()))
                starts.append(block.from.at(l));
        }
    }
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        if (inTable(b))
            continue;
        for (int l = block.lines.size() - 1; l >= 0; --l) {
            const int at = block.from.at(l);
            const int end = l + 1 < block.lines.size() ? block.from.at(l + 1) - 1 : block.last;
            const QString lone = block.lines.at(l).trimmed();
            if (at != end || lone.size() > 5 || !isLoneMark(lone))
                break;
            const Line &mark = lines.at(at);
            int beside = -1;
            for (const int j : starts) {
                const Line &line = lines.at(j);
                const qreal type = std::max(line.height, mark.height);
                if (qAbs(line.base - mark.base) < 0.5 * type && line.box.left() > mark.box.right()
                    && line.box.left() - mark.box.right() < 4 * type && !marks.markOf.contains(j)
                    && (beside < 0 || line.box.left() < lines.at(beside).box.left()))
                    beside = j;
            }
            if (beside < 0)
                break;
            marks.markOf.insert(beside, lone + QLatin1Char(' '));
            marks.markAt.insert(beside, mark.box.left());
            marks.ownLines[b] = l;
        }
    }
    return marks;
}

// The mark that starts a block's line l where a tab's width parts it from
// the line's text (Courier's "o" of a nested item), with a blank; or empty.
QString markSetApart(const PageLines &page, const PageBlock &block, int l)
{
    const int apart = page.lines.at(block.from.at(l)).apart;
    const QString &line = block.lines.at(l);
    if (apart <= 0 || apart > 5 || apart >= line.size() || !isLoneMark(line.left(apart)))
        return QString();
    return line.left(apart + 1);
}

// Whether a block is a paragraph in the body's type (no list mark, not a
// heading's size, not a lone mark) that a page break may have cut.
bool flowsOnPage(const PageLines &page, int b, qreal body, const MarksApart &marks)
{
    const PageBlock &block = page.blocks.at(b);
    if (marks.ownLines.at(b) < block.lines.size() || (block.lines.size() == 1 && isLoneMark(block.lines.first().trimmed())))
        return false;
    for (int l = 0; l < block.lines.size(); ++l) {
        if (!listMark(block.lines.at(l)).isEmpty() || marks.markOf.contains(block.from.at(l))
            || !markSetApart(page, block, l).isEmpty())
            return false;
    }
    const qreal ratio = blockHeight(page, block, block.last) / body;
    return ratio < 1.04 && ratio > 1 / 1.04;
}

// A block of one or two lines at the page's top or foot with a line that
// the page beside has at an edge: a running header or footer.
bool runsAtEdge(const PageLines &page, int b, const QSet<QString> &beside)
{
    const PageBlock &block = page.blocks.at(b);
    if (block.lines.size() > 2 || beside.isEmpty())
        return false;
    if (!edgeBand(page).contains(b))
        return false;
    for (const QString &line : block.lines) {
        if (beside.contains(edgeKey(line)))
            return true;
    }
    return false;
}

// Whether every letter and digit of a block's own lines (other than
// furniture) is in bold type, and it has two letters at least.
bool allBold(const PageBlock &block, int own, const QSet<int> &furniture)
{
    int letters = 0;
    for (int l = 0; l < own; ++l) {
        if (furniture.contains(block.from.at(l)))
            continue;
        const QString &line = block.lines.at(l);
        QVector<bool> bold(line.size(), false);
        for (const Emphasis &e : block.emphasis.at(l)) {
            for (int c = e.from; e.bold && c < e.to && c < line.size(); ++c)
                bold[c] = true;
        }
        for (int c = 0; c < line.size(); ++c) {
            if (line.at(c).isLetterOrNumber() && !bold.at(c))
                return false;
            letters += line.at(c).isLetter();
        }
    }
    return letters >= 2;
}

// Whether a numbered block's words after its number (its first word) are
// all in bold, the number itself in any type.
bool boldAfterNumber(const PageBlock &block, int own, const QSet<int> &furniture)
{
    if (own < 1 || furniture.contains(block.from.first()))
        return false;
    PageBlock words = block;
    int cut = int(block.lines.first().indexOf(QLatin1Char(' ')));
    if (cut < 0) {
        if (own < 2)
            return false;
        cut = int(block.lines.first().size()); // the number on a line of its own
    }
    words.lines[0] = QString(cut, QLatin1Char(' ')) + block.lines.first().mid(cut);
    return allBold(words, own, furniture);
}

// Whether text has more letters than digits.
bool mostlyLetters(const QString &text)
{
    int letters = 0, digits = 0;
    for (const QChar c : text) {
        letters += c.isLetter();
        digits += c.isDigit();
    }
    return letters > digits;
}

// Whether block b is a paragraph of two lines at least, in type no larger
// than the body's (an abstract's may be smaller).
bool paragraphAt(const PageLines &page, int b, const QVector<int> &tableAt, const QVector<int> &ownLines, qreal body)
{
    if (b >= page.blocks.size() || tableAt.at(b) >= 0 || ownLines.at(b) < 2)
        return false;
    const PageBlock &block = page.blocks.at(b);
    const int last = ownLines.at(b) < block.lines.size() ? block.from.at(ownLines.at(b)) - 1 : block.last;
    const qreal ratio = blockHeight(page, block, last) / body;
    return ratio > 0.8 && ratio < 1.06;
}

// The level of a heading in type ratio times the body's, 0 for none.
int levelOfSize(qreal ratio)
{
    // Body type of 10-12 points under headings of 18, 15, 13 and 12 points
    // (common styles' steps): 1.45, 1.27, 1.12 and 1.06 times.
    return ratio >= 1.45 ? 1 : ratio >= 1.27 ? 2 : ratio >= 1.12 ? 3 : ratio >= 1.06 ? 4 : 0;
}

} // namespace

namespace {

// The blocks parted where a table's lines start and end; per block, the
// table its lines are of, or -1.
QVector<int> partTables(PageLines &page, const QVector<int> &tableOfLine)
{
    if (tableOfLine.isEmpty())
        return QVector<int>(page.blocks.size(), -1);
    QVector<int> tableAt;
    QVector<PageBlock> parted;
    for (const PageBlock &block : qAsConst(page.blocks)) {
        for (int l = 0; l < block.lines.size(); ++l) {
            const int table = tableOfLine.at(block.from.at(l));
            if (l == 0 || table != tableAt.last()) {
                parted.append(PageBlock());
                tableAt.append(table);
            }
            parted.last().lines.append(block.lines.at(l));
            parted.last().emphasis.append(block.emphasis.at(l));
            parted.last().from.append(block.from.at(l));
            parted.last().last = l + 1 < block.lines.size() ? block.from.at(l + 1) - 1 : block.last;
        }
    }
    page.blocks = parted;
    return tableAt;
}

} // namespace

void structuredPageEvents(const QVector<Word> &words, const QVector<OutlineEntry> &outline, DocumentSink &sink,
                          bool dropPageNumbers, const QSet<QString> &repeated, const PageFlow &flow,
                          const Neighbours &neighbours)
{
    PageLines page = pageBlocks(words);
    if (page.blocks.isEmpty())
        return;
    // A table's lines are blocks of their own, the first giving the table.
    const PdfTables::PageTables tables = PdfTables::find(words, neighbours);
    const QVector<int> tableAt = partTables(page, tables.tableOfLine);
    QVector<bool> tableGiven(tables.tables.size(), false);
    const QVector<Line> &lines = page.lines;
    const int pageNumber = pageNumberBlock(page);
    // Running headers and footers: in a block of one or two lines at the
    // page's top or foot, the lines that the pages beside have there too,
    // and a page's number. The block's other line stays: Poppler often reads
    // a footer with the last line of a note or of the text above it.
    QSet<int> furniture; // page lines that start a block's line
    if (dropPageNumbers) {
        const auto [top, bottom] = edgeBlocks(page);
        for (const int b : edgeBand(page)) {
            const PageBlock &block = page.blocks.at(b);
            if (block.lines.size() > 2 || (tableAt.at(b) >= 0 && b != top && b != bottom))
                continue;
            const bool atTop = b == top || page.lines.at(block.from.first()).box.top() <= page.lines.at(page.blocks.at(top).last).box.bottom();
            for (int l = 0; l < block.lines.size(); ++l) {
                const QString &line = block.lines.at(l);
                // A number beside text (a first page's number over the
                // journal's line, too); two numbers are more likely a
                // table's. A number alone beside the top or foot block is
                // the page's.
                const bool number = isPageNumber(line)
                    && ((block.lines.size() == 2 && !isPageNumber(block.lines.at(1 - l)))
                        || (block.lines.size() == 1 && b != top && b != bottom && tableAt.at(b) < 0));
                if (repeated.contains(edgeKey(line)) || number)
                    furniture.insert(block.from.at(l));
            }
        }
        numbersBesideEdges(page, tableAt, furniture);
    }
    // The lines the page before carries on its own last paragraph go too.
    for (const PageBlock &block : qAsConst(page.blocks)) {
        for (const int l : block.from) {
            if (l >= flow.carriedFrom && l <= flow.carriedTo)
                furniture.insert(l);
        }
    }
    const qreal body = bodyHeight(page);
    const int pageFace = bodyFace(page);
    QHash<QString, int> titles;
    for (const OutlineEntry &entry : outline)
        titles.insert(titleKey(entry.title), entry.depth);

    qreal markLeft = std::numeric_limits<qreal>::max();
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        for (int l = 0; tableAt.at(b) < 0 && l < block.lines.size(); ++l) {
            if (!listMark(block.lines.at(l)).isEmpty() || !markSetApart(page, block, l).isEmpty())
                markLeft = std::min(markLeft, lines.at(block.from.at(l)).box.left());
        }
    }

    // Marks on lines of their own, each taken from its block to the line
    // beside it.
    MarksApart marks = marksApart(page, tableAt);
    QVector<int> &ownLines = marks.ownLines;
    for (const qreal at : qAsConst(marks.markAt))
        markLeft = std::min(markLeft, at);

    // A note's number in small type at the page's foot, which Poppler often
    // reads apart from its note (even before the text above it): it goes
    // back before the line it stands beside.
    QHash<int, QString> notePrefix; // a line's first line on the page -> the mark
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        const QString mark = block.lines.first().trimmed();
        const Line &at = lines.at(block.from.first());
        if (block.lines.size() != 1 || mark.size() > 3 || at.height > 0.8 * body || !isNoteMark(mark)
            || tableAt.at(b) >= 0)
            continue;
        for (int o = 0; o < page.blocks.size(); ++o) {
            const PageBlock &other = page.blocks.at(o);
            for (const int l : other.from) {
                if (tableAt.at(o) >= 0)
                    break;
                const Line &beside = lines.at(l);
                if (&other != &block && qAbs(beside.box.top() - at.box.top()) < 0.5 * beside.height
                    && beside.box.left() >= at.box.right() - 0.5 && beside.box.left() - at.box.right() < 2 * body
                    && !notePrefix.contains(l)) {
                    notePrefix.insert(l, mark + QLatin1Char(' '));
                    ownLines[b] = 0;
                    break;
                }
            }
            if (ownLines.at(b) == 0)
                break;
        }
    }

    // Footnotes, matched with their raised marks in the text above.
    const PageNotes notes = findNotes(page, tableAt, ownLines, furniture, notePrefix, body);
    const QVector<int> &noteBlocks = notes.blocks;
    const QSet<QString> &noteMarks = notes.marks;

    // The page's title (its first heading, before any paragraph, in large
    // type) while no paragraph has come after it.
    qreal pageLeft = std::numeric_limits<qreal>::max();
    for (const Line &line : lines)
        pageLeft = std::min(pageLeft, line.box.left());
    QRectF titleBox;
    bool paragraphSeen = false, headingSeen = false;
    int deepest = 0; // the deepest level of a heading in larger type so far
    // The lines the next page gives this page's last paragraph are written
    // here, once, whatever this page makes of that paragraph.
    bool carriedGiven = flow.carried.isEmpty();
    const auto giveCarried = [&] {
        if (carriedGiven)
            return;
        carriedGiven = true;
        sink.beginBlock(Doc::Block());
        for (int l = 0; l < flow.carried.size(); ++l) {
            if (l > 0)
                sink.lineBreak();
            if (l < flow.carriedBoxes.size())
                sink.area(flow.carriedBoxes.at(l), true);
            emphasised(sink, QString(), flow.carried.at(l), flow.carriedEmphasis.value(l), 0);
        }
        sink.endBlock();
    };
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        if (const int table = tableAt.at(b); table >= 0) {
            if (!tableGiven.at(table)) {
                QRectF box;
                for (const int l : tables.tables.at(table).lines) {
                    if (l >= 0 && l < lines.size())
                        box = box.isNull() ? lines.at(l).box : box.united(lines.at(l).box);
                }
                PdfTables::emitTable(tables.tables.at(table), sink, box);
            }
            tableGiven[table] = true;
            if (block.from.first() == flow.joinedLine)
                giveCarried();
            continue;
        }
        if (noteBlocks.contains(b) && block.from.first() != flow.joinedLine)
            continue;
        const int own = ownLines.at(b);
        QStringList kept; // its own lines that are not furniture
        for (int l = 0; l < own; ++l) {
            if (!furniture.contains(block.from.at(l)))
                kept << block.lines.at(l);
        }
        const QString text = kept.join(QLatin1Char(' '));
        const bool left = (dropPageNumbers && b == pageNumber) || kept.isEmpty();
        if (block.from.first() == flow.joinedLine && !carriedGiven) {
            carriedGiven = true;
            // The paragraph goes on with the next page's first: one block.
            // The next page leaves those lines out, so they are written here
            // even where this page has reasons of its own to leave its part out.
            QStringList joined;
            QVector<QVector<Emphasis>> emphasis;
            QStringList prefixes;
            for (int l = 0; !left && l < own; ++l) {
                if (furniture.contains(block.from.at(l)))
                    continue;
                joined << block.lines.at(l);
                emphasis << block.emphasis.at(l);
                prefixes << notePrefix.value(block.from.at(l));
            }
            for (int l = 0; l < flow.carried.size(); ++l) {
                QVector<Emphasis> carried = flow.carriedEmphasis.value(l);
                if (l == 0 && !joined.isEmpty() && joinsAcrossHyphen(joined.last(), flow.carried.first())) {
                    joined.last().chop(1);
                    for (Emphasis &e : carried) {
                        e.from += joined.last().size();
                        e.to += joined.last().size();
                    }
                    joined.last() += flow.carried.first();
                    emphasis.last() += carried;
                } else {
                    joined.append(flow.carried.at(l));
                    emphasis.append(carried);
                }
            }
            sink.beginBlock(Doc::Block());
            for (int l = 0; !left && l < own; ++l) {
                if (!furniture.contains(block.from.at(l)))
                    sink.area(lineBox(page, block, l));
            }
            for (const QRectF &box : flow.carriedBoxes)
                sink.area(box, true);
            for (int l = 0; l < joined.size(); ++l) {
                if (l > 0)
                    sink.lineBreak();
                emphasised(sink, prefixes.value(l), joined.at(l), emphasis.at(l), 0, &noteMarks);
            }
            sink.endBlock();
            continue;
        }
        if (left)
            continue;
        const int lastLine = own < block.lines.size() ? block.from.at(own) - 1 : block.last;
        std::vector<qreal> heights;
        for (int l = block.from.first(); l <= lastLine; ++l)
            heights.push_back(lines.at(l).height);
        const qreal ratio = median(heights) / body;
        QRectF blockBox;
        for (int l = block.from.first(); l <= lastLine; ++l)
            blockBox = blockBox.isNull() ? lines.at(l).box : blockBox.united(lines.at(l).box);
        // Text of a drawn figure (a diagram's boxes) is the figure's.
        const bool drawn = inDrawing(blockBox, neighbours.rulings, lines, body);
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        const auto title = titles.constFind(titleKey(text));
        const int depth = numberingDepth(text);
        if (title != titles.constEnd() && !titleKey(text).isEmpty()) {
            heading.level = std::min(title.value() + 1, 6);
        } else if (!drawn && !marks.markOf.contains(block.from.first()) && own <= 3 && text.size() <= 200
                   && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char(',')) && couldBeHeading(text)) {
            heading.level = levelOfSize(ratio);
            // A short block all in bold at the body's size: a heading one
            // level under the deepest one set larger before it on the page.
            // It stands over text: the next block is a paragraph not in
            // bold (bold labels and figures of forms and invoices are not).
            // Where the fonts do not say bold, a face other than the body's
            // over a paragraph that starts in another face does.
            const int face = blockFace(page, block, own);
            const bool ownFace = face > 0 && face != pageFace;
            if (heading.level == 0 && own <= 2 && text.size() <= 120 && ratio > (ownFace ? 0.9 : 1 / 1.06)
                && !text.endsWith(QLatin1Char(';'))
                && !text.endsWith(QLatin1Char(':')) && !text.at(0).isLower() && (allBold(block, own, furniture) || ownFace)
                && mostlyLetters(text) && !isRunInLabel(text) && b + 1 < page.blocks.size() && tableAt.at(b + 1) < 0) {
                const PageBlock &next = page.blocks.at(b + 1);
                const int nextOwn = ownLines.at(b + 1);
                const int nextChars = int(next.lines.mid(0, nextOwn).join(QLatin1Char(' ')).size());
                // A face's capitals head a section ("METHODS"), over its
                // first sub-heading in the face's small letters, or over a
                // paragraph that starts with a label in that face.
                const bool bold = allBold(block, own, furniture);
                const bool capitals = ownFace && !bold && inCapitals(text);
                const bool overParagraph = nextOwn > 0 && (nextOwn >= 2 || nextChars >= 60) && !allBold(next, nextOwn, furniture)
                    && (!ownFace || capitals || lines.at(next.from.first()).startFace != face);
                const bool overSubHeading = capitals && nextOwn > 0 && nextOwn <= 2 && blockFace(page, next, nextOwn) == face;
                if (overParagraph || overSubHeading)
                    heading.level = std::min(6, std::max(2, deepest + 1) - (capitals ? 1 : 0));
            }
        }
        // A numbered title in bold at the body's size ("1.2.1 Engine power"):
        // a heading, short and standing over text, whatever the blocks
        // beside it.
        if (heading.level == 0 && !drawn && depth > 0 && own <= 2 && text.size() <= 150 && ratio > 0.85
            && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char(':')) && couldBeHeading(text)
            && boldAfterNumber(block, own, furniture))
            heading.level = depth;
        if (heading.level > 0 && ratio >= 1.06)
            deepest = std::max(deepest, heading.level);
        // The number says the level where there is one; the outline's and
        // the type's levels only where there is none.
        if (heading.level > 0 && depth > 0 && title == titles.constEnd())
            heading.level = depth;
        // Under a page's title, before its first paragraph, the lines
        // set under it and not at the text's left edge (its authors, their
        // places, centred or side by side) are no headings,
        // though set larger than the body: a heading there stands over a
        // paragraph.
        if (heading.level > 0 && !titleBox.isNull() && depth == 0 && title == titles.constEnd()
            && blockBox.left() > pageLeft + 2 * body
            && !paragraphAt(page, b + 1, tableAt, ownLines, body))
            heading.level = 0;
        if (heading.level > 0 && !paragraphSeen && !headingSeen && ratio >= 1.27)
            titleBox = blockBox;
        if (heading.level == 0 && paragraphAt(page, b, tableAt, ownLines, body)) {
            paragraphSeen = true;
            titleBox = QRectF();
        }
        headingSeen = headingSeen || heading.level > 0;
        if (heading.level > 0) {
            QString shown = text;
            heading.label = listMark(shown);
            shown = shown.mid(heading.label.size());
            sink.beginBlock(heading);
            for (int l = 0; l < own; ++l) {
                if (!furniture.contains(block.from.at(l)))
                    sink.area(lineBox(page, block, l));
            }
            sink.text(shown);
            sink.endBlock();
            continue;
        }
        // A list item starts at a line with a mark; the lines after it that
        // have none go on in it while they are indented past its mark (a
        // hanging indent), else a paragraph starts.
        bool open = false;
        qreal itemLeft = -1; // where the open item's mark stands; -1: not an item
        for (int l = 0; l < own; ++l) {
            if (furniture.contains(block.from.at(l)))
                continue;
            const QString prefix = notePrefix.value(block.from.at(l));
            const QString line = prefix + block.lines.at(l);
            const qreal left = lines.at(block.from.at(l)).box.left();
            const bool given = marks.markOf.contains(block.from.at(l));
            int cut = 0; // what of the line its mark takes
            QString mark = given ? marks.markOf.value(block.from.at(l)) : listMark(line);
            if (mark.isEmpty() && prefix.isEmpty())
                mark = markSetApart(page, block, l);
            const bool leavesItem = itemLeft >= 0 && left <= itemLeft + 0.5 * body;
            if (!mark.isEmpty() || !open || leavesItem) {
                if (open)
                    sink.endBlock();
                Doc::Block item;
                itemLeft = -1;
                if (!mark.isEmpty()) {
                    const qreal at = given ? marks.markAt.value(block.from.at(l)) : left;
                    item.kind = Doc::BlockKind::ListItem;
                    item.label = mark;
                    item.ordered = mark.at(0).isDigit()
                        || (mark.trimmed().size() > 1 && (mark.trimmed().endsWith(QLatin1Char('.'))
                                                          || mark.trimmed().endsWith(QLatin1Char(')'))));
                    item.depth = std::clamp(int((at - markLeft) / (1.5 * body) + 0.25), 0, 5);
                    itemLeft = at;
                    if (!given)
                        cut = mark.size();
                }
                sink.beginBlock(item);
                open = true;
            } else {
                sink.lineBreak();
            }
            sink.area(lineBox(page, block, l));
            // The mark off the front: from the note's prefix, then the line.
            emphasised(sink, prefix.mid(cut), block.lines.at(l), block.emphasis.at(l),
                       std::max(0, cut - int(prefix.size())), &noteMarks);
        }
        sink.endBlock();
    }
    giveCarried();
    writeNotes(page, notes, ownLines, furniture, notePrefix, sink);
}

namespace {

QSet<QString> edgeKeys(const PageLines &page)
{
    QSet<QString> keys;
    if (page.blocks.isEmpty())
        return keys;
    for (const int b : edgeBand(page)) {
        const PageBlock &block = page.blocks.at(b);
        if (block.lines.size() > 2)
            continue;
        for (const QString &line : block.lines)
            keys.insert(edgeKey(line));
    }
    return keys;
}

// Whether text ends where a sentence may: a full stop, a colon, a question
// or exclamation mark, perhaps inside closing quotes or brackets.
bool endsSentence(const QString &text)
{
    int i = text.size() - 1;
    while (i >= 0 && (text.at(i).isSpace() || QStringLiteral("\"')]\u201D\u2019\u00BB").contains(text.at(i))))
        --i;
    return i < 0 || QStringLiteral(".:;!?\u2026").contains(text.at(i));
}

} // namespace

PageJoin pageJoin(const QVector<Word> &words, const QVector<Word> &nextWords, const QVector<OutlineEntry> &outline)
{
    PageJoin join;
    const PageLines page = pageBlocks(words);
    const PageLines next = pageBlocks(nextWords);
    if (page.blocks.isEmpty() || next.blocks.isEmpty())
        return join;
    const qreal body = bodyHeight(page), nextBody = bodyHeight(next);
    if (qAbs(body - nextBody) > 0.04 * body)
        return join;
    // What is left out of either page: page numbers, running headers and
    // footers (as the other page shows them), note marks set apart, and
    // below the page's last paragraph its notes in smaller type.
    const QSet<QString> pageEdges = edgeKeys(page), nextEdges = edgeKeys(next);
    const int number = pageNumberBlock(page), nextNumber = pageNumberBlock(next);
    const auto aside = [](const PageLines &lines, int b, int numberBlock, const QSet<QString> &beside, qreal type) {
        const PageBlock &block = lines.blocks.at(b);
        return b == numberBlock || runsAtEdge(lines, b, beside)
            || blockHeight(lines, block, block.last) < 0.9 * type
            || (block.lines.size() == 1 && isNoteMark(block.lines.first().trimmed()));
    };
    int last = page.blocks.size() - 1;
    while (last >= 0 && aside(page, last, number, nextEdges, body))
        --last;
    int first = 0;
    while (first < next.blocks.size() && aside(next, first, nextNumber, pageEdges, body))
        ++first;
    if (last < 0 || first >= next.blocks.size() || !flowsOnPage(page, last, body, marksApart(page))
        || !flowsOnPage(next, first, body, marksApart(next)))
        return join;
    const PageBlock &before = page.blocks.at(last);
    const PageBlock &after = next.blocks.at(first);
    const QString &end = before.lines.last();
    const QString start = after.lines.first().trimmed();
    if (endsSentence(end) || start.isEmpty() || !start.at(0).isLower())
        return join;
    // A title of the outline is a heading, whatever its type.
    const QString title = titleKey(before.lines.join(QLatin1Char(' ')));
    for (const OutlineEntry &entry : outline) {
        if (titleKey(entry.title) == title)
            return join;
    }
    // A paragraph that fills the next page may go on to the page after it,
    // which this page does not see: such a paragraph stays cut.
    int nextLast = next.blocks.size() - 1;
    while (nextLast > first && aside(next, nextLast, nextNumber, {}, body))
        --nextLast;
    if (nextLast == first)
        return join;
    // Rows of a table are no paragraph (the pages beside are not asked:
    // a table the break cuts is the tables' own to join).
    const PdfTables::PageTables pageTables = PdfTables::find(words), nextTables = PdfTables::find(nextWords);
    const auto inTable = [](const PdfTables::PageTables &tables, const PageBlock &block) {
        for (int l = block.from.first(); !tables.tableOfLine.isEmpty() && l <= block.last; ++l) {
            if (tables.tableOfLine.at(l) >= 0)
                return true;
        }
        return false;
    };
    if (inTable(pageTables, before) || inTable(nextTables, after))
        return join;
    join.lastLine = before.from.first();
    join.firstFrom = after.from.first();
    join.firstTo = after.last;
    join.carried = after.lines;
    join.carriedEmphasis = after.emphasis;
    for (int l = 0; l < after.lines.size(); ++l)
        join.carriedBoxes.append(lineBox(next, after, l));
    return join;
}

// The median height of a block's lines, up to its line `last` on the page.
qreal blockHeight(const PageLines &page, const PageBlock &block, int last)
{
    std::vector<qreal> heights;
    for (int l = block.from.first(); l <= last; ++l)
        heights.push_back(page.lines.at(l).height);
    return median(heights);
}

} // namespace PdfTextRules
