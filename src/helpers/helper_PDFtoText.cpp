#include "helper_PDFtoText.h"

#include <memory>
#include <mutex>

#include <QFile>
#include <QRectF>

#include <poppler-qt5.h>

#include "ExtractionError.h"

namespace {

// Reading order, Poppler's own layout analysis (the same as pdftotext without
// -layout). Defined once here and never changed.
constexpr Poppler::Page::TextLayout kTextLayout = Poppler::Page::PhysicalLayout;

// Poppler writes its complaints about damaged files to stderr unless it is
// given a handler; the program has no console output of its own to mix with.
void silentPopplerHandler(const QString &, const QVariant &) {}

void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(silentPopplerHandler, QVariant()); });
}

} // namespace

QString convert_pdf_to_txt(const QString &pdf_path)
{
    silencePoppler();

    // Declared before the document so that the document, which reads from it,
    // is destroyed first and the file is closed on every way out.
    QFile file(pdf_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));

    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(&file));
    if (!doc)
        throw ExtractionError(QStringLiteral("the file is not a readable PDF"));
    if (doc->isLocked())
        throw ExtractionError(QStringLiteral("the PDF is locked with a password"));
    if (!doc->okToCopy())
        throw ExtractionError(QStringLiteral("the PDF forbids copying its text"));
    const int pageCount = doc->numPages();
    if (pageCount <= 0)
        throw ExtractionError(QStringLiteral("the PDF has no pages"));

    QString text;
    bool anyText = false;
    for (int i = 0; i < pageCount; ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            throw ExtractionError(QStringLiteral("page %1 of the PDF cannot be read").arg(i + 1));
        QString pageText = page->text(QRectF(), kTextLayout);
        if (!pageText.isEmpty()) {
            anyText = true;
            if (!pageText.endsWith(QLatin1Char('\n')))
                pageText += QLatin1Char('\n');
        }
        text += pageText;
        text += QLatin1Char('\f');
    }
    // Blank pages alone give no text at all rather than a row of page breaks.
    return anyText ? text : QString();
}
