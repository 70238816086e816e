#pragma once

#include <QString>

#include "document_sink.h"

// An EPUB book (2 or 3) as document events: its title as a heading, then
// each chapter of its spine in order, read as web pages are
// (markup/html_reader.h). Throws ExtractionError.
void read_epub(const QString &path, DocumentSink &sink);

// Makes this program read EPUB books in its own process (Readers).
void installEpubReader();
