// Raw bytes as an OpenDocument file for its reader and the text writer: the
// first byte picks a package (the zip container, the manifest, the styles,
// the body) or a flat file, whose XML mutations reach the body's reader.
#include "fuzz_input.h"
#include "fuzz_written.h"

#include "install_formats.h"
#include "odf_reader.h"

namespace {

QString readOdf(const QString &path)
{
    return fuzzinput::written([&](DocumentSink &sink) { read_odf(path, sink); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    if (size == 0)
        return 0;
    // A lambda each, so that each suffix has a scratch file of its own.
    if (data[0] & 1)
        return fuzzinput::convertBytes(".fodt", data + 1, size - 1, [](const QString &p) { return readOdf(p); });
    return fuzzinput::convertBytes(".odt", data + 1, size - 1, [](const QString &p) { return readOdf(p); });
}
