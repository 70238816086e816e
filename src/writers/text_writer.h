#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "document_sink.h"
#include "formats.h"
#include "output_forms.h"

// The plain text form: the bytes Quodex has always written. A flowing
// document gives a line per block, with an empty line before its notes; its
// pages (slides, sheets), where it has them, end with a line feed and a form
// feed. A paged one gives its blocks' lines, each ending with a line feed,
// an empty line between blocks, and a form feed at each page's end (a page
// without text: the form feed alone). A grid's row is a line of its cells,
// tab-separated, a cell's blocks joined by spaces. The text goes to sink in
// pieces, in order, as it is made.
class TextWriter : public DocumentWriter {
public:
    TextWriter(Format::Layout layout, std::function<void(const QString &piece)> sink)
        : paged_(layout == Format::Layout::Paged), reflow_(writerOptions().reflow), sink_(std::move(sink))
    {
    }
    // Hands on what is written and not yet given to the sink.
    void flush();
    void finish() override { flush(); }

    void beginPage(int number) override;
    void endPage(int number) override;
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override;
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override;
    void tab() override;
    void beginTable(const Doc::Table &table = Doc::Table()) override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(int, int) override;
    void endCell() override {}
    void noteReference(const QString &mark) override { text(mark); }
    void beginNotes() override;
    void endNotes() override {}
    void beginNote(const QString &) override {}
    void endNote() override {}
    void notice(const QString &) override {}

private:
    void write(const QString &s);

    const bool paged_;
    const bool reflow_; // a block's lines on one line
    std::function<void(const QString &)> sink_;
    QString pending_;
    bool anyBlock_ = false; // of the document (flowing) or of the page (paged)
    // Per open table: whether it is a grid. Inside a grid, whether its row
    // has a cell yet and the cell a block.
    std::vector<bool> grids_;
    bool rowInTable_ = false;
    bool cellInRow_ = false;
    bool blockInCell_ = false;

    bool inGrid() const { return !grids_.empty() && grids_.back(); }
};

// Makes the writers of src/writers/ the output forms' (Writers::make).
void installWriters();
