#pragma once

// OpenDocument files for the reader's tests, built from XML kept in the tests.

#include <QByteArray>
#include <QString>

namespace OdfFixtures {

// The namespaces every part here declares: office, style, text, table, draw,
// presentation, fo, svg, xlink and dc.
extern const QByteArray kNamespaces;

// content.xml with a body of kind ("text", "spreadsheet", "presentation").
QByteArray contentXml(const QByteArray &kind, const QByteArray &body, const QByteArray &automaticStyles);
// styles.xml with these common styles, and a master page whose header has text.
QByteArray stylesXml(const QByteArray &styles);
// META-INF/manifest.xml; with content.xml encrypted when said.
QByteArray manifest(bool encrypted);

// A package of the kind the path's extension names (.odt, .ods, .odp) or, for
// .fodt, .fods and .fodp, the same as one flat file.
bool writeOdf(const QString &path, const QByteArray &body, const QByteArray &automaticStyles = QByteArray(),
              const QByteArray &styles = QByteArray());

} // namespace OdfFixtures
