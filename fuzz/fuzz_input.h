#pragma once

// The extractors read paths, not buffers: each fuzz input is written to one
// scratch file per process (in TMPDIR, which scripts/fuzz points at a RAM disk
// when it can) and the extractor is run on that file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "ExtractionError.h"

namespace fuzzinput {

inline QString scratchPath(const char *suffix)
{
    return QDir::tempPath() + QStringLiteral("/quodex-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix));
}

// A failed write would fuzz a stale file: stop instead of reporting nonsense.
inline void writeScratch(const QString &path, const uint8_t *data, size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    FILE *f = std::fopen(name.constData(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror("quodex fuzz: cannot write the scratch file");
        std::abort();
    }
}

// One fuzz input as a file of the given suffix through an extractor. An
// ExtractionError is the expected way to refuse a broken file; anything else
// escapes and is a finding.
template <typename Convert>
int convertBytes(const char *suffix, const uint8_t *data, size_t size, Convert convert)
{
    static const QString path = scratchPath(suffix);
    writeScratch(path, data, size);
    try {
        (void)convert(path);
    } catch (const ExtractionError &) {
    }
    return 0;
}

} // namespace fuzzinput
