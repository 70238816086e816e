#pragma once

#include <QString>

#include "document_info.h"

// What a zip-packaged document says of itself, for DocumentInfo: an Office
// Open XML file's docProps (core.xml, app.xml), an OpenDocument's meta.xml
// (or a flat one's office:meta), an EPUB's package document (dc:*). Each part
// read through the package's limits and the safe XML reader. Throw
// ExtractionError where the package cannot be opened.
namespace package {

void describeOoxml(const QString &path, DocumentInfo &info);
void describeOdf(const QString &path, DocumentInfo &info);
void describeEpub(const QString &path, DocumentInfo &info);

} // namespace package
