#include "read_epub.h"

#include "ExtractionError.h"
#include "epub_book.h"
#include "helper_PageReader.h"
#include "html_reader.h"
#include "readers.h"
#include "zip_package.h"

namespace {

std::unique_ptr<package::Package> openBook(const QString &path)
{
    try {
        return std::make_unique<package::Package>(path);
    } catch (const ExtractionError &e) {
        // The package speaks of DOCX documents.
        if (e.reason().contains(QLatin1String("(not a zip package)")))
            throw ExtractionError(QStringLiteral("the file is not an EPUB book (not a zip package)"));
        throw;
    }
}

} // namespace

void read_epub(const QString &path, DocumentSink &sink)
{
    const std::unique_ptr<package::Package> zip = openBook(path);
    const epub::Book book = epub::readBook(*zip);
    ReaderProgress::tick();
    // The title, from the package's metadata: a title page in the first
    // chapter may show it again.
    if (!book.title.isEmpty()) {
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        heading.level = 1;
        sink.beginBlock(heading);
        sink.text(book.title);
        sink.endBlock();
    }
    for (const epub::Chapter &chapter : book.chapters) {
        const std::unique_ptr<package::PartDevice> part = zip->open(chapter.path);
        if (!part)
            throw ExtractionError(QStringLiteral("the book's chapter %1 is missing").arg(chapter.path));
        markup::readHtml(*part, sink, chapter.xhtml);
        part->finish();
        ReaderProgress::tick();
    }
}

void installEpubReader()
{
    Readers::install(Format::Id::Epub, read_epub);
}
