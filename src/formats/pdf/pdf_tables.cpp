#include "pdf_tables.h"
#include "pdf_table_parts.h"
#include "pdf_rulings.h"

#include <algorithm>
#include <vector>

#include <QHash>
#include <QRegularExpression>

namespace PdfTables {

namespace {

using namespace parts;
using PdfTextRules::Word;

// The thresholds, in the height of the words' boxes.
constexpr qreal kCellGap = 1.2;    // a gap this wide within a line parts two cells
constexpr qreal kSameLine = 0.4;   // baselines this close: one line across the page
constexpr qreal kGutter = 0.3;     // the narrowest gap between two columns
constexpr qreal kRowGap = 1.5;     // a wider gap between lines ends the table
constexpr qreal kSameSize = 1.3;   // heights within this ratio: type of one size

qreal median(std::vector<qreal> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

// Columns taking in a row's segments: the x ranges they cover, those less
// than gutter apart taken as one.
void addRow(QVector<Interval> &columns, const Row &row, qreal gutter)
{
    for (const Segment &s : row.segments) {
        Interval x{s.left, s.right};
        for (int c = 0; c < columns.size();) {
            const Interval &o = columns.at(c);
            if (std::max(x.left, o.left) - std::min(x.right, o.right) < gutter) {
                x = {std::min(x.left, o.left), std::max(x.right, o.right)};
                columns.remove(c);
                c = 0; // the wider range may reach others now
            } else {
                ++c;
            }
        }
        const auto at = std::find_if(columns.begin(), columns.end(), [&](const Interval &o) { return o.left > x.left; });
        columns.insert(at, x);
    }
}

QVector<Interval> columnsOf(const QVector<Row> &rows, int from, int to, qreal gutter)
{
    QVector<Interval> columns;
    for (int r = from; r < to; ++r)
        addRow(columns, rows.at(r), gutter);
    return columns;
}

// The column a segment goes in: the first it reaches into; one in the gap
// between two (a head centred over the columns it spans) goes in the first
// of them.
int columnOf(const QVector<Interval> &columns, const Segment &s)
{
    for (int c = 0; c < columns.size(); ++c) {
        if (s.right < columns.at(c).left)
            return std::max(0, c - 1);
        if (s.left <= columns.at(c).right)
            return c;
    }
    return columns.size() - 1;
}

// A row of heads set a space apart, one over each column ("Houses Answered
// Share" as one run of words), parted into the columns: where each word of
// a run across several columns stands over a column of its own, and the row
// under it fills those columns (a head centred over heads of its own is
// left whole). Only a table's first row is looked at.
Row headsParted(const Row &row, const Row *under, const QVector<Interval> &columns)
{
    if (!under)
        return row;
    Row out = row;
    out.segments.clear();
    for (const Segment &s : row.segments) {
        QVector<int> of;
        for (const Interval &w : s.places) {
            const qreal centre = (w.left + w.right) / 2;
            const auto c = std::find_if(columns.begin(), columns.end(),
                                        [&](const Interval &col) { return centre >= col.left && centre <= col.right; });
            of.append(c == columns.end() ? -1 : int(c - columns.begin()));
        }
        bool parts = s.places.size() >= 2 && !of.contains(-1);
        for (int k = 1; parts && k < of.size(); ++k)
            parts = of.at(k) == of.at(k - 1) + 1;
        // The row under it fills each of those columns: heads over a body.
        for (int k = 0; parts && k < of.size(); ++k) {
            const Interval &col = columns.at(of.at(k));
            parts = std::any_of(under->segments.begin(), under->segments.end(),
                                [&](const Segment &u) { return u.left <= col.right && u.right >= col.left; });
        }
        if (!parts) {
            out.segments.append(s);
            continue;
        }
        for (int k = 0; k < of.size(); ++k) {
            Segment piece;
            piece.text = s.pieces.at(k).trimmed();
            piece.left = s.places.at(k).left;
            piece.right = s.places.at(k).right;
            piece.words = 1;
            piece.line = s.line;
            piece.places = {s.places.at(k)};
            piece.pieces = QStringList(piece.text);
            out.segments.append(piece);
        }
    }
    return out;
}

// A table's columns. Heads over its first rows that span several columns
// (centred over them) would join those columns into one: where the rows
// under the first one, two or three part into more columns, theirs are the
// table's, and the heads go in the columns they start over.
QVector<Interval> tableColumns(const QVector<Row> &rows, int from, int to, qreal gutter)
{
    QVector<Interval> best = columnsOf(rows, from, to, gutter);
    for (int t = 1; t <= 3 && to - (from + t) >= 2; ++t) {
        QVector<Interval> body = columnsOf(rows, from + t, to, gutter);
        if (body.size() > best.size())
            best = std::move(body);
    }
    return best;
}

// The page rows from to as a grid. A row only a little below the one before
// it, where others are clearly further apart, goes on in the same table row
// (its cells wrapped onto another line); else each is a table row.
Grid gridOf(const QVector<Row> &rows, int from, int to, qreal gutter, bool wrapped)
{
    Grid g;
    g.columns = tableColumns(rows, from, to, gutter);
    const int n = g.columns.size();
    g.segments.fill(0, n);
    g.words.fill(0, n);
    g.full.fill(0, n);
    qreal least = -1, most = 0;
    std::vector<qreal> pitches;
    for (int r = from + 1; r < to; ++r) {
        const qreal pitch = rows.at(r).base - rows.at(r - 1).base;
        least = least < 0 ? pitch : std::min(least, pitch);
        most = std::max(most, pitch);
        pitches.push_back(pitch);
    }
    // Lines of a cell come closer than rows do: where the rows' pitch is
    // that of lines, each line is a row (a gap or two wider is a table's
    // header or total set apart, not its rows).
    const auto wider = std::count_if(pitches.begin(), pitches.end(), [&](qreal p) { return p >= 1.15 * least; });
    const bool spaced = wrapped && most > 1.25 * least && 3 * wider >= std::ptrdiff_t(pitches.size());
    for (int r = from; r < to; ++r) {
        const Row row = headsParted(rows.at(r), r == from && r + 1 < to ? &rows.at(r + 1) : nullptr, g.columns);
        const bool goesOn = spaced && r > from && row.base - rows.at(r - 1).base < 1.15 * least;
        if (!goesOn) {
            g.cells.append(QVector<QStringList>(n));
            g.lastRow.append(r);
        }
        g.lastRow.last() = r;
        QVector<QString> here(n);
        for (const Segment &s : row.segments) {
            const int c = columnOf(g.columns, s);
            here[c] += (here.at(c).isEmpty() ? QString() : QStringLiteral(" ")) + s.text;
            ++g.segments[c];
            g.words[c] += s.words;
            if (s.right - s.left >= 0.85 * (g.columns.at(c).right - g.columns.at(c).left))
                ++g.full[c];
        }
        for (int c = 0; c < n; ++c) {
            if (!here.at(c).isEmpty())
                g.cells.last()[c].append(here.at(c));
        }
    }
    return g;
}

// Words that start a cell though close to the word before: after a gap
// clearly wider than the page's spaces, at an x where other lines start too
// (a column's left edge), or a number ending its line where others end (a
// column of figures set right). Chance alignments in prose only part a line
// whose neighbours then bridge the gap.
QVector<bool> cellStarts(const QVector<Word> &words)
{
    QVector<bool> starts(words.size(), false);
    std::vector<qreal> spaces;
    for (int i = 0; i + 1 < words.size(); ++i) {
        const qreal gap = words.at(i + 1).box.left() - words.at(i).box.right();
        if (!words.at(i).endsLine && gap > 0)
            spaces.push_back(gap);
    }
    if (spaces.empty())
        return starts;
    const qreal space = median(spaces);
    QHash<int, int> lefts, rights; // lines starting, ending at x (rounded)
    QVector<int> candidates;
    for (int i = 0; i < words.size(); ++i) {
        const QRectF &box = words.at(i).box;
        const bool first = i == 0 || words.at(i - 1).endsLine;
        const qreal gap = first ? 0 : box.left() - words.at(i - 1).box.right();
        if (first || (gap >= 1.6 * space && gap >= 0.25 * box.height())) {
            ++lefts[qRound(box.left())];
            if (!first)
                candidates.append(i);
        }
        if (words.at(i).endsLine || i + 1 == words.size())
            ++rights[qRound(box.right())];
    }
    const auto near = [](const QHash<int, int> &at, qreal x) {
        const int k = qRound(x);
        return at.value(k - 1) + at.value(k) + at.value(k + 1);
    };
    static const QRegularExpression figure(QStringLiteral("^[-+(]?[\\d.,%)]+$"));
    for (const int i : candidates) {
        const Word &w = words.at(i);
        const bool ends = w.endsLine || i + 1 == words.size();
        starts[i] = near(lefts, w.box.left()) >= 3
            || (ends && figure.match(w.text).hasMatch() && near(rights, w.box.right()) >= 3);
    }
    return starts;
}

// The page's lines as segments on rows across the page, top to bottom.
QVector<Row> rowsOf(const QVector<Word> &words, int &lineCount)
{
    QVector<Segment> segments;
    QVector<qreal> bases, heights; // per segment: its line's
    const QVector<bool> apart = cellStarts(words);
    int line = 0;
    for (int first = 0; first < words.size();) {
        int end = first;
        while (end + 1 < words.size() && !words.at(end).endsLine)
            ++end;
        std::vector<qreal> bottoms, sizes;
        for (int i = first; i <= end; ++i) {
            bottoms.push_back(words.at(i).box.bottom());
            sizes.push_back(words.at(i).box.height());
        }
        const qreal base = median(bottoms), height = median(sizes);
        // Words of spaces alone say nothing of where the text stands.
        const auto keep = [&](Segment &s) {
            s.text = s.text.simplified();
            if (s.text.isEmpty())
                return;
            segments.append(s);
            bases.append(base);
            heights.append(height);
        };
        Segment s;
        for (int i = first; i <= end; ++i) {
            const Word &w = words.at(i);
            // Control characters (glyphs a font maps to none) show nothing.
            QString text = PdfTextRules::plainCharacters(w.text);
            for (QChar &c : text) {
                if (!c.isPrint())
                    c = QLatin1Char(' '); // often a broken font's space
            }
            if (text.trimmed().isEmpty())
                continue;
            // A list's mark and its item's text are one line, however far apart.
            const bool afterMark = i == first + 1 && s.words == 1 && isListMark(s.text);
            if (s.words > 0 && !afterMark && (w.box.left() - s.right > kCellGap * height || apart.at(i))) {
                keep(s);
                s = Segment();
            }
            const bool space = s.words > 0 && words.at(i - 1).spaceAfter;
            if (s.words == 0)
                s.left = w.box.left();
            else if (space)
                s.text += QLatin1Char(' ');
            s.text += text;
            s.places.append({w.box.left(), w.box.right()});
            s.pieces.append(space ? QLatin1Char(' ') + text : text);
            s.right = std::max(s.right, w.box.right());
            s.left = std::min(s.left, w.box.left());
            s.line = line;
            ++s.words;
        }
        if (s.words > 0)
            keep(s);
        ++line;
        first = end + 1;
    }
    lineCount = line;
    QVector<int> order(segments.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bases.at(a) < bases.at(b); });
    QVector<Row> rows;
    for (const int i : order) {
        if (rows.isEmpty() || bases.at(i) - rows.last().base > kSameLine * std::min(heights.at(i), rows.last().height)) {
            rows.append(Row());
            rows.last().base = bases.at(i);
            rows.last().height = heights.at(i);
        }
        rows.last().segments.append(segments.at(i));
    }
    for (Row &row : rows) {
        std::sort(row.segments.begin(), row.segments.end(),
                  [](const Segment &a, const Segment &b) { return a.left < b.left; });
        for (int s = 1; s < row.segments.size(); ++s)
            row.overlaps = row.overlaps || row.segments.at(s).left < row.segments.at(s - 1).right;
    }
    return rows;
}

int fullRows(const Grid &g)
{
    return int(std::count_if(g.cells.begin(), g.cells.end(), [](const QVector<QStringList> &r) { return filled(r) >= 2; }));
}

bool isTable(const Grid &g)
{
    return g.cells.size() >= 3 && g.columns.size() >= 2 && 5 * fullRows(g) >= 3 * g.cells.size() && !isText(g);
}

// Rows in columns found on a page: a table, or a piece of one (rows of
// two cells or more) that a page's end may have cut.
struct Region {
    int from = 0, to = 0; // its page rows
    Grid grid;
    bool table = false;
};

struct Page {
    QVector<Row> rows;
    int lineCount = 0;
    QVector<Region> regions;
};

// The lines of a header over a table's columns that did not join it (a
// head set across columns, centred, cut where the columns are not): up to
// five rows just above it, close together, within its width, of cells side
// by side or one short one. They become one header row, each piece in the
// column it starts over; a caption across the table is not one of them.
void takeHeader(const QVector<Row> &rows, Region &region, int after)
{
    const QVector<Interval> &columns = region.grid.columns;
    if (columns.size() < 2 || region.grid.cells.isEmpty())
        return;
    const qreal h = rows.at(region.from).height;
    qreal widest = 0;
    for (const Interval &c : columns)
        widest = std::max(widest, c.right - c.left);
    int from = region.from;
    while (from > after && region.from - from < 5) {
        const Row &row = rows.at(from - 1), &below = rows.at(from);
        const bool fits = std::all_of(row.segments.begin(), row.segments.end(), [&](const Segment &s) {
            return s.left >= columns.first().left - h && s.right <= columns.last().right + h;
        });
        const auto prose = [&](const Row &r) {
            return r.segments.size() == 1
                && (r.segments.first().right - r.segments.first().left > 1.5 * widest || r.segments.first().words > 4);
        };
        // The last line of a paragraph above, short as it may be.
        const bool ends = from - 2 >= 0 && row.segments.size() == 1 && prose(rows.at(from - 2))
            && qAbs(rows.at(from - 2).segments.first().left - row.segments.first().left) < h
            && row.base - rows.at(from - 2).base < 1.5 * std::max(row.height, h);
        if (row.overlaps || !fits || prose(row) || ends || below.base - below.height - row.base > kRowGap * h
            || std::max(row.height, h) > kSameSize * std::min(row.height, h))
            break;
        --from;
    }
    if (from == region.from)
        return;
    QVector<QStringList> head(columns.size());
    for (int r = from; r < region.from; ++r) {
        for (const Segment &s : rows.at(r).segments)
            head[columnOf(columns, s)].append(s.text);
    }
    region.grid.cells.prepend(head);
    region.grid.lastRow.prepend(region.from - 1);
    region.from = from;
}

Page analyse(const QVector<Word> &words)
{
    Page page;
    // Right-to-left lines are read in another order than their boxes show;
    // boxes that are not numbers (a damaged file's) place nothing.
    for (const Word &w : words) {
        const QRectF &b = w.box;
        if (PdfTextRules::hasRightToLeft(w.text) || !qIsFinite(b.left()) || !qIsFinite(b.top())
            || !qIsFinite(b.width()) || !qIsFinite(b.height()))
            return page;
    }
    const QVector<Row> &rows = page.rows = rowsOf(words, page.lineCount);
    // Most pages have no row of two parts set apart: nothing more to do.
    if (std::none_of(rows.begin(), rows.end(), [](const Row &r) { return r.segments.size() >= 2; }))
        return page;

    for (int i = 0; i < rows.size();) {
        if (rows.at(i).segments.size() < 2 || rows.at(i).overlaps) {
            ++i;
            continue;
        }
        // Grow the rows while their gaps stay apart (a line across them ends
        // the table) and they are near each other, in type of one size.
        const qreal h = rows.at(i).height;
        const qreal gutter = kGutter * h;
        int j = i + 1, lastParted = i;
        QVector<Interval> columns = columnsOf(rows, i, j, gutter);
        while (j < rows.size()) {
            const Row &next = rows.at(j);
            if (next.overlaps || next.base - next.height - rows.at(j - 1).base > kRowGap * h
                || std::max(next.height, h) > kSameSize * std::min(next.height, h))
                break;
            QVector<Interval> more = columns;
            addRow(more, next, gutter);
            if (more.size() < columns.size())
                break;
            columns = std::move(more);
            if (next.segments.size() >= 2)
                lastParted = j;
            ++j;
        }
        // After the last row of two parts, a few lines of its cells at most.
        j = std::min(j, lastParted + 4);
        // Rows of one cell at the end are the text after the table.
        const auto build = [&](bool wrapped) {
            Region r{i, j, gridOf(rows, i, j, gutter, wrapped), false};
            while (r.to > i && !r.grid.cells.isEmpty() && filled(r.grid.cells.last()) < 2) {
                r.to = r.grid.cells.size() > 1 ? r.grid.lastRow.at(r.grid.cells.size() - 2) + 1 : i;
                r.grid = gridOf(rows, i, r.to, gutter, wrapped);
            }
            return r;
        };
        Region region = build(true);
        if (region.grid.cells.size() < 3)
            region = build(false);
        region.table = isTable(region.grid);
        const bool piece = !region.grid.cells.isEmpty() && region.grid.cells.size() < 3
            && fullRows(region.grid) == region.grid.cells.size() && !isText(region.grid);
        if (region.table || piece) {
            if (region.table)
                takeHeader(rows, region, page.regions.isEmpty() ? 0 : page.regions.last().to);
            page.regions.append(region);
            i = region.to;
        } else {
            i = std::max(j, i + 1);
        }
    }
    return page;
}

// Rows that may stand above a table's continuation or below its cut end:
// footnotes in smaller type (any number), a running header or footer, a
// page number (a few short lines).
bool isSmall(const Row &row, qreal height)
{
    return row.height < 0.9 * height;
}

bool isShort(const Row &row)
{
    return row.segments.size() == 1 && row.segments.first().text.size() <= 40;
}

// The region a page ends with, or the one it starts with (-1: none).
int tailOf(const Page &page)
{
    if (page.regions.isEmpty())
        return -1;
    const Region &r = page.regions.last();
    int after = 0;
    for (int i = r.to; i < page.rows.size(); ++i) {
        const Row &row = page.rows.at(i);
        if (!isSmall(row, page.rows.at(r.from).height) && (!isShort(row) || ++after > 3))
            return -1;
    }
    return page.regions.size() - 1;
}

int headOf(const Page &page)
{
    if (page.regions.isEmpty())
        return -1;
    const Region &r = page.regions.first();
    int before = 0;
    for (int i = 0; i < r.from; ++i) {
        const Row &row = page.rows.at(i);
        if (!isSmall(row, page.rows.at(r.from).height) && (!isShort(row) || ++before > 2))
            return -1;
    }
    return 0;
}

// A table cut by a page's end and its rows on the next page, as one: the
// same columns, and a table together. A header row the next page repeats
// is left out. Empty when they are not one.
Grid continued(const Page &above, const Page &below)
{
    const int tail = tailOf(above), head = headOf(below);
    // A page's only region, from its top to its end, is a piece of a table
    // longer than two pages: it is not joined again.
    if (tail < 0 || head < 0 || tail == headOf(above))
        return {};
    const Grid &a = above.regions.at(tail).grid, &b = below.regions.at(head).grid;
    if (a.columns.size() != b.columns.size())
        return {};
    for (int c = 0; c < a.columns.size(); ++c) {
        if (a.columns.at(c).right < b.columns.at(c).left || b.columns.at(c).right < a.columns.at(c).left)
            return {};
    }
    Grid g = a;
    for (int r = b.cells.first() == a.cells.first() ? 1 : 0; r < b.cells.size(); ++r)
        g.cells.append(b.cells.at(r));
    for (int c = 0; c < g.columns.size(); ++c) {
        g.segments[c] += b.segments.at(c);
        g.words[c] += b.words.at(c);
        g.full[c] += b.full.at(c);
    }
    return isTable(g) ? g : Grid();
}

} // namespace

PageTables parts::findLevel(const QVector<Word> &words, const Neighbours &neighbours)
{
    const QVector<PdfRulings::RuledTable> ruled = PdfRulings::find(words, neighbours.rulings);
    if (ruled.isEmpty())
        return alignedInColumns(words, neighbours);
    // Each line goes with the ruled table most of its words are in; the
    // other lines may hold tables set out by alignment alone.
    QVector<int> lineOf(words.size());
    int lines = 0;
    for (int i = 0; i < words.size(); ++i) {
        lineOf[i] = lines;
        if (words.at(i).endsLine || i + 1 == words.size())
            ++lines;
    }
    QVector<int> inTable(words.size(), -1);
    for (int t = 0; t < ruled.size(); ++t) {
        for (const int w : ruled.at(t).words)
            inTable[w] = t;
    }
    QVector<QHash<int, int>> votes(lines);
    for (int i = 0; i < words.size(); ++i) {
        if (!words.at(i).text.trimmed().isEmpty())
            ++votes[lineOf.at(i)][inTable.at(i)];
    }
    QVector<int> ruledOf(lines, -1);
    for (int l = 0; l < lines; ++l) {
        int most = 0;
        for (auto it = votes.at(l).cbegin(); it != votes.at(l).cend(); ++it) {
            if (it.value() > most || (it.value() == most && it.key() < ruledOf.at(l))) {
                most = it.value();
                ruledOf[l] = it.key();
            }
        }
    }
    QVector<Word> rest;
    QVector<int> restLine; // per line of rest: the page's line
    for (int i = 0; i < words.size(); ++i) {
        if (ruledOf.at(lineOf.at(i)) >= 0)
            continue;
        if (restLine.isEmpty() || restLine.last() != lineOf.at(i))
            restLine.append(lineOf.at(i));
        rest.append(words.at(i));
        if (i + 1 == words.size() || lineOf.at(i + 1) != lineOf.at(i))
            rest.last().endsLine = true;
    }
    const PageTables aligned = rest.isEmpty() ? PageTables() : alignedInColumns(rest, neighbours);
    // Both kinds, in the order of their first lines.
    QVector<Table> all;
    for (int t = 0; t < ruled.size(); ++t) {
        Table table;
        table.rows = ruled.at(t).rows;
        for (int l = 0; l < lines; ++l) {
            if (ruledOf.at(l) == t)
                table.lines.append(l);
        }
        if (!table.lines.isEmpty())
            all.append(table);
    }
    for (Table table : aligned.tables) {
        for (int &l : table.lines)
            l = restLine.at(l);
        all.append(table);
    }
    std::stable_sort(all.begin(), all.end(), [](const Table &a, const Table &b) {
        return (a.lines.isEmpty() ? -1 : a.lines.first()) < (b.lines.isEmpty() ? -1 : b.lines.first());
    });
    PageTables found;
    found.tableOfLine.fill(-1, lines);
    for (const Table &table : all) {
        for (const int l : table.lines)
            found.tableOfLine[l] = found.tables.size();
        found.tables.append(table);
    }
    if (found.tables.isEmpty())
        found.tableOfLine.clear();
    return found;
}

PageTables parts::alignedOnPage(const QVector<Word> &words, const Neighbours &neighbours)
{
    PageTables found;
    const Page page = analyse(words);
    if (page.regions.isEmpty())
        return found;
    // The page's first rows go with the table the page before ends with;
    // its last rows take the next page's first.
    int given = -1, taking = -1;
    Grid taken;
    if (headOf(page) >= 0 && neighbours.before) {
        if (const QVector<Word> *before = neighbours.before(); before && !continued(analyse(*before), page).cells.isEmpty())
            given = headOf(page);
    }
    if (tailOf(page) >= 0 && tailOf(page) != given && neighbours.after) {
        if (const QVector<Word> *after = neighbours.after()) {
            taken = continued(page, analyse(*after));
            if (!taken.cells.isEmpty())
                taking = tailOf(page);
        }
    }
    found.tableOfLine.fill(-1, page.lineCount);
    for (int k = 0; k < page.regions.size(); ++k) {
        const Region &region = page.regions.at(k);
        if (!region.table && k != given && k != taking)
            continue;
        Table table;
        for (const QVector<QStringList> &row : k == given ? QVector<QVector<QStringList>>()
                                                : k == taking ? taken.cells : region.grid.cells) {
            QVector<QString> cells;
            for (const QStringList &cell : row)
                cells.append(joined(cell));
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            table.rows.append(cells);
        }
        for (int r = region.from; r < region.to; ++r) {
            for (const Segment &s : page.rows.at(r).segments) {
                if (found.tableOfLine.at(s.line) < 0) {
                    found.tableOfLine[s.line] = found.tables.size();
                    table.lines.append(s.line);
                }
            }
        }
        std::sort(table.lines.begin(), table.lines.end());
        found.tables.append(table);
    }
    if (found.tables.isEmpty())
        found.tableOfLine.clear();
    return found;
}

void emitTable(const Table &table, DocumentSink &sink, const QRectF &box)
{
    if (table.rows.isEmpty())
        return; // its rows went with the page before's table
    sink.beginTable(Doc::Table{});
    if (!box.isNull())
        sink.area(box);
    for (const QVector<QString> &row : table.rows) {
        sink.beginRow();
        for (const QString &cell : row)
            giveCell(sink, cell);
        sink.endRow();
    }
    sink.endTable();
}

} // namespace PdfTables
