// Raw bytes as a PPTX file through read_pptx and the text writer: the zip
// container, its limits, and whatever XML survives the mutation.
#include "fuzz_input.h"

#include "pptx_reader.h"
#include "text_writer.h"

namespace {

QString readPPTX(const QString &path)
{
    QString text;
    TextWriter writer(Format::Layout::Flowing, [&text](const QString &piece) { text += piece; });
    read_pptx(path, writer);
    writer.finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".pptx", data, size, readPPTX);
}
