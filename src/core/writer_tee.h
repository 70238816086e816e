/*
 * Sends each DocumentSink event on to every writer it owns, so that one reading feeds the writer
 * of every form. Each override wraps its call in a lambda and gives it to each(), which calls that
 * lambda on the writers one by one in vector order. finish() reaches the writers in the same way
 * as every other event, so any end-of-document work runs once per writer. The arguments are
 * captured by reference and passed unchanged, so every writer sees the same text, style, table and
 * box values.
 */
#pragma once

#include <memory>
#include <vector>

#include "document_sink.h"

// Every event to each of several writers, so that one reading makes every
// form: the readers are the costly part, the writers cheap.
class WriterTee : public DocumentWriter {
public:
    // Takes ownership of the writers; the vector's order is the order in which every event reaches
    // them, and an empty vector gives a tee that drops all events.
    explicit WriterTee(std::vector<std::unique_ptr<DocumentWriter>> writers) : writers_(std::move(writers)) {}

    void beginPage(int number) override { each([&](DocumentWriter &w) { w.beginPage(number); }); }
    void endPage(int number) override { each([&](DocumentWriter &w) { w.endPage(number); }); }
    void beginBlock(const Doc::Block &block) override { each([&](DocumentWriter &w) { w.beginBlock(block); }); }
    void endBlock() override { each([](DocumentWriter &w) { w.endBlock(); }); }
    void text(const QString &text, const Doc::Style &style) override
    {
        each([&](DocumentWriter &w) { w.text(text, style); });
    }
    void lineBreak() override { each([](DocumentWriter &w) { w.lineBreak(); }); }
    void tab() override { each([](DocumentWriter &w) { w.tab(); }); }
    void beginTable(const Doc::Table &table) override { each([&](DocumentWriter &w) { w.beginTable(table); }); }
    void endTable() override { each([](DocumentWriter &w) { w.endTable(); }); }
    void beginRow() override { each([](DocumentWriter &w) { w.beginRow(); }); }
    void endRow() override { each([](DocumentWriter &w) { w.endRow(); }); }
    void beginCell(int columnSpan, int rowSpan) override
    {
        each([&](DocumentWriter &w) { w.beginCell(columnSpan, rowSpan); });
    }
    void endCell() override { each([](DocumentWriter &w) { w.endCell(); }); }
    void noteReference(const QString &mark) override { each([&](DocumentWriter &w) { w.noteReference(mark); }); }
    void beginNotes() override { each([](DocumentWriter &w) { w.beginNotes(); }); }
    void endNotes() override { each([](DocumentWriter &w) { w.endNotes(); }); }
    void beginNote(const QString &mark) override { each([&](DocumentWriter &w) { w.beginNote(mark); }); }
    void endNote() override { each([](DocumentWriter &w) { w.endNote(); }); }
    void notice(const QString &note) override { each([&](DocumentWriter &w) { w.notice(note); }); }
    void area(const QRectF &box, bool nextPage) override
    {
        each([&](DocumentWriter &w) { w.area(box, nextPage); });
    }
    void finish() override { each([](DocumentWriter &w) { w.finish(); }); }

private:
    // If one writer throws, the exception leaves the loop, so the writers after it do not receive
    // that event.
    template <typename F> void each(const F &f)
    {
        for (const std::unique_ptr<DocumentWriter> &w : writers_)
            f(*w);
    }
    // each() dereferences every entry, so no entry may be null.
    std::vector<std::unique_ptr<DocumentWriter>> writers_;
};
