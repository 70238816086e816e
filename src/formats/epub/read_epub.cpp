/*
 * Reads an EPUB into document events. It emits the package's title as a level-1 heading, then
 * streams every spine chapter through the HTML reader into a TitleOnce wrapper, which drops a
 * title page's heading that repeats the title. Notes need two passes over the chapters: a survey
 * of note links across all chapters, then the real read. That read gathers notes and delivers them
 * all after the last chapter. The survey is skipped entirely when no chapter looks as if it could
 * hold note links.
 */
#include "package_info.h"
#include "read_epub.h"

#include <vector>

#include "ExtractionError.h"
#include "epub_book.h"
#include "page_reader.h"
#include "html_reader.h"
#include "readers.h"
#include "zip_package.h"

namespace {

// Passes the chapters' events on, except a first heading that says the
// book's title again (a title page's): the title is given once.
class TitleOnce : public DocumentSink {
public:
    // With an empty title there is nothing to match, so deciding starts already finished and every
    // event passes straight through.
    TitleOnce(DocumentSink &sink, const QString &title) : sink_(sink), title_(title), deciding_(!title.isEmpty()) {}

    void beginBlock(const Doc::Block &block) override
    {
        // Only the book's first block can be held, and only if it is a heading. Any other first
        // event ends the decision for the rest of the book.
        if (deciding_ && block.kind == Doc::BlockKind::Heading && !holding_) {
            holding_ = true;
            held_ = block;
            return;
        }
        decided();
        sink_.beginBlock(block);
    }
    void endBlock() override
    {
        if (holding_) {
            // The held heading is dropped only if its text, with whitespace collapsed, equals the
            // title case-insensitively and contains no line break. For example, a title "Moby
            // Dick" drops a heading reading "MOBY  DICK". In that case neither its begin nor its
            // end reaches the sink.
            const bool same = heard_.simplified().compare(title_, Qt::CaseInsensitive) == 0 && !breaks_;
            deciding_ = holding_ = false;
            if (same)
                return;
            replay();
        }
        sink_.endBlock();
    }
    void text(const QString &text, const Doc::Style &style) override
    {
        // Heading text longer than twice the title plus 64 characters cannot be the title.
        // Reaching that limit replays what was held and passes the rest through.
        if (holding_ && heard_.size() + text.size() <= title_.size() * 2 + 64) {
            heard_ += text;
            pieces_.push_back({text, style});
            return;
        }
        decided();
        sink_.text(text, style);
    }
    void lineBreak() override
    {
        if (holding_) {
            ++breaks_;
            // A null string marks a line break in pieces_, and replay() turns it back into
            // lineBreak().
            pieces_.push_back({QString(), Doc::Style()}); // a break
            return;
        }
        sink_.lineBreak();
    }
    void tab() override
    {
        decided();
        sink_.tab();
    }
    void beginPage(int n) override { decided(), sink_.beginPage(n); }
    void endPage(int n) override { decided(), sink_.endPage(n); }
    void beginTable(const Doc::Table &t) override { decided(), sink_.beginTable(t); }
    void endTable() override { decided(), sink_.endTable(); }
    void beginRow() override { decided(), sink_.beginRow(); }
    void endRow() override { decided(), sink_.endRow(); }
    void beginCell(int c, int r) override { decided(), sink_.beginCell(c, r); }
    void endCell() override { decided(), sink_.endCell(); }
    void noteReference(const QString &m) override { decided(), sink_.noteReference(m); }
    void beginNotes() override { decided(), sink_.beginNotes(); }
    void endNotes() override { decided(), sink_.endNotes(); }
    void beginNote(const QString &m) override { decided(), sink_.beginNote(m); }
    void endNote() override { decided(), sink_.endNote(); }
    // Notices neither decide nor get held, so they may arrive before a held heading is replayed.
    void notice(const QString &n) override { sink_.notice(n); }

private:
    // Anything but the heading's own text: the heading is not the title.
    void decided()
    {
        // Once anything other than heading text arrives, the held heading is replayed unchanged
        // before that event, so event order is preserved.
        deciding_ = false;
        if (holding_) {
            holding_ = false;
            replay();
        }
    }
    void replay()
    {
        sink_.beginBlock(held_);
        for (const auto &piece : pieces_) {
            if (piece.first.isNull())
                sink_.lineBreak();
            else
                sink_.text(piece.first, piece.second);
        }
        pieces_.clear();
    }

    DocumentSink &sink_;
    const QString title_;
    bool deciding_;
    bool holding_ = false;
    Doc::Block held_;
    QString heard_;
    int breaks_ = 0;
    std::vector<std::pair<QString, Doc::Style>> pieces_;
};

std::unique_ptr<package::Package> openBook(const QString &path)
{
    try {
        // The package's own "not a zip package" error is rewritten to speak of EPUB books. Any
        // other ExtractionError is rethrown unchanged.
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
    // The title heading goes straight to the sink, before the TitleOnce wrapper exists, so the
    // wrapper never sees it.
    ReaderProgress::tick();
    // The title, from the package's metadata; a title page's heading that
    // shows it again is left out.
    if (!book.title.isEmpty()) {
        Doc::Block heading;
        heading.kind = Doc::BlockKind::Heading;
        heading.level = 1;
        sink.beginBlock(heading);
        sink.text(book.title);
        sink.endBlock();
    }
    TitleOnce chapters(sink, book.title);
    // Notes may stand in another chapter than their references (a book's
    // endnotes chapter): all come after the last chapter.
    markup::Notes notes;
    // The links that make notes, surveyed in every chapter first: a note
    // and its reference may be in different ones.
    markup::NoteLinks links;
    bool candidates = false;
    // This pre-check stops at the first chapter that may hold note links. Missing chapters are
    // ignored here and reported by the passes below.
    for (const epub::Chapter &chapter : book.chapters) {
        const std::unique_ptr<package::PartDevice> part = zip->open(chapter.path);
        if (part && markup::mayHaveNoteLinks(*part)) {
            candidates = true;
            break;
        }
    }
    for (const epub::Chapter &chapter : book.chapters) {
        if (!candidates)
            break;
        const std::unique_ptr<package::PartDevice> part = zip->open(chapter.path);
        if (!part)
            throw ExtractionError(QStringLiteral("the book's chapter %1 is missing").arg(chapter.path));
        // Chapters are identified to the note machinery by their file name after the last slash. A
        // path without a slash is used whole, since lastIndexOf returns -1.
        links.beginDocument(chapter.path.mid(chapter.path.lastIndexOf(QLatin1Char('/')) + 1));
        markup::surveyHtml(*part, chapter.xhtml, links);
    }
    links.finish();
    // Notes get the survey's links only when it found some, so a book without note links is read
    // as plain pages.
    if (!links.empty())
        notes.links = &links;
    for (const epub::Chapter &chapter : book.chapters) {
        const std::unique_ptr<package::PartDevice> part = zip->open(chapter.path);
        if (!part)
            throw ExtractionError(QStringLiteral("the book's chapter %1 is missing").arg(chapter.path));
        notes.document = chapter.path.mid(chapter.path.lastIndexOf(QLatin1Char('/')) + 1);
        markup::readHtml(*part, chapters, chapter.xhtml, &notes);
        // finish() is called only after the chapter has been read through the wrapper, once per
        // chapter, before the progress tick.
        part->finish();
        ReaderProgress::tick();
    }
    // The notes collected from every chapter are written once, after the last chapter, through the
    // same title wrapper.
    notes.give(chapters);
}

void installEpubReader()
{
    // The same format id maps to both the reader and the package describer.
    Readers::install(Format::Id::Epub, read_epub);
    Describers::install(Format::Id::Epub, package::describeEpub);
}
