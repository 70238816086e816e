#pragma once

#include <memory>

#include <QString>

#include "helper_TextLimit.h"

// The text of every page of a PDF, in page order. Throws ExtractionError.
QString convert_pdf_to_txt(const QString &pdf_path);

// A PDF opened from a file handle of its own and checked for extraction: it
// opens, is not locked, allows copying its text and has a page. Each object
// has its own Poppler document, so several objects can read pages of the
// same file in different threads; one object is used by one thread at a time.
class PdfPages {
public:
    explicit PdfPages(const QString &pdf_path); // throws ExtractionError
    ~PdfPages();
    PdfPages(const PdfPages &) = delete;
    PdfPages &operator=(const PdfPages &) = delete;

    int count() const;

    // Page index's piece of the document's text: its lines, the last one
    // ending with a line feed, then a form feed. Throws ExtractionError.
    QString pageText(int index) const;

    // Whether a piece from pageText holds no words (a blank page).
    static bool isBlank(const QString &piece) { return piece.size() == 1; }

private:
    struct Open;
    std::unique_ptr<Open> open_;
};

// Joins the pieces of PdfPages::pageText in page order into the document's
// text, holding each document to the text limit as the pieces come in.
class PdfTextJoin {
public:
    explicit PdfTextJoin(qint64 reserveChars = 0);
    void add(const QString &piece); // throws ExtractionError past the limit
    // Blank pages alone give no text at all rather than a row of page breaks.
    QString text() { return anyText_ ? std::move(text_) : QString(); }

private:
    TextLimit budget_;
    QString text_;
    bool anyText_ = false;
};
