#pragma once

#include <QString>

#include "document_sink.h"
#include "content_detection.h"
#include "formats.h"

// Documents of older and other word processors, of Apple's iWork and of
// e-books, read through the Document Liberation Project's libraries
// (librevenge and its importers). Throws ExtractionError.
void read_revenge(Format::Id format, const QString &path, DocumentSink &sink);

// The one of those formats whose library takes the file, or null
// (content_detection.h's Recognizer).
const Format *recognizeRevenge(const QString &path, const Format &named, ContentKind kind);

// Makes this program read those formats in its own process (Readers), and
// know their files by their content (Detection).
void installRevengeReaders();
