#pragma once

#include <QIODevice>
#include <QString>

#include "document_sink.h"
#include "html_walker.h"

// Reads an HTML or XHTML document from a device into document events, as it
// comes: its charset found (html_charset.h), its bytes decoded to UTF-8 and
// pushed through libxml2's HTML parser in pieces, its elements given to the
// walker (html_walker.h). Shared by the HTML reader and the EPUB reader's
// chapters. Throws ExtractionError (or what sink throws).
namespace markup {

// xhtml: the document is XML (its declaration names its encoding, UTF-8
// without one). notes: a book's, shared by its chapters and given by its
// reader at the book's end; null: the page's own notes, given at its end.
void readHtml(QIODevice &in, DocumentSink &sink, bool xhtml, Notes *notes = nullptr);

// The links of a document that make notes (html_note_links.h), read as
// readHtml reads it; links.beginDocument() first for a book's chapter.
void surveyHtml(QIODevice &in, bool xhtml, NoteLinks &links);

// Whether a document's bytes may hold a reference of a note known by its
// links (NoteReferenceScan), read to their end.
bool mayHaveNoteLinks(QIODevice &in);

} // namespace markup
