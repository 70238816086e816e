#pragma once

// Events held back and given later: a text box's paragraphs until the
// paragraph that anchors it ends, a slide's shapes until they can be put in
// reading order, a spreadsheet row until it is known to hold anything.

#include <vector>

#include <QString>

#include "document_sink.h"

namespace odf {

class EventBuffer : public DocumentSink {
public:
    void beginPage(int n) override { add(Type::BeginPage, n); }
    void endPage(int n) override { add(Type::EndPage, n); }
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override { add(Type::EndBlock); }
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override { add(Type::LineBreak); }
    void tab() override { add(Type::Tab); }
    void beginTable(const Doc::Table &table = Doc::Table()) override { add(Type::BeginTable, table.grid); }
    void endTable() override { add(Type::EndTable); }
    void beginRow() override { add(Type::BeginRow); }
    void endRow() override { add(Type::EndRow); }
    void beginCell(int columnSpan = 1, int rowSpan = 1) override { add(Type::BeginCell, columnSpan, rowSpan); }
    void endCell() override { add(Type::EndCell); }
    void noteReference(const QString &mark) override;
    void beginNotes() override { add(Type::BeginNotes); }
    void endNotes() override { add(Type::EndNotes); }
    void beginNote(const QString &mark) override;
    void endNote() override { add(Type::EndNote); }
    void notice(const QString &note) override;

    // Gives the events to sink, in order; the buffer keeps them.
    void replay(DocumentSink &sink) const;
    void clear();
    bool empty() const { return events_.empty(); }
    // Whether any text or a note's mark is held: what shows.
    bool showsAnything() const { return shows_; }

private:
    enum class Type {
        BeginPage, EndPage, BeginBlock, EndBlock, Text, LineBreak, Tab, BeginTable, EndTable, BeginRow, EndRow,
        BeginCell, EndCell, NoteReference, BeginNotes, EndNotes, BeginNote, EndNote, Notice
    };
    struct Event {
        Type type;
        int a = 0;
        int b = 0;
        QString text;  // a text's, a label, a mark
        Doc::Style style;
        Doc::Block block;
    };
    void add(Type type, int a = 0, int b = 0);

    std::vector<Event> events_;
    bool shows_ = false;
};

// Where what is not to be given goes (a pass that reads the notes only).
class NullSink : public DocumentSink {
public:
    void beginPage(int) override {}
    void endPage(int) override {}
    void beginBlock(const Doc::Block &) override {}
    void endBlock() override {}
    void text(const QString &, const Doc::Style & = Doc::Style()) override {}
    void lineBreak() override {}
    void tab() override {}
    void beginTable(const Doc::Table & = Doc::Table()) override {}
    void endTable() override {}
    void beginRow() override {}
    void endRow() override {}
    void beginCell(int = 1, int = 1) override {}
    void endCell() override {}
    void noteReference(const QString &) override {}
    void beginNotes() override {}
    void endNotes() override {}
    void beginNote(const QString &) override {}
    void endNote() override {}
    void notice(const QString &) override {}
};

} // namespace odf
