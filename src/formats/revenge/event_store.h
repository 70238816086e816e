#pragma once

// What the librevenge adapter keeps and how it passes errors: a note's
// events until the body has ended and a sheet row's cells until it is known
// which are empty (bounded recordings), and a sink whose errors are carried
// past the libraries.

#include <exception>

#include "document_sink.h"
#include "event_recording.h"

namespace revenge {

// A note's or a cell's events, bounded by the characters it may hold.
using EventStore = EventRecording;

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
