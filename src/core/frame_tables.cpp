#include "frame_tables.h"

#include <utility>

namespace {
// Frames inside frames are read this deep; a table deeper in passes as it
// came. With the cap on a held cell's events, what is held again when a
// frame's content is read once more stays a bounded multiple of it.
constexpr int kMaxDepth = 4;
constexpr int kMaxEvents = 200000;
} // namespace

bool FrameTables::inHeldCell()
{
    if (!held_)
        return false;
    if (held_->stage == Stage::InCell && ++held_->events <= kMaxEvents)
        return true;
    release();
    return false;
}

bool FrameTables::inHeldTable()
{
    if (!held_ || held_->stage != Stage::InCell || held_->depth == 0)
        return false;
    if (++held_->events <= kMaxEvents)
        return true;
    release();
    return false;
}

void FrameTables::release()
{
    Held held = std::move(*held_);
    held_.reset();
    out_.beginTable();
    if (held.stage == Stage::Opened)
        return;
    out_.beginRow();
    if (held.stage == Stage::InRow)
        return;
    out_.beginCell(held.columnSpan, held.rowSpan);
    held.cell.replay(*this);
    if (held.stage == Stage::InCell)
        return;
    endCell();
    if (held.stage == Stage::RowEnded)
        endRow();
}

void FrameTables::finish()
{
    // Each release gives the held table's beginning; a table open inside
    // its cell is held again, one level less deep.
    while (held_)
        release();
}

void FrameTables::beginPage(int n)
{
    if (inHeldCell())
        held_->cell.beginPage(n);
    else
        out_.beginPage(n);
}

void FrameTables::endPage(int n)
{
    if (inHeldCell())
        held_->cell.endPage(n);
    else
        out_.endPage(n);
}

void FrameTables::beginBlock(const Doc::Block &block)
{
    if (!inHeldCell())
        return out_.beginBlock(block);
    if (held_->depth == 0 && block.kind != Doc::BlockKind::Paragraph && block.kind != Doc::BlockKind::Equation)
        held_->blocks = true;
    held_->cell.beginBlock(block);
}

void FrameTables::endBlock()
{
    if (inHeldCell())
        held_->cell.endBlock();
    else
        out_.endBlock();
}

void FrameTables::text(const QString &text, const Doc::Style &style)
{
    if (inHeldCell())
        held_->cell.text(text, style);
    else
        out_.text(text, style);
}

void FrameTables::lineBreak()
{
    if (inHeldCell())
        held_->cell.lineBreak();
    else
        out_.lineBreak();
}

void FrameTables::tab()
{
    if (inHeldCell())
        held_->cell.tab();
    else
        out_.tab();
}

void FrameTables::beginTable(const Doc::Table &table)
{
    if (held_ && held_->stage == Stage::InCell && held_->depth >= kMaxDepth)
        release(); // the table inside is held in its place, one level less deep
    if (inHeldCell()) {
        if (held_->depth++ == 0)
            held_->blocks = true;
        held_->cell.beginTable(table);
        return;
    }
    // A sheet's grid is records of cells, never a box.
    if (table.grid)
        return out_.beginTable(table);
    held_.emplace();
}

void FrameTables::endTable()
{
    if (inHeldTable()) {
        --held_->depth;
        held_->cell.endTable();
        return;
    }
    if (!held_ || held_->stage != Stage::RowEnded || !held_->blocks || held_->columnSpan != 1) {
        if (held_)
            release();
        out_.endTable();
        return;
    }
    // A frame: its cell's blocks as the document's own.
    EventRecording cell = std::move(held_->cell);
    held_.reset();
    cell.replay(*this);
}

void FrameTables::beginRow()
{
    if (inHeldTable())
        return held_->cell.beginRow();
    if (held_ && held_->stage == Stage::Opened) {
        held_->stage = Stage::InRow;
        return;
    }
    if (held_)
        release();
    out_.beginRow();
}

void FrameTables::endRow()
{
    if (inHeldTable())
        return held_->cell.endRow();
    if (held_ && held_->stage == Stage::CellEnded) {
        held_->stage = Stage::RowEnded;
        return;
    }
    if (held_)
        release();
    out_.endRow();
}

void FrameTables::beginCell(int columnSpan, int rowSpan)
{
    if (inHeldTable())
        return held_->cell.beginCell(columnSpan, rowSpan);
    if (held_ && held_->stage == Stage::InRow) {
        held_->stage = Stage::InCell;
        held_->columnSpan = columnSpan;
        held_->rowSpan = rowSpan;
        return;
    }
    if (held_)
        release();
    out_.beginCell(columnSpan, rowSpan);
}

void FrameTables::endCell()
{
    if (inHeldTable())
        return held_->cell.endCell();
    if (held_ && held_->stage == Stage::InCell) {
        held_->stage = Stage::CellEnded;
        return;
    }
    if (held_)
        release();
    out_.endCell();
}

void FrameTables::noteReference(const QString &mark)
{
    if (inHeldCell())
        held_->cell.noteReference(mark);
    else
        out_.noteReference(mark);
}

void FrameTables::beginNotes()
{
    if (inHeldCell())
        held_->cell.beginNotes();
    else
        out_.beginNotes();
}

void FrameTables::endNotes()
{
    if (inHeldCell())
        held_->cell.endNotes();
    else
        out_.endNotes();
}

void FrameTables::beginNote(const QString &mark)
{
    if (inHeldCell())
        held_->cell.beginNote(mark);
    else
        out_.beginNote(mark);
}

void FrameTables::endNote()
{
    if (inHeldCell())
        held_->cell.endNote();
    else
        out_.endNote();
}

void FrameTables::notice(const QString &note)
{
    // The document's row, wherever it is said.
    out_.notice(note);
}
