// Raw bytes as an EPUB book: the zip container, the container and package
// documents, the spine's chapters.
#include "fuzz_input.h"

#include "read_epub.h"
#include "text_limit.h"
#include "text_writer.h"

namespace {

QString readText(const QString &path)
{
    QString text;
    TextWriter writer(Format::Layout::Flowing, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read_epub(path, writer);
    writer.finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".epub", data, size, readText);
}
