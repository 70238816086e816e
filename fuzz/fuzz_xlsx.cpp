// Raw bytes as a XLSX file through read_xlsx and the text writer: the zip
// container, its limits, and whatever XML survives the mutation.
#include "fuzz_input.h"

#include "xlsx_reader.h"
#include "text_writer.h"

namespace {

QString readXLSX(const QString &path)
{
    QString text;
    TextWriter writer(Format::Layout::Flowing, [&text](const QString &piece) { text += piece; });
    read_xlsx(path, writer);
    writer.finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".xlsx", data, size, readXLSX);
}
