#include "text_writer.h"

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
    write(QStringLiteral("\f"));
    anyBlock_ = false;
}

void TextWriter::beginBlock(const Doc::Block &)
{
    // An empty line goes between a page's blocks (each ends its last line);
    // in a flowing document each block is a line.
    if (anyBlock_)
        write(QStringLiteral("\n"));
    anyBlock_ = true;
}

void TextWriter::endBlock()
{
    if (paged_)
        write(QStringLiteral("\n"));
}

void TextWriter::text(const QString &text, const Doc::Style &)
{
    write(text);
}

void TextWriter::lineBreak()
{
    write(QStringLiteral("\n"));
}

void TextWriter::tab()
{
    write(QStringLiteral("\t"));
}

void TextWriter::beginNotes()
{
    // The notes follow the body after an empty line: an empty block.
    beginBlock(Doc::Block());
    endBlock();
}
