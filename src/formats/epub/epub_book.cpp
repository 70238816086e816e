/*
 * Reads an EPUB's container and package document into a Book: the first dc:title and the spine's
 * chapters, each mapped through the manifest to a part path. readXml opens a part and feeds its
 * start, end and text tokens to callbacks, which fill local state as each part streams by. Only
 * after the chapter list is built is encryption.xml read, and any chapter it locks makes the whole
 * book fail. resolvePath turns every href into a zip part name, and chapters are matched to locked
 * parts by comparing lowercased paths.
 */
#include "epub_book.h"

#include <map>
#include <set>

#include <QUrl>
#include <QXmlStreamReader>

#include "ExtractionError.h"
#include "safe_xml.h"

namespace epub {

namespace {

const QString kContainer = QStringLiteral("META-INF/container.xml");
const QString kEncryption = QStringLiteral("META-INF/encryption.xml");

// Fonts obfuscated so that they go only with their book: the text is not
// locked.
bool isFontObfuscation(const QStringRef &algorithm)
{
    return algorithm == QLatin1String("http://www.idpf.org/2008/embedding")
           || algorithm == QLatin1String("http://ns.adobe.com/pdf/enc#RC");
}

// Reads a part of the book with the safe XML rules; false when it is absent.
template <typename Start, typename End, typename Text>
bool readXml(package::Package &zip, const QString &name, Start start, End end, Text text)
{
    // A missing part returns false so that each caller chooses its own error, or none in the case
    // of encryption.xml. An XML error throws after the tokens have been read.
    const std::unique_ptr<package::PartDevice> part = zip.open(name);
    if (!part)
        return false;
    QXmlStreamReader xml(part.get());
    package::readTokens(xml, name, start, end, text);
    if (xml.hasError())
        package::throwXmlError(name, xml);
    part->finish();
    return true;
}

QString collapsed(const QString &s)
{
    return s.simplified();
}

// The parts a DRM scheme locks: what encryption.xml names with another
// algorithm than a font's obfuscation.
std::set<QString> lockedParts(package::Package &zip)
{
    // Each EncryptedData element starts a fresh algorithm and reference list. They are judged
    // together when its end tag arrives, so a block's method and references may come in any order
    // inside it. A book without encryption.xml yields an empty set.
    std::set<QString> locked;
    QString algorithm;
    std::vector<QString> references;
    const auto none = [](const QXmlStreamReader &) {};
    readXml(
        zip, kEncryption,
        [&](const QXmlStreamReader &xml) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("EncryptedData")) {
                algorithm.clear();
                references.clear();
            } else if (name == QLatin1String("EncryptionMethod")) {
                algorithm = xml.attributes().value(QLatin1String("Algorithm")).toString();
            } else if (name == QLatin1String("CipherReference")) {
                references.push_back(xml.attributes().value(QLatin1String("URI")).toString());
            }
        },
        [&](const QXmlStreamReader &xml) {
            if (xml.name() != QLatin1String("EncryptedData"))
                return;
            if (isFontObfuscation(QStringRef(&algorithm)))
                return;
            for (const QString &uri : references)
                locked.insert(resolvePath(QString(), uri).toLower());
        },
        none);
    return locked;
}

bool isContentType(const QString &mediaType)
{
    // The suffix test catches "text/html" and similar types. "application/xhtml+xml" ends in
    // "xml", so it needs its own comparison.
    return mediaType.endsWith(QLatin1String("html")) || mediaType == QLatin1String("application/xhtml+xml")
           || mediaType == QLatin1String("text/x-oeb1-document");
}

} // namespace

QString resolvePath(const QString &base, const QString &href)
{
    // Worked example: base "OEBPS/content.opf" with href "../Text/a%20b.xhtml#x". The fragment is
    // cut and the name decoded to "../Text/a b.xhtml". The base's folder gives ["OEBPS"], ".."
    // pops it, and the result is "Text/a b.xhtml".
    QString target = href;
    const int hash = target.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        target.truncate(hash);
    target = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList parts;
    // A leading slash means the path starts from the package root, so the base folder is ignored.
    if (!target.startsWith(QLatin1Char('/'))) {
        const int slash = base.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            parts = base.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // A ".." above the root is dropped rather than kept, so the result never climbs out of
            // the zip.
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

Book readBook(package::Package &zip)
{
    const auto none = [](const QXmlStreamReader &) {};
    QString opfPath;
    if (!readXml(
            zip, kContainer,
            [&](const QXmlStreamReader &xml) {
                // Only the first rootfile whose media type is missing or is the OPF type is taken.
                // Later rootfiles are ignored.
                if (opfPath.isEmpty() && xml.name() == QLatin1String("rootfile")) {
                    const QStringRef type = xml.attributes().value(QLatin1String("media-type"));
                    if (type.isEmpty() || type == QLatin1String("application/oebps-package+xml"))
                        opfPath = resolvePath(QString(), xml.attributes().value(QLatin1String("full-path")).toString());
                }
            },
            none, none))
        throw ExtractionError(QStringLiteral("the book is damaged: it has no META-INF/container.xml"));
    if (opfPath.isEmpty())
        throw ExtractionError(QStringLiteral("the book's container names no package document"));

    struct Item {
        QString path;
        QString mediaType;
        bool nav = false;
    };
    std::map<QString, Item> manifest;
    std::vector<QString> spine; // idrefs
    Book book;
    bool inTitle = false, titleDone = false;
    QString title;
    if (!readXml(
            zip, opfPath,
            [&](const QXmlStreamReader &xml) {
                const QStringRef name = xml.name();
                const QXmlStreamAttributes a = xml.attributes();
                if (name == QLatin1String("item")) {
                    Item item;
                    item.path = resolvePath(opfPath, a.value(QLatin1String("href")).toString());
                    item.mediaType = a.value(QLatin1String("media-type")).toString().trimmed().toLower();
                    item.nav = a.value(QLatin1String("properties")).toString().split(QLatin1Char(' ')).contains(QLatin1String("nav"));
                    // emplace keeps the first item when ids repeat. A later duplicate is
                    // discarded.
                    manifest.emplace(a.value(QLatin1String("id")).toString(), item);
                } else if (name == QLatin1String("itemref")) {
                    spine.push_back(a.value(QLatin1String("idref")).toString());
                } else if (name == QLatin1String("title") && !titleDone
                           && xml.namespaceUri() == QLatin1String("http://purl.org/dc/elements/1.1/")) {
                    inTitle = true;
                }
            },
            [&](const QXmlStreamReader &xml) {
                if (inTitle && xml.name() == QLatin1String("title")) {
                    inTitle = false;
                    titleDone = true;
                }
            },
            [&](const QXmlStreamReader &xml) {
                // The title is capped at about 4096 characters. The size is checked before each
                // text piece, so the final length may exceed the cap by one piece.
                if (inTitle && title.size() < 4096)
                    title += xml.text();
            }))
        throw ExtractionError(QStringLiteral("the book's package document %1 is missing").arg(opfPath));
    book.title = collapsed(title);

    // The spine's chapters, each once; the navigation document is a table
    // of contents, not text of the book, wherever the spine puts it.
    std::set<QString> seen;
    for (const QString &idref : spine) {
        const auto it = manifest.find(idref);
        // An idref missing from the manifest, a navigation document, or a non-HTML item such as an
        // image is skipped without error.
        if (it == manifest.end() || it->second.nav || !isContentType(it->second.mediaType))
            continue;
        if (!seen.insert(it->second.path).second)
            continue;
        // Any content type other than plain text/html is read as XHTML.
        book.chapters.push_back({it->second.path, it->second.mediaType != QLatin1String("text/html")});
    }
    if (book.chapters.empty())
        throw ExtractionError(QStringLiteral("the book's spine names no chapter"));

    // The lock check runs after the chapter list exists, so only parts the spine actually reads
    // can make the book fail.
    const std::set<QString> locked = lockedParts(zip);
    for (const Chapter &c : book.chapters) {
        if (locked.count(c.path.toLower()))
            throw ExtractionError(QStringLiteral("the book is locked with DRM"));
    }
    return book;
}

} // namespace epub
