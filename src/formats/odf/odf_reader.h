#pragma once

#include <QString>

#include "document_sink.h"

// OpenDocument text, spreadsheet and presentation documents, as packages
// (.odt, .ods, .odp) or flat XML (.fodt, .fods, .fodp): the body's events,
// then the notes. What the body holds decides how it is read, whatever the
// file's name says. Throws ExtractionError.
void read_odf(const QString &path, DocumentSink &sink);

// Makes this program read OpenDocument files in its own process (Readers).
void installOdfReader();
