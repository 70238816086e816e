// What a PDF says of itself: its document information dictionary, with the
// XMP metadata's title where the dictionary has none, and the start of its
// text for the language.

#include <memory>

#include <PDFDoc.h>
#include <QFile>
#include <QRegularExpression>

#include "ExtractionError.h"
#include "document_info.h"
#include "input_file.h"
#include "language.h"
#include "pdf_document.h"

namespace {

// XMP's dc:title: its first rdf:li (the default language's).
QString xmpTitle(const QString &xmp)
{
    static const QRegularExpression title(QStringLiteral("<dc:title>(.*?)</dc:title>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression item(QStringLiteral("<rdf:li[^>]*>(.*?)</rdf:li>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = item.match(title.match(xmp).captured(1));
    if (!m.hasMatch())
        return QString();
    QString text = m.captured(1);
    text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text.replace(QLatin1String("&amp;"), QLatin1String("&")).simplified();
}

void describe_pdf(const QString &path, DocumentInfo &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    std::unique_ptr<PdfDocument> doc;
    try {
        doc = std::make_unique<PdfDocument>(InputFile::reopen(file.handle(), path), path, false);
    } catch (const ExtractionError &) {
        return; // damaged or locked: it says nothing of itself
    }
    // A text string of the dictionary: its own line breaks and controls
    // are no part of what a reader sees.
    const auto field = [&doc](const char *key) { return doc->info(key).simplified(); };
    info.title = field("Title");
    info.author = field("Author");
    info.subject = field("Subject");
    info.keywords = field("Keywords");
    info.creator = field("Creator");
    info.producer = field("Producer");
    info.created = isoDate(field("CreationDate"));
    info.modified = isoDate(field("ModDate"));
    if (info.title.isEmpty())
        info.title = xmpTitle(doc->metadata());
    info.pages = doc->pageCount();
    if (!doc->doc()->okToCopy())
        return;
    // Poppler's quick reading is good enough for the language; a page
    // without a text layer adds nothing.
    for (int i = 0; i < info.pages && info.sample.size() < Language::kSampleCharacters; ++i)
        info.sample += doc->quickText(i) + QLatin1Char(' ');
}

} // namespace

void installPdfDescriber()
{
    Describers::install(Format::Id::Pdf, describe_pdf);
}
