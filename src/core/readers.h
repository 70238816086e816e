#pragma once

#include <functional>

#include <QString>

#include "document_sink.h"
#include "formats.h"

// The readers of the flowing formats (formats.h), each installed by its own
// library (src/formats/<format>/) in the programs that read documents in
// their own process, so that the engine knows no format's library. The
// paged formats' readers install themselves as PageReaders
// (page_reader.h).
namespace Readers {

// Reads a document into sink, in reading order, as it goes. Throws
// ExtractionError.
using Flowing = void (*)(const QString &path, DocumentSink &sink);

// Set once by the format's install function, before any thread reads.
void install(Format::Id format, Flowing read);

// The installed reader, or null.
Flowing flowing(Format::Id format);

} // namespace Readers
