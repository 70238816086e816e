#pragma once

// Events kept and given later, in another place or order: a text box's
// paragraphs until the paragraph that anchors it ends, a slide's shapes
// until they can be put in reading order, a note's until the body has
// ended, a row's cells until it is known which are empty. What one holds is
// one such piece's, never a document's; a recording made with a limit holds
// at most that many characters (each event counting as one): past it, it
// keeps the structure (blocks, tables, notes' bounds) and drops the text, so
// that what it gives stays nested.

#include <vector>

#include <QString>

#include "document_sink.h"

class EventRecording : public DocumentSink {
public:
    // limit: the characters it may hold; -1 for no limit.
    explicit EventRecording(int limit = -1) : limit_(limit) {}

    bool empty() const { return events_.empty(); }
    // Whether it holds text (empty text is not kept).
    bool hasText() const { return hasText_; }
    // Whether it holds what shows: text or a note's mark.
    bool showsAnything() const { return hasText_ || hasMark_; }
    void clear();
    // Gives the events to sink, in the order they came; it keeps them.
    void replay(DocumentSink &sink) const;
    // Appends another recording's events (the limit is this one's no more).
    void append(EventRecording &&other);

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
        QString text; // a text's, a note's mark, a notice
        Doc::Style style;
        Doc::Block block;
    };
    // Whether the event is kept; when it is, it is the last one.
    bool push(Kind kind, int a = 0, int b = 0);
    bool full() const { return limit_ >= 0 && chars_ >= limit_; }

    int limit_;
    int chars_ = 0;
    int dropped_ = 0; // nesting of what is being dropped
    bool hasText_ = false;
    bool hasMark_ = false;
    std::vector<Event> events_;
};
