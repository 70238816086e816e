/*
 * Holds a sheet's first grid rows as recorded events until it knows whether the first row that
 * shows something is a title. While holding, into() records every event into row_. endRow sorts
 * each finished row into first_ or between_. The next row that shows something, the table's end,
 * or the held-row cap then calls decide, which writes a heading and the table or replays the rows,
 * and after that events go straight to the sink.
 */
#include "sheet_titles.h"

namespace {

// Commas, percent signs and spaces are removed first, so "1,234" and "12 %" both count as numbers.
bool isNumber(const QString &s)
{
    QString t = s.trimmed();
    t.remove(QLatin1Char(',')).remove(QLatin1Char('%')).remove(QLatin1Char(' '));
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

} // namespace

bool SheetTitles::isTitle(const std::vector<QString> &cells, const std::vector<int> &spans, int nextCells)
{
    // at ends on the last cell that shows something; when shown is 1, that is the only such cell.
    int shown = 0, at = -1;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].trimmed().isEmpty()) {
            ++shown;
            at = int(i);
        }
    }
    // A row with nothing shown gives shown 0 and returns here, so at is never used as -1.
    if (shown != 1 || isNumber(cells[size_t(at)]))
        return false;
    // Example: a lone "Sales" over a row with 3 filled cells is a title, and over a row with 1
    // filled cell it is not, unless its own span is 2 or more.
    return (size_t(at) < spans.size() && spans[size_t(at)] >= 2) || nextCells >= 2;
}

bool SheetTitles::shows() const
{
    for (const QString &c : cells_) {
        if (!c.trimmed().isEmpty())
            return true;
    }
    return false;
}

void SheetTitles::beginBlock(const Doc::Block &block)
{
    // Puts a space between a cell's successive blocks in the captured cell text, at the grid's own
    // level only.
    if (holding_ && inCell_ && depth_ == 0 && !cells_.empty() && !cells_.back().isEmpty())
        cells_.back() += QLatin1Char(' ');
    into().beginBlock(block);
}

void SheetTitles::text(const QString &text, const Doc::Style &style)
{
    if (holding_ && inCell_ && !cells_.empty())
        cells_.back() += text;
    into().text(text, style);
}

void SheetTitles::beginTable(const Doc::Table &table)
{
    // Only a grid at depth 0 starts holding; any other table is counted in depth_ and passed on,
    // and it is recorded while holding.
    if (!holding_ && table.grid && depth_ == 0) {
        holding_ = true;
        haveFirst_ = inCell_ = false;
        heldRows_ = 0;
        table_ = table;
        row_.clear();
        first_.clear();
        between_.clear();
        // The grid's start is not passed on yet: decide writes it after the heading or before the
        // replayed rows.
        return;
    }
    ++depth_;
    into().beginTable(table);
}

void SheetTitles::endTable()
{
    if (depth_ > 0) {
        --depth_;
        into().endTable();
        return;
    }
    // A table that ends while still holding is decided without a second row.
    if (holding_)
        decide(false);
    sink_.endTable();
}

void SheetTitles::beginRow()
{
    if (holding_ && depth_ == 0) {
        cells_.clear();
        spans_.clear();
    }
    into().beginRow();
}

void SheetTitles::beginCell(int columnSpan, int rowSpan)
{
    if (holding_ && depth_ == 0) {
        inCell_ = true;
        cells_.emplace_back();
        spans_.push_back(columnSpan);
    }
    into().beginCell(columnSpan, rowSpan);
}

void SheetTitles::endCell()
{
    if (depth_ == 0)
        inCell_ = false;
    into().endCell();
}

void SheetTitles::endRow()
{
    into().endRow();
    if (!holding_ || depth_ > 0)
        return;
    // first_ takes the rows up to and including the first one that shows something, and between_
    // takes the empty rows after it. The next row that shows something is still in row_ when
    // decide(true) runs.
    if (!haveFirst_) {
        first_.append(std::move(row_));
        if (shows()) {
            haveFirst_ = true;
            firstCells_ = cells_;
            firstSpans_ = spans_;
        }
    } else if (!shows()) {
        between_.append(std::move(row_));
    } else {
        decide(true);
    }
    row_.clear();
    // The holding_ test skips this count once decide(true) has just ended holding.
    if (holding_ && ++heldRows_ >= kMostHeldRows)
        decide(false);
}

// Gives what was held: the title as a heading, or the rows as they came.
void SheetTitles::decide(bool second)
{
    holding_ = false;
    int nextCells = 0;
    if (second) {
        for (const QString &c : cells_)
            nextCells += c.trimmed().isEmpty() ? 0 : 1;
    }
    // In the title case the recorded first_ and between_ events are dropped, so empty rows around
    // the title vanish with it.
    if (haveFirst_ && isTitle(firstCells_, firstSpans_, nextCells)) {
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        heading.level = level_;
        sink_.beginBlock(heading);
        for (const QString &c : firstCells_) {
            if (!c.trimmed().isEmpty())
                sink_.text(c.trimmed());
        }
        sink_.endBlock();
        sink_.beginTable(table_);
    } else {
        sink_.beginTable(table_);
        first_.replay(sink_);
        between_.replay(sink_);
    }
    // Holds the second row after decide(true), nothing after the cap in endRow, or the events
    // since the last row when called from endTable.
    row_.replay(sink_); // the second row, or what came after the last
    row_.clear();
    first_.clear();
    between_.clear();
}
