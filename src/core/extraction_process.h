#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include "document_info.h"
#include "input_file.h"
#include "ocr_settings.h"
#include "output_forms.h"

// Text extraction in a helper process of our own (quodex-extract), so that a
// document which crashes Poppler or libzip, or keeps them busy for hours (a
// few kilobytes of PDF can), fails on its own instead of taking the program
// down or stalling the run. Each thread that extracts keeps one helper and
// reuses it from document to document; a helper that crashed or ran out of
// time is replaced for the next document. On systems without POSIX processes
// extraction stays in this process.
namespace Containment {

// A document fails when its reader shows no progress (a page, a part) for
// this long, and in any case after the ceiling, so that a long but healthy
// document is read to its end while a stalled one costs little.
constexpr int kDefaultTimeLimitSeconds = 120;
constexpr int kDefaultCeilingSeconds = 30 * 60;

// The helper program; empty extracts in this process (tests choose that).
// By default quodex-extract beside the running program on systems with
// helper processes, and empty elsewhere.
QString helperPath();
void setHelperPath(const QString &path);
// For a run whose documents are all PDFs: the same helper with the PDF
// reader alone (its name with "-pdf"), which starts without the other
// formats' libraries, where it is beside the chosen one. False, the helper
// unchanged, where there is none.
bool choosePdfHelper();

// Why no run should start: the helper program is expected and is not there
// (without it a stalled or crashing document would stall or end the run).
// Empty when all is well.
QString helperProblem();

// How long one document may go without progress, in seconds; the ceiling
// for the whole document is kDefaultCeilingSeconds, or this when longer.
int timeLimitSeconds();
void setTimeLimitSeconds(int seconds);

// Whether extraction goes to a helper process.
bool active();

// Receives the text in UTF-8 pieces as the helper reads it.
using PieceSink = std::function<void(const QByteArray &utf8)>;
// The same for a document read in several forms, each piece with where its
// form stands in the forms asked for.
using FormPieceSink = std::function<void(size_t form, const QByteArray &utf8)>;

// The text of path, extracted by this thread's helper, which may share the
// pages of a long PDF among threads of its own; each piece goes to sink as
// it comes. Returns the pages read (-1 for a flowing format). Throws
// ExtractionError with the extractor's own reason, "the reader crashed",
// "no progress for N s" or "took longer than N s", or "stopped" once
// *cancel is set (the helper is killed at once; the next call starts another).
// *note, when given, gets what the helper says of how the pages were read.
// The helper reads with the Ocr::settings() of the time it was started:
// a change starts another.
int extract(const QString &path, int threads, const PieceSink &sink, const std::atomic<bool> *cancel = nullptr,
            QString *note = nullptr);
// The same from one reading in each of forms.
int extract(const QString &path, int threads, const Forms &forms, const FormPieceSink &sink,
            const std::atomic<bool> *cancel = nullptr, QString *note = nullptr);

// The same, the pieces joined: in the process's form, or one text for each
// of forms, in their order.
QString extract(const QString &path, int threads = 1, QString *note = nullptr);
std::vector<QString> extractTexts(const QString &path, int threads, const Forms &forms, QString *note = nullptr);

// A PDF open in this thread's helper, for its pages to be read in ranges,
// some by this helper, some by other threads' helpers.
struct OpenPdf {
    int pages = 0;
    InputFile::Identity identity;
};

// path opened in this thread's helper, which keeps it open until closePdf
// or the next request of another kind, for its pages to be read in each of
// forms. With expected, the file must still be the one another helper
// opened: if not, "the file was replaced while it was read". Throws
// ExtractionError as extract does.
OpenPdf openPdf(const QString &path, const Forms &forms, const InputFile::Identity *expected = nullptr,
                const std::atomic<bool> *cancel = nullptr);

// Receives one page's own pieces of text (PageReader::pageTexts) in UTF-8,
// one for each of the forms the PDF was opened for, in their order.
using PageSink = std::function<void(int page, std::vector<QByteArray> &utf8)>;

// Pages first to end - 1 of the PDF this thread's helper has open, each to
// sink as it is read. Throws ExtractionError for the first page that could
// not be read, after the pages before it; *tally, when given, gets what OCR
// did to the pages read, whether or not a page failed.
void readPages(int first, int end, const PageSink &sink, const std::atomic<bool> *cancel = nullptr,
               Ocr::Tally *tally = nullptr);

// Lets go of the PDF this thread's helper has open.
void closePdf();

// What path says of itself (describeDocument), found by this thread's
// helper, or in this process where there are none. Throws ExtractionError
// as extract does.
DocumentInfo describe(const QString &path, bool language, const std::atomic<bool> *cancel = nullptr);

// Ends this thread's helper now. A thread's end ends it too, but a QThread
// lets its waiters go before that: a run that ends with its thread calls
// this, so that none of its helpers outlives it.
void endThreadHelper();

// Starts up to count helpers now, for the first threads that extract to
// take, so that a helper's own start-up (loading Qt and Poppler) overlaps
// the caller's work before the first document.
void warmUp(int count);

// Starts the helper zygote now, on Linux and when called on the main thread:
// one helper that loads Qt and Poppler once and then forks every helper the
// threads want, each ready within a few milliseconds (extract_launch.h).
// For a program that will want more than one helper (several threads, runs
// after runs, helpers replaced after a crash); the fork costs a lone
// document more than a helper of its own (warmUp). False when no zygote
// could be started: helpers are then spawned, as without one.
bool startZygote();

} // namespace Containment

// One helper process and the requests sent to it.
class ExtractionProcess {
public:
    ExtractionProcess(const QString &helperPath, int timeLimitSeconds, const Ocr::Settings &ocr = {});
    ~ExtractionProcess();
    ExtractionProcess(const ExtractionProcess &) = delete;
    ExtractionProcess &operator=(const ExtractionProcess &) = delete;

    const QString &helperPath() const { return helperPath_; }
    int timeLimitSeconds() const { return timeLimit_; }
    const Ocr::Settings &ocr() const { return ocr_; }
    const WriterOptions &writing() const { return writing_; }

    int extract(const QString &path, int threads, const Forms &forms, const Containment::FormPieceSink &sink,
                const std::atomic<bool> *cancel, QString *note = nullptr);
    Containment::OpenPdf openPdf(const QString &path, const Forms &forms, const InputFile::Identity *expected,
                                 const std::atomic<bool> *cancel);
    void readPages(int first, int end, const Containment::PageSink &sink, const std::atomic<bool> *cancel,
                   Ocr::Tally *tally);
    void closePdf();
    DocumentInfo describe(const QString &path, bool language, const std::atomic<bool> *cancel);
    // Starts the helper if it is not running (any more). Throws ExtractionError.
    void prestart();

private:
    // A helper forked from the zygote when there is one, else spawned.
    void start();
    // Whether the helper ended by itself since the last document.
    bool ended();
    // Ends the helper: asks it to finish, or kills it at once.
    void stop(bool kill);
    [[noreturn]] void fail(const QString &reason, bool kill);
    void writeAll(const QByteArray &bytes);
    // A request sent to a running helper (started as needed), with the clock
    // started for the stall limit.
    void send(const QByteArray &request);
    // Frames of the answer to handler until the last one (Done, Failed or
    // Opened); a Failed frame throws its reason, after handler has seen it.
    // A frame of a kind the request cannot have, or past its size, ends the helper.
    void receive(const std::atomic<bool> *cancel, const std::function<void(quint8 kind, const QByteArray &)> &handler);
    // size bytes, waiting at most until the stall or the whole deadline.
    QByteArray readExactly(qint64 size, const std::atomic<bool> *cancel);

    QString helperPath_;
    int timeLimit_;
    Ocr::Settings ocr_;
    WriterOptions writing_ = writerOptions();
    // The forms of the PDF open for Read requests, and how many forms the
    // answer in hand carries.
    Forms openForms_;
    size_t answerForms_ = 1;
    qint64 pid_ = -1;
    // Forked from the zygote: not this process's child, so no waitpid.
    bool forked_ = false;
    int toHelper_ = -1;
    int fromHelper_ = -1;
    // The document in hand: its start and its latest progress, in ms of clock_.
    QElapsedTimer clock_;
    qint64 lastProgressMs_ = 0;
};
