/*
 * Drives the engine's shared State from the caller's side. The constructors start the worker
 * threads. add and close feed a run through a ring of slots guarded by one mutex and three
 * condition variables. convertNextForms hands documents back in list order: it reads each one
 * itself when nothing runs in the background, or else waits until a worker marks the slot Done and
 * then writes or commits its outputs. The destructor raises the cancel flag and joins every worker
 * before State is freed.
 */
#include "conversionengine.h"

#include "engine_state.h"

// Each form's text written to its output, as convertNext makes it; a file
// written tells the pages read and the note.
std::vector<ConversionResult> finishConversions(const QString &path, const FormOutputs &outputs,
                                                std::vector<QString> texts, std::exception_ptr error, int pages,
                                                const QString &note)
{
    // One result per output, in outputs' order. An error fails every one of them, because the
    // lambda rethrows it inside each finishConversion. An output past the end of texts gets an
    // empty text.
    std::vector<ConversionResult> results;
    for (size_t f = 0; f < outputs.size(); ++f) {
        results.push_back(finishConversion(path, [&]() -> QString {
            if (error)
                std::rethrow_exception(error);
            // Moved out, so texts[f] is left empty once its output has taken it.
            return f < texts.size() ? std::move(texts[f]) : QString();
        }, outputs[f].where));
        ConversionResult &result = results.back();
        result.form = outputs[f].form;
        // A failed result keeps pages at -1 and an empty note, so no row reports pages for a file
        // that was not written.
        if (result.created) {
            result.pages = pages;
            result.note = note;
        }
    }
    return results;
}

ConversionEngine::ConversionEngine(const QStringList &paths) : ConversionEngine(paths, Options()) {}

ConversionEngine::ConversionEngine(const QStringList &paths, const Options &options)
    : d(new State(paths, options))
{
    // Workers start only for a background run with at least one document; otherwise
    // convertNextForms reads each document on the caller's thread.
    if (!d->background() || d->docs.empty())
        return;
    for (int t = 0; t < d->threads; ++t)
        d->workers.emplace_back([state = d.get()] { state->work(); });
}

// The ring holds twice the look-ahead plus four slots; with lookAhead -1 and 4 threads that is 2 *
// 8 + 4 = 20. Workers start even with no documents yet, since add feeds them later.
ConversionEngine::ConversionEngine(const Options &options)
    : d(new State(options, size_t(2 * (options.lookAhead >= 0 ? options.lookAhead : 2 * std::max(1, options.threads)) + 4)))
{
    if (!d->background())
        return;
    for (int t = 0; t < d->threads; ++t)
        d->workers.emplace_back([state = d.get()] { state->work(); });
}

void ConversionEngine::add(const QString &path)
{
    add(path, d->outputsOf(path));
}

void ConversionEngine::add(const QString &path, const FormOutputs &outputs)
{
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        // A new document waits until the slot it would overwrite has been taken, or until
        // cancellation. For example, with 20 slots, added 25 and nextToTake 5, the difference of
        // 20 is not below 20, so it waits.
        d->roomChanged.wait(lock, [this] { return d->added - d->nextToTake < d->docs.size() || d->cancelled; });
        // After cancel or close the document is dropped and nothing is queued for it.
        if (d->cancelled || d->closed)
            return;
        Queued &doc = d->slot(d->added);
        // Reset whole, since the slot may still hold the fields of the document it last carried.
        doc = Queued();
        doc.path = path;
        doc.outputs = outputs;
        if (d->options.writeAhead) {
            // Tested before this document's own paths are counted, so two of its outputs sharing
            // one path do not block it; only an earlier, still-counted document does.
            doc.ownOutput = std::none_of(outputs.begin(), outputs.end(), [this](const FormOutput &output) {
                return d->unwritten.contains(output.where.path());
            });
            for (const FormOutput &output : outputs)
                ++d->unwritten[output.where.path()];
        }
        ++d->added;
    }
    // workChanged lets a worker start it; docDone wakes a convertNextForms waiting for a fed
    // document.
    d->workChanged.notify_all();
    d->docDone.notify_all();
}

void ConversionEngine::close()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->closed = true;
    }
    d->workChanged.notify_all();
    d->docDone.notify_all();
}

ConversionEngine::~ConversionEngine()
{
    d->cancelled = true;
    {
        // Taken and released so that no thread misses the flag between its
        // test and its wait.
        std::lock_guard<std::mutex> lock(d->mutex);
    }
    // Workers wait on workChanged and add waits on roomChanged; both wake to see cancelled.
    d->workChanged.notify_all();
    d->roomChanged.notify_all();
    for (std::thread &worker : d->workers)
        worker.join();
    // The caller's thread read the documents itself: its helper goes with
    // the run (the workers' went as they ended).
    if (!d->background())
        Containment::endThreadHelper();
}

int ConversionEngine::defaultThreads()
{
    return std::max(1, QThread::idealThreadCount());
}

bool ConversionEngine::atEnd() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Both tests are needed: an open fed run may still receive documents after every added one was
    // taken.
    return d->nextToTake >= d->added && d->closed;
}

ConversionResult ConversionEngine::convertNext()
{
    std::vector<ConversionResult> results = convertNextForms();
    // A document with no outputs gives an empty vector, reported here as a default
    // ConversionResult.
    return results.empty() ? ConversionResult() : std::move(results.front());
}

std::vector<ConversionResult> ConversionEngine::convertNextForms()
{
    // Past the end there is still one result, with an empty path and no location, made from
    // whatever takeNextText yields then.
    if (atEnd())
        return {finishConversion(QString(), [this] { return takeNextText(); }, OutputLocation())};
    std::unique_lock<std::mutex> lock(d->mutex);
    // Fed: the next document may still be on its way.
    d->docDone.wait(lock, [this] { return d->nextToTake < d->added || d->closed; });
    // Closed with nothing left: the lock is released before recursing, because atEnd locks the
    // same non-recursive mutex, and the recursion takes the end branch.
    if (d->nextToTake >= d->added) {
        lock.unlock();
        return convertNextForms(); // closed meanwhile: at the end
    }
    Queued &doc = d->slot(d->nextToTake);
    // Copied, because once nextToTake moves on and the lock is released, add may reuse this slot.
    const QString path = doc.path;
    const FormOutputs outputs = doc.outputs;
    if (!d->background()) {
        ++d->nextToTake;
        lock.unlock();
        d->roomChanged.notify_all();
        // No outputs (each form left out by outputsFor): nothing is read.
        if (outputs.empty())
            return {};
        std::vector<ConversionResult> results;
        if (d->streaming) {
            results = convertStreamed(path, outputs, 1, &d->cancelled);
        } else {
            QString note;
            std::vector<QString> texts;
            std::exception_ptr error;
            // Any failure is caught and given to each output's result, so this method does not
            // throw; the page count is not known on this path.
            try {
                texts = extractDocumentTexts(path, formsOf(outputs), &note);
            } catch (...) {
                error = std::current_exception();
            }
            results = finishConversions(path, outputs, std::move(texts), std::move(error), -1, note);
        }
        d->releaseOutputs(outputs);
        return results;
    }

    // The worker fills the slot and marks it Done; the slot is not reused until it is marked Taken
    // and nextToTake advances below.
    d->docDone.wait(lock, [&doc] { return doc.stage == Queued::Done; });
    std::optional<std::vector<ConversionResult>> written = std::move(doc.written);
    d->writtenAhead -= written ? 1 : 0;
    std::vector<std::unique_ptr<StreamedText>> streamed = std::move(doc.streamed);
    std::vector<QString> texts = std::move(doc.texts);
    std::exception_ptr error = std::move(doc.error);
    // pages and note are copied, not moved, so the slot still holds them for pagesRead and noteOf.
    const int pages = doc.pages;
    const QString note = doc.note;
    doc.written.reset();
    doc.texts.clear();
    doc.error = nullptr;
    doc.stage = Queued::Taken;
    // Freeing these bytes may let a worker start a document held back by bufferedBytes, hence the
    // wake of workChanged.
    d->buffered -= doc.heldBytes;
    ++d->nextToTake;
    lock.unlock();
    d->workChanged.notify_all();
    d->roomChanged.notify_all();

    if (written)
        return std::move(*written);
    // Renamed into place here, in list order, once the caller has decided
    // to go on: a stop leaves nothing written for the rest.
    std::vector<ConversionResult> results =
        d->streaming ? commitStreamed(path, outputs, std::move(streamed), pages, note, std::move(error))
                     : finishConversions(path, outputs, std::move(texts), std::move(error), pages, note);
    d->releaseOutputs(outputs);
    return results;
}

QString ConversionEngine::takeNextText()
{
    // Only the first form's text is returned, or an empty one when there is none.
    std::vector<QString> texts = d->take();
    return texts.empty() ? QString() : std::move(texts.front());
}

int ConversionEngine::readyAhead() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int ready = 0;
    // Counts the documents started but not yet taken whose stage is Done.
    for (size_t i = d->nextToTake; i < d->nextToStart; ++i)
        ready += d->slot(i).stage == Queued::Done ? 1 : 0;
    return ready;
}

int ConversionEngine::pagesRead(int index) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // The index goes straight into docs, and at() throws std::out_of_range past its size.
    return d->docs.at(size_t(index)).pages;
}

QString ConversionEngine::noteOf(int index) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->docs.at(size_t(index)).note;
}

QString extractDocumentTextParallel(const QString &path, int threads)
{
    ConversionEngine::Options options;
    options.threads = threads;
    // keepText keeps the text in memory even where a helper process reads it, so takeNextText can
    // return it or throw its failure.
    options.keepText = true;
    ConversionEngine engine({path}, options);
    return engine.takeNextText();
}

namespace {

// A text held whole (a DOCX document's) handed on in pieces of a bounded size.
void handOnInPieces(const QString &text, const std::function<void(const QString &)> &sink)
{
    // 4 << 20 is 4,194,304 UTF-16 units per piece; an empty text never reaches sink.
    constexpr int kPieceChars = 4 << 20;
    for (int at = 0; at < text.size();) {
        int n = std::min(kPieceChars, text.size() - at);
        // With 5,000,000 units and a high surrogate at index 4,194,303, the first piece has
        // 4,194,303 units and the pair opens the next one. The last piece is never shortened,
        // because at + n then equals the size.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            --n; // a pair stays together
        sink(text.mid(at, n));
        at += n;
    }
}

} // namespace

int streamDocumentText(const QString &path, int threads, const Forms &forms, const FormPieces &sink,
                       QString *note)
{
    if (note)
        note->clear();
    // Under containment, or for a path of no known format, extractDocumentTexts reads the text
    // whole, its failure propagating, and it is handed on in bounded pieces; no page count is
    // returned.
    if (Containment::active() || !formatFor(path)) {
        const std::vector<QString> texts = extractDocumentTexts(path, forms, note);
        for (size_t f = 0; f < forms.size(); ++f)
            handOnInPieces(texts[f], [&](const QString &piece) { sink(forms[f], piece); });
        return -1;
    }
    if (!isPaged(path)) {
        InputFile::check(path);
        streamFlowingForms(path, forms, sink);
        return -1;
    }
    // On one thread each page is read once for all forms, and each form's text passes through its
    // own PdfTextStream in page order; finish is called on every stream at the end.
    if (threads <= 1) {
        InputFile::check(path);
        const std::unique_ptr<PageReader> pages = PdfReader::open(path);
        std::vector<PdfTextStream> streams;
        for (const OutputForm::Id form : forms)
            streams.emplace_back([&sink, form](const QString &piece) { sink(form, piece); }, form);
        for (int i = 0, n = pages->count(); i < n; ++i) {
            const std::vector<QString> pieces = pages->pageTexts(i, forms);
            for (size_t f = 0; f < forms.size(); ++f)
                streams[f].add(pieces[f]);
            ReaderProgress::tick();
        }
        for (PdfTextStream &stream : streams)
            stream.finish();
        if (note)
            *note = pages->note();
        return pages->count();
    }
    // On several threads an engine for this one path shares the pages out and passes pieces to
    // sink; takeNextText throws the document's failure.
    ConversionEngine::Options options;
    options.threads = threads;
    options.forms = forms;
    options.pieces = sink;
    ConversionEngine engine({path}, options);
    engine.takeNextText(); // a paged document's text went to sink as it was read
    if (note)
        *note = engine.noteOf(0);
    return engine.pagesRead(0);
}
