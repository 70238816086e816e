#pragma once

// Events kept until their place comes: a note's until the body has ended, a
// sheet row's cells until it is known which are empty. What one holds is
// bounded: past its limit it keeps the structure (blocks, cells, notes) and
// drops the text.

#include <exception>
#include <vector>

#include "document_sink.h"

namespace revenge {

class EventStore : public DocumentSink {
public:
    explicit EventStore(int textLimit) : textLimit_(textLimit) {}

    bool empty() const { return events_.empty(); }
    // Whether any text came (a sheet cell's or row's content).
    bool hasText() const { return hasText_; }
    void clear();
    void replay(DocumentSink &sink) const;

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
    void notice(const QString &) override {}

private:
    enum class Kind {
        BeginPage, EndPage, BeginBlock, EndBlock, Text, LineBreak, Tab, BeginTable, EndTable, BeginRow, EndRow,
        BeginCell, EndCell, NoteReference, BeginNotes, EndNotes, BeginNote, EndNote
    };
    struct Event {
        Kind kind = Kind::Text;
        int a = 0;
        int b = 0;
        QString text;
        Doc::Style style;
        Doc::Block block;
    };
    void push(Kind kind, int a = 0, int b = 0);
    bool full() const { return chars_ >= textLimit_; }

    const int textLimit_; // characters (and events, each counted as one)
    int chars_ = 0;
    int dropped_ = 0; // nesting of what is being dropped
    bool hasText_ = false;
    std::vector<Event> events_;
};

// Hands events on to a sink until the sink throws, then keeps the first
// exception and drops the rest: the libraries catch what passes through
// them, so what our side throws is carried past them and thrown after.
class GuardedSink : public DocumentSink {
public:
    explicit GuardedSink(DocumentSink &sink) : sink_(sink) {}
    bool failed() const { return bool(error_); }
    void rethrow() const
    {
        if (error_)
            std::rethrow_exception(error_);
    }

    void beginPage(int n) override { guard([&] { sink_.beginPage(n); }); }
    void endPage(int n) override { guard([&] { sink_.endPage(n); }); }
    void beginBlock(const Doc::Block &b) override { guard([&] { sink_.beginBlock(b); }); }
    void endBlock() override { guard([&] { sink_.endBlock(); }); }
    void text(const QString &t, const Doc::Style &s = Doc::Style()) override { guard([&] { sink_.text(t, s); }); }
    void lineBreak() override { guard([&] { sink_.lineBreak(); }); }
    void tab() override { guard([&] { sink_.tab(); }); }
    void beginTable(const Doc::Table &t = Doc::Table()) override { guard([&] { sink_.beginTable(t); }); }
    void endTable() override { guard([&] { sink_.endTable(); }); }
    void beginRow() override { guard([&] { sink_.beginRow(); }); }
    void endRow() override { guard([&] { sink_.endRow(); }); }
    void beginCell(int c = 1, int r = 1) override { guard([&] { sink_.beginCell(c, r); }); }
    void endCell() override { guard([&] { sink_.endCell(); }); }
    void noteReference(const QString &m) override { guard([&] { sink_.noteReference(m); }); }
    void beginNotes() override { guard([&] { sink_.beginNotes(); }); }
    void endNotes() override { guard([&] { sink_.endNotes(); }); }
    void beginNote(const QString &m) override { guard([&] { sink_.beginNote(m); }); }
    void endNote() override { guard([&] { sink_.endNote(); }); }
    void notice(const QString &n) override { guard([&] { sink_.notice(n); }); }

private:
    template <typename F> void guard(F &&f)
    {
        if (error_)
            return;
        try {
            f();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    DocumentSink &sink_;
    std::exception_ptr error_;
};

} // namespace revenge
