#pragma once

#include <memory>

#include <QString>

#include "page_reader.h"

// The PDF reader, over Poppler's own interface (pdf_document.h,
// pdf_styled_words.h). Built as a library of its own
// (quodex_pdf): see page_reader.h for who links it.

// Makes PdfReader::open read with PdfPages. Call once, before any thread reads.
void installPdfReader();

// Keeps a one-page document, made in memory, open for the rest of the
// process, its page read once. Poppler builds its global tables (fonts,
// encodings, the data folders' maps) with the first document open and drops
// them with the last: without one held, every document builds them anew.
// For the helper process, and the zygote that forks helpers ready-made.
void holdPopplerTables();

// The text of every page of a PDF, in page order. Throws ExtractionError.
QString convert_pdf_to_txt(const QString &pdf_path);

// A PDF opened from a file handle of its own and checked for extraction: it
// opens, is not locked, allows copying its text and has a page. Each object
// has its own Poppler document, so several objects can read pages of the
// same file in different threads; one object is used by one thread at a time.
class PdfPages : public PageReader {
public:
    explicit PdfPages(const QString &pdf_path); // throws ExtractionError
    ~PdfPages() override;
    PdfPages(const PdfPages &) = delete;
    PdfPages &operator=(const PdfPages &) = delete;

    int count() const override;
    std::vector<QString> pageTexts(int index, const Forms &forms) const override;
    std::unique_ptr<PageReader> reopen() const override;
    QString note() const override;
    Ocr::Tally takeTally() const override;
    InputFile::Identity identity() const override;

private:
    // fd: a descriptor to read and own, or -1 to open pdf_path by name.
    PdfPages(const QString &pdf_path, int fd);

    struct Open;
    std::unique_ptr<Open> open_;
};
