#include "pdf_table_parts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include <QHash>

// Where on a page tables are looked for. Tables set sideways (a page or a
// table turned a quarter or half turn) are read in their own direction: the
// lines of each rotation are turned level, with the page's rules, and their
// tables found as on a level page (their cells hold only text, so nothing is
// turned back). A table within one column of a page set in two is looked for
// within that column too, apart from the lines beside it.

namespace PdfTables {

namespace {

using PdfTextRules::Word;

// A point of the page in the frame of lines of the given rotation: x along
// the line, y down from one line to the next.
QPointF level(const QPointF &p, int rotation)
{
    switch (rotation) {
    case 1: // reads down the page, lines stacked right to left
        return {p.y(), -p.x()};
    case 2:
        return {-p.x(), -p.y()};
    case 3: // reads up the page, lines stacked left to right
        return {-p.y(), p.x()};
    default:
        return p;
    }
}

QRectF level(const QRectF &box, int rotation)
{
    return QRectF(level(box.topLeft(), rotation), level(box.bottomRight(), rotation)).normalized();
}

// The page's lines (runs of words to endsLine): their first words.
QVector<int> lineStarts(const QVector<Word> &words)
{
    QVector<int> starts;
    for (int i = 0; i < words.size(); ++i) {
        if (i == 0 || words.at(i - 1).endsLine)
            starts.append(i);
    }
    return starts;
}

// A line's rotation: its first word's that has letters or figures.
int rotationOf(const QVector<Word> &words, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (!words.at(i).text.trimmed().isEmpty())
            return words.at(i).rotation & 3;
    }
    return words.at(from).rotation & 3;
}

// The words of the lines of one rotation, turned level; lines, where given,
// the page's line of each of their lines.
QVector<Word> levelled(const QVector<Word> &words, int rotation, QVector<int> *lines = nullptr)
{
    QVector<Word> out;
    const QVector<int> starts = lineStarts(words);
    for (int l = 0; l < starts.size(); ++l) {
        const int from = starts.at(l), to = l + 1 < starts.size() ? starts.at(l + 1) : words.size();
        if (rotationOf(words, from, to) != rotation)
            continue;
        for (int i = from; i < to; ++i) {
            Word w = words.at(i);
            w.box = level(w.box, rotation);
            w.rotation = 0;
            w.endsLine = i + 1 == to;
            out.append(std::move(w));
        }
        if (lines)
            lines->append(l);
    }
    return out;
}

// Whether a table found within a column is one: its cells hold every word
// of the lines it is made of, and no line ends in a word a hyphen breaks.
bool keepsWords(const QVector<Word> &words, const QVector<int> &starts, const Table &table)
{
    QString cells;
    for (const QVector<QString> &row : table.rows) {
        for (const QString &cell : row)
            cells += cell + QLatin1Char(' ');
    }
    const QStringList held = cells.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QHash<QString, int> count;
    for (const QString &w : held)
        ++count[w];
    for (const int l : table.lines) {
        const int to = l + 1 < starts.size() ? starts.at(l + 1) : words.size();
        for (int i = starts.at(l); i < to; ++i) {
            const QStringList pieces = PdfTextRules::plainCharacters(words.at(i).text).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &piece : pieces) {
                // A word broken by a hyphen at a line's end: prose set
                // justified, its gaps wide, not a table's row.
                if (piece.size() >= 2 && piece.endsWith(QLatin1Char('-')) && piece.at(piece.size() - 2).isLetter())
                    return false;
                if (count.value(piece) > 0)
                    --count[piece];
                else if (!cells.contains(piece))
                    return false;
            }
        }
    }
    return true;
}

// Tables in the order of their first lines, with the line of each.
PageTables gathered(QVector<Table> all, int lines)
{
    std::stable_sort(all.begin(), all.end(), [](const Table &a, const Table &b) {
        return (a.lines.isEmpty() ? -1 : a.lines.first()) < (b.lines.isEmpty() ? -1 : b.lines.first());
    });
    PageTables found;
    for (const Table &table : all) {
        if (found.tableOfLine.isEmpty())
            found.tableOfLine.fill(-1, lines);
        for (const int l : table.lines)
            found.tableOfLine[l] = found.tables.size();
        found.tables.append(table);
    }
    return found;
}

} // namespace

PageTables parts::alignedInColumns(const QVector<Word> &words, const Neighbours &neighbours)
{
    PageTables found = alignedOnPage(words, neighbours);
    const QVector<int> starts = lineStarts(words);
    QVector<QRectF> boxes;
    QVector<int> chars;
    for (int l = 0; l < starts.size(); ++l) {
        const int to = l + 1 < starts.size() ? starts.at(l + 1) : words.size();
        QRectF box = words.at(starts.at(l)).box;
        int n = 0;
        for (int i = starts.at(l); i < to; ++i) {
            box = box.united(words.at(i).box);
            n += words.at(i).text.size() + (words.at(i).spaceAfter ? 1 : 0);
        }
        boxes.append(box);
        chars.append(n);
    }
    // The page's gutter: the widest band clear of its lines of prose (long
    // lines; a table's cells are short) with prose on either side.
    constexpr int kProse = 30;
    std::vector<std::pair<qreal, qreal>> spans;
    std::vector<qreal> heights;
    for (int l = 0; l < starts.size(); ++l) {
        if (chars.at(l) >= kProse) {
            spans.emplace_back(boxes.at(l).left(), boxes.at(l).right());
            heights.push_back(boxes.at(l).height());
        }
    }
    if (spans.size() < 6)
        return found;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    const qreal unit = heights[heights.size() / 2];
    // A line or two that Poppler ran across the gutter does not close it.
    qreal left = 1e9, right = -1e9;
    for (const auto &[l, r] : spans) {
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (!(right - left < 5000)) // a damaged file's boxes (or not numbers at all)
        return found;
    const int allowed = int(spans.size() / 30);
    qreal from = 0, to = 0;
    for (qreal x = left, start = -1; x <= right + 1; x += 1) {
        const int covering = int(std::count_if(spans.begin(), spans.end(), [x](const auto &s) { return s.first < x && s.second > x; }));
        if (covering <= allowed && x <= right) {
            if (start < 0)
                start = x;
            continue;
        }
        if (start >= 0 && x - start > to - from) {
            const auto leftOf = std::count_if(spans.begin(), spans.end(), [&](const auto &s) { return s.second <= x; });
            const auto rightOf = std::count_if(spans.begin(), spans.end(), [&](const auto &s) { return s.first >= start; });
            if (leftOf >= 3 && rightOf >= 3) {
                from = start;
                to = x;
            }
        }
        start = -1;
    }
    if (to - from < 0.5 * unit)
        return found;
    // Each side's lines apart from the other's; a table found on one side
    // counts where prose stands beside it on the other (else the page as a
    // whole showed its rows).
    const auto sideOf = [&](int l) {
        const QRectF &b = boxes.at(l);
        return b.right() <= from + 0.5 * unit ? 0 : b.left() >= to - 0.5 * unit ? 1 : -1;
    };
    QVector<Table> all = found.tables;
    for (int side = 0; side < 2; ++side) {
        QVector<Word> part;
        QVector<int> lines;
        for (int l = 0; l < starts.size(); ++l) {
            if (sideOf(l) != side || (!found.tableOfLine.isEmpty() && found.tableOfLine.at(l) >= 0))
                continue;
            const int next = l + 1 < starts.size() ? starts.at(l + 1) : words.size();
            for (int i = starts.at(l); i < next; ++i) {
                part.append(words.at(i));
                part.last().endsLine = i + 1 == next;
            }
            lines.append(l);
        }
        if (lines.size() < 3)
            continue;
        const QVector<int> partStarts = lineStarts(part);
        for (Table table : alignedOnPage(part, {}).tables) {
            if (table.lines.isEmpty() || !keepsWords(part, partStarts, table))
                continue;
            for (int &l : table.lines)
                l = lines.at(l);
            qreal top = 1e9, bottom = -1e9;
            for (const int l : table.lines) {
                top = std::min(top, boxes.at(l).top());
                bottom = std::max(bottom, boxes.at(l).bottom());
            }
            bool beside = false;
            for (int l = 0; !beside && l < starts.size(); ++l) {
                beside = sideOf(l) == 1 - side && chars.at(l) >= kProse && boxes.at(l).bottom() > top
                    && boxes.at(l).top() < bottom;
            }
            if (beside)
                all.append(table);
        }
    }
    return all.size() == found.tables.size() ? found : gathered(all, starts.size());
}

PageTables find(const QVector<Word> &words, const Neighbours &neighbours)
{
    std::array<int, 4> count{};
    const QVector<int> starts = lineStarts(words);
    for (int l = 0; l < starts.size(); ++l)
        ++count[size_t(rotationOf(words, starts.at(l), l + 1 < starts.size() ? starts.at(l + 1) : words.size()))];
    if (count[1] + count[2] + count[3] == 0)
        return parts::findLevel(words, neighbours);
    QVector<Table> all;
    for (int rotation = 0; rotation < 4; ++rotation) {
        if (count[size_t(rotation)] == 0)
            continue;
        QVector<int> lines;
        const QVector<Word> turned = levelled(words, rotation, &lines);
        Neighbours beside;
        for (const QLineF &rule : neighbours.rulings)
            beside.rulings.append(QLineF(level(rule.p1(), rotation), level(rule.p2(), rotation)));
        // A table turned on one page goes on turned the same way on the next.
        const auto turnedPage = [rotation](const std::function<const QVector<Word> *()> &page) {
            std::function<const QVector<Word> *()> out;
            if (!page)
                return out;
            auto kept = std::make_shared<std::optional<QVector<Word>>>();
            out = [page, kept, rotation]() -> const QVector<Word> * {
                if (!*kept) {
                    const QVector<Word> *words = page();
                    *kept = words ? levelled(*words, rotation) : QVector<Word>();
                }
                return &**kept;
            };
            return out;
        };
        beside.before = turnedPage(neighbours.before);
        beside.after = turnedPage(neighbours.after);
        PageTables found = parts::findLevel(turned, beside);
        for (Table &table : found.tables) {
            for (int &l : table.lines)
                l = lines.at(l);
            all.append(table);
        }
    }
    return gathered(all, starts.size());
}

} // namespace PdfTables
