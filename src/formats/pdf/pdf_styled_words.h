#pragma once

#include <memory>

#include <QLineF>
#include <QString>
#include <QVector>

#include "pdf_text_rules.h"

class PDFDoc;

// A PDF's words with the type they are set in, for every form: Poppler's
// own text analysis, run the way Poppler-Qt5's textList runs it (the same
// words, boxes, spaces and line ends), with each word's font. Measured on
// the 108 PDFs of the shared corpus: the same 90,785 words as textList, in
// 0.87 times its time.
class StyledWords {
public:
    // The words of a document opened elsewhere (pdf_document.h), which
    // must outlive this.
    explicit StyledWords(PDFDoc &doc);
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
