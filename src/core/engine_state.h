#pragma once

// The engine's state, shared by its parts: conversionengine.cpp (the run's
// bookkeeping: the public calls, documents added and taken in list order),
// engine_schedule.cpp (which document starts when, on which thread, and how
// its outcome is handed back), engine_pages.cpp (a long PDF's pages shared
// out in ranges among the threads and joined in page order) and
// engine_helpers.cpp (documents read by helper processes straight into their
// outputs' temporary files). Private to those files.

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

// Below this a PDF is read by one thread: a second Poppler document costs
// more than it saves.
constexpr int kMinPagesToShare = 8;
// Small enough for the last range not to leave a thread idle for long,
// large enough for claiming a range to cost nothing next to reading it.
constexpr int kMaxRangePages = 16;

// Whether the document is read in pages, which threads can share out: as
// its content says, a .docx that is a PDF too.
inline bool isPaged(const QString &path)
{
    return Detection::readsAsPaged(path);
}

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

// Each form's text written to its output, as convertNext makes it; a file
// written tells the pages read and the note.
std::vector<ConversionResult> finishConversions(const QString &path, const FormOutputs &outputs,
                                                std::vector<QString> texts, std::exception_ptr error, int pages,
                                                const QString &note);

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

struct ConversionEngine::State {
    State(const QStringList &paths, const Options &o);

    // A run fed one document at a time (see ConversionEngine::add): docs
    // is then a ring of a fixed size, document i in slot i modulo its size.
    State(const Options &o, size_t window);

    FormOutputs outputsOf(const QString &path) const;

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

    bool canStart() const;

    bool nothingLeftToStart() const;

    std::shared_ptr<SharedPdf> pdfToHelp() const;

    void work();

    void extract(size_t i, const QString &path);

    // Read by this thread's helper process, the text going to the output's
    // temporary file as it comes; a PDF's page ranges are read by the
    // helper of any thread with nothing else to do.
    void extractStreamed(size_t i, const QString &path);

    // A document streamed into its temporary file is read: renamed now when
    // it may be written ahead, else handed to convertNext.
    void streamedDone(size_t i, std::vector<std::unique_ptr<StreamedText>> texts, int pages, const QString &note,
                      std::exception_ptr error);

    // A PDF opened in this thread's helper, whose page ranges any thread
    // with nothing else to do reads with its own helper.
    void extractRemotePdf(size_t i, const QString &path, std::vector<std::unique_ptr<StreamedText>> texts);

    static void closeHelperPdf();

    // The pages [*first, *end) of the next range nobody has claimed; false
    // when every range is claimed.
    bool claimRange(SharedPdf &pdf, int *first, int *end);

    void readRemoteRanges(SharedPdf &pdf);

    // Another thread's share of a PDF, from a Poppler document of its own.
    void help(SharedPdf &pdf);

    void readRanges(SharedPdf &pdf, const PageReader &pages);

    static void readPage(SharedPdf &pdf, const PageReader &pages, int p);

    // Page p's pieces, read.
    static void acceptPage(SharedPdf &pdf, int p, std::vector<QString> pieces);

    void rangeDone(SharedPdf &pdf);

    void finish(size_t i, std::vector<QString> texts, std::exception_ptr error, const QString &note = QString());

    // A fed document's files are written: a later document writing one of
    // them may now be written ahead.
    void releaseOutputs(const FormOutputs &outputs);

    // Hands a document's outcome to the caller's thread.
    void markDone(size_t i, std::vector<QString> texts, std::exception_ptr error,
                  std::optional<std::vector<ConversionResult>> written,
                  std::vector<std::unique_ptr<StreamedText>> streamed, std::optional<int> pages,
                  std::optional<QString> note = {});

    std::vector<QString> take();
};
