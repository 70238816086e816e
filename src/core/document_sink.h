#pragma once

#include <QRectF>
#include <QString>

// What a reader tells a writer of a document, in reading order: a stream of
// events rather than a tree, so that nothing holds a whole document and the
// pages of a long PDF, read by several helpers, join in order. Nothing here
// is a text format: the writers (src/writers/) decide the bytes.
namespace Doc {

enum class BlockKind { Paragraph, Heading, ListItem, Quote, Code, Equation };

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    int level = 0;        // a heading's, 1 for the top
    int depth = 0;        // a list item's, 0 for the outermost list
    bool ordered = false; // a list item's list is numbered
    // A list item's label as the document shows it, with what parts it from
    // the item's text ("2.\t", "a) ", "•\t"): the text form writes it as it
    // stands, before the item's text.
    QString label;
};

// A table of a document. A grid is a sheet's used range: its rows are
// records of cells rather than boxes of paragraphs.
struct Table {
    bool grid = false;
};

// How a run of text is set, where the format says so.
struct Style {
    enum class Math : char { None, Inline, Display };
    bool bold = false;
    bool italic = false;
    QString link;           // a hyperlink's target
    Math math = Math::None; // an equation's linear text, in a line or shown apart
};

} // namespace Doc

class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // A page, slide or sheet of a paged document, numbered from 1; the
    // blocks between belong to it.
    virtual void beginPage(int number) = 0;
    virtual void endPage(int number) = 0;

    virtual void beginBlock(const Doc::Block &block) = 0;
    virtual void endBlock() = 0;

    // Inside a block.
    virtual void text(const QString &text, const Doc::Style &style = Doc::Style()) = 0;
    virtual void lineBreak() = 0;
    virtual void tab() = 0;

    // A table holds rows, a row cells, a cell blocks.
    virtual void beginTable(const Doc::Table &table = Doc::Table()) = 0;
    virtual void endTable() = 0;
    virtual void beginRow() = 0;
    virtual void endRow() = 0;
    virtual void beginCell(int columnSpan = 1, int rowSpan = 1) = 0;
    virtual void endCell() = 0;

    // A note's reference where it stands, by its mark; the notes themselves
    // come after the body, each with its mark and its blocks. A note's own
    // mark, where its body shows it (first, as Word's and OpenDocument's
    // do), is a noteReference inside the note: the text form writes it, a
    // form with notes of its own (Markdown's [^1]:) need not.
    virtual void noteReference(const QString &mark) = 0;
    virtual void beginNotes() = 0;
    virtual void endNotes() = 0;
    virtual void beginNote(const QString &mark) = 0;
    virtual void endNote() = 0;

    // What the document's row should say (the OCR note).
    virtual void notice(const QString &note) = 0;

    // Where a line of the open block, note or table stands on a PDF's page:
    // in points from the top-left corner of the page as shown, y down;
    // nextPage for the lines a page break cut off, on the page after. Only
    // the elements form says where things are: the others ignore it.
    virtual void area(const QRectF &box, bool nextPage = false)
    {
        Q_UNUSED(box);
        Q_UNUSED(nextPage);
    }
};

// A table cell of one plain paragraph; an empty text, an empty cell.
inline void giveCell(DocumentSink &sink, const QString &text)
{
    sink.beginCell();
    if (!text.isEmpty()) {
        sink.beginBlock(Doc::Block());
        sink.text(text);
        sink.endBlock();
    }
    sink.endCell();
}

// A sink that makes an output form's bytes (src/writers/), handing them on
// in pieces as they are made.
class DocumentWriter : public DocumentSink {
public:
    // Hands on what is made and not yet handed on; called once the reader
    // has ended. May throw what the pieces' receiver throws.
    virtual void finish() = 0;
};
