#pragma once

#include <QString>

#include "document_sink.h"

// A FictionBook 2 book (.fb2) as document events, read as the XML it is:
// the title from its description, its body's titles and sections as
// headings by depth, paragraphs, epigraphs, cites and poems as quotes,
// tables, emphasis and strong text, its notes' body as notes where a link
// points into it; binary parts (images) are skipped. A book without the
// FictionBook namespace is read alike. Throws ExtractionError.
void read_fb2(const QString &path, DocumentSink &sink);

// Makes this program read FictionBook books in its own process (Readers).
void installFb2Reader();
