#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "input_file.h"
#include "ocr_settings.h"
#include "text_limit.h"
#include "element_join.h"
#include "output_forms.h"

// A document read page by page: what the engine needs of a PDF to share its
// pages out among threads, without knowing the library that reads it. The
// PDF reader (helper_PDFtoText, over Poppler) is a library of its own that
// installs itself here; only the programs that read PDFs in their own process
// link it (quodex-extract, the window where there are no helper processes,
// the tests), because Poppler brings thirty libraries with it.
// Progress of the readers in this process, for the helper process to pass
// on to the stall limit: a reader ticks once for each page or part it has
// read. Without a hook (the window, the command line) a tick costs one
// atomic load.
namespace ReaderProgress {

using Hook = void (*)();
void setHook(Hook hook);
void tick();

} // namespace ReaderProgress

class PageReader {
public:
    virtual ~PageReader() = default;

    virtual int count() const = 0;

    // Page index's pieces of the document's text, one for each of forms, in
    // their order, from one reading of the page (one OCR, if any). In text:
    // its lines, the last one ending with a line feed, then a form feed.
    // Throws ExtractionError.
    virtual std::vector<QString> pageTexts(int index, const Forms &forms) const = 0;
    // The piece in the process's form.
    QString pageText(int index) const { return pageTexts(index, {currentOutputForm()}).front(); }

    // The same document opened again, for another thread. Throws ExtractionError.
    virtual std::unique_ptr<PageReader> reopen() const = 0;

    // What the row of the document should say about how its pages were read
    // (by OCR, or not at all), for the pages read so far by this reader and
    // its reopened copies. Empty when nothing.
    virtual QString note() const { return QString(); }

    // What OCR did to the pages read since the last call, by this reader
    // and its reopened copies; for a helper that reads some of the pages
    // while other helpers read the rest.
    virtual Ocr::Tally takeTally() const { return Ocr::Tally(); }

    // The file read, as it was opened.
    virtual InputFile::Identity identity() const { return InputFile::Identity(); }

    // Whether a piece from pageText holds no words (a blank page).
    static bool isBlank(const QString &piece) { return piece.size() == 1; }
};

namespace PdfReader {

using Opener = std::unique_ptr<PageReader> (*)(const QString &path);

// Set once by the PDF reader's install function, before any thread reads.
void install(Opener opener);
bool installed();

// path opened and checked for extraction. Throws ExtractionError, also when
// no reader is installed in this program.
std::unique_ptr<PageReader> open(const QString &path);

// The text of every page in order (see PdfTextJoin). Throws ExtractionError.
QString readAll(const PageReader &pages);

} // namespace PdfReader

// Joins the pieces of PageReader::pageText in page order into the document's
// text, holding each document to the text limit as the pieces come in; the
// pages of the elements and chunks forms through their join (FormJoin).
class PdfTextJoin {
public:
    explicit PdfTextJoin(qint64 reserveChars = 0, OutputForm::Id form = OutputForm::Id::Text);
    void add(const QString &piece); // throws ExtractionError past the limit
    // Blank pages alone give no text at all rather than a row of page breaks.
    QString text();

private:
    TextLimit budget_;
    QString text_;
    bool anyText_ = false;
    // The join's output, at an address that moves with nothing.
    std::unique_ptr<QString> joined_;
    std::unique_ptr<FormJoin> join_;
};

// PdfTextJoin's text handed on piece by piece as the pages come in order,
// for a reader that must not hold the whole text: the same bytes in the end,
// once finish() has handed on what a join holds.
class PdfTextStream {
public:
    explicit PdfTextStream(std::function<void(const QString &)> sink, OutputForm::Id form = OutputForm::Id::Text);
    void add(const QString &piece); // throws ExtractionError past the limit
    void finish();

private:
    std::function<void(const QString &)> sink_;
    TextLimit budget_;
    // Blank pages before any text: given only once text follows them.
    QString heldBlanks_;
    bool anyText_ = false;
    std::unique_ptr<FormJoin> join_;
};
