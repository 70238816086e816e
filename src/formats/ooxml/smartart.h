#pragma once

// SmartArt: the text of a diagram's points, shared by DOCX and PPTX.

#include <list>

#include <QString>

#include "zip_package.h"

namespace ooxml {

// The text of a SmartArt diagram's data part (dgm:pt/dgm:t), a line per
// paragraph, empty ones left out; nothing when the part is missing.
std::list<QString> readDiagram(package::Package &package, const QString &partName);

} // namespace ooxml
