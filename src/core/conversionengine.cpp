#include "conversionengine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QHash>
#include <QThread>

#include "ExtractionError.h"
#include "content_detection.h"
#include "extraction_process.h"
#include "input_file.h"
#include "page_reader.h"

namespace {

// Below this a PDF is read by one thread: a second Poppler document costs
// more than it saves.
constexpr int kMinPagesToShare = 8;
// Small enough for the last range not to leave a thread idle for long,
// large enough for claiming a range to cost nothing next to reading it.
constexpr int kMaxRangePages = 16;

// Whether the document is read in pages, which threads can share out: as
// its content says, a .docx that is a PDF too.
bool isPaged(const QString &path)
{
    return Detection::readsAsPaged(path);
}


} // namespace

// One PDF whose pages are read in ranges by every thread that helps.
struct SharedPdf {
    SharedPdf(size_t doc, std::shared_ptr<const PageReader> origin, int pageCount, int threads, Forms forms,
              std::vector<PdfTextStream *> streams)
        : doc(doc), origin(std::move(origin)), pageCount(pageCount), forms(std::move(forms)),
          pieces(size_t(pageCount)), errors(size_t(pageCount)), streams(std::move(streams)), read(size_t(pageCount), 0)
    {
        if (threads > 1 && pageCount >= kMinPagesToShare)
            rangePages = std::clamp(pageCount / (threads * 4), 1, kMaxRangePages);
        else
            rangePages = pageCount;
        ranges = (pageCount + rangePages - 1) / rangePages;
    }

    const size_t doc;
    // The reader that opened it: helpers reopen its very file. Null when
    // the pages are read by helper processes (see Remote).
    const std::shared_ptr<const PageReader> origin;
    const int pageCount;
    // Every page is read once for all of them.
    const Forms forms;
    int rangePages = 1;
    int ranges = 1;

    // Guarded by the engine's mutex.
    int nextRange = 0;
    int rangesDone = 0;
    bool helperFailed = false; // a second copy would not open: stop asking

    // Each page's slot, a piece for each form, is written by the one thread
    // that claimed its range and read by the thread that finishes the last
    // range, after the mutex.
    std::vector<std::vector<QString>> pieces;
    std::vector<std::exception_ptr> errors;
    std::atomic<qint64> bytes{0};
    // Pages after this one are not read: an earlier page failed, or (at -1)
    // the text is over the limit already.
    std::atomic<int> lastWanted{INT_MAX};

    // When streaming, the pages go to each form's stream in order as soon
    // as all before them are read, and are let go of: the text is never held
    // whole. Empty when not streaming.
    const std::vector<PdfTextStream *> streams;
    std::mutex flushMutex;
    std::vector<char> read;     // guarded by flushMutex
    int flushed = 0;            // pages handed to the stream; guarded by flushMutex
    std::exception_ptr streamError;

    // Read by the helper processes of the threads that help, each opening
    // the file again, which must still be the one the first helper opened;
    // the text goes, in page order, into the output's temporary file.
    struct Remote {
        QString path;
        InputFile::Identity identity;
        std::vector<std::unique_ptr<StreamedText>> outputs; // one for each form
        std::vector<std::unique_ptr<PdfTextStream>> streams;
        Ocr::Tally tally; // guarded by the engine's mutex
    };
    std::unique_ptr<Remote> remote;

    void want(int last)
    {
        int seen = lastWanted.load();
        while (last < seen && !lastWanted.compare_exchange_weak(seen, last)) {
        }
    }

    // Page p has its piece or its error.
    void pageRead(int p)
    {
        if (streams.empty())
            return;
        std::lock_guard<std::mutex> lock(flushMutex);
        read[size_t(p)] = 1;
        while (flushed < pageCount && read[size_t(flushed)] && !errors[size_t(flushed)] && !streamError) {
            try {
                for (size_t f = 0; f < streams.size(); ++f)
                    streams[f]->add(pieces[size_t(flushed)][f]);
            } catch (...) {
                streamError = std::current_exception(); // past the limit
                want(-1);
                return;
            }
            pieces[size_t(flushed)] = {};
            ++flushed;
        }
    }

    // The pages in order, failing where the sequential read would: at the
    // first page that failed, or where the text passes the limit. When
    // streaming, the text has gone to the stream already.
    std::vector<QString> join()
    {
        if (!streams.empty()) {
            std::lock_guard<std::mutex> lock(flushMutex);
            if (flushed < pageCount && errors[size_t(flushed)])
                std::rethrow_exception(errors[size_t(flushed)]);
            if (streamError)
                std::rethrow_exception(streamError);
            if (flushed < pageCount)
                throw ExtractionError(QStringLiteral("the PDF was not read to its end"));
            for (PdfTextStream *stream : streams)
                stream->finish();
            return std::vector<QString>(forms.size());
        }
        std::vector<PdfTextJoin> joined;
        for (size_t f = 0; f < forms.size(); ++f)
            joined.emplace_back(f == 0 ? bytes.load() : 0, forms[f]);
        for (int p = 0; p < pageCount; ++p) {
            if (errors[size_t(p)])
                std::rethrow_exception(errors[size_t(p)]);
            // Empty once an earlier page failed: not read.
            for (size_t f = 0; f < pieces[size_t(p)].size(); ++f)
                joined[f].add(pieces[size_t(p)][f]);
        }
        if (lastWanted.load() < pageCount)
            throw ExtractionError(QStringLiteral("the PDF was not read to its end"));
        std::vector<QString> texts;
        for (PdfTextJoin &form : joined)
            texts.push_back(form.text());
        return texts;
    }
};

namespace {

// Each form's text written to its output, as convertNext makes it; a file
// written tells the pages read and the note.
std::vector<ConversionResult> finishConversions(const QString &path, const FormOutputs &outputs,
                                                std::vector<QString> texts, std::exception_ptr error, int pages,
                                                const QString &note)
{
    std::vector<ConversionResult> results;
    for (size_t f = 0; f < outputs.size(); ++f) {
        results.push_back(finishConversion(path, [&]() -> QString {
            if (error)
                std::rethrow_exception(error);
            return f < texts.size() ? std::move(texts[f]) : QString();
        }, outputs[f].where));
        ConversionResult &result = results.back();
        result.form = outputs[f].form;
        if (result.created) {
            result.pages = pages;
            result.note = note;
        }
    }
    return results;
}

struct Queued {
    QString path;
    FormOutputs outputs;
    bool ownOutput = false; // no other listed document writes any of its output files
    std::optional<std::vector<ConversionResult>> written; // converted and written ahead
    // Read by a helper process into the outputs' temporary files, which
    // only wait for their rename in list order.
    std::vector<std::unique_ptr<StreamedText>> streamed;
    int pages = -1;
    QString note; // ConversionResult::note
    enum Stage { Waiting, Running, Done, Taken } stage = Waiting;
    std::vector<QString> texts; // one for each output
    std::exception_ptr error;
    qint64 heldBytes = 0;
};

} // namespace

struct ConversionEngine::State {
    State(const QStringList &paths, const Options &o)
        : options(o), forms(o.forms.empty() ? Forms{currentOutputForm()} : o.forms), threads(std::max(1, o.threads)),
          lookAhead(o.lookAhead >= 0 ? o.lookAhead : 2 * std::max(1, o.threads)),
          streaming(Containment::active() && !o.keepText && !o.pieces)
    {
        if (o.pieces) {
            for (const OutputForm::Id form : forms)
                streams.push_back(std::make_unique<PdfTextStream>([form, pieces = o.pieces](const QString &piece) {
                    pieces(form, piece);
                }, form));
        }
        docs.reserve(size_t(paths.size()));
        added = size_t(paths.size());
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
        for (Queued &doc : docs) {
            doc.ownOutput = o.writeAhead
                && std::all_of(doc.outputs.begin(), doc.outputs.end(),
                               [&outputs](const FormOutput &output) { return outputs.value(output.where.path()) == 1; });
        }
    }

    // A run fed one document at a time (see ConversionEngine::add): docs
    // is then a ring of a fixed size, document i in slot i modulo its size.
    State(const Options &o, size_t window) : State(QStringList(), o)
    {
        feed = true;
        closed = false;
        docs.resize(window);
    }

    FormOutputs outputsOf(const QString &path) const
    {
        if (options.outputsFor)
            return options.outputsFor(path);
        FormOutputs outputs;
        for (const OutputForm::Id form : forms)
            outputs.push_back({form, outputLocationFor(path, outputForm(form))});
        return outputs;
    }

    // The slot never moves: a thread may hold it without the mutex from
    // the document's start until it is taken.
    Queued &slot(size_t i) { return docs[i % docs.size()]; }
    const Queued &slot(size_t i) const { return docs[i % docs.size()]; }

    const Options options;
    const Forms forms;
    const int threads;
    const int lookAhead;
    bool feed = false;
    bool closed = true;   // no document will be added; guarded by mutex
    size_t added = 0;     // documents added so far; guarded by mutex
    // Fed with write-ahead: the output files of the documents added and not
    // yet written, each with how many of them write it. A document may be
    // written ahead only when no earlier one still has to write its files.
    QHash<QString, int> unwritten;
    std::condition_variable roomChanged; // add() waits on it
    // Each document read by a helper process straight into its output's
    // temporary file (see StreamedText), rather than into memory.
    const bool streaming;
    // The one document's text in each form as it comes, for Options::pieces.
    std::vector<std::unique_ptr<PdfTextStream>> streams;
    std::vector<Queued> docs;

    mutable std::mutex mutex;
    std::condition_variable workChanged; // the extracting threads wait on it
    std::condition_variable docDone;     // the caller waits on it
    size_t nextToStart = 0;
    size_t nextToTake = 0;
    int active = 0; // documents started and not done
    size_t writtenAhead = 0; // documents written ahead and not yet taken
    qint64 buffered = 0;
    std::atomic<bool> cancelled{false};
    std::vector<std::shared_ptr<SharedPdf>> sharing; // PDFs with ranges left
    std::vector<std::thread> workers;

    bool background() const { return threads > 1; }

    bool canStart() const
    {
        // A document already written ahead holds nothing but its row: it
        // does not count against the look-ahead.
        return nextToStart < added && nextToStart <= nextToTake + size_t(lookAhead) + writtenAhead
            && (buffered < options.bufferedBytes || nextToStart == nextToTake);
    }

    bool nothingLeftToStart() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return nextToStart == added && closed;
    }

    std::shared_ptr<SharedPdf> pdfToHelp() const
    {
        for (const std::shared_ptr<SharedPdf> &pdf : sharing) {
            // A copy of its own is worth opening only for two ranges or more.
            if (!pdf->helperFailed && pdf->ranges - pdf->nextRange >= 2)
                return pdf;
        }
        return nullptr;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (cancelled)
                return;
            if (canStart()) {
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

    void extract(size_t i, const QString &path)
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
            std::lock_guard<std::mutex> lock(mutex);
            slot(i).pages = pdf->pageCount;
        }
        if (pdf->ranges > 1) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                sharing.push_back(pdf);
            }
            workChanged.notify_all();
        }
        readRanges(*pdf, *pages);
    }

    // Read by this thread's helper process, the text going to the output's
    // temporary file as it comes; a PDF's page ranges are read by the
    // helper of any thread with nothing else to do.
    void extractStreamed(size_t i, const QString &path)
    {
        std::vector<std::unique_ptr<StreamedText>> texts = streamedTexts(slot(i).outputs);
        int pages = -1;
        QString note;
        std::exception_ptr error;
        try {
            InputFile::check(path);
            if (isPaged(path)) {
                extractRemotePdf(i, path, std::move(texts));
                return;
            }
            pages = Containment::extract(path, 1, formsOf(slot(i).outputs), [&texts](size_t form, const QByteArray &piece) {
                addToOutput(texts, form, piece);
            }, &cancelled, &note);
        } catch (...) {
            error = std::current_exception();
        }
        streamedDone(i, std::move(texts), pages, note, std::move(error));
    }

    // A document streamed into its temporary file is read: renamed now when
    // it may be written ahead, else handed to convertNext.
    void streamedDone(size_t i, std::vector<std::unique_ptr<StreamedText>> texts, int pages, const QString &note,
                      std::exception_ptr error)
    {
        if (error)
            texts.clear(); // their temporary files go now
        std::optional<std::vector<ConversionResult>> written;
        if (slot(i).ownOutput && !cancelled) {
            written = commitStreamed(slot(i).path, slot(i).outputs, std::move(texts), pages, note, std::move(error));
            error = nullptr;
            releaseOutputs(slot(i).outputs);
        }
        markDone(i, {}, std::move(error), std::move(written), std::move(texts), pages, note);
    }

    // A PDF opened in this thread's helper, whose page ranges any thread
    // with nothing else to do reads with its own helper.
    void extractRemotePdf(size_t i, const QString &path, std::vector<std::unique_ptr<StreamedText>> texts)
    {
        std::shared_ptr<SharedPdf> pdf;
        try {
            const Forms docForms = formsOf(slot(i).outputs);
            const Containment::OpenPdf open = Containment::openPdf(path, docForms, nullptr, &cancelled);
            auto remote = std::make_unique<SharedPdf::Remote>();
            remote->path = path;
            remote->identity = open.identity;
            remote->outputs = std::move(texts);
            std::vector<PdfTextStream *> into;
            for (size_t f = 0; f < remote->outputs.size(); ++f) {
                const std::vector<std::unique_ptr<StreamedText>> *to = &remote->outputs;
                remote->streams.push_back(
                    std::make_unique<PdfTextStream>([to, f](const QString &piece) { addToOutput(*to, f, piece.toUtf8()); },
                                                    docForms[f]));
                into.push_back(remote->streams.back().get());
            }
            pdf = std::make_shared<SharedPdf>(i, nullptr, open.pages, threads, docForms, std::move(into));
            pdf->remote = std::move(remote);
        } catch (...) {
            closeHelperPdf();
            streamedDone(i, {}, -1, QString(), std::current_exception());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            slot(i).pages = pdf->pageCount;
            if (pdf->ranges > 1)
                sharing.push_back(pdf);
        }
        if (pdf->ranges > 1)
            workChanged.notify_all();
        readRemoteRanges(*pdf);
    }

    static void closeHelperPdf()
    {
        try {
            Containment::closePdf();
        } catch (const ExtractionError &) {
            // the helper is gone, and the PDF with it
        }
    }

    // The pages [*first, *end) of the next range nobody has claimed; false
    // when every range is claimed.
    bool claimRange(SharedPdf &pdf, int *first, int *end)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pdf.nextRange == pdf.ranges)
            return false;
        *first = pdf.nextRange++ * pdf.rangePages;
        *end = std::min(*first + pdf.rangePages, pdf.pageCount);
        return true;
    }

    void readRemoteRanges(SharedPdf &pdf)
    {
        int first, end;
        while (claimRange(pdf, &first, &end)) {
            if (!cancelled && first <= pdf.lastWanted) {
                int next = first;
                Ocr::Tally tally;
                try {
                    Containment::readPages(first, end, [&](int p, std::vector<QByteArray> &utf8) {
                        std::vector<QString> pieces;
                        for (const QByteArray &form : utf8)
                            pieces.push_back(QString::fromUtf8(form));
                        acceptPage(pdf, p, std::move(pieces));
                        next = p + 1;
                    }, &cancelled, &tally);
                } catch (...) {
                    if (next < end) {
                        pdf.errors[size_t(next)] = std::current_exception();
                        pdf.want(next);
                        pdf.pageRead(next);
                    }
                }
                std::lock_guard<std::mutex> lock(mutex);
                pdf.remote->tally.add(tally);
            }
            rangeDone(pdf);
        }
        closeHelperPdf();
    }

    // Another thread's share of a PDF, from a Poppler document of its own.
    void help(SharedPdf &pdf)
    {
        if (pdf.remote) {
            try {
                Containment::openPdf(pdf.remote->path, pdf.forms, &pdf.remote->identity, &cancelled);
            } catch (...) {
                // Replaced, or no longer readable: the first helper has the
                // very file open, and it and the others read the rest.
                closeHelperPdf();
                std::lock_guard<std::mutex> lock(mutex);
                pdf.helperFailed = true;
                return;
            }
            readRemoteRanges(pdf);
            return;
        }
        std::unique_ptr<PageReader> pages;
        try {
            pages = pdf.origin->reopen();
        } catch (...) {
            // The first thread has it open; it and the others read the rest.
            std::lock_guard<std::mutex> lock(mutex);
            pdf.helperFailed = true;
            return;
        }
        readRanges(pdf, *pages);
    }

    void readRanges(SharedPdf &pdf, const PageReader &pages)
    {
        int first, end;
        while (claimRange(pdf, &first, &end)) {
            for (int p = first; p < end && !cancelled && p <= pdf.lastWanted; ++p)
                readPage(pdf, pages, p);
            rangeDone(pdf);
        }
    }

    static void readPage(SharedPdf &pdf, const PageReader &pages, int p)
    {
        try {
            acceptPage(pdf, p, pages.pageTexts(p, pdf.forms));
        } catch (...) {
            pdf.errors[size_t(p)] = std::current_exception();
            pdf.want(p);
            pdf.pageRead(p);
        }
        ReaderProgress::tick();
    }

    // Page p's pieces, read.
    static void acceptPage(SharedPdf &pdf, int p, std::vector<QString> pieces)
    {
        qint64 size = 0;
        for (const QString &piece : pieces)
            size += TextLimit::utf8Size(piece);
        const qint64 total = pdf.bytes += size;
        pdf.pieces[size_t(p)] = std::move(pieces);
        // The join names the page where a form passes the limit (past this
        // sum one of them has); reading further would only fill the memory.
        if (total > TextLimit::maxBytes() * qint64(pdf.forms.size()))
            pdf.want(-1);
        pdf.pageRead(p);
    }

    void rangeDone(SharedPdf &pdf)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (++pdf.rangesDone < pdf.ranges)
                return;
            sharing.erase(std::remove_if(sharing.begin(), sharing.end(),
                                         [&pdf](const std::shared_ptr<SharedPdf> &s) { return s.get() == &pdf; }),
                          sharing.end());
        }
        if (pdf.remote) {
            std::exception_ptr error;
            if (cancelled)
                pdf.remote->outputs.clear();
            else
                try {
                    pdf.join();
                } catch (...) {
                    error = std::current_exception();
                }
            QString note;
            {
                std::lock_guard<std::mutex> lock(mutex);
                note = pdf.remote->tally.note();
            }
            pdf.errors.clear();
            pdf.pieces.clear();
            streamedDone(pdf.doc, std::move(pdf.remote->outputs), pdf.pageCount, note, std::move(error));
            return;
        }
        if (cancelled) {
            finish(pdf.doc, {}, nullptr);
            return;
        }
        std::vector<QString> texts;
        std::exception_ptr error;
        try {
            texts = pdf.join();
        } catch (...) {
            error = std::current_exception();
        }
        // Every range is read: the record of the pages is complete.
        const QString note = pdf.origin->note();
        // Nothing of the pages stays behind with the threads still holding
        // this PDF: its failure now belongs to the caller alone.
        pdf.errors.clear();
        pdf.pieces.clear();
        finish(pdf.doc, std::move(texts), std::move(error), note);
    }

    void finish(size_t i, std::vector<QString> texts, std::exception_ptr error, const QString &note = QString())
    {
        std::optional<std::vector<ConversionResult>> written;
        if (slot(i).ownOutput && !cancelled) {
            // Written here, in parallel with the other threads' documents;
            // the outcome is what convertNext would have made of it.
            int pages;
            {
                std::lock_guard<std::mutex> lock(mutex);
                pages = slot(i).pages;
            }
            written = finishConversions(slot(i).path, slot(i).outputs, std::move(texts), std::move(error), pages, note);
            error = nullptr;
            texts.clear();
            releaseOutputs(slot(i).outputs);
        }
        markDone(i, std::move(texts), std::move(error), std::move(written), {}, std::nullopt, note);
    }

    // A fed document's files are written: a later document writing one of
    // them may now be written ahead.
    void releaseOutputs(const FormOutputs &outputs)
    {
        if (!feed || !options.writeAhead)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        for (const FormOutput &output : outputs) {
            const auto at = unwritten.find(output.where.path());
            if (at != unwritten.end() && --*at == 0)
                unwritten.erase(at);
        }
    }

    // Hands a document's outcome to the caller's thread.
    void markDone(size_t i, std::vector<QString> texts, std::exception_ptr error,
                  std::optional<std::vector<ConversionResult>> written,
                  std::vector<std::unique_ptr<StreamedText>> streamed, std::optional<int> pages,
                  std::optional<QString> note = {})
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            Queued &doc = slot(i);
            doc.heldBytes = 0;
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
        docDone.notify_all();
        workChanged.notify_all();
    }

    std::vector<QString> take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (nextToTake >= added && closed)
            throw std::out_of_range("no document left to take");
        docDone.wait(lock, [this] { return nextToTake < added; });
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
        buffered -= doc.heldBytes;
        ++nextToTake;
        lock.unlock();
        workChanged.notify_all();
        roomChanged.notify_all();
        if (error)
            std::rethrow_exception(error);
        return texts;
    }
};

ConversionEngine::ConversionEngine(const QStringList &paths) : ConversionEngine(paths, Options()) {}

ConversionEngine::ConversionEngine(const QStringList &paths, const Options &options)
    : d(new State(paths, options))
{
    if (!d->background() || d->docs.empty())
        return;
    for (int t = 0; t < d->threads; ++t)
        d->workers.emplace_back([state = d.get()] { state->work(); });
}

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
        d->roomChanged.wait(lock, [this] { return d->added - d->nextToTake < d->docs.size() || d->cancelled; });
        if (d->cancelled || d->closed)
            return;
        Queued &doc = d->slot(d->added);
        doc = Queued();
        doc.path = path;
        doc.outputs = outputs;
        if (d->options.writeAhead) {
            doc.ownOutput = std::none_of(outputs.begin(), outputs.end(), [this](const FormOutput &output) {
                return d->unwritten.contains(output.where.path());
            });
            for (const FormOutput &output : outputs)
                ++d->unwritten[output.where.path()];
        }
        ++d->added;
    }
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
    return d->nextToTake >= d->added && d->closed;
}

ConversionResult ConversionEngine::convertNext()
{
    std::vector<ConversionResult> results = convertNextForms();
    return results.empty() ? ConversionResult() : std::move(results.front());
}

std::vector<ConversionResult> ConversionEngine::convertNextForms()
{
    if (atEnd())
        return {finishConversion(QString(), [this] { return takeNextText(); }, OutputLocation())};
    std::unique_lock<std::mutex> lock(d->mutex);
    // Fed: the next document may still be on its way.
    d->docDone.wait(lock, [this] { return d->nextToTake < d->added || d->closed; });
    if (d->nextToTake >= d->added) {
        lock.unlock();
        return convertNextForms(); // closed meanwhile: at the end
    }
    Queued &doc = d->slot(d->nextToTake);
    const QString path = doc.path;
    const FormOutputs outputs = doc.outputs;
    if (!d->background()) {
        ++d->nextToTake;
        lock.unlock();
        d->roomChanged.notify_all();
        if (outputs.empty())
            return {};
        std::vector<ConversionResult> results;
        if (d->streaming) {
            results = convertStreamed(path, outputs, 1, &d->cancelled);
        } else {
            QString note;
            std::vector<QString> texts;
            std::exception_ptr error;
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

    d->docDone.wait(lock, [&doc] { return doc.stage == Queued::Done; });
    std::optional<std::vector<ConversionResult>> written = std::move(doc.written);
    d->writtenAhead -= written ? 1 : 0;
    std::vector<std::unique_ptr<StreamedText>> streamed = std::move(doc.streamed);
    std::vector<QString> texts = std::move(doc.texts);
    std::exception_ptr error = std::move(doc.error);
    const int pages = doc.pages;
    const QString note = doc.note;
    doc.written.reset();
    doc.texts.clear();
    doc.error = nullptr;
    doc.stage = Queued::Taken;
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
    std::vector<QString> texts = d->take();
    return texts.empty() ? QString() : std::move(texts.front());
}

int ConversionEngine::readyAhead() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int ready = 0;
    for (size_t i = d->nextToTake; i < d->nextToStart; ++i)
        ready += d->slot(i).stage == Queued::Done ? 1 : 0;
    return ready;
}

int ConversionEngine::pagesRead(int index) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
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
    options.keepText = true;
    ConversionEngine engine({path}, options);
    return engine.takeNextText();
}

namespace {

// A text held whole (a DOCX document's) handed on in pieces of a bounded size.
void handOnInPieces(const QString &text, const std::function<void(const QString &)> &sink)
{
    constexpr int kPieceChars = 4 << 20;
    for (int at = 0; at < text.size();) {
        int n = std::min(kPieceChars, text.size() - at);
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
