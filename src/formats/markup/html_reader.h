#pragma once

#include <QIODevice>
#include <QString>

#include "document_sink.h"

// Reads an HTML or XHTML document from a device into document events, as it
// comes: its charset found (html_charset.h), its bytes decoded to UTF-8 and
// pushed through libxml2's HTML parser in pieces, its elements given to the
// walker (html_walker.h). Shared by the HTML reader and the EPUB reader's
// chapters. Throws ExtractionError (or what sink throws).
namespace markup {

// xhtml: the document is XML (its declaration names its encoding, UTF-8
// without one).
void readHtml(QIODevice &in, DocumentSink &sink, bool xhtml);

} // namespace markup
