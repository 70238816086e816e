#pragma once

#include <functional>

#include <QString>

#include "document_sink.h"
#include "formats.h"

// The plain text form: the bytes Quodex has always written. A flowing
// document gives a line per block, with an empty line before its notes; a
// paged one gives its blocks' lines, each ending with a line feed, an empty
// line between blocks, and a form feed at each page's end (a page without
// text: the form feed alone). The text goes to sink in pieces, in order, as
// it is made.
class TextWriter : public DocumentSink {
public:
    TextWriter(Format::Layout layout, std::function<void(const QString &piece)> sink)
        : paged_(layout == Format::Layout::Paged), sink_(std::move(sink))
    {
    }
    ~TextWriter() override { flush(); }

    // Hands on what is written and not yet given to the sink.
    void flush();

    void beginPage(int number) override;
    void endPage(int number) override;
    void beginBlock(const Doc::Block &block) override;
    void endBlock() override;
    void text(const QString &text, const Doc::Style &style = Doc::Style()) override;
    void lineBreak() override;
    void tab() override;
    void beginTable() override {}
    void endTable() override {}
    void beginRow() override {}
    void endRow() override {}
    void beginCell(int, int) override {}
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
    std::function<void(const QString &)> sink_;
    QString pending_;
    bool anyBlock_ = false; // of the document (flowing) or of the page (paged)
};
