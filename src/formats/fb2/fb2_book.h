#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include "document_sink.h"

// FictionBook's XML, read in three passes over the book's bytes: a survey
// (is it a book, its title, which sections are notes and the marks their
// references show), the main bodies, then the notes' bodies. Elements are
// known by their local names, whatever their namespace: books without the
// FictionBook namespace, or with prefixes nobody declared, are common.
namespace fb2 {

struct Survey {
    QString title;                 // title-info's book-title
    QHash<QString, QString> marks; // a note's id: the mark it is shown by
    QStringList notes;             // the notes' ids, in the book's order
};

// Throws ExtractionError when the bytes are no FictionBook book, or no
// well-formed XML, or declare a DTD.
Survey survey(const QByteArray &book);

// The main bodies' events (the title comes first, from the survey), then
// the notes, after the body.
void readBodies(const QByteArray &book, const Survey &survey, DocumentSink &sink);
void readNotes(const QByteArray &book, const Survey &survey, DocumentSink &sink);

// What parts of the reading share.
QStringRef localName(const QStringRef &qualified);
QString attribute(const QXmlStreamAttributes &attributes, const char *localName);
// Whether the bodyIndex'th body (from 0) with these attributes holds notes
// rather than the book's text: name="notes" (or "comments", "footnotes"),
// or any named body after the first.
bool isNotesBody(const QXmlStreamAttributes &attributes, int bodyIndex);
// How deep elements may nest.
constexpr int kMostDepth = 10000;
[[noreturn]] void throwTooDeep();

} // namespace fb2
