#pragma once

// A package's relationships (_rels/*.rels): which part is the main document,
// its styles, notes, diagrams. Shared by DOCX, PPTX and XLSX.

#include <optional>
#include <vector>

#include <QLatin1String>
#include <QString>

#include "zip_package.h"

namespace ooxml {

struct Relationship {
    QString id;
    QString type;
    QString target; // resolved to a part name, without a leading slash; as written when external
    bool external = false; // a hyperlink's address rather than a part
};

// The relationships part of partName ("word/_rels/document.xml.rels"); of the
// package itself for an empty name.
QString relationshipsPartOf(const QString &partName);

// A relationship's target, relative to the folder of its source, as a part name.
QString resolveTarget(const QString &sourceFolder, const QString &target);

// The relationships of sourcePart (the package's own for an empty name);
// none when it has no relationships part. External ones (hyperlinks) only
// when asked for.
std::vector<Relationship> readRelationships(package::Package &package, const QString &sourcePart,
                                            bool withExternal = false);

// The relationship of that id, or null.
const Relationship *relationshipOf(const std::vector<Relationship> &relationships, const QStringRef &id);

// The target of the first relationship whose type ends with typeSuffix.
std::optional<QString> targetOfType(const std::vector<Relationship> &relationships, QLatin1String typeSuffix);

} // namespace ooxml
