#pragma once

#include <functional>

#include <QString>

#include "document_sink.h"

// The text of a Word (Office Open XML) document, one paragraph a line: the
// body, then after an empty line its footnotes and endnotes. Throws
// ExtractionError.
QString convert_docx_to_txt(const QString &path);

// The document as events: a block a paragraph (its breaks and tabs as
// such), then its notes. Each goes to sink as soon as it is known: a
// document is never held whole (only the paragraphs after a note reference
// wait, for the marks' formats, and not without bound). Throws ExtractionError.
void read_docx(const QString &path, DocumentSink &sink);

// The same text as convert_docx_to_txt in pieces, in order (read_docx and
// the text writer).
void stream_docx_text(const QString &path, const std::function<void(const QString &piece)> &sink);

// How many characters of lines may wait for their note marks before the body
// is read once more, for its sections alone (process-wide; tests lower it).
qint64 docx_held_chars();
void set_docx_held_chars(qint64 chars);

// Makes this program read DOCX documents in its own process (Readers), for
// the helper, the window where there are no helper processes, and the tests.
void installDocxReader();
