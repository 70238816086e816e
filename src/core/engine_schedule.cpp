// Which document starts when, on which thread, and how its outcome reaches
// the caller's thread in list order.

#include "engine_state.h"

// The forms default to the current output form when none are given, threads is at least one, and a
// negative look-ahead becomes twice the thread count (3 threads give 6). Streaming is chosen only
// under containment when the texts are neither kept nor handed out in pieces.
ConversionEngine::State::State(const QStringList &paths, const Options &o)
    : options(o), forms(o.forms.empty() ? Forms{currentOutputForm()} : o.forms), threads(std::max(1, o.threads)),
      lookAhead(o.lookAhead >= 0 ? o.lookAhead : 2 * std::max(1, o.threads)),
      streaming(Containment::active() && !o.keepText && !o.pieces)
{
    // One stream per form, each passing every piece to the pieces callback together with its form.
    if (o.pieces) {
        for (const OutputForm::Id form : forms)
            streams.push_back(std::make_unique<PdfTextStream>([form, pieces = o.pieces](const QString &piece) {
                pieces(form, piece);
            }, form));
    }
    docs.reserve(size_t(paths.size()));
    added = size_t(paths.size());
    // How many listed documents write each output path, filled only for write-ahead.
    QHash<QString, int> outputs;
    for (const QString &path : paths) {
        docs.emplace_back();
        docs.back().path = path;
        docs.back().outputs = outputsOf(path);
        if (o.writeAhead) {
            for (const FormOutput &output : docs.back().outputs)
                ++outputs[output.where.path()];
        }
    }
    // A document owns its outputs when each of its paths is counted once; if two documents both
    // write a.txt, the count is 2 and neither is written ahead.
    for (Queued &doc : docs) {
        doc.ownOutput = o.writeAhead
            && std::all_of(doc.outputs.begin(), doc.outputs.end(),
                           [&outputs](const FormOutput &output) { return outputs.value(output.where.path()) == 1; });
    }
}

// A ring of window empty slots that starts open, with added at zero, so documents come only
// through add.
ConversionEngine::State::State(const Options &o, size_t window) : State(QStringList(), o)
{
    feed = true;
    closed = false;
    docs.resize(window);
}

// The outputsFor option, when set, decides everything; otherwise there is one output per form, at
// the location computed for the path.
FormOutputs ConversionEngine::State::outputsOf(const QString &path) const
{
    if (options.outputsFor)
        return options.outputsFor(path);
    FormOutputs outputs;
    for (const OutputForm::Id form : forms)
        outputs.push_back({form, outputLocationFor(path, outputForm(form))});
    return outputs;
}

// With nextToTake 3, lookAhead 4 and writtenAhead 1, documents up to index 8 may start. Once
// buffered reaches bufferedBytes, only the document the caller takes next may still start.
bool ConversionEngine::State::canStart() const
{
    // A document already written ahead holds nothing but its row: it
    // does not count against the look-ahead.
    return nextToStart < added && nextToStart <= nextToTake + size_t(lookAhead) + writtenAhead
        && (buffered < options.bufferedBytes || nextToStart == nextToTake);
}

// Takes the mutex itself, since extract calls it with the lock released.
bool ConversionEngine::State::nothingLeftToStart() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return nextToStart == added && closed;
}

// The lock is held only for bookkeeping and is dropped while extracting or helping. A thread
// returns only when everything added has started, the run is closed and nothing is running,
// because a running PDF may still publish ranges to help with.
void ConversionEngine::State::work()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (cancelled)
            return;
        if (canStart()) {
            // Claimed under the mutex, so each document is started by exactly one thread.
            const size_t i = nextToStart++;
            slot(i).stage = Queued::Running;
            ++active;
            const QString path = slot(i).path;
            lock.unlock();
            extract(i, path);
            lock.lock();
        } else if (std::shared_ptr<SharedPdf> pdf = pdfToHelp()) {
            lock.unlock();
            help(*pdf);
            lock.lock();
        } else if (nextToStart == added && closed && active == 0) {
            return;
        } else {
            workChanged.wait(lock);
        }
    }
}

void ConversionEngine::State::extract(size_t i, const QString &path)
{
    if (slot(i).outputs.empty()) { // nothing of it wanted
        finish(i, {}, nullptr);
        return;
    }
    if (streaming) {
        extractStreamed(i, path);
        return;
    }
    std::shared_ptr<SharedPdf> pdf;
    std::shared_ptr<PageReader> pages;
    const Forms docForms = formsOf(slot(i).outputs);
    std::vector<QString> texts;
    QString note;
    std::exception_ptr error;
    try {
        // A FIFO named x.pdf fails here, at once, not in the reader.
        InputFile::check(path);
        if (!isPaged(path)) {
            texts = extractDocumentTexts(path, docForms);
        } else if (Containment::active()) {
            // When nothing else is left to start, the other threads would be idle, so this
            // document gets all of them.
            texts = Containment::extractTexts(path, nothingLeftToStart() ? threads : 1, docForms, &note);
        } else {
            pages = PdfReader::open(path);
            std::vector<PdfTextStream *> into;
            for (const std::unique_ptr<PdfTextStream> &stream : streams)
                into.push_back(stream.get());
            pdf = std::make_shared<SharedPdf>(i, pages, pages->count(), threads, docForms, std::move(into));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Handed over only once the handler above has let go of the
    // exception: the caller's thread then holds the one reference.
    if (error || !pdf) {
        finish(i, std::move(texts), std::move(error), note);
        return;
    }
    {
        // Stored under the mutex because finish reads it under the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        slot(i).pages = pdf->pageCount;
    }
    // Only a PDF cut into several ranges is published for other threads. With 100 pages and 4
    // threads, ranges of clamp(100/16, 1, 16) = 6 pages give 17 ranges. This thread reads ranges
    // too.
    if (pdf->ranges > 1) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sharing.push_back(pdf);
        }
        workChanged.notify_all();
    }
    readRanges(*pdf, *pages);
}

void ConversionEngine::State::finish(size_t i, std::vector<QString> texts, std::exception_ptr error, const QString &note)
{
    std::optional<std::vector<ConversionResult>> written;
    // With ownOutput set, the outputs are written on this worker thread, and the result is stored
    // in place of the texts.
    if (slot(i).ownOutput && !cancelled) {
        // Written here, in parallel with the other threads' documents;
        // the outcome is what convertNext would have made of it.
        int pages;
        {
            std::lock_guard<std::mutex> lock(mutex);
            pages = slot(i).pages;
        }
        written = finishConversions(slot(i).path, slot(i).outputs, std::move(texts), std::move(error), pages, note);
        // The outcome now lives in written, so no text is held and the document adds nothing to
        // buffered.
        error = nullptr;
        texts.clear();
        releaseOutputs(slot(i).outputs);
    }
    markDone(i, std::move(texts), std::move(error), std::move(written), {}, std::nullopt, note);
}

void ConversionEngine::State::releaseOutputs(const FormOutputs &outputs)
{
    // Counts exist only in a fed run with write-ahead; paths missing from the map are skipped.
    if (!feed || !options.writeAhead)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    for (const FormOutput &output : outputs) {
        const auto at = unwritten.find(output.where.path());
        if (at != unwritten.end() && --*at == 0)
            unwritten.erase(at);
    }
}

void ConversionEngine::State::markDone(size_t i, std::vector<QString> texts, std::exception_ptr error,
              std::optional<std::vector<ConversionResult>> written,
              std::vector<std::unique_ptr<StreamedText>> streamed, std::optional<int> pages,
              std::optional<QString> note)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        Queued &doc = slot(i);
        doc.heldBytes = 0;
        // Counted as UTF-16 bytes, so 1000 characters add 2000 to buffered.
        for (const QString &text : texts)
            doc.heldBytes += qint64(text.size()) * qint64(sizeof(QChar));
        buffered += doc.heldBytes;
        doc.texts = std::move(texts);
        doc.error = std::move(error);
        doc.written = std::move(written);
        writtenAhead += doc.written ? 1 : 0;
        doc.streamed = std::move(streamed);
        if (pages)
            doc.pages = *pages;
        if (note)
            doc.note = *note;
        doc.stage = Queued::Done;
        --active;
    }
    // Both the caller waiting on this document and the workers waiting for room or for active to
    // reach zero are woken.
    docDone.notify_all();
    workChanged.notify_all();
}

std::vector<QString> ConversionEngine::State::take()
{
    std::unique_lock<std::mutex> lock(mutex);
    // Checked before waiting, since once the run is closed no document will come and the wait
    // would never end.
    if (nextToTake >= added && closed)
        throw std::out_of_range("no document left to take");
    docDone.wait(lock, [this] { return nextToTake < added; });
    // With one thread nothing runs ahead: the next document is read here, on the caller's thread.
    if (!background()) {
        const Queued &doc = slot(nextToTake++);
        const QString path = doc.path;
        const Forms docForms = formsOf(doc.outputs);
        lock.unlock();
        roomChanged.notify_all();
        return extractDocumentTexts(path, docForms);
    }

    Queued &doc = slot(nextToTake);
    docDone.wait(lock, [&doc] { return doc.stage == Queued::Done; });
    std::vector<QString> texts = std::move(doc.texts);
    const std::exception_ptr error = std::move(doc.error);
    doc.texts.clear();
    doc.error = nullptr;
    doc.stage = Queued::Taken;
    // Its bytes are released, and the workers (the window moved) and add (a slot is free) are
    // woken. The error is rethrown only after the lock is released.
    buffered -= doc.heldBytes;
    ++nextToTake;
    lock.unlock();
    workChanged.notify_all();
    roomChanged.notify_all();
    if (error)
        std::rethrow_exception(error);
    return texts;
}
