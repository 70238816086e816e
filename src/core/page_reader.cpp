/*
 * Keeps the process-wide PDF opener and progress hook in atomics, and joins or streams the pieces
 * of a document's pages into its text under the text limit. readAll runs a PdfTextJoin over every
 * page in order and ticks progress once per page. PdfTextJoin either gathers plain text itself or
 * hands each piece to a FormJoin whose output collects in a heap string. PdfTextStream does the
 * same work but hands the text to a sink as it comes, and holds leading blank pages back.
 */
#include "page_reader.h"

#include <atomic>
#include <climits>
#include <utility>

#include "ExtractionError.h"

namespace {

// Null until install is called; open throws while it stays null.
std::atomic<PdfReader::Opener> pdfOpener{nullptr};
std::atomic<ReaderProgress::Hook> progressHook{nullptr};

} // namespace

void ReaderProgress::setHook(Hook hook)
{
    progressHook = hook;
}

void ReaderProgress::tick()
{
    // With no hook set, a tick is this single relaxed load and nothing more.
    if (const Hook hook = progressHook.load(std::memory_order_relaxed))
        hook();
}

void PdfReader::install(Opener opener)
{
    pdfOpener = opener;
}

bool PdfReader::installed()
{
    return pdfOpener.load() != nullptr;
}

std::unique_ptr<PageReader> PdfReader::open(const QString &path)
{
    const Opener opener = pdfOpener.load();
    if (!opener)
        throw ExtractionError(QStringLiteral("this program cannot read PDF documents itself"));
    return opener(path);
}

QString PdfReader::readAll(const PageReader &pages)
{
    // No reservation hint (0), and the process's current form.
    PdfTextJoin joined(0, currentOutputForm());
    for (int i = 0, n = pages.count(); i < n; ++i) {
        joined.add(pages.pageText(i));
        ReaderProgress::tick();
    }
    return joined.text();
}

PdfTextJoin::PdfTextJoin(qint64 reserveChars, OutputForm::Id form)
{
    if (FormJoin::needed(form)) {
        joined_ = std::make_unique<QString>();
        // The join appends to *joined_, whose heap address stays fixed even if this object is
        // moved.
        join_ = FormJoin::make(form, [to = joined_.get()](const QString &piece) { *to += piece; });
    }
    // Reserves only for a positive hint under the text limit, capped at INT_MAX / 2 characters so
    // that the int cast cannot overflow.
    if (reserveChars > 0 && reserveChars < TextLimit::maxBytes())
        text_.reserve(int(qMin<qint64>(reserveChars, INT_MAX / 2)));
}

void PdfTextJoin::add(const QString &piece)
{
    anyText_ = anyText_ || !PageReader::isBlank(piece);
    // Page by page, so that a PDF drawing the same text over and over
    // fails before the whole of it is held.
    budget_.add(piece);
    if (join_)
        join_->add(piece);
    else
        text_ += piece;
}

QString PdfTextJoin::text()
{
    if (join_) {
        join_->finish();
        join_.reset();
        // A join's output is returned as it is, even when every page was blank.
        return std::move(*joined_);
    }
    return anyText_ ? std::move(text_) : QString();
}

PdfTextStream::PdfTextStream(std::function<void(const QString &)> sink, OutputForm::Id form)
    : sink_(std::move(sink)), join_(FormJoin::make(form, sink_))
{
}

void PdfTextStream::finish()
{
    if (join_)
        join_->finish();
}

void PdfTextStream::add(const QString &piece)
{
    budget_.add(piece);
    if (join_) {
        join_->add(piece);
        return;
    }
    // Blank pages before the first text are held; when text arrives they are flushed ahead of it,
    // and if none ever arrives they are never handed on.
    if (!anyText_ && PageReader::isBlank(piece)) {
        heldBlanks_ += piece;
        return;
    }
    if (!anyText_) {
        anyText_ = true;
        if (!heldBlanks_.isEmpty())
            sink_(std::exchange(heldBlanks_, QString()));
    }
    sink_(piece);
}
