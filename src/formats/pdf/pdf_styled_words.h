#pragma once

#include <memory>

#include <QLineF>
#include <QString>
#include <QVector>

#include "pdf_text_rules.h"

// A PDF's words with the type they are set in, for the forms that keep
// emphasis (Markdown). Poppler-Qt5 gives a word's text and box but not its
// font; Poppler's own text analysis, run the way Poppler-Qt5's textList runs
// it, gives the same words, boxes, spaces and line ends, and each word's
// font. Measured on the 108 PDFs of the shared corpus: the same 90,785
// words, in 0.87 times textList's time (Poppler's C++ binding, the other
// way to the fonts, took 1.6 times and would read every page twice).
//
// Poppler's private interface depends on the global settings that a
// Poppler::Document makes: make this only while one is open, and let it go
// before that document.
class StyledWords {
public:
    // fd: a descriptor of the PDF at path of its own, which this takes
    // over (the very file the caller reads, even if path now names another).
    StyledWords(int fd, const QString &path);
    ~StyledWords();
    StyledWords(const StyledWords &) = delete;
    StyledWords &operator=(const StyledWords &) = delete;

    // Whether Poppler opened the document.
    bool isOk() const;
    // Page index's words, as the text rules take them, with bold and
    // italic from their fonts. Empty when the page cannot be read. With
    // rulings, also the horizontal and vertical lines the page draws, read
    // in the same pass (none where it draws more than a table would).
    QVector<PdfTextRules::Word> page(int index, QVector<QLineF> *rulings = nullptr) const;
    // The headings a tagged PDF's structure tree puts on page index (H1 to
    // H6 elements, and H), as outline entries: their text and depth (0 for
    // H1). Empty for an untagged PDF. The tree is read once, bounded; the
    // text of at most kMostTaggedHeadings headings of a page is read (each
    // costs a reading of the page's content).
    QVector<PdfTextRules::OutlineEntry> taggedHeadings(int index) const;
    static constexpr int kMostTaggedHeadings = 16;

private:
    struct Open;
    std::unique_ptr<Open> open_;
};

// Whether a font's name (its subset tag and all, "ABCDEF+Arial-BoldMT") or
// its descriptor's flags say bold and italic.
bool fontNameIsBold(const QString &name);
bool fontNameIsItalic(const QString &name);
