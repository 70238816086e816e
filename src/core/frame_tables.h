#pragma once

// A table of one row and one cell whose cell holds blocks that no cell can
// show (a table, a heading, a list, a quote, code) is a frame: word
// processors draw a box around content so, and a document laid out in
// boxes would otherwise come out as one cell with everything flattened into
// it. Frames give their content as the document's own blocks, the table
// inside a table of its own; every other table passes as it came.
//
// What it holds is the first cell of the table being decided, up to a
// bound; frames are found to a few levels deep.

#include <optional>

#include "document_sink.h"
#include "event_recording.h"

class FrameTables : public DocumentSink {
public:
    explicit FrameTables(DocumentSink &out) : out_(out) {}

    // Gives what a table the reader left open still holds, as it came.
    void finish();

    void beginPage(int n) override;
    void endPage(int n) override;
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override;
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override;
    void tab() override;
    void beginTable(const Doc::Table &table = Doc::Table()) override;
    void endTable() override;
    void beginRow() override;
    void endRow() override;
    void beginCell(int columnSpan = 1, int rowSpan = 1) override;
    void endCell() override;
    void noteReference(const QString &mark) override;
    void beginNotes() override;
    void endNotes() override;
    void beginNote(const QString &mark) override;
    void endNote() override;
    void notice(const QString &note) override;

private:
    // How far the table being decided has come.
    enum class Stage { Opened, InRow, InCell, CellEnded, RowEnded };
    struct Held {
        Stage stage = Stage::Opened;
        int columnSpan = 1;
        int rowSpan = 1;
        int depth = 0;      // tables open inside its cell
        int events = 0;     // held in its cell
        bool blocks = false; // its cell holds what no cell can show
        EventRecording cell; // the cell's events
    };

    // Whether the event belongs to the held cell (recorded there); when it
    // does not, the held table is given on as a table first.
    bool inHeldCell();
    // The same for a table's, a row's or a cell's bounds inside the held cell.
    bool inHeldTable();
    // The held table is no frame: its beginning as it came, then its
    // cell's events, read again here (a frame may be inside).
    void release();

    DocumentSink &out_;
    std::optional<Held> held_;
};
