// Every format of the table through the reader its library installs: the
// first byte of the input picks the format (its value modulo the formats)
// and the output form (its top bit: Markdown; the next one, for a paged
// format: both forms from one reading of each page), the rest is the
// document. A format added to the table is fuzzed here without a target of
// its own.
#include "fuzz_input.h"
#include "fuzz_written.h"

#include <QString>

#include "formats.h"
#include "helper_DOCXtoText.h"
#include "helper_PDFtoText.h"
#include "page_reader.h"
#include "install_formats.h"
#include "output_forms.h"
#include "readers.h"

namespace {

bool bothForms = false;

QString readWithItsReader(const QString &path)
{
    const Format *format = formatFor(path);
    const OutputForm::Id form = currentOutputForm();
    if (format->paged() && bothForms) {
        const std::unique_ptr<PageReader> pages = PdfReader::open(path);
        PdfTextJoin text, markdown;
        for (int i = 0; i < pages->count(); ++i) {
            const std::vector<QString> pieces = pages->pageTexts(i, {OutputForm::Id::Text, OutputForm::Id::Markdown});
            text.add(pieces.at(0));
            markdown.add(pieces.at(1));
        }
        return text.text() + markdown.text();
    }
    if (format->paged())
        return PdfReader::readAll(*PdfReader::open(path));
    const Readers::Flowing read = Readers::flowing(format->id);
    return read ? fuzzinput::written([&](DocumentSink &sink) { read(path, sink); }, form, format->layout) : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (installFormats(), true);
    (void)installed;
    if (size == 0)
        return 0;
    const std::vector<Format> &all = formats();
    const Format &format = all[data[0] % all.size()];
    setCurrentOutputForm(data[0] & 0x80 ? OutputForm::Id::Markdown : OutputForm::Id::Text);
    bothForms = data[0] & 0x40;
    static std::vector<QByteArray> suffixes;
    if (suffixes.empty())
        for (const Format &f : all)
            suffixes.push_back(f.extensions.first().toLatin1());
    return fuzzinput::convertBytes(suffixes[size_t(&format - all.data())].constData(), data + 1, size - 1,
                                   readWithItsReader);
}
