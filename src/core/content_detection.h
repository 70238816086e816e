#pragma once

#include <QByteArray>
#include <QString>

#include "formats.h"

// A document's format is read from its content as well as its name: a
// download's error page saved as x.pdf, an RTF file named x.doc, a DOCX
// named x.odt are common. The name says which files are documents; the first
// bytes (and, for a zip or compound file, its entries) say how to read one.

// What a file's first bytes show.
enum class ContentKind {
    Empty,
    Pdf,     // "%PDF-" within the first 1024 bytes
    Zip,     // a zip archive: a package of some kind
    Compound,// an OLE2 compound file: Office 97-2003, or an encrypted package
    Rtf,
    Html,
    FictionBook, // XML whose root is a FictionBook element, with or without its namespace
    Text,    // UTF-8 without NULs, none of the above
    Unknown, // binary of no kind above
};

// How many bytes sniffContent wants.
constexpr int kContentHeadBytes = 4096;

// The kind of a file whose first bytes are head (at most kContentHeadBytes;
// fewer for a short file).
ContentKind sniffContent(const QByteArray &head);

// What a zip's or compound file's entries say it is. Only formats/package/
// can tell (with libzip); it installs the inspector in the programs that read.
enum class InnerKind {
    Unreadable,       // its directory cannot be read
    Other,            // none of our packages, nor any package we know
    Unclear,          // a package's marks, but not which one
    Docx,
    Pptx,
    Xlsx,
    Odt,
    Ods,
    Odp,
    Epub,
    EncryptedPackage, // a compound file holding a password-protected OOXML package
};
using InnerInspector = InnerKind (*)(const QString &path, ContentKind kind);

// The format of one of the libraries that read other word processors' files
// (formats/revenge/) that takes the file at path, which our own readers do
// not (no PDF, RTF or page, no package of ours), or null. Installed by that
// library; it opens the file, so readsAsPaged never asks it.
using Recognizer = const Format *(*)(const QString &path, const Format &named, ContentKind kind);

namespace Detection {

// Set once, before any thread reads.
void install(InnerInspector inspect);
void installRecognizer(Recognizer recognize);

// Why a file whose name is of no format (formatFor) is not converted: "a
// text file: nothing to convert", "not a PDF, ... or DOC document".
QString notADocumentReason(const QString &path);

// The format the document at path is read as: its content's when its name
// and content disagree; never Doc, which names no reader. Throws
// ExtractionError saying what the file is when it is none of our formats
// ("an HTML page, not a PDF", "a Word 97-2003 document: not read yet").
const Format &readAs(const QString &path);

// Whether readAs would give a paged format, judged from the name and the
// first bytes alone (no library opens the file), so that the process that
// hands documents to helpers can choose paged reading. False when readAs
// would throw: the reader that is asked then says why.
bool readsAsPaged(const QString &path);

} // namespace Detection
