#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// The document formats Quodex reads, one entry each in formats.cpp: what the
// window's dialogs offer, what the folder scans keep, what the converter
// calls a document's kind, and which reader a document goes to. A new format
// is a line there and a reader of its own (src/README.md).
struct Format {
    enum class Id {
        Docx, Pdf, Html, Epub, Pptx, Xlsx, Rtf, Odt, Ods, Odp, Doc, Xls, Ppt,
        // read through the Document Liberation Project's libraries (formats/revenge/)
        WordPerfect, Works, Mac, Pages, Keynote, Numbers, AbiWord, FictionBook, EBook
    };
    // How its text comes: in pages (read in ranges, by several helpers for
    // a long one) or as one flow from start to end.
    enum class Layout { Paged, Flowing };

    Id id;
    QString key;            // "pdf": the converter's kind, and the name the code knows it by
    QString name;           // "PDF": for people, as in "not a PDF or DOCX document"
    QString documents;      // "PDF Documents": the dialogs' filter for it
    QStringList extensions; // ".pdf", lower case; a path's extension matches in any case
    Layout layout;

    bool paged() const { return layout == Layout::Paged; }
};

// Every format, in the order the dialogs list them.
const std::vector<Format> &formats();

// The format a path's extension names (any case), or null.
const Format *formatFor(const QString &path);

// The format one of whose extensions is extension (".pdf", exactly), or null.
const Format *formatOfExtension(const QString &extension);

// The format of that id.
const Format &format(Format::Id id);

// Every format's extensions, in the table's order.
QStringList documentExtensions();

// Why a file of no known format is not converted: "not a PDF, DOCX, ... or
// ODP document", every format by name.
QString unknownFormatReason();
