/*
 * Works out what a zip or compound file holds without reading any part whole. zipKind tries, in
 * order, the encrypted-package check for a compound file, the mimetype part (ODF, EPUB), the main
 * part's content type in [Content_Types].xml (OOXML), the main parts' names, and last the generic
 * package marks that give Unclear. installPackageInspector registers it with Detection.
 */
#include "package_kind.h"

#include <algorithm>
#include <optional>

#include "ExtractionError.h"
#include "locked_package.h"
#include "zip_package.h"

namespace package {

namespace {

// Enough for any [Content_Types].xml's overrides of the main part, which
// come first; a longer one is judged by its start.
constexpr qint64 kMaxMarkBytes = 64 << 10;

// The first bytes of a part, or nothing when there is no such part or it
// cannot be read.
std::optional<QByteArray> partStart(Package &zip, const QString &name, qint64 bytes)
{
    // A part over the size or ratio limits makes open throw ExtractionError; here that reads as no
    // part.
    try {
        const std::unique_ptr<PartDevice> part = zip.open(name);
        if (!part)
            return std::nullopt;
        QByteArray data;
        // Reads until the count or the part's end, since one read may return less than asked.
        while (data.size() < bytes) {
            const QByteArray piece = part->read(bytes - data.size());
            if (piece.isEmpty())
                break;
            data += piece;
        }
        return data;
    } catch (const ExtractionError &) {
        return std::nullopt;
    }
}

InnerKind ofMimetype(const QByteArray &mimetype)
{
    // Trimmed, so a mimetype ending in a newline still matches; templates count as their
    // documents.
    const QByteArray type = mimetype.trimmed();
    if (type == "application/vnd.oasis.opendocument.text" || type == "application/vnd.oasis.opendocument.text-template")
        return InnerKind::Odt;
    if (type == "application/vnd.oasis.opendocument.spreadsheet"
        || type == "application/vnd.oasis.opendocument.spreadsheet-template")
        return InnerKind::Ods;
    if (type == "application/vnd.oasis.opendocument.presentation"
        || type == "application/vnd.oasis.opendocument.presentation-template")
        return InnerKind::Odp;
    if (type == "application/epub+zip")
        return InnerKind::Epub;
    return InnerKind::Other;
}

// The kind a main part's content type names ("...wordprocessingml.document.main+xml").
InnerKind ofContentTypes(const QByteArray &types)
{
    const QByteArray lower = types.toLower();
    // Each ".main+xml" is traced back to the quote opening its attribute value:
    // ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
    // gives the type up to "document", which holds wordprocessingml, so Docx. With no quote before
    // it, the type starts at 0.
    for (int at = lower.indexOf(".main+xml"); at >= 0; at = lower.indexOf(".main+xml", at + 1)) {
        const int start = std::max(lower.lastIndexOf('"', at), lower.lastIndexOf('\'', at)) + 1;
        const QByteArray type = lower.mid(start, at - start);
        if (type.contains("wordprocessingml") || type.contains("ms-word"))
            return InnerKind::Docx;
        if (type.contains("presentationml") || type.contains("ms-powerpoint"))
            return InnerKind::Pptx;
        if (type.contains("spreadsheetml") || type.contains("ms-excel"))
            return InnerKind::Xlsx;
    }
    return InnerKind::Other;
}

bool has(Package &zip, const char *name)
{
    try {
        return zip.open(QString::fromLatin1(name)) != nullptr;
    } catch (const ExtractionError &) {
        return true; // there, but over a limit: its reader says so
    }
}

} // namespace

InnerKind zipKind(const QString &path, ContentKind kind)
{
    // A compound file is only ever an encrypted package or Other.
    if (kind == ContentKind::Compound)
        return isEncryptedPackage(path) ? InnerKind::EncryptedPackage : InnerKind::Other;
    std::optional<Package> zip;
    try {
        zip.emplace(path);
    } catch (const ExtractionError &) {
        // Any failure to open the zip, including a file that is no zip, gives Unreadable.
        return InnerKind::Unreadable;
    }
    // 256 bytes are enough for every type ofMimetype knows.
    if (const std::optional<QByteArray> mimetype = partStart(*zip, QStringLiteral("mimetype"), 256)) {
        const InnerKind inner = ofMimetype(*mimetype);
        if (inner != InnerKind::Other)
            return inner;
    }
    // A content types part naming no known main part falls through to the part names below.
    if (const std::optional<QByteArray> types = partStart(*zip, QStringLiteral("[Content_Types].xml"), kMaxMarkBytes)) {
        const InnerKind inner = ofContentTypes(*types);
        if (inner != InnerKind::Other)
            return inner;
    }
    // Looked up as Package::open looks, exact name first, then case-insensitively; a part over the
    // limits still counts through has.
    if (has(*zip, "word/document.xml"))
        return InnerKind::Docx;
    if (has(*zip, "ppt/presentation.xml"))
        return InnerKind::Pptx;
    if (has(*zip, "xl/workbook.xml"))
        return InnerKind::Xlsx;
    // A package's marks without the ones above: its reader follows them.
    for (const char *mark : {"[Content_Types].xml", "_rels/.rels", "mimetype", "content.xml", "META-INF/manifest.xml",
                             "META-INF/container.xml"}) {
        if (has(*zip, mark))
            return InnerKind::Unclear;
    }
    return InnerKind::Other;
}

void installPackageInspector()
{
    Detection::install([](const QString &path, ContentKind kind) { return zipKind(path, kind); });
}

} // namespace package
