#pragma once

#include <functional>

#include <QString>

#include "formats.h"

// The readers of the flowing formats (formats.h), each installed by its own
// library (src/formats/<format>/) in the programs that read documents in
// their own process, so that the engine knows no format's library. The
// paged formats' readers install themselves as PageReaders
// (helper_PageReader.h).
namespace Readers {

// A document's text in pieces, each to sink in order as it is read.
// Throws ExtractionError.
using Flowing = void (*)(const QString &path, const std::function<void(const QString &piece)> &sink);

// Set once by the format's install function, before any thread reads.
void install(Format::Id format, Flowing read);

// The installed reader, or null.
Flowing flowing(Format::Id format);

} // namespace Readers
