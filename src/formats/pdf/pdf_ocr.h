#pragma once

#include <functional>
#include <mutex>

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "ocr_settings.h"

struct GreyImage;

// OCR of scanned pages with Tesseract, for the PDF reader: a page whose
// text layer has no words but that draws something, or whose text layer is
// not text (pdf_text_quality.h), is rendered at 300 dpi in grey and read by
// this thread's Tesseract (one per thread, since one instance is not to be
// shared). Ocr::settings() says when (ocr_settings.h).

// The pages of one document OCR read or could not read, shared by the
// copies of a PdfPages that read its pages on several threads.
class OcrRecord {
public:
    // notText: the page had a text layer, which is not text.
    void pageRead(int index, const QString &languages, bool notText = false);
    void pageUnread();
    // A page whose text layer is not text, kept as it is: OCR was off, could
    // not run (unavailable), or lacks the data of its script (missing, the
    // package to install).
    void pageKept(int index, bool unavailable, const QString &missing);
    QString note() const;
    // What was recorded since the last take, and a fresh start.
    Ocr::Tally take();

private:
    mutable std::mutex mutex_;
    Ocr::Tally tally_;
};

namespace Ocr {

// A grey picture of a page, one byte a pixel, as Poppler renders it (kept
// as plain bytes so that no Qt Gui type is part of the reader's interface).
struct GreyPicture {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    const uchar *bits = nullptr; // null: no picture

    bool isNull() const { return bits == nullptr; }
};

// The text to give for a page: words, the words of its text layer, or the
// page's OCR text when the mode asks for it or words are not text (words
// does not end in "\n\f" yet, the ending of every page's text).
// render draws the page in grey at a resolution, when OCR needs it.
using PageRenderer = std::function<GreyImage(int dpi)>;
QString pageText(const PageRenderer &render, int index, QString words, OcrRecord &record);

// Whether a page rendered small in grey draws on a meaningful part of itself:
// a blank page, or one with a stray dot or rule, is not a scanned page.
bool drawsSomething(const GreyPicture &grey);

// The words of a grey picture of a page, in Tesseract's block and paragraph
// order. False in *available when there is no data for languages.
QString imageText(const GreyPicture &grey, int dpi, const QString &languages, bool *available);

// The languages OCR uses in this process: the settings' or the default.
QString languages();

// Where the Tesseract module is (see ocr_tesseract.h), for programs that do
// not live beside it (the tests); call before any page is read. By default
// it is looked for beside the program, then in the installed library folder.
void setModulePath(const QString &path);

} // namespace Ocr
