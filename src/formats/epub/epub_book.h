#pragma once

#include <vector>

#include <QString>

#include "zip_package.h"

// What an EPUB's package says of the book: its title, and its chapters in
// reading order, read from META-INF/container.xml and the package document
// it names (OPF). EPUB 2 and 3 alike.
namespace epub {

struct Chapter {
    QString path;  // the part's name in the zip
    bool xhtml = true;
};

struct Book {
    QString title; // the first dc:title, whitespace collapsed
    std::vector<Chapter> chapters;
};

// Throws ExtractionError: no container, no package document, a chapter of
// the spine locked with DRM (META-INF/encryption.xml), bad XML.
Book readBook(package::Package &zip);

// A path relative to the folder of `base` (a part name), as a part name:
// percent-decoded, without its fragment, "." and ".." resolved.
QString resolvePath(const QString &base, const QString &href);

} // namespace epub
