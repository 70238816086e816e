// Raw bytes as a file whose format is read from its content: the first
// bytes' kind, and a zip's or compound file's entries.
#include "fuzz_input.h"

#include "content_detection.h"
#include "package_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray head(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, kContentHeadBytes)));
    const ContentKind kind = sniffContent(head);
    if (kind != ContentKind::Zip && kind != ContentKind::Compound)
        return 0;
    return fuzzinput::convertBytes(".bin", data, size, [kind](const QString &path) { return package::zipKind(path, kind); });
}
