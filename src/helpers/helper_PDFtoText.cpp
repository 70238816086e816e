#include "helper_PDFtoText.h"

#include <memory>
#include <mutex>

#include <QFile>

#include <poppler-qt5.h>

#include "ExtractionError.h"
#include "helper_TextLimit.h"

namespace {

// The layout settings, defined once and never changed: the words of Poppler's
// reading-order analysis (flows, then blocks, then lines: the order pdftotext
// prints), with the page as it is shown. Page::text() is not used because it
// sorts lines from top to bottom across columns, interleaving them.
constexpr Poppler::Page::Rotation kTextRotation = Poppler::Page::Rotate0;

// One page's words as lines: a word is followed by a space when Poppler saw
// one, and a line ends where a word has no next word on its line.
QString pageText(const Poppler::Page &page)
{
    struct Words {
        QList<Poppler::TextBox *> list;
        ~Words() { qDeleteAll(list); } // the boxes are ours to delete
    } words{page.textList(kTextRotation)};
    QString text;
    for (const Poppler::TextBox *word : qAsConst(words.list)) {
        text += word->text();
        if (!word->nextWord())
            text += QLatin1Char('\n');
        else if (word->hasSpaceAfter())
            text += QLatin1Char(' ');
    }
    return text;
}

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
    TextLimit budget;
    bool anyText = false;
    for (int i = 0; i < pageCount; ++i) {
        std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            throw ExtractionError(QStringLiteral("page %1 of the PDF cannot be read").arg(i + 1));
        QString words = pageText(*page);
        if (!words.isEmpty()) {
            anyText = true;
            if (!words.endsWith(QLatin1Char('\n')))
                words += QLatin1Char('\n');
        }
        words += QLatin1Char('\f');
        // Page by page, so that a PDF drawing the same text over and over
        // fails before the whole of it is held.
        budget.add(words);
        text += words;
    }
    // Blank pages alone give no text at all rather than a row of page breaks.
    return anyText ? text : QString();
}
