#pragma once

#include <functional>

#include <QString>

// The text of a Word (Office Open XML) document, one paragraph a line: the
// body, then after an empty line its footnotes and endnotes. Throws
// ExtractionError.
QString convert_docx_to_txt(const QString &path);

// The same lines, each to out as soon as it is known, without the line
// feeds between them: a document is never held whole (only the lines after
// a note reference wait, for the marks' formats, and not without bound).
void read_docx_lines(const QString &path, const std::function<void(const QString &line)> &out);

// The same text as convert_docx_to_txt in pieces, in order.
void stream_docx_text(const QString &path, const std::function<void(const QString &piece)> &sink);

// How many characters of lines may wait for their note marks before the body
// is read once more, for its sections alone (process-wide; tests lower it).
qint64 docx_held_chars();
void set_docx_held_chars(qint64 chars);

// Makes this program read DOCX documents in its own process (Readers), for
// the helper, the window where there are no helper processes, and the tests.
void installDocxReader();
