#include "helper_PdfTextRules.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <unicode/ubidi.h>

#include "pdf_tables.h"
#include "text_writer.h"

namespace PdfTextRules {

namespace {

struct Line {
    QString text;
    QVector<Emphasis> emphasis; // empty for most lines: no word in bold or italic
    int apart = 0; // the length of its first word where a tab's width follows it
    QRectF box;         // all its words
    qreal base = 0;     // the median of its words' bottoms: near the baseline
    qreal height = 0;   // the median of its words' heights: the size of its type
};

// The middle value (the mean of the two middle ones); reorders values.
qreal median(std::vector<qreal> &values)
{
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

bool isRightToLeft(QChar::Direction d) { return d == QChar::DirR || d == QChar::DirAL; }

// A word's text in the order its glyphs are shown. Poppler gives one glyph
// that stands for several characters (a glyph mapped to a whole word) as
// characters side by side that share the glyph's width equally, in the
// order they are read: their right-to-left part is turned round here, so
// that putting the line in reading order turns it back. Only shares far
// narrower than any letter count: glyphs of equal widths side by side are
// common in real fonts, and a ligature's two halves cannot be told from
// them.
QString shownOrder(const Word &word)
{
    const QString &text = word.text;
    if (word.characters.size() != text.size() || text.size() < 2)
        return text;
    QString shown = text;
    // Along the word: across the page, or down or up it on a turned page.
    const QPointF run = word.characters.last().center() - word.characters.first().center();
    const bool across = qAbs(run.x()) >= qAbs(run.y());
    const qreal thickness = across ? word.box.height() : word.box.width();
    const auto sameGlyph = [&](int a, int b) {
        const QRectF &x = word.characters.at(a), &y = word.characters.at(b);
        const qreal w = across ? x.width() : x.height();
        const qreal next = across ? y.width() : y.height();
        const qreal gap = across ? std::min(qAbs(y.left() - x.right()), qAbs(y.right() - x.left()))
                                 : std::min(qAbs(y.top() - x.bottom()), qAbs(y.bottom() - x.top()));
        return w > 0 && w < 0.1 * thickness && qAbs(next - w) <= 1e-4 * w && gap <= 1e-3 * w;
    };
    for (int from = 0; from < text.size();) {
        int to = from + 1;
        while (to < text.size() && sameGlyph(to - 1, to))
            ++to;
        // Within one glyph's characters, each right-to-left run (with the
        // marks over its letters) is reversed.
        for (int i = from; to - from > 1 && i < to;) {
            if (!isRightToLeft(text.at(i).direction())) {
                ++i;
                continue;
            }
            int end = i + 1;
            while (end < to && (isRightToLeft(text.at(end).direction()) || text.at(end).direction() == QChar::DirNSM))
                ++end;
            // Spaces that end the glyph's characters follow the run as it is read.
            int last = end;
            while (last < to && text.at(last).isSpace())
                ++last;
            if (last == to)
                end = to;
            std::reverse(shown.begin() + i, shown.begin() + end);
            i = end;
        }
        from = to;
    }
    return shown;
}

// Medians rather than the union of the boxes: a word in a mathematical or
// symbol font has a box far taller than its neighbours', and one such word
// would otherwise make its whole line look like a line of larger type.
QVector<Line> linesOf(const QVector<Word> &words)
{
    QVector<Line> lines;
    Line line;
    std::vector<qreal> bottoms, heights; // kept allocated from line to line
    for (int i = 0; i < words.size(); ++i) {
        const Word &word = words.at(i);
        const int start = line.text.size();
        line.text += plainCharacters(word.characters.isEmpty() ? word.text : shownOrder(word));
        if (word.bold || word.italic) {
            // One stretch over words of one style and the spaces between them.
            Emphasis *last = line.emphasis.isEmpty() ? nullptr : &line.emphasis.last();
            if (last && last->bold == word.bold && last->italic == word.italic && last->to >= start - 1)
                last->to = line.text.size();
            else
                line.emphasis.append({start, int(line.text.size()), word.bold, word.italic});
        }
        line.box = bottoms.empty() ? word.box : line.box.united(word.box);
        bottoms.push_back(word.box.bottom());
        heights.push_back(word.box.height());
        // A first word set apart from the next by more than a space (a
        // bullet at a tab stop) may be an item's mark.
        if (bottoms.size() == 2 && words.at(i - 1).spaceAfter
            && word.box.left() - words.at(i - 1).box.right() > 0.6 * word.box.height())
            line.apart = start - 1;
        if (word.endsLine || i + 1 == words.size()) {
            const QString shown = line.text;
            line.text = logicalOrder(line.text);
            if (line.text != shown) {
                line.emphasis.clear(); // reordered: the stretches no longer hold
                line.apart = 0;
            }
            // A lone letter in italic is most often a variable of a formula
            // ("D1", "x"), not a word stressed: no emphasis of its own.
            line.emphasis.erase(std::remove_if(line.emphasis.begin(), line.emphasis.end(),
                                               [&](const Emphasis &e) {
                                                   int letters = 0;
                                                   for (int c = e.from; c < e.to && letters < 2; ++c)
                                                       letters += line.text.at(c).isLetter();
                                                   return letters < 2;
                                               }),
                                line.emphasis.end());
            line.base = median(bottoms);
            line.height = median(heights);
            lines.append(std::move(line));
            line = Line();
            bottoms.clear();
            heights.clear();
        } else if (word.spaceAfter) {
            line.text += QLatin1Char(' ');
        }
    }
    return lines;
}

// The thresholds, in the type's height or in the line spacing. Lines of one
// paragraph have a spacing of about 1.0-1.2 times the height of their type
// (up to twice that when double-spaced); the space between paragraphs adds
// half a line or more.
constexpr qreal kSizeChange = 1.3;    // larger than that: other type, another block
constexpr qreal kWiderSpacing = 1.3;  // a spacing this much wider than its neighbours'
constexpr qreal kLoneSpacing = 2.2;   // with no neighbours to compare: in type heights
constexpr qreal kSameSize = 1.15;     // heights within this ratio: type of one size
constexpr qreal kNotASpacing = 0.5;   // closer lines are pieces of one line (subscripts)

// Why an empty line goes between two lines, if it does.
enum class Break {
    None,
    Place, // the next line is higher up (the next column, or a block Poppler
           // read later) or beside the line rather than under it
    Gap,   // under it, in type of another size or clearly further away
};

Break startsBlock(const Line &a, const Line &b)
{
    const qreal small = std::min(a.height, b.height);
    const qreal large = std::max(a.height, b.height);
    if (b.base < a.base - kNotASpacing * small)
        return Break::Place;
    if (b.box.left() > a.box.right() || b.box.right() < a.box.left())
        return Break::Place;
    // Pieces of one line, such as a subscript Poppler read apart, may differ
    // in size: only a line under the other counts as other type.
    const bool under = b.base - a.base >= kNotASpacing * large;
    return under && small > 0 && large > kSizeChange * small ? Break::Gap : Break::None;
}

// For each pair of consecutive lines, whether an empty line goes between them.
QVector<Break> blockBreaks(const QVector<Line> &lines)
{
    const int pairs = std::max(0, int(lines.size()) - 1);
    QVector<Break> breaks(pairs, Break::None);
    QVector<qreal> spacing(pairs, -1); // the baseline distance; -1: not a spacing
    for (int i = 0; i < pairs; ++i) {
        const Line &a = lines.at(i), &b = lines.at(i + 1);
        breaks[i] = startsBlock(a, b);
        const qreal d = b.base - a.base;
        if (breaks.at(i) == Break::None && d >= kNotASpacing * std::max(a.height, b.height))
            spacing[i] = d;
    }
    // A spacing is compared with those of the pairs beside it in the same
    // block and in type of about the same size (not a footnote mark or an
    // index set apart): the narrowest of them is the block's line spacing.
    const auto alike = [&lines](int i, int j) {
        const qreal a = lines.at(i).height, b = lines.at(j).height;
        return std::max(a, b) <= kSameSize * std::min(a, b);
    };
    for (int i = 0; i < pairs; ++i) {
        if (spacing.at(i) < 0)
            continue;
        qreal narrowest = spacing.at(i);
        bool compared = false;
        for (int j : {i - 1, i + 1}) {
            const int outer = j < i ? j : j + 1; // the neighbour's line that is not in pair i
            const int inner = j < i ? i : i + 1;
            if (j >= 0 && j < pairs && spacing.at(j) >= 0 && alike(outer, inner)) {
                narrowest = std::min(narrowest, spacing.at(j));
                compared = true;
            }
        }
        const qreal type = std::max(lines.at(i).height, lines.at(i + 1).height);
        const bool wide = compared ? spacing.at(i) > kWiderSpacing * narrowest
                                   : spacing.at(i) > kLoneSpacing * type;
        if (wide)
            breaks[i] = Break::Gap;
    }
    return breaks;
}

bool isHyphen(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x00AD);
}

// A word as it is compared with the page's other words: without the
// punctuation around it, in lower case.
QString bareWord(const QString &token)
{
    int from = 0, to = token.size();
    while (from < to && !token.at(from).isLetterOrNumber())
        ++from;
    while (to > from && !token.at(to - 1).isLetterOrNumber())
        --to;
    return token.mid(from, to - from).toLower();
}

} // namespace

QString plainCharacters(const QString &text)
{
    const auto special = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 0xFB00 && u <= 0xFB06) || (u >= 0xFE10 && u <= 0xFE19)
            || (u >= 0xFE30 && u <= 0xFE4F);
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString plain;
    plain.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Their compatibility decompositions are the letters and the
        // horizontal forms; the two sesame dots have none and stay.
        const QString letters = special(c) ? c.decomposition() : QString();
        plain += letters.isEmpty() ? QString(c) : letters;
    }
    return plain;
}

bool hasRightToLeft(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        uint c = text.at(i).unicode();
        if (c < 0x0590)
            continue; // Latin, Greek, Cyrillic...: the common case, at once
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isRightToLeft(QChar::direction(c)))
            return true;
    }
    return false;
}

QString logicalOrder(const QString &visual)
{
    if (!hasRightToLeft(visual))
        return visual; // left-to-right text stays exactly as it is
    int rightToLeft = 0, leftToRight = 0;
    for (int i = 0; i < visual.size(); ++i) {
        uint c = visual.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < visual.size() && visual.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(visual.at(i), visual.at(i + 1));
            ++i;
        }
        const QChar::Direction direction = QChar::direction(c);
        if (isRightToLeft(direction))
            ++rightToLeft;
        else if (direction == QChar::DirL)
            ++leftToRight;
    }
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, void (*)(UBiDi *)> bidi(ubidi_openSized(visual.size(), 0, &error), ubidi_close);
    if (U_FAILURE(error))
        return visual;
    // The inverse algorithm: from the order shown to the order read. The
    // line reads right to left when most of its letters are written so (an
    // Arabic line quoting a name in Latin letters), else left to right (a
    // Hebrew word in an English sentence).
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
    const UBiDiLevel paragraph = rightToLeft > leftToRight ? 1 : 0;
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(visual.utf16()), visual.size(), paragraph, nullptr,
                  &error);
    if (U_FAILURE(error))
        return visual;
    QString logical(visual.size(), Qt::Uninitialized);
    // Brackets drawn mirrored in right-to-left runs become the ones the text means.
    const int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar *>(logical.data()), logical.size(),
                                                UBIDI_DO_MIRRORING, &error);
    if (U_FAILURE(error) || length != visual.size())
        return visual;
    return logical;
}

bool joinsAcrossHyphen(const QString &line, const QString &next)
{
    const int n = line.size();
    return n >= 2 && isHyphen(line.at(n - 1)) && line.at(n - 2).isLetter() && !next.isEmpty()
        && next.at(0).isLower();
}

namespace {

// A page's blocks of lines, a hyphen-broken word's halves joined: what both
// the plain and the structured events are made of.
struct PageBlock {
    QStringList lines; // as shown, the first joined with what a hyphen broke off
    QVector<QVector<Emphasis>> emphasis; // each line's
    QVector<int> from; // each line's first line on the page
    int last = -1;     // the block's last line on the page
};

struct PageLines {
    QVector<Line> lines;
    QVector<PageBlock> blocks;
};

PageLines pageBlocks(const QVector<Word> &words)
{
    PageLines page;
    page.lines = linesOf(words);
    const QVector<Line> &lines = page.lines;
    const QVector<Break> breaks = blockBreaks(lines);
    QSet<QString> pageWords; // made when a page first needs it: few have a hyphen to join
    const auto onPage = [&](const QString &word) {
        if (pageWords.isEmpty()) {
            for (const Line &line : lines) {
                for (const QString &token : line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    pageWords.insert(bareWord(token));
            }
        }
        return pageWords.contains(word);
    };
    if (lines.isEmpty())
        return page;
    page.blocks.append(PageBlock());
    bool joined = false; // the line in hand continues the last one given
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).text;
        PageBlock &block = page.blocks.last();
        const auto give = [&](const QString &text) {
            block.last = i;
            QVector<Emphasis> emphasis;
            for (const Emphasis &e : lines.at(i).emphasis) {
                if (e.from < text.size())
                    emphasis.append({e.from, std::min<int>(e.to, text.size()), e.bold, e.italic});
            }
            if (joined) {
                for (Emphasis &e : emphasis) {
                    e.from += block.lines.last().size();
                    e.to += block.lines.last().size();
                }
                block.lines.last() += text;
                block.emphasis.last() += emphasis;
            } else {
                block.lines.append(text);
                block.emphasis.append(emphasis);
                block.from.append(i);
            }
        };
        // A word goes on in the next line of its block, at the top of the
        // next column or in the block beside, not after a gap (what follows a
        // gap is often another block that Poppler read in between); the next
        // line is appended to this one.
        if (i + 1 < lines.size() && joinsAcrossHyphen(line, lines.at(i + 1).text)
            && breaks.at(i) != Break::Gap) {
            // The hyphen goes, unless it is a compound's own hyphen: the page
            // writes the word with it elsewhere, and never without it.
            const QString &next = lines.at(i + 1).text;
            const QString head = bareWord(line.mid(line.lastIndexOf(QLatin1Char(' ')) + 1).chopped(1));
            const QString tail = bareWord(next.left(next.indexOf(QLatin1Char(' '))));
            const bool compound = line.endsWith(QLatin1Char('-'))
                && onPage(head + QLatin1Char('-') + tail) && !onPage(head + tail);
            if (!compound)
                line.chop(1);
            give(line);
            joined = true; // and the block goes on, whatever the break
            continue;
        }
        give(line);
        joined = false;
        if (i + 1 < lines.size() && breaks.at(i) != Break::None)
            page.blocks.append(PageBlock());
    }
    return page;
}

} // namespace

// The page's number, where a block alone at the page's top or foot holds
// it: that block, else -1.
// The page's top-most and bottom-most blocks (the page has some).
std::pair<int, int> edgeBlocks(const PageLines &page)
{
    const QVector<Line> &lines = page.lines;
    int top = 0, bottom = 0;
    const auto boxOf = [&](const PageBlock &b) {
        QRectF box = lines.at(b.from.first()).box;
        for (int l = b.from.first(); l <= b.last; ++l)
            box = box.united(lines.at(l).box);
        return box;
    };
    for (int b = 0; b < page.blocks.size(); ++b) {
        if (boxOf(page.blocks.at(b)).top() < boxOf(page.blocks.at(top)).top())
            top = b;
        if (boxOf(page.blocks.at(b)).bottom() > boxOf(page.blocks.at(bottom)).bottom())
            bottom = b;
    }
    return {top, bottom};
}

QString edgeKey(const QString &line)
{
    QString key;
    bool space = false;
    for (const QChar c : line.trimmed()) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space)
            key += QLatin1Char(' ');
        space = false;
        key += c.isDigit() ? QLatin1Char('#') : c.toLower();
    }
    return isPageNumber(line) ? QStringLiteral("#") : key;
}

int pageNumberBlock(const PageLines &page)
{
    if (page.blocks.isEmpty())
        return -1;
    const auto [top, bottom] = edgeBlocks(page);
    for (const int b : {bottom, top}) {
        const PageBlock &block = page.blocks.at(b);
        if (block.lines.size() == 1 && isPageNumber(block.lines.first()))
            return b;
    }
    return -1;
}

void pageEvents(const QVector<Word> &words, DocumentSink &sink, bool dropPageNumbers)
{
    const PageLines page = pageBlocks(words);
    const int pageNumber = dropPageNumbers ? pageNumberBlock(page) : -1;
    for (int b = 0; b < page.blocks.size(); ++b) {
        if (b == pageNumber)
            continue;
        const PageBlock &block = page.blocks.at(b);
        sink.beginBlock(Doc::Block());
        for (int l = 0; l < block.lines.size(); ++l) {
            if (l > 0)
                sink.lineBreak();
            sink.text(block.lines.at(l));
        }
        sink.endBlock();
    }
}

QString listMark(const QString &line)
{
    static const QRegularExpression mark(QStringLiteral(
        "^(?:[\\x{2022}\\x{25E6}\\x{25AA}\\x{25CF}\\x{2023}\\x{2043}\\x{00B7}\\x{2013}\\x{F0B7}\\x{F0A7}"
        "\\x{25A0}\\x{25A1}\\x{25C6}\\x{2666}\\x{2756}\\x{27A2}\\x{2713}\\x{2714}\\x{F0D8}\\x{F076}\\x{F0FC}*-]"
        "|\\d{1,3}[.)]|[a-z][.)]|\\((?:\\d{1,3}|[a-z]|[ivx]{1,5})\\)|[ivx]{1,5}[.)])\\s+(?=\\S)"));
    const QRegularExpressionMatch m = mark.match(line);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool isLoneMark(const QString &mark)
{
    // Word's second-level bullet is a Courier "o", its third a Wingdings
    // square that shows as "§" where the font has no Unicode map: marks
    // only where they stand alone at a tab stop before an item's text.
    return mark == QLatin1String("o") || mark == QStringLiteral("\u00A7") || !listMark(mark + QStringLiteral(" x")).isEmpty();
}

static bool isNoteMark(const QString &mark)
{
    static const QRegularExpression note(QStringLiteral("^(?:\\d{1,3}|[*\\x{2020}\\x{2021}\\x{00A7}])$"));
    return note.match(mark).hasMatch();
}

bool isPageNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^(?:\\d{1,4}|(?:page|p\\.)\\s*\\d{1,4}(?:\\s*(?:of|/)\\s*\\d{1,4})?|\\d{1,4}\\s*/\\s*\\d{1,4}"
                       "|[-\\x{2013}\\x{2014}]\\s*\\d{1,4}\\s*[-\\x{2013}\\x{2014}]|[ivxlc]{1,7})$"),
        QRegularExpression::CaseInsensitiveOption);
    return number.match(text.trimmed()).hasMatch();
}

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

// The median height of a block's lines, up to its line `last` on the page.
qreal blockHeight(const PageLines &page, const PageBlock &block, int last)
{
    std::vector<qreal> heights;
    for (int l = block.from.first(); l <= last; ++l)
        heights.push_back(page.lines.at(l).height);
    return median(heights);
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
    const auto [top, bottom] = edgeBlocks(page);
    if (b != top && b != bottom)
        return false;
    for (const QString &line : block.lines) {
        if (beside.contains(edgeKey(line)))
            return true;
    }
    return false;
}

// A line's text after a prefix of plain text, from its character `from`
// on, in runs of its emphasis. A line without emphasis is one piece.
void emphasised(DocumentSink &sink, const QString &prefix, const QString &line, const QVector<Emphasis> &emphasis,
                int from)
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
        Doc::Style style;
        style.bold = e.bold;
        style.italic = e.italic;
        sink.text(line.mid(start, e.to - start), style);
        at = e.to;
    }
    if (at < line.size())
        sink.text(line.mid(at));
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
        for (const int b : {top, bottom}) {
            const PageBlock &block = page.blocks.at(b);
            if (block.lines.size() > 2)
                continue;
            for (int l = 0; l < block.lines.size(); ++l) {
                const QString &line = block.lines.at(l);
                // A number beside text, on the block's outer side; two
                // numbers are more likely a table's.
                const bool number = block.lines.size() == 2 && isPageNumber(line) && !isPageNumber(block.lines.at(1 - l))
                    && l == (b == top ? 0 : 1);
                if (repeated.contains(edgeKey(line)) || number)
                    furniture.insert(block.from.at(l));
            }
        }
    }
    // The lines the page before carries on its own last paragraph go too.
    for (const PageBlock &block : qAsConst(page.blocks)) {
        for (const int l : block.from) {
            if (l >= flow.carriedFrom && l <= flow.carriedTo)
                furniture.insert(l);
        }
    }
    const qreal body = bodyHeight(page);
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
            emphasised(sink, QString(), flow.carried.at(l), flow.carriedEmphasis.value(l), 0);
        }
        sink.endBlock();
    };
    for (int b = 0; b < page.blocks.size(); ++b) {
        const PageBlock &block = page.blocks.at(b);
        if (const int table = tableAt.at(b); table >= 0) {
            if (!tableGiven.at(table))
                PdfTables::emitTable(tables.tables.at(table), sink);
            tableGiven[table] = true;
            if (block.from.first() == flow.joinedLine)
                giveCarried();
            continue;
        }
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
            for (int l = 0; l < joined.size(); ++l) {
                if (l > 0)
                    sink.lineBreak();
                emphasised(sink, prefixes.value(l), joined.at(l), emphasis.at(l), 0);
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
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        const auto title = titles.constFind(titleKey(text));
        if (title != titles.constEnd() && !titleKey(text).isEmpty()) {
            heading.level = std::min(title.value() + 1, 6);
        } else if (!marks.markOf.contains(block.from.first()) && own <= 3 && text.size() <= 200
                   && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char(','))) {
            heading.level = levelOfSize(ratio);
        }
        if (heading.level > 0) {
            QString shown = text;
            heading.label = listMark(shown);
            shown = shown.mid(heading.label.size());
            sink.beginBlock(heading);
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
            // The mark off the front: from the note's prefix, then the line.
            emphasised(sink, prefix.mid(cut), block.lines.at(l), block.emphasis.at(l),
                       std::max(0, cut - int(prefix.size())));
        }
        sink.endBlock();
    }
    giveCarried();
}

QString pageText(const QVector<Word> &words, bool dropPageNumbers)
{
    QString text;
    TextWriter writer(Format::Layout::Paged, [&text](const QString &piece) { text += piece; });
    pageEvents(words, writer, dropPageNumbers);
    writer.finish();
    return text;
}

namespace {

QSet<QString> edgeKeys(const PageLines &page)
{
    QSet<QString> keys;
    if (page.blocks.isEmpty())
        return keys;
    const auto [top, bottom] = edgeBlocks(page);
    for (const int b : {top, bottom}) {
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
    return join;
}

QStringList edgeLines(const QVector<Word> &words)
{
    const PageLines page = pageBlocks(words);
    if (page.blocks.isEmpty())
        return {};
    const auto [top, bottom] = edgeBlocks(page);
    QStringList keys;
    for (const int b : {top, bottom}) {
        const PageBlock &block = page.blocks.at(b);
        if (block.lines.size() > 2)
            continue;
        for (const QString &line : block.lines)
            keys << edgeKey(line);
    }
    return keys;
}

QString pageOutput(const QVector<Word> &words, OutputForm::Id form, const QVector<OutlineEntry> &outline,
                   const QSet<QString> &repeated, const PageFlow &flow, const Neighbours &neighbours)
{
    const bool dropPageNumbers = writerOptions().dropsFurniture(form);
    if (form == OutputForm::Id::Text)
        return pageText(words, dropPageNumbers);
    QString out;
    const std::unique_ptr<DocumentWriter> writer =
        Writers::make(form, Format::Layout::Paged, [&out](const QString &piece) { out += piece; });
    structuredPageEvents(words, outline, *writer, dropPageNumbers, repeated, flow, neighbours);
    writer->finish();
    return out;
}

QString plainTextOutput(const QString &text, OutputForm::Id form)
{
    if (form == OutputForm::Id::Text)
        return text;
    QString out;
    const std::unique_ptr<DocumentWriter> writer =
        Writers::make(form, Format::Layout::Paged, [&out](const QString &piece) { out += piece; });
    for (const QString &paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        writer->beginBlock(Doc::Block());
        const QStringList lines = paragraph.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                writer->lineBreak();
            writer->text(lines.at(i));
        }
        writer->endBlock();
    }
    writer->finish();
    return out;
}

} // namespace PdfTextRules
