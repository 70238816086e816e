/*
 * Reads a part's .rels file into Relationship records and looks them up by id or by type suffix.
 * readRelationships finds the .rels part through relationshipsPartOf and turns each internal
 * target into a part name from the package root through resolveTarget, against the source's
 * folder. It throws on a DTD or malformed XML. The lookups then search the returned vector in
 * document order.
 */
#include "relationships.h"

#include <QUrl>

#include "safe_xml.h"

namespace ooxml {

using namespace package;


// "word/document.xml" -> "word/_rels/document.xml.rels"
QString relationshipsPartOf(const QString &partName)
{
    // With no slash, slash is -1 and the name sits directly under "_rels/": "a.xml" gives
    // "_rels/a.xml.rels".
    const int slash = partName.lastIndexOf(QLatin1Char('/'));
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a relationship target against the folder of its source part.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    // A target with a leading slash starts at the package root; empty segments are skipped, so
    // that slash and any doubled ones vanish.
    const QString joined = decoded.startsWith(QLatin1Char('/')) ? decoded : sourceFolder + QLatin1Char('/') + decoded;
    QStringList parts;
    // Example: folder "ppt/slides" and target "../media/image1.png" give "ppt/media/image1.png"; a
    // ".." already at the root is dropped rather than climbing out.
    for (const QString &segment : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

std::vector<Relationship> readRelationships(Package &package, const QString &sourcePart, bool withExternal)
{
    const QString relsName = sourcePart.isEmpty() ? QStringLiteral("_rels/.rels") : relationshipsPartOf(sourcePart);
    const std::optional<QByteArray> data = package.read(relsName);
    if (!data)
        return {};
    // "word/document.xml" gives folder "word"; a name without a slash gives the empty folder, the
    // package root.
    const QString sourceFolder = sourcePart.left(std::max(0, sourcePart.lastIndexOf(QLatin1Char('/'))));

    std::vector<Relationship> relationships;
    QXmlStreamReader xml(*data);
    prepareReader(xml);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            throwDtd(relsName);
        if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // External targets are kept as written, never resolved, and are skipped entirely unless
        // withExternal.
        if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External")) {
            if (withExternal)
                relationships.push_back({attributes.value(QLatin1String("Id")).toString(),
                                         attributes.value(QLatin1String("Type")).toString(),
                                         attributes.value(QLatin1String("Target")).toString(), true});
            continue;
        }
        relationships.push_back({attributes.value(QLatin1String("Id")).toString(),
                                 attributes.value(QLatin1String("Type")).toString(),
                                 resolveTarget(sourceFolder, attributes.value(QLatin1String("Target")).toString())});
    }
    if (xml.hasError())
        throwXmlError(relsName, xml);
    return relationships;
}

const Relationship *relationshipOf(const std::vector<Relationship> &relationships, const QStringRef &id)
{
    // Returns a pointer into the vector, usable only while the vector lives unchanged; of
    // duplicate ids the first wins.
    for (const Relationship &r : relationships) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

std::optional<QString> targetOfType(const std::vector<Relationship> &relationships, QLatin1String typeSuffix)
{
    for (const Relationship &r : relationships) {
        // External relationships and empty targets are passed over, so the result is always an
        // internal part name.
        if (!r.external && r.type.endsWith(typeSuffix) && !r.target.isEmpty())
            return r.target;
    }
    return std::nullopt;
}

} // namespace ooxml
