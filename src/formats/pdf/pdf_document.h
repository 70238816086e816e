#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QString>
#include <QVector>

#include "pdf_text_rules.h"

class PDFDoc;

// Poppler's own interface for what the reader needs of a whole document:
// its checks for extraction, its outline, its title, and a page drawn in
// grey for OCR. Poppler-Qt5 would bring Qt Gui and its 30 libraries into
// every helper for the last of these alone.

namespace PdfPoppler {

// Poppler's global settings (fonts, encodings, the data folders' maps), made
// once for the whole process and kept, with its complaints about damaged
// files silenced. Every use of Poppler's interface comes after this.
void setUp();

} // namespace PdfPoppler

// A grey picture of a page, one byte a pixel, that owns its pixels.
struct GreyImage {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    std::vector<unsigned char> bits; // empty: no picture
};

class PdfDocument {
public:
    // fd: a descriptor of the PDF at path of its own, which this takes
    // over (the very file the caller reads, even if path now names another).
    // Throws ExtractionError where the file is no readable PDF or is locked
    // with a password, and unless only its properties are wanted
    // (forText false), where it forbids copying its text or has no pages.
    PdfDocument(int fd, const QString &path, bool forText = true);
    // A document in memory, which must outlive this; null doc() when
    // Poppler cannot read it.
    PdfDocument(const char *data, int size);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    PDFDoc *doc() const;
    int pageCount() const;
    // Whether page index (from 0) is in the page tree.
    bool hasPage(int index) const;
    // The document information's title, empty where there is none.
    QString title() const;
    // An entry of the document information ("Author", "CreationDate"...),
    // empty where there is none.
    QString info(const char *key) const;
    // The document's XMP metadata, empty where there is none.
    QString metadata() const;
    // Page index's text in Poppler's own reading order, for a quick look.
    QString quickText(int index) const;
    // The outline's entries by the page (from 0) they lead to, with their
    // depth; read depth first, bounded (a damaged outline may be huge).
    std::map<int, QVector<PdfTextRules::OutlineEntry>> outline() const;
    // Page index drawn in grey at dpi, smoothed as a scanner gives it; no
    // bits where it cannot be drawn.
    GreyImage renderGrey(int index, int dpi) const;

private:
    struct Open;
    std::unique_ptr<Open> open_;
};
