#include "read_html.h"

#include <QFile>

#include "ExtractionError.h"
#include "helper_FileIO.h"
#include "page_reader.h"
#include "html_reader.h"
#include "readers.h"

namespace {

// As for a part of a package: more than any real page.
constexpr qint64 kMaxPageSize = qint64(256) << 20;

} // namespace

void read_html(const QString &path, DocumentSink &sink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    if (file.size() > kMaxPageSize)
        throw ExtractionError(QStringLiteral("the page is too large (over 256 MiB)"));
    const bool xhtml = pathExtension(path).toLower() == QLatin1String(".xhtml");
    markup::readHtml(file, sink, xhtml);
    if (file.error() != QFileDevice::NoError)
        throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    ReaderProgress::tick();
}

void installHtmlReader()
{
    Readers::install(Format::Id::Html, read_html);
}
