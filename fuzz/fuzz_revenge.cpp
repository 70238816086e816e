// Raw bytes as a file of one of the Document Liberation Project's formats
// for its library, the adapter and the text writer: the first byte picks the
// format (WordPerfect, Works, Mac, iWork, AbiWord, FictionBook, e-book).
#include "fuzz_input.h"

#include "helper_TextLimit.h"

#include "install_formats.h"
#include "output_forms.h"
#include "revenge_reader.h"

namespace {

template <Format::Id F> QString readAs(const QString &path)
{
    QString text;
    const std::unique_ptr<DocumentWriter> writer = Writers::make(
        OutputForm::Id::Text, Format::Layout::Flowing, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read_revenge(F, path, *writer);
    writer->finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    if (size == 0)
        return 0;
    const uint8_t *body = data + 1;
    const size_t n = size - 1;
    // A lambda each, so that each suffix has a scratch file of its own.
    switch (data[0] % 8) {
    case 0: return fuzzinput::convertBytes(".wpd", body, n, readAs<Format::Id::WordPerfect>);
    case 1: return fuzzinput::convertBytes(".wps", body, n, readAs<Format::Id::Works>);
    case 2: return fuzzinput::convertBytes(".mw", body, n, readAs<Format::Id::Mac>);
    case 3: return fuzzinput::convertBytes(".pages", body, n, readAs<Format::Id::Pages>);
    case 4: return fuzzinput::convertBytes(".key", body, n, readAs<Format::Id::Keynote>);
    case 5: return fuzzinput::convertBytes(".abw", body, n, readAs<Format::Id::AbiWord>);
    case 6: return fuzzinput::convertBytes(".fb2", body, n, readAs<Format::Id::FictionBook>);
    default: return fuzzinput::convertBytes(".pdb", body, n, readAs<Format::Id::EBook>);
    }
}
