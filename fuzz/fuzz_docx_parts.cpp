// The XML of a DOCX package for convert_docx_to_txt. The input is a list of
// parts, "name\0content\0name\0content...", packed into a valid zip (stored,
// correct CRCs) before each run, so mutations reach the relationship and
// story readers instead of failing the zip checks. scripts/fuzz makes the
// seeds by unpacking the fixture documents into this form.
#include "fuzz_input.h"

#include <zip.h>

#include "ExtractionError.h"
#include "helper_DOCXtoText.h"

namespace {

constexpr int kMaxParts = 32;

bool writePackage(const QString &path, const uint8_t *data, size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    int code = 0;
    zip_t *zip = zip_open(name.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    const char *p = reinterpret_cast<const char *>(data);
    const char *end = p + size;
    for (int parts = 0; p < end && parts < kMaxParts; ++parts) {
        const char *nameEnd = static_cast<const char *>(memchr(p, 0, size_t(end - p)));
        if (!nameEnd)
            break;
        const char *content = nameEnd + 1;
        const char *contentEnd = static_cast<const char *>(memchr(content, 0, size_t(end - content)));
        if (!contentEnd)
            contentEnd = end;
        const std::string partName(p, nameEnd);
        p = contentEnd + (contentEnd < end ? 1 : 0);
        if (partName.empty())
            continue;
        // libzip keeps the buffer until zip_close, which comes before data goes away.
        zip_source_t *source = zip_source_buffer(zip, content, zip_uint64_t(contentEnd - content), 0);
        if (!source)
            break;
        const zip_int64_t index = zip_file_add(zip, partName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzinput::scratchPath(".docx");
    // An input with no part gives no file from libzip: skip it rather than
    // convert the previous input's package again.
    QFile::remove(path);
    if (!writePackage(path, data, size) || !QFile::exists(path))
        return 0;
    try {
        (void)convert_docx_to_txt(path);
    } catch (const ExtractionError &) {
    }
    return 0;
}
