#pragma once

#include <QByteArray>
#include <QString>

#include "formats.h"

// What a document is, as its own properties say (a PDF's document
// information, an Office file's docProps, ODF's meta.xml, an EPUB's package,
// a web page's <title> and <meta>): a field the document does not give stays
// empty, never made up. The language is found from the text (language.h),
// and only when a form asks for it; the words are counted where the text is
// written.
struct DocumentInfo {
    QString kind; // the key of the format the content was read as ("pdf"); empty when unknown
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString created;  // ISO 8601, as the document gives it
    QString modified; // ISO 8601
    QString producer; // the application that wrote the file (a PDF's Producer)
    QString creator;  // the application it was made in (a PDF's Creator)
    int pages = -1;   // pages, slides or sheets; -1 when not known
    QString language; // ISO 639-1, empty for too little text or none found

    // The start of the document's plain text, which a describer may fill
    // where it has it at hand (a PDF's first pages); read for the language.
    QString sample;

    // As JSON members without the braces, in a fixed order, absent fields
    // null: "kind":"pdf","title":...,"language":null.
    QByteArray jsonMembers() const;
    // Back from jsonMembers' object (braces added); false for what is not one.
    bool readJson(const QByteArray &object);
    // A YAML block for the top of a Markdown file: "---", a line a field,
    // absent ones null, "---" and an empty line.
    QString frontMatter() const;
};

// A date as a document writes it made ISO 8601: a PDF's "D:20230115083000+01'00'",
// RTF's parts, or an ISO form as it stands; empty for what is no date.
QString isoDate(const QString &date);

// A value of YAML's block as a double-quoted scalar: quotes, backslashes and
// control characters escaped, so that no title can end the block or make a key.
QString yamlString(const QString &text);

namespace Describers {

// Fills what a document of its format says of itself. May throw
// ExtractionError; info.kind is set by the caller.
using Describe = void (*)(const QString &path, DocumentInfo &info);

// Set once by the format's install function, before any thread reads.
void install(Format::Id format, Describe describe);
Describe of(Format::Id format);

} // namespace Describers

// In this process: the format by the content, its describer's fields and,
// with language, the language of the start of its text (read anew where the
// describer gave no sample). Throws ExtractionError where the file cannot
// be read at all.
DocumentInfo describeDocument(const QString &path, bool language);
