// What a document is: its format's describer, and its language from the
// start of its text.

#include <array>
#include <atomic>

#include "ExtractionError.h"
#include "content_detection.h"
#include "document_info.h"
#include "input_file.h"
#include "language.h"
#include "readers.h"

namespace {

std::array<std::atomic<Describers::Describe>, 64> installed{};

// The start of a document's plain text: its runs, a space between blocks
// and cells. Stops the reading once it has enough, by throwing.
class Sampler : public DocumentSink {
public:
    struct Full {};
    QString sample;

    void beginPage(int) override {}
    void endPage(int) override {}
    void beginBlock(const Doc::Block &) override {}
    void endBlock() override { space(); }
    void text(const QString &t, const Doc::Style &) override
    {
        sample += t;
        if (sample.size() >= Language::kSampleCharacters)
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

private:
    void space()
    {
        if (!sample.isEmpty() && !sample.endsWith(QLatin1Char(' ')))
            sample += QLatin1Char(' ');
    }
};

} // namespace

namespace Describers {

void install(Format::Id format, Describe describe)
{
    installed.at(size_t(format)).store(describe);
}

Describe of(Format::Id format)
{
    return installed.at(size_t(format)).load();
}

} // namespace Describers

DocumentInfo describeDocument(const QString &path, bool language)
{
    DocumentInfo info;
    InputFile::check(path); // a FIFO named like a document would block the reading
    const Format &format = Detection::readAs(path);
    info.kind = format.key;
    if (const Describers::Describe describe = Describers::of(format.id)) {
        try {
            describe(path, info);
        } catch (const ExtractionError &) {
            // what it says of itself cannot be read: the fields stay empty,
            // and reading its text will say why
        }
    }
    if (info.pages == 0)
        info.pages = -1; // an empty list of sheets says nothing of them
    if (language) {
        if (info.sample.isEmpty() && !format.paged()) {
            if (const Readers::Flowing read = Readers::flowing(format.id)) {
                Sampler sampler;
                try {
                    read(path, sampler);
                } catch (const Sampler::Full &) {
                } catch (const ExtractionError &) {
                }
                info.sample = std::move(sampler.sample);
            }
        }
        info.language = Language::detect(info.sample);
    }
    info.sample.clear();
    return info;
}
