// Raw bytes as a file of one of the Document Liberation Project's formats
// for its library, the adapter and the text writer: the first byte picks the
// format (WordPerfect, Works, Mac, iWork, AbiWord, FictionBook, e-book).
#include "fuzz_input.h"
#include "fuzz_written.h"

#include "install_formats.h"
#include "revenge_reader.h"

namespace {

QString readAs(Format::Id format, const QString &path)
{
    return fuzzinput::written([&](DocumentSink &sink) { read_revenge(format, path, sink); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    if (size == 0)
        return 0;
    // The reader is told its format: the scratch file's name does not matter.
    static const Format::Id formats[] = {Format::Id::WordPerfect, Format::Id::Works, Format::Id::Mac,
                                         Format::Id::Pages, Format::Id::Keynote, Format::Id::AbiWord,
                                         Format::Id::FictionBook, Format::Id::EBook};
    static Format::Id chosen;
    chosen = formats[data[0] % 8];
    return fuzzinput::convertBytes(".revenge", data + 1, size - 1, [](const QString &p) { return readAs(chosen, p); });
}
