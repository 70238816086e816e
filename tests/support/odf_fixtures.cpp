/*
 * Builds OpenDocument fixtures from XML text: contentXml wraps a body in its office element,
 * stylesXml adds a master page with a header, and manifest lists content.xml, optionally with
 * encryption data. writeOdf picks the body element from the path and writes either one flat XML
 * document, for suffixes starting with 'f', or a zip package of mimetype, manifest, styles and
 * content. Each root element declares the same namespaces from kNamespaces.
 */
#include "odf_fixtures.h"

#include <QFileInfo>

#include "fixtures.h"

namespace OdfFixtures {

// Each declaration starts with a space, so the block can be appended directly after a root
// element's name.
const QByteArray kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

namespace {

// The body element of each kind: office:text, office:spreadsheet, office:presentation.
QByteArray bodyElement(const QString &extension)
{
    // Called with the whole path, so "a.ods" and "a.fods" both give spreadsheet; every other
    // ending, such as .odt or .fodt, gives text.
    if (extension.endsWith(QLatin1String("ods")))
        return "spreadsheet";
    if (extension.endsWith(QLatin1String("odp")))
        return "presentation";
    return "text";
}

} // namespace

// automaticStyles comes before office:body; kind "spreadsheet" wraps body as
// <office:spreadsheet>…</office:spreadsheet>.
QByteArray contentXml(const QByteArray &kind, const QByteArray &body, const QByteArray &automaticStyles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kNamespaces
        + " office:version=\"1.2\"><office:automatic-styles>" + automaticStyles
        + "</office:automatic-styles><office:body><office:" + kind + ">" + body + "</office:" + kind
        + "></office:body></office:document-content>";
}

// Every package from writeOdf gets this master page named "Standard", whose header holds the
// paragraph "HEADER TEXT".
QByteArray stylesXml(const QByteArray &styles)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles" + kNamespaces
        + " office:version=\"1.2\"><office:styles>" + styles
        + "</office:styles><office:master-styles><style:master-page style:name=\"Standard\"><style:header>"
          "<text:p>HEADER TEXT</text:p></style:header></style:master-page></office:master-styles>"
          "</office:document-styles>";
}

// The root entry always declares the text media type, whatever the kind. When encrypted is true,
// content.xml carries encryption data whose checksum and initialisation vector are both "x".
QByteArray manifest(bool encrypted)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
           "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
        + QByteArray(encrypted ? "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" manifest:checksum=\"x\">"
                                 "<manifest:algorithm manifest:algorithm-name=\"Blowfish CFB\" manifest:initialisation-vector=\"x\"/>"
                                 "</manifest:encryption-data>"
                               : "")
        + "</manifest:file-entry></manifest:manifest>";
}

bool writeOdf(const QString &path, const QByteArray &body, const QByteArray &automaticStyles, const QByteArray &styles)
{
    const QByteArray kind = bodyElement(path);
    // A suffix such as fodt, fods or fodp gives a single flat office:document with no zip; its
    // master page has a footer "FOOTER TEXT" instead of the zip form's header.
    if (QFileInfo(path).suffix().startsWith(QLatin1Char('f'))) {
        return Fixtures::writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document" + kNamespaces
                                             + " office:version=\"1.2\"><office:styles>" + styles
                                             + "</office:styles><office:automatic-styles>" + automaticStyles
                                             + "</office:automatic-styles><office:master-styles><style:master-page>"
                                               "<style:footer><text:p>FOOTER TEXT</text:p></style:footer></style:master-page>"
                                               "</office:master-styles><office:body><office:" + kind + ">" + body
                                             + "</office:" + kind + "></office:body></office:document>");
    }
    // mimetype is the first entry, with compression level 0, so it is stored rather than deflated.
    // The manifest is always written without encryption data.
    return Fixtures::writeZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument." + kind, 0},
                                     {QStringLiteral("META-INF/manifest.xml"), manifest(false)},
                                     {QStringLiteral("styles.xml"), stylesXml(styles)},
                                     {QStringLiteral("content.xml"), contentXml(kind, body, automaticStyles)}});
}

} // namespace OdfFixtures
