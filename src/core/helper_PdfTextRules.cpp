#include "helper_PdfTextRules.h"

#include <algorithm>
#include <vector>

#include <QSet>

namespace PdfTextRules {

namespace {

struct Line {
    QString text;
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
        line.text += plainCharacters(word.text);
        line.box = bottoms.empty() ? word.box : line.box.united(word.box);
        bottoms.push_back(word.box.bottom());
        heights.push_back(word.box.height());
        if (word.endsLine || i + 1 == words.size()) {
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

bool joinsAcrossHyphen(const QString &line, const QString &next)
{
    const int n = line.size();
    return n >= 2 && isHyphen(line.at(n - 1)) && line.at(n - 2).isLetter() && !next.isEmpty()
        && next.at(0).isLower();
}

QString pageText(const QVector<Word> &words)
{
    const QVector<Line> lines = linesOf(words);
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
    QString text;
    int length = 0;
    for (const Line &line : lines)
        length += line.text.size() + 2;
    text.reserve(length);
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).text;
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
            text += line;
            continue;
        }
        text += line;
        text += QLatin1Char('\n');
        if (i + 1 < lines.size() && breaks.at(i) != Break::None)
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace PdfTextRules
