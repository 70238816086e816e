#include "pdf_text_rules.h"

// A page's lines in the order a reader takes them, from the page's
// whitespace: a recursive cut along the widest clear gaps. A region whose
// lines all stand on either side of a clear vertical gap (a gutter) is read
// one side after the other; else it is cut at its widest clear horizontal
// gap, top part first; each part is cut again the same way. What no gap
// parts keeps the order Poppler gave it (its lines of a paragraph, the cells
// of a table's row). Poppler's own order interleaves the lines of columns
// whose baselines line up, and puts a line of one column in another where
// their blocks touch. Text drawn twice over itself counts once.

#include <algorithm>
#include <vector>

#include <QRegularExpression>

#include "pdf_page_lines.h"

namespace PdfTextRules {

namespace {

struct Atom {
    int from = 0; // its words [from, to)
    int to = 0;
    QRectF box;
    int chars = 0;
};

// Type's height that the gaps are measured in: the median line's.
qreal unitOf(const QVector<Atom> &atoms)
{
    std::vector<qreal> heights;
    heights.reserve(atoms.size());
    for (const Atom &a : atoms)
        heights.push_back(std::min(a.box.height(), a.box.width()));
    return std::max<qreal>(median(heights), 1.0);
}

struct Gap {
    qreal from = 0;
    qreal to = 0;
    qreal width() const { return to - from; }
};

// The clear gaps across (vertical == false: bands free of text from left to
// right) or down a region, widest first.
std::vector<Gap> gapsOf(const QVector<Atom> &atoms, const std::vector<int> &region, bool vertical)
{
    std::vector<std::pair<qreal, qreal>> spans;
    spans.reserve(region.size());
    for (const int i : region) {
        const QRectF &b = atoms.at(i).box;
        spans.emplace_back(vertical ? b.left() : b.top(), vertical ? b.right() : b.bottom());
    }
    std::sort(spans.begin(), spans.end());
    std::vector<Gap> gaps;
    qreal end = spans.front().second;
    for (size_t s = 1; s < spans.size(); ++s) {
        if (spans[s].first > end)
            gaps.push_back({end, spans[s].first});
        end = std::max(end, spans[s].second);
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap &a, const Gap &b) { return a.width() > b.width(); });
    return gaps;
}

// Whether the lines on one side of a gutter read as a column of text: two
// lines at least, of some length. A table's columns of figures and a list's
// marks at a tab stop are no columns to read one after the other.
bool readsAsColumn(const QVector<Atom> &atoms, const std::vector<int> &side)
{
    if (side.size() < 2)
        return false;
    int chars = 0;
    for (const int i : side)
        chars += atoms.at(i).chars;
    return chars >= 12 * int(side.size());
}

constexpr qreal kGutter = 0.9;   // the narrowest gutter, in type heights
constexpr int kMostAtoms = 1500; // a page of more lines keeps Poppler's order
constexpr int kDeepest = 400;    // cuts within cuts

void cut(const QVector<Atom> &atoms, std::vector<int> region, qreal unit, int depth, std::vector<int> &out)
{
    if (region.size() < 2 || depth > kDeepest) {
        out.insert(out.end(), region.begin(), region.end());
        return;
    }
    const auto split = [&](const Gap &gap, bool vertical, std::vector<int> &first, std::vector<int> &second) {
        const qreal middle = (gap.from + gap.to) / 2;
        for (const int i : region) {
            const QRectF &b = atoms.at(i).box;
            ((vertical ? b.center().x() : b.center().y()) < middle ? first : second).push_back(i);
        }
    };
    // Columns first: a gutter clear from the region's top to its foot.
    for (const Gap &gap : gapsOf(atoms, region, true)) {
        if (gap.width() < kGutter * unit)
            break;
        std::vector<int> left, right;
        split(gap, true, left, right);
        if (readsAsColumn(atoms, left) && readsAsColumn(atoms, right)) {
            cut(atoms, std::move(left), unit, depth + 1, out);
            cut(atoms, std::move(right), unit, depth + 1, out);
            return;
        }
    }
    const std::vector<Gap> across = gapsOf(atoms, region, false);
    if (across.empty()) {
        out.insert(out.end(), region.begin(), region.end());
        return;
    }
    std::vector<int> top, bottom;
    split(across.front(), false, top, bottom);
    cut(atoms, std::move(top), unit, depth + 1, out);
    cut(atoms, std::move(bottom), unit, depth + 1, out);
}


QVector<Word> inReadingOrder(const QVector<Word> &words)
{
    QVector<Atom> atoms;
    int turned = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (atoms.isEmpty() || words.at(i - 1).endsLine) {
            atoms.append(Atom());
            atoms.last().from = i;
            atoms.last().box = words.at(i).box;
        }
        Atom &atom = atoms.last();
        atom.to = i + 1;
        atom.box = atom.box.united(words.at(i).box);
        atom.chars += words.at(i).text.size() + (words.at(i).spaceAfter ? 1 : 0);
        if (words.at(i).endsLine || i + 1 == words.size()) {
            const QRectF &b = atom.box;
            turned += atom.chars >= 3 && b.height() > 1.5 * b.width();
        }
    }
    // Pages of turned text (a table set sideways) are Poppler's to order.
    if (atoms.size() < 3 || atoms.size() > kMostAtoms || turned * 5 > atoms.size())
        return words;
    std::vector<int> region(atoms.size());
    for (int i = 0; i < atoms.size(); ++i)
        region[i] = i;
    std::vector<int> order;
    order.reserve(atoms.size());
    cut(atoms, std::move(region), unitOf(atoms), 0, order);
    // A word broken at a line's end goes on in the line under it, wherever
    // the cut put that line (sub-captions side by side).
    const auto endsBroken = [&](int a) {
        const QString &t = words.at(atoms.at(a).to - 1).text;
        return t.size() >= 2 && t.endsWith(QLatin1Char('-')) && t.at(t.size() - 2).isLetter();
    };
    const auto startsLower = [&](int a) {
        const QString &t = words.at(atoms.at(a).from).text;
        return !t.isEmpty() && t.at(0).isLower();
    };
    for (size_t k = 0; k + 2 < order.size(); ++k) {
        const int a = order[k];
        if (!endsBroken(a) || startsLower(order[k + 1]))
            continue;
        const QRectF &box = atoms.at(a).box;
        for (size_t m = k + 2; m < order.size() && m < k + 8; ++m) {
            const QRectF &under = atoms.at(order[m]).box;
            if (startsLower(order[m]) && qAbs(under.left() - box.left()) < 2 * box.height()
                && under.top() > box.center().y() && under.top() - box.bottom() < box.height()) {
                const int moved = order[m];
                order.erase(order.begin() + long(m));
                order.insert(order.begin() + long(k) + 1, moved);
                break;
            }
        }
    }
    bool same = true;
    for (int i = 0; same && i < int(order.size()); ++i)
        same = order[i] == i;
    if (same)
        return words;
    QVector<Word> ordered;
    ordered.reserve(words.size());
    for (const int a : order) {
        for (int w = atoms.at(a).from; w < atoms.at(a).to; ++w)
            ordered.append(words.at(w));
        ordered.last().endsLine = true;
    }
    return ordered;
}

// A section's number set apart from its title on the same baseline ("5.1"
// at the margin, the title at a tab stop) is one line with it, before it:
// the number is the heading's, not a line of its own.
void joinSectionNumbers(QVector<Word> &words)
{
    static const QRegularExpression number(
        QStringLiteral("^(?:\\d{1,2}(?:\\.\\d{1,2}){0,4}\\.?|[A-Z](?:\\.\\d{1,2})+\\.?|[IVX]{1,5}\\.)$"));
    for (int i = 0; i + 1 < words.size(); ++i) {
        const bool alone = i == 0 || words.at(i - 1).endsLine;
        Word &mark = words[i];
        const Word &next = words.at(i + 1);
        if (!alone || !mark.endsLine || next.text.isEmpty() || !next.text.at(0).isUpper()
            || !number.match(mark.text).hasMatch())
            continue;
        const qreal type = std::max(mark.box.height(), next.box.height());
        const qreal gap = next.box.left() - mark.box.right();
        if (qAbs(mark.box.bottom() - next.box.bottom()) < 0.3 * type && gap > 0 && gap < 5 * type) {
            mark.endsLine = false;
            mark.spaceAfter = true;
        }
    }
    // Poppler may read the number after its title: it goes before it.
    for (int i = 1; i < words.size(); ++i) {
        const Word &mark = words.at(i);
        if (!words.at(i - 1).endsLine || !mark.endsLine || !number.match(mark.text).hasMatch())
            continue;
        int start = i - 1; // the title's first word
        while (start > 0 && !words.at(start - 1).endsLine)
            --start;
        const Word &first = words.at(start);
        const qreal type = std::max(mark.box.height(), first.box.height());
        const qreal gap = first.box.left() - mark.box.right();
        if (first.text.isEmpty() || !first.text.at(0).isUpper() || qAbs(mark.box.bottom() - first.box.bottom()) >= 0.3 * type
            || gap <= 0 || gap >= 5 * type)
            continue;
        Word moved = mark;
        moved.endsLine = false;
        moved.spaceAfter = true;
        words.remove(i);
        words.insert(start, moved);
    }
}

// Text drawn twice at nearly the same place (a bold look, a shadow) that
// Poppler leaves as two words: the later copy goes. Only the words just
// before are compared: the copies are drawn one after the other.
QVector<Word> withoutOverprint(const QVector<Word> &words)
{
    constexpr int kLookBack = 64;
    QVector<bool> drop(words.size(), false);
    bool any = false;
    for (int i = 1; i < words.size(); ++i) {
        const Word &w = words.at(i);
        if (w.text.trimmed().isEmpty())
            continue;
        for (int j = std::max(0, i - kLookBack); j < i; ++j) {
            const Word &o = words.at(j);
            const qreal type = std::max(w.box.height(), o.box.height());
            if (!drop.at(j) && o.text == w.text && qAbs(o.box.left() - w.box.left()) < 0.25 * type
                && qAbs(o.box.bottom() - w.box.bottom()) < 0.25 * type
                && qAbs(o.box.width() - w.box.width()) < 0.25 * type) {
                drop[i] = any = true;
                break;
            }
        }
    }
    if (!any)
        return words;
    QVector<Word> kept;
    kept.reserve(words.size());
    for (int i = 0; i < words.size(); ++i) {
        if (!drop.at(i)) {
            kept.append(words.at(i));
        } else if (words.at(i).endsLine && !kept.isEmpty() && !kept.last().endsLine) {
            kept.last().endsLine = true; // the copy ended the line the word before is on
            kept.last().spaceAfter = false;
        }
    }
    return kept;
}

} // namespace

QVector<Word> readingOrder(const QVector<Word> &words)
{
    QVector<Word> ordered = inReadingOrder(withoutOverprint(words));
    joinSectionNumbers(ordered);
    return ordered;
}

} // namespace PdfTextRules
