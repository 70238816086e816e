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
#include "text_sampler.h"

namespace {

std::array<std::atomic<Describers::Describe>, 64> installed{};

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
                TextSampler sampler(true);
                try {
                    read(path, sampler);
                } catch (const TextSampler::Full &) {
                } catch (const ExtractionError &) {
                }
                info.sample = sampler.sample();
            }
        }
        info.language = Language::detect(info.sample);
    }
    info.sample.clear();
    return info;
}
