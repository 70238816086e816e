#include "text_writer.h"

#include "elements_writer.h"
#include "markdown_writer.h"
#include "output_forms.h"

namespace {

// Pieces of a good size: one a block would cost the helper's pipe a frame
// for every short paragraph.
constexpr int kPieceChars = 1 << 16;

} // namespace

void TextWriter::write(const QString &s)
{
    pending_ += s;
    if (pending_.size() >= kPieceChars)
        flush();
}

void TextWriter::flush()
{
    if (pending_.isEmpty())
        return;
    sink_(pending_);
    pending_.clear();
}

void TextWriter::beginPage(int)
{
    anyBlock_ = false;
}

void TextWriter::endPage(int)
{
    // A flowing document's lines have no line feed of their own: its page
    // ends its last one, as a paged document's does.
    write(!paged_ && anyBlock_ ? QStringLiteral("\n\f") : QStringLiteral("\f"));
    anyBlock_ = false;
}

void TextWriter::beginBlock(const Doc::Block &block)
{
    if (inGrid()) {
        if (blockInCell_)
            write(QStringLiteral(" "));
        blockInCell_ = true;
    } else {
        // An empty line goes between a page's blocks (each ends its last
        // line); in a flowing document each block is a line.
        if (anyBlock_)
            write(QStringLiteral("\n"));
        anyBlock_ = true;
    }
    if (!block.label.isEmpty())
        write(block.label);
}

void TextWriter::endBlock()
{
    if (paged_ && !inGrid())
        write(QStringLiteral("\n"));
}

void TextWriter::text(const QString &text, const Doc::Style &)
{
    write(text);
}

// Inside a grid a break or a tab would end the row or its cell.
void TextWriter::lineBreak()
{
    write(inGrid() || reflow_ ? QStringLiteral(" ") : QStringLiteral("\n"));
}

void TextWriter::tab()
{
    write(inGrid() ? QStringLiteral(" ") : QStringLiteral("\t"));
}

void TextWriter::beginTable(const Doc::Table &table)
{
    grids_.push_back(table.grid);
    rowInTable_ = false;
}

void TextWriter::endTable()
{
    grids_.pop_back();
}

void TextWriter::beginRow()
{
    if (!inGrid())
        return;
    // A row is a line. In a paged document the lines of a grid follow one
    // another as a block's do, an empty line before the first.
    if (anyBlock_ && (!paged_ || !rowInTable_))
        write(QStringLiteral("\n"));
    anyBlock_ = true;
    rowInTable_ = true;
    cellInRow_ = false;
}

void TextWriter::endRow()
{
    if (inGrid() && paged_)
        write(QStringLiteral("\n"));
}

void TextWriter::beginCell(int, int)
{
    if (!inGrid())
        return;
    if (cellInRow_)
        write(QStringLiteral("\t"));
    cellInRow_ = true;
    blockInCell_ = false;
}

void TextWriter::beginNotes()
{
    // The notes follow the body after an empty line: an empty block.
    beginBlock(Doc::Block());
    endBlock();
}

void installWriters()
{
    Writers::install(OutputForm::Id::Text, [](Format::Layout layout, Writers::Pieces pieces) {
        return std::unique_ptr<DocumentWriter>(new TextWriter(layout, std::move(pieces)));
    });
    Writers::install(OutputForm::Id::Markdown, [](Format::Layout layout, Writers::Pieces pieces) {
        return std::unique_ptr<DocumentWriter>(new MarkdownWriter(layout, std::move(pieces)));
    });
    // The chunks are cut from the same elements (core's FormJoin).
    for (const OutputForm::Id form : {OutputForm::Id::Elements, OutputForm::Id::Chunks}) {
        Writers::install(form, [](Format::Layout layout, Writers::Pieces pieces) {
            return std::unique_ptr<DocumentWriter>(new ElementsWriter(layout, std::move(pieces)));
        });
    }
}
