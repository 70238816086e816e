#pragma once

#include <QString>

#include "document_sink.h"
#include "language.h"

// The start of a document's plain text for its language: its runs, a space
// between blocks and cells, up to Language::kSampleCharacters. Reading on
// its own, it ends the reading once it has enough by throwing Full; beside
// the writers, it just stops taking text.
class TextSampler : public DocumentWriter {
public:
    struct Full {};
    explicit TextSampler(bool stopReading) : stopReading_(stopReading) {}

    const QString &sample() const { return sample_; }
    bool full() const { return sample_.size() >= Language::kSampleCharacters; }

    void beginPage(int) override {}
    void endPage(int) override {}
    void beginBlock(const Doc::Block &) override {}
    void endBlock() override { space(); }
    void text(const QString &t, const Doc::Style &) override
    {
        if (full())
            return;
        sample_ += t;
        if (full() && stopReading_)
            throw Full();
    }
    void lineBreak() override { space(); }
    void tab() override { space(); }
    void beginTable(const Doc::Table &) override {}
    void endTable() override {}
    void beginRow() override {}
    void endRow() override {}
    void beginCell(int, int) override {}
    void endCell() override { space(); }
    void noteReference(const QString &) override {}
    void beginNotes() override {}
    void endNotes() override {}
    void beginNote(const QString &) override {}
    void endNote() override {}
    void notice(const QString &) override {}
    void finish() override {}

private:
    void space()
    {
        if (!full() && !sample_.isEmpty() && !sample_.endsWith(QLatin1Char(' ')))
            sample_ += QLatin1Char(' ');
    }
    bool stopReading_;
    QString sample_;
};
