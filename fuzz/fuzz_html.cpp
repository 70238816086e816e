// Raw bytes as a web page: the charset's prescan, libxml2's recovery and the
// walker's nesting of blocks, lists and tables.
#include "fuzz_input.h"

#include "read_html.h"
#include "text_limit.h"
#include "text_writer.h"

namespace {

QString readText(const QString &path)
{
    QString text;
    TextWriter writer(Format::Layout::Flowing, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read_html(path, writer);
    writer.finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".html", data, size, readText);
}
