#pragma once

#include <QString>

#include "document_sink.h"

// A web page (.html, .htm, .xhtml) as document events, read as it is parsed
// (markup/html_reader.h). A page over 256 MiB is refused. Throws ExtractionError.
void read_html(const QString &path, DocumentSink &sink);

// Makes this program read web pages in its own process (Readers).
void installHtmlReader();
