#pragma once

// Events held back and given later: a text box's paragraphs until the
// paragraph that anchors it ends, a slide's shapes until they can be put in
// reading order, a spreadsheet row until it is known to hold anything.

#include <QString>

#include "document_sink.h"
#include "event_recording.h"

namespace odf {

using EventBuffer = EventRecording;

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
