// Raw bytes as a FictionBook book for its reader and the text writer: its
// XML's mutations reach the survey, the bodies' walk and the notes'.
#include "fuzz_input.h"
#include "fuzz_written.h"

#include "fb2_reader.h"
#include "install_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    return fuzzinput::convertBytes(".fb2", data, size, [](const QString &p) {
        return fuzzinput::written([&](DocumentSink &sink) { read_fb2(p, sink); });
    });
}
