#pragma once

// A sheet's title over its table: a spreadsheet puts the title of what a
// sheet holds in its first row, one cell merged across the table's columns
// or a lone text over them. Read as a row it would be the table's header.
// SheetTitles stands between a sheet's reader and its sink and gives such a
// row as a heading before the grid, so that the first row under it (empty
// rows skipped) is the header. It holds the grid's first rows only, until
// it knows.

#include <vector>

#include "document_sink.h"
#include "event_recording.h"

class SheetTitles : public DocumentSink {
public:
    // level: the title's heading level (under the sheet's name).
    explicit SheetTitles(DocumentSink &sink, int level = 2) : sink_(sink), level_(level) {}

    // Whether a first row of cells (their text, their column spans),
    // followed by a row with nextCells cells that show something, is a
    // title: one cell shows a text that is no number, and it is merged
    // across columns or stands over a row of two or more.
    static bool isTitle(const std::vector<QString> &cells, const std::vector<int> &spans, int nextCells);

    void beginPage(int n) override { into().beginPage(n); }
    void endPage(int n) override { into().endPage(n); }
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override { into().endBlock(); }
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override { into().lineBreak(); }
    void tab() override { into().tab(); }
    void beginTable(const Doc::Table &table = Doc::Table()) override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(int columnSpan = 1, int rowSpan = 1) override;
    void endCell() override;
    void noteReference(const QString &mark) override { into().noteReference(mark); }
    void beginNotes() override { into().beginNotes(); }
    void endNotes() override { into().endNotes(); }
    void beginNote(const QString &mark) override { into().beginNote(mark); }
    void endNote() override { into().endNote(); }
    void notice(const QString &note) override { into().notice(note); }

private:
    DocumentSink &into() { return holding_ ? static_cast<DocumentSink &>(row_) : sink_; }
    bool shows() const;
    void decide(bool second);

    // Empty rows held before it is known: past these it is decided without
    // the second row, so that a sheet's million empty rows are never held.
    static constexpr int kMostHeldRows = 1000;

    DocumentSink &sink_;
    const int level_;
    bool holding_ = false;
    int depth_ = 0;         // tables open inside the grid's cells
    Doc::Table table_;
    EventRecording row_;    // the row being read
    EventRecording first_;  // the rows through the first that shows something
    EventRecording between_; // empty rows after it
    bool haveFirst_ = false;
    int heldRows_ = 0;
    std::vector<QString> cells_, firstCells_; // the row's cells' text
    std::vector<int> spans_, firstSpans_;
    bool inCell_ = false;
};
