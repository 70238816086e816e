#pragma once

#include <functional>

#include <QString>

#include "document_sink.h"

// The text of an RTF document, a paragraph a line, then its notes. Throws
// ExtractionError.
QString convert_rtf_to_txt(const QString &path);

// The document as events, read as it goes: the body, then its footnotes and
// endnotes, each a reading of the file of its own. A document cut short
// (groups not closed) reads as far as it goes. Throws ExtractionError.
void read_rtf(const QString &path, DocumentSink &sink);

// Makes this program read RTF documents in its own process (Readers).
void installRtfReader();
