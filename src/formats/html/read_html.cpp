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
    // First the links that make notes (a reference and its note that link
    // to each other), then the page.
    markup::NoteLinks links;
    if (!file.isSequential()) {
        const bool candidates = markup::mayHaveNoteLinks(file);
        if (candidates && file.seek(0)) {
            markup::surveyHtml(file, xhtml, links);
            links.finish();
        }
        if (!file.seek(0))
            throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    }
    if (links.empty()) {
        markup::readHtml(file, sink, xhtml);
    } else {
        markup::Notes notes;
        notes.links = &links;
        markup::readHtml(file, sink, xhtml, &notes);
        notes.give(sink);
    }
    if (file.error() != QFileDevice::NoError)
        throw ExtractionError(QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    ReaderProgress::tick();
}

void installHtmlReader()
{
    Readers::install(Format::Id::Html, read_html);
}
