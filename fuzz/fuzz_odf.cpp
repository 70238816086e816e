// Raw bytes as an OpenDocument package for its reader and the text writer:
// the zip container, the manifest, the styles and the body.
#include "fuzz_input.h"

#include "helper_TextLimit.h"

#include "install_formats.h"
#include "odf_reader.h"
#include "output_forms.h"

namespace {

QString readOdf(const QString &path)
{
    QString text;
    const std::unique_ptr<DocumentWriter> writer = Writers::make(
        OutputForm::Id::Text, Format::Layout::Flowing, TextLimit::guard([&text](const QString &piece) { text += piece; }));
    read_odf(path, *writer);
    writer->finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    return fuzzinput::convertBytes(".odt", data, size, readOdf);
}
