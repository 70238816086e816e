// The walker's tables: rows and cells go out once they have content.
#include "html_walker.h"

namespace markup {

namespace {

// What one empty-table flood may give as empty rows or cells before content.
constexpr int kMostPendingEmpties = 1000;

} // namespace

void HtmlWalker::beginRow(TableState &t)
{
    for (int i = 0; i < qMin(t.pendingRows, kMostPendingEmpties); ++i) {
        to_->beginRow();
        to_->endRow();
    }
    t.pendingRows = 0;
    to_->beginRow();
    t.rowEmitted = true;
}

void HtmlWalker::endRow(TableState &t)
{
    if (t.cellOpen)
        endCell(t);
    if (t.rowEmitted)
        to_->endRow();
    else if (t.pendingRows < kMostPendingEmpties)
        ++t.pendingRows;
    t.rowOpen = false;
    t.rowEmitted = false;
    t.pendingCells.clear();
}

void HtmlWalker::endCell(TableState &t)
{
    if (t.cellEmitted)
        to_->endCell();
    else if (int(t.pendingCells.size()) < kMostPendingEmpties)
        t.pendingCells.emplace_back(t.columnSpan, t.rowSpan);
    t.cellOpen = false;
    t.cellEmitted = false;
}

// Makes what the content at table level `level` needs go out: the tables
// around it, their rows and cells, and the empty ones before them.
void HtmlWalker::ensureIn(int level)
{
    if (level < 0)
        return;
    TableState &t = tables_[size_t(level)];
    if (!t.cellOpen && !t.emitted) {
        // Text of a table outside its cells before any cell has content (a
        // caption, text a browser moves before the table) goes before it.
        ensureIn(level - 1);
        return;
    }
    if (!t.emitted) {
        ensureIn(level - 1);
        to_->beginTable();
        t.emitted = true;
    }
    if (!t.cellOpen) {
        // After the table's content began: a cell of its own.
        if (!t.rowEmitted) {
            t.syntheticRow = !t.rowOpen;
            beginRow(t);
        }
        to_->beginCell(1, 1);
        t.cellOpen = t.cellEmitted = t.syntheticCell = true;
        return;
    }
    if (!t.rowEmitted)
        beginRow(t);
    if (!t.cellEmitted) {
        for (const auto &spans : t.pendingCells) {
            to_->beginCell(spans.first, spans.second);
            to_->endCell();
        }
        t.pendingCells.clear();
        to_->beginCell(t.columnSpan, t.rowSpan);
        t.cellEmitted = true;
    }
}

} // namespace markup
