#include "pdf_text_rules.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <unicode/ubidi.h>

#include "pdf_page_lines.h"
#include "text_writer.h"
#include "writer_tee.h"

namespace PdfTextRules {

namespace {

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
        // A note's mark: in smaller type than the word it follows, close
        // to it (Poppler may see a space after a full stop), and above
        // its baseline.
        if (i > 0 && !words.at(i - 1).endsLine && isNoteMark(word.text)
            && (!words.at(i - 1).spaceAfter || word.box.left() - words.at(i - 1).box.right() < 0.3 * words.at(i - 1).box.height())
            && word.box.height() < 0.85 * words.at(i - 1).box.height()
            && word.box.bottom() < words.at(i - 1).box.bottom() - 0.15 * words.at(i - 1).box.height()) {
            line.emphasis.append({start, int(line.text.size()), false, false, true});
        } else if (word.bold || word.italic) {
            // One stretch over words of one style and the spaces between them.
            Emphasis *last = line.emphasis.isEmpty() ? nullptr : &line.emphasis.last();
            if (last && !last->raised && last->bold == word.bold && last->italic == word.italic && last->to >= start - 1)
                last->to = line.text.size();
            else
                line.emphasis.append({start, int(line.text.size()), word.bold, word.italic});
        }
        if (bottoms.empty())
            line.startFace = word.face;
        if (std::any_of(word.text.begin(), word.text.end(), [](QChar c) { return c.isLetter(); }))
            line.face = line.face == 0 || line.face == word.face ? word.face : -1;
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
                                                   if (e.raised)
                                                       return false;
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

// Whether every letter and digit of a line is in bold type, and it has two
// letters at least.
bool lineAllBold(const Line &line)
{
    if (line.emphasis.isEmpty())
        return false;
    QVector<bool> bold(line.text.size(), false);
    for (const Emphasis &e : line.emphasis) {
        for (int c = e.from; e.bold && c < e.to && c < line.text.size(); ++c)
            bold[c] = true;
    }
    int letters = 0;
    for (int c = 0; c < line.text.size(); ++c) {
        if (line.text.at(c).isLetterOrNumber() && !bold.at(c))
            return false;
        letters += line.text.at(c).isLetter();
    }
    return letters >= 2;
}

// Whether a line starts with a section's number before a capital ("2.1 Data").
bool startsNumbered(const QString &text)
{
    static const QRegularExpression numbered(
        QStringLiteral("^(?:\\d{1,2}(?:\\.\\d{1,2}){0,4}\\.?|[A-Z](?:\\.\\d{1,2})+\\.?|[IVX]{1,5}\\.)\\s+\\p{Lu}"));
    return numbered.match(text).hasMatch();
}

// A heading in bold stands apart from what follows it with no more space
// than a line's: the paragraph it heads (a line not in bold), its
// sub-heading in bold of another size or under its own number.
bool headingEndsAt(const Line &a, const Line &b)
{
    if (b.text.isEmpty() || a.text.trimmed().isEmpty())
        return false;
    const QChar end = a.text.trimmed().back();
    // What follows starts a sentence, a number, or under a numbered heading
    // a list's item ("a) ...").
    if (QStringLiteral(".,;:-").contains(end)
        || !(b.text.at(0).isUpper() || b.text.at(0).isDigit()
             || (startsNumbered(a.text) && !listMark(b.text).isEmpty())))
        return false;
    // A short line in larger type over another: a heading over its text.
    if (a.height > 1.15 * b.height && a.text.size() <= 120 && a.box.right() < b.box.right() - 2 * a.height)
        return true;
    // Or over a line that starts in another face, however long: a
    // sub-heading or a paragraph, not the heading's own next line.
    if (a.height > 1.15 * b.height && a.text.size() <= 120 && a.face > 0 && b.startFace > 0 && b.startFace != a.face
        && startsCapital(a.text))
        return true;
    if (endsInOwnFace(a, b) || capitalsOver(a, b))
        return true;
    if (!lineAllBold(a) || isRunInLabel(a.text))
        return false;
    if (!lineAllBold(b))
        return a.box.right() < b.box.right() - 2 * a.height && a.text.size() <= 120;
    return startsNumbered(b.text) || std::max(a.height, b.height) > 1.06 * std::min(a.height, b.height);
}

// A paragraph's last line, ending its sentence, over a short line in bold
// or in larger type of another face: the next heading starts there, with no
// more space than a line's (a word processor's headings set tight).
bool headingStartsAt(const Line &a, const Line &b)
{
    const QString end = a.text.trimmed();
    if (end.isEmpty() || !QStringLiteral(".!?").contains(end.back()) || b.text.size() > 80 || b.text.isEmpty()
        || !b.text.at(0).isUpper() || isRunInLabel(b.text))
        return false;
    if (lineAllBold(b) && !lineAllBold(a) && b.height >= a.height)
        return true;
    return b.face > 0 && a.face != b.face && b.height > 1.06 * a.height;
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
        if (breaks.at(i) == Break::None && d >= kNotASpacing * std::max(a.height, b.height)
            && (headingEndsAt(a, b) || headingStartsAt(a, b)))
            breaks[i] = Break::Gap;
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

// The middle value (the mean of the two middle ones); reorders values.
qreal median(std::vector<qreal> &values)
{
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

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
                    emphasis.append({e.from, std::min<int>(e.to, text.size()), e.bold, e.italic, e.raised});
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

QVector<int> edgeBand(const PageLines &page)
{
    QVector<int> band;
    if (page.blocks.isEmpty())
        return band;
    QVector<QRectF> boxes;
    boxes.reserve(page.blocks.size());
    for (const PageBlock &b : page.blocks) {
        QRectF box = page.lines.at(b.from.first()).box;
        for (int l = b.from.first(); l <= b.last; ++l)
            box = box.united(page.lines.at(l).box);
        boxes.append(box);
    }
    const auto [top, bottom] = edgeBlocks(page);
    // Beside the top-most block (a header's parts at the left, middle and
    // right), and beside the bottom-most one.
    for (int b = 0; b < boxes.size(); ++b) {
        if (b == top || (boxes.at(b).top() < boxes.at(top).bottom() && b != bottom))
            band.append(b);
    }
    for (int b = 0; b < boxes.size(); ++b) {
        if ((b == bottom || boxes.at(b).bottom() > boxes.at(bottom).top()) && !band.contains(b))
            band.append(b);
    }
    return band;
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

// The page's number, where a block alone at the page's top or foot holds
// it: that block, else -1.
int pageNumberBlock(const PageLines &page)
{
    if (page.blocks.isEmpty())
        return -1;
    const QVector<int> band = edgeBand(page);
    for (auto b = band.crbegin(); b != band.crend(); ++b) {
        const PageBlock &block = page.blocks.at(*b);
        if (block.lines.size() == 1 && isPageNumber(block.lines.first()))
            return *b;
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

bool isNoteMark(const QString &mark)
{
    // Symbols in their usual order (* \u2020 \u2021 \u00A7 \u00B6 \u2016), the
    // asterisk also as the operator U+2217; a paper's authors may carry two
    // side by side ("\u2020\u2217": a place and a note).
    static const QRegularExpression note(
        QStringLiteral("^(?:\\d{1,3}|[*\\x{2217}\\x{2020}\\x{2021}\\x{00A7}\\x{00B6}\\x{2016}]{1,3})$"));
    return note.match(mark).hasMatch();
}

bool isPageNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^(?:\\d{1,4}|(?:page|p\\.)\\s*[-\\x{2013}:]?\\s*(?:\\d{1,4}|[ivxlc]{1,7})(?:\\s*(?:of|/)\\s*\\d{1,4})?|\\d{1,4}\\s*/\\s*\\d{1,4}"
                       "|[-\\x{2013}\\x{2014}]\\s*\\d{1,4}\\s*[-\\x{2013}\\x{2014}]|[ivxlc]{1,7})$"),
        QRegularExpression::CaseInsensitiveOption);
    return number.match(text.trimmed()).hasMatch();
}

QString pageText(const QVector<Word> &words, bool dropPageNumbers)
{
    QString text;
    TextWriter writer(Format::Layout::Paged, [&text](const QString &piece) { text += piece; });
    pageEvents(words, writer, dropPageNumbers);
    writer.finish();
    return text;
}

QStringList edgeLines(const QVector<Word> &words)
{
    const PageLines page = pageBlocks(words);
    if (page.blocks.isEmpty())
        return {};
    QStringList keys;
    for (const int b : edgeBand(page)) {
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
    if (form == OutputForm::Id::Text)
        return pageText(words, writerOptions().dropsFurniture(form));
    return pageOutputs(words, {form}, outline, repeated, flow, neighbours).front();
}

std::vector<QString> pageOutputs(const QVector<Word> &words, const std::vector<OutputForm::Id> &forms,
                                 const QVector<OutlineEntry> &outline, const QSet<QString> &repeated,
                                 const PageFlow &flow, const Neighbours &neighbours)
{
    std::vector<QString> out(forms.size());
    if (forms.empty())
        return out;
    std::vector<std::unique_ptr<DocumentWriter>> writers;
    for (size_t f = 0; f < forms.size(); ++f) {
        writers.push_back(Writers::make(forms[f], Format::Layout::Paged,
                                        [&out, f](const QString &piece) { out[f] += piece; }));
    }
    WriterTee tee(std::move(writers));
    structuredPageEvents(words, outline, tee, writerOptions().dropsFurniture(forms.front()), repeated, flow,
                         neighbours);
    tee.finish();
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
