#pragma once

// Events kept for a while and then given in another order: a slide's shapes
// are read in the order of its file and given in reading order. What one
// holds is one shape's or one slide's, never a document's.

#include <vector>

#include "document_sink.h"

namespace ooxml {

class EventBuffer : public DocumentSink {
public:
    bool empty() const { return events_.empty(); }
    void clear() { events_.clear(); }
    // Gives the events to sink, in the order they came.
    void replay(DocumentSink &sink) const;
    // Appends another buffer's events.
    void append(EventBuffer &&other);

    void beginPage(int n) override { push(Kind::BeginPage, n); }
    void endPage(int n) override { push(Kind::EndPage, n); }
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override { push(Kind::EndBlock); }
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override { push(Kind::LineBreak); }
    void tab() override { push(Kind::Tab); }
    void beginTable(const Doc::Table &table = Doc::Table()) override { push(Kind::BeginTable, table.grid); }
    void endTable() override { push(Kind::EndTable); }
    void beginRow() override { push(Kind::BeginRow); }
    void endRow() override { push(Kind::EndRow); }
    void beginCell(int columnSpan = 1, int rowSpan = 1) override { push(Kind::BeginCell, columnSpan, rowSpan); }
    void endCell() override { push(Kind::EndCell); }
    void noteReference(const QString &mark) override;
    void beginNotes() override { push(Kind::BeginNotes); }
    void endNotes() override { push(Kind::EndNotes); }
    void beginNote(const QString &mark) override;
    void endNote() override { push(Kind::EndNote); }
    void notice(const QString &note) override;

private:
    enum class Kind {
        BeginPage, EndPage, BeginBlock, EndBlock, Text, LineBreak, Tab, BeginTable, EndTable, BeginRow, EndRow,
        BeginCell, EndCell, NoteReference, BeginNotes, EndNotes, BeginNote, EndNote, Notice
    };
    struct Event {
        Kind kind = Kind::Text;
        int a = 0;
        int b = 0;
        QString text;
        Doc::Style style;
        Doc::Block block;
    };
    void push(Kind kind, int a = 0, int b = 0)
    {
        Event e;
        e.kind = kind;
        e.a = a;
        e.b = b;
        events_.push_back(std::move(e));
    }
    std::vector<Event> events_;
};

// Text as inline events: its tabs and line feeds as such, carriage returns
// left out.
void giveText(DocumentSink &sink, const QString &text, const Doc::Style &style = Doc::Style());

} // namespace ooxml
