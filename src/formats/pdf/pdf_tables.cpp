#include "pdf_tables.h"

#include <algorithm>
#include <vector>

#include <QHash>
#include <QRegularExpression>

namespace PdfTables {

namespace {

using PdfTextRules::Word;

// The thresholds, in the height of the words' boxes.
constexpr qreal kCellGap = 1.2;    // a gap this wide within a line parts two cells
constexpr qreal kSameLine = 0.4;   // baselines this close: one line across the page
constexpr qreal kGutter = 0.3;     // the narrowest gap between two columns
constexpr qreal kRowGap = 1.5;     // a wider gap between lines ends the table
constexpr qreal kSameSize = 1.3;   // heights within this ratio: type of one size

// A run of a line's words with no wide gap in it: a cell's line, perhaps.
struct Segment {
    QString text;
    qreal left = 0, right = 0;
    int words = 0;
    int line = 0; // the page line it belongs to
};

// Segments on one baseline across the page, left to right.
struct Row {
    QVector<Segment> segments;
    qreal base = 0, height = 0;
    bool overlaps = false; // two of its segments overlap: not a table's row
};

struct Interval {
    qreal left, right;
};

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

int columnOf(const QVector<Interval> &columns, const Segment &s)
{
    for (int c = 0; c < columns.size(); ++c) {
        if (s.left <= columns.at(c).right)
            return c;
    }
    return columns.size() - 1;
}

// A cell's lines as one text: a word broken at a line's end joined again.
QString joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (text.isEmpty())
            text = line;
        else if (PdfTextRules::joinsAcrossHyphen(text, line))
            text = text.chopped(1) + line;
        else
            text += QLatin1Char(' ') + line;
    }
    return text;
}

struct Grid {
    QVector<Interval> columns;
    QVector<QVector<QStringList>> cells; // per row, per column: its lines
    QVector<int> lastRow;                // per grid row: its last page row
    // Per column: its line segments, their words, and those that fill the column.
    QVector<int> segments, words, full;
};

int filled(const QVector<QStringList> &row)
{
    return int(std::count_if(row.begin(), row.end(), [](const QStringList &c) { return !c.isEmpty(); }));
}

// The page rows from to as a grid. A row only a little below the one before
// it, where others are clearly further apart, goes on in the same table row
// (its cells wrapped onto another line); else each is a table row.
Grid gridOf(const QVector<Row> &rows, int from, int to, qreal gutter, bool wrapped)
{
    Grid g;
    g.columns = columnsOf(rows, from, to, gutter);
    const int n = g.columns.size();
    g.segments.fill(0, n);
    g.words.fill(0, n);
    g.full.fill(0, n);
    qreal least = -1, most = 0;
    for (int r = from + 1; r < to; ++r) {
        const qreal pitch = rows.at(r).base - rows.at(r - 1).base;
        least = least < 0 ? pitch : std::min(least, pitch);
        most = std::max(most, pitch);
    }
    const bool spaced = wrapped && most > 1.25 * least;
    for (int r = from; r < to; ++r) {
        const Row &row = rows.at(r);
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

bool isMark(const QString &cell)
{
    return cell.size() <= 5 && !cell.contains(QLatin1Char(' '))
        && !PdfTextRules::listMark(cell + QStringLiteral(" x")).isEmpty();
}

// Why a grid is text set out rather than a table: a list with its labels
// apart, a table of contents, a form's labels, prose in columns.
bool isText(const Grid &g)
{
    const int n = g.columns.size();
    static const QRegularExpression leaders(QStringLiteral("(?:\\.\\s?){4,}|\\x{2026}{2,}|(?:\\x{00B7}\\s?){4,}"));
    static const QRegularExpression pageNumber(QStringLiteral("^(?:\\d{1,4}|[ivxlc]{1,7})$"),
                                               QRegularExpression::CaseInsensitiveOption);
    int marks = 0, labels = 0, firsts = 0, numbers = 0, rising = 0, lasts = 0, last = -1;
    QVector<int> hyphens(n, 0);
    for (int r = 0; r < g.cells.size(); ++r) {
        const QVector<QStringList> &row = g.cells.at(r);
        for (int c = 0; c < n; ++c) {
            for (const QString &line : row.at(c)) {
                if (leaders.match(line).hasMatch())
                    return true;
            }
            if (r + 1 < g.cells.size() && !row.at(c).isEmpty() && !g.cells.at(r + 1).at(c).isEmpty()
                && PdfTextRules::joinsAcrossHyphen(row.at(c).last(), g.cells.at(r + 1).at(c).first()))
                ++hyphens[c];
        }
        if (!row.first().isEmpty()) {
            const QString first = joined(row.first());
            ++firsts;
            marks += isMark(first);
            labels += first.endsWith(QLatin1Char(':'));
        }
        if (!row.last().isEmpty()) {
            const QString end = joined(row.last());
            ++lasts;
            if (pageNumber.match(end).hasMatch()) {
                ++numbers;
                const int value = end.toInt();
                rising += value >= last;
                last = std::max(last, value);
            }
        }
    }
    // Labels of a figure or the pieces of a formula: cells far apart, of a
    // character or two.
    int cells = 0, characters = 0;
    for (const QVector<QStringList> &row : g.cells) {
        for (const QStringList &cell : row) {
            cells += !cell.isEmpty();
            for (const QString &line : cell)
                characters += line.size();
        }
    }
    if (2 * cells < g.cells.size() * n || characters < 3 * cells)
        return true;
    // A formula set out: a cell of an operator alone, one that ends with
    // "=" or starts with a relation ("= b", "⇔ a").
    static const QRegularExpression formula(QStringLiteral(
        "(?:^[=+\\x{00B7}\\x{25E6}\\x{2218}\\x{00D7}\\x{21D2}\\x{2192}{}|]|:?=)$|^[=<>\\x{2264}\\x{2265}\\x{2248}\\x{2261}\\x{21D4}\\x{21D2}\\x{2192}]"));
    // An index's entries: words and the pages they are on.
    static const QRegularExpression indexEntry(QStringLiteral("\\w,\\s*\\d{1,4}(?:[-\\x{2013}]\\d{1,4})?$"));
    int entries = 0;
    for (const QVector<QStringList> &row : g.cells) {
        for (const QStringList &cell : row) {
            if (cell.isEmpty())
                continue;
            const QString text = joined(cell);
            if (formula.match(text).hasMatch())
                return true;
            entries += indexEntry.match(text).hasMatch();
        }
    }
    if (3 * entries >= cells)
        return true;
    // Rows that start past the first column, or hold a sentence alone: the
    // labels of a figure's boxes, a glossary's lines, a paragraph between.
    int indented = 0;
    for (int r = 1; r < g.cells.size(); ++r) {
        const QVector<QStringList> &row = g.cells.at(r);
        indented += row.first().isEmpty();
        if (filled(row) == 1) {
            const QString alone = joined(*std::find_if(row.begin(), row.end(), [](const QStringList &c) { return !c.isEmpty(); }));
            if (alone.count(QLatin1Char(' ')) >= 3 && (alone.endsWith(QLatin1Char('.')) || alone.endsWith(QLatin1Char(':'))))
                return true;
        }
    }
    if (3 * indented > g.cells.size() - 1)
        return true;
    // Two wide columns of many lines with a narrow gap: a page set in two
    // columns (of lists, names) rather than a table.
    const qreal width = g.columns.last().right - g.columns.first().left;
    if (n == 2 && g.cells.size() >= 10 && g.columns.first().right - g.columns.first().left > 0.35 * width
        && g.columns.last().right - g.columns.last().left > 0.35 * width)
        return true;
    if (firsts > 0 && 2 * marks >= firsts)
        return true; // list labels
    if (2 * labels >= firsts)
        return true; // a form's "Label:" column
    if (lasts == g.cells.size() && numbers == lasts && rising == lasts)
        return true; // a table of contents' page numbers
    // Rows set apart with cells wrapped in them, under labels of a few
    // words: the columns after the labels may hold long lines.
    const bool wrapped = std::any_of(g.cells.begin(), g.cells.end(), [](const QVector<QStringList> &row) {
        return std::any_of(row.begin(), row.end(), [](const QStringList &c) { return c.size() > 1; });
    });
    const bool labelled = wrapped && g.segments.first() > 0 && g.words.first() < 4 * g.segments.first();
    for (int c = 0; c < n; ++c) {
        if (hyphens.at(c) > 0 || g.segments.at(c) == 0)
            return true;
        // Lines of many words that fill their column: prose.
        const qreal words = qreal(g.words.at(c)) / g.segments.at(c);
        if (c > 0 && labelled)
            continue;
        if (words >= 8 || (words >= 4 && g.segments.at(c) >= 3 && 2 * g.full.at(c) >= g.segments.at(c)))
            return true;
    }
    return false;
}

// The page's lines as segments on rows across the page, top to bottom.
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
            if (s.words > 0 && (w.box.left() - s.right > kCellGap * height || apart.at(i))) {
                keep(s);
                s = Segment();
            }
            if (s.words == 0)
                s.left = w.box.left();
            else if (words.at(i - 1).spaceAfter)
                s.text += QLatin1Char(' ');
            s.text += text;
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
Grid joined(const Page &above, const Page &below)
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

PageTables find(const QVector<Word> &words, const Neighbours &neighbours)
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
        if (const QVector<Word> *before = neighbours.before(); before && !joined(analyse(*before), page).cells.isEmpty())
            given = headOf(page);
    }
    if (tailOf(page) >= 0 && tailOf(page) != given && neighbours.after) {
        if (const QVector<Word> *after = neighbours.after()) {
            taken = joined(page, analyse(*after));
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

void emitTable(const Table &table, DocumentSink &sink)
{
    if (table.rows.isEmpty())
        return; // its rows went with the page before's table
    sink.beginTable(Doc::Table{});
    for (const QVector<QString> &row : table.rows) {
        sink.beginRow();
        for (const QString &cell : row) {
            sink.beginCell();
            if (!cell.isEmpty()) {
                sink.beginBlock(Doc::Block());
                sink.text(cell);
                sink.endBlock();
            }
            sink.endCell();
        }
        sink.endRow();
    }
    sink.endTable();
}

} // namespace PdfTables
