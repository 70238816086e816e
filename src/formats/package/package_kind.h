#pragma once

// Which of our packages a zip is (a DOCX named .odt reads as a DOCX), from
// its entries' names and the few bytes that say, never a whole part.

#include <QString>

#include "content_detection.h"

namespace package {

// What the zip or compound file at path holds, kind being what its first
// bytes showed.
InnerKind zipKind(const QString &path, ContentKind kind = ContentKind::Zip);

// Makes core's detection ask zipKind (Detection::install).
void installPackageInspector();

} // namespace package
