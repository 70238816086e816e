/*
 * Runs text extraction in helper processes, one per extracting thread, or throws where there are
 * no POSIX processes. Process-wide settings (helper path, time limit) and a pool of helpers
 * started ahead feed a thread_local ExtractionProcess, which threadHelper replaces whenever the
 * helper path, time limit, OCR settings or writer options differ from those it was built with.
 * Each request goes through send and writeAll; receive then reads length-prefixed frames through
 * readExactly under a stall limit and a ceiling, hands each frame to a per-request handler, and
 * returns at Done or Opened or throws at Failed. Any unexpected frame, cancellation or timeout
 * kills the helper through fail, so the next request starts a fresh one through prestart. openPdf
 * must come before readPages on the same thread, because Read requests decode pieces with the
 * forms that openPdf stored.
 */
#include "extraction_process.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>

#include "ExtractionError.h"
#include "extraction_protocol.h"
#include "extract_launch.h"
#include "text_limit.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
// Defined only on Unix; it selects the helper-process code below, and elsewhere the stubs at the
// end of the file are compiled instead.
#define QUODEX_CONTAINED 1
#endif

namespace {

// helperChosen separates "never set" from "set to empty", so an empty path given to setHelperPath
// stays empty rather than being replaced by the default. timeLimit is atomic and is read without
// the mutex.
struct Settings {
    std::mutex mutex;
    bool helperChosen = false;
    QString helper;
    std::atomic<int> timeLimit{Containment::kDefaultTimeLimitSeconds};
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
Settings &settings()
{
    static Settings s;
    return s;
}

// Empty when no QCoreApplication exists, because applicationDirPath needs one; an empty helper
// makes active() false, so extraction stays in this process.
QString defaultHelper()
{
#ifdef QUODEX_CONTAINED
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quodex-extract");
#endif
    return QString();
}

} // namespace

// The default is computed once under the lock, and the choice is then fixed until setHelperPath or
// choosePdfHelper changes it.
QString Containment::helperPath()
{
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.helperChosen) {
        s.helper = defaultHelper();
        s.helperChosen = true;
    }
    return s.helper;
}

void Containment::setHelperPath(const QString &path)
{
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.helper = path;
    s.helperChosen = true;
}

// For example, the helper /opt/q/quodex-extract becomes /opt/q/quodex-extract-pdf when that file
// is executable. A second call sees the "-pdf" suffix and returns false, so the suffix never
// doubles; an empty helper stays empty.
bool Containment::choosePdfHelper()
{
    Settings &s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.helperChosen) {
        s.helper = defaultHelper();
        s.helperChosen = true;
    }
    const QString pdf = s.helper + QStringLiteral("-pdf");
    if (s.helper.isEmpty() || s.helper.endsWith(QStringLiteral("-pdf")) || !QFileInfo(pdf).isExecutable())
        return false;
    s.helper = pdf;
    return true;
}

// An empty helper means in-process extraction, which is not reported as a problem here.
QString Containment::helperProblem()
{
    const QString helper = helperPath();
    if (helper.isEmpty() || QFileInfo(helper).isExecutable())
        return QString();
    return QStringLiteral("the helper program %1 is missing").arg(helper);
}

// A new limit reaches only helpers made afterwards: threadHelper compares each helper's limit and
// replaces one that differs.
int Containment::timeLimitSeconds() { return settings().timeLimit; }
void Containment::setTimeLimitSeconds(int seconds) { settings().timeLimit = seconds; }

bool Containment::active()
{
#ifdef QUODEX_CONTAINED
    return !helperPath().isEmpty();
#else
    return false;
#endif
}

namespace {

// Helpers started ahead by warmUp, waiting for a thread to take one.
struct WarmHelpers {
    std::mutex mutex;
    // Each helper was started with the settings that held when warmUp ran; takeHelper hands out
    // only those that still match.
    std::vector<std::unique_ptr<ExtractionProcess>> ready;
};

WarmHelpers &warmHelpers()
{
    static WarmHelpers pool;
    return pool;
}

// Searches the pool linearly for a helper with matching settings. With no match it returns a new
// helper that is not yet started, and its first send starts it through prestart. Pool entries with
// other settings are left in place.
std::unique_ptr<ExtractionProcess> takeHelper(const QString &program, int limit, const Ocr::Settings &ocr)
{
    WarmHelpers &pool = warmHelpers();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (auto it = pool.ready.begin(); it != pool.ready.end(); ++it) {
        if ((*it)->helperPath() == program && (*it)->timeLimitSeconds() == limit && (*it)->ocr() == ocr
            && (*it)->writing() == writerOptions()) {
            std::unique_ptr<ExtractionProcess> helper = std::move(*it);
            pool.ready.erase(it);
            return helper;
        }
    }
    return std::make_unique<ExtractionProcess>(program, limit, ocr);
}

} // namespace

void Containment::warmUp(int count)
{
    if (!active())
        return;
    const QString program = helperPath();
    const int limit = timeLimitSeconds();
    const Ocr::Settings ocr = Ocr::settings();
    WarmHelpers &pool = warmHelpers();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // count is the pool's total size, not a number to add: with 1 ready and count 3, two more are
    // started. The pool lock is held throughout, so takeHelper waits until warming ends, and the
    // first helper that fails to start ends the loop.
    while (int(pool.ready.size()) < count) {
        auto helper = std::make_unique<ExtractionProcess>(program, limit, ocr);
        try {
            helper->prestart();
        } catch (const ExtractionError &) {
            return; // the first document will say why
        }
        pool.ready.push_back(std::move(helper));
    }
}

bool Containment::startZygote()
{
#ifdef QUODEX_CONTAINED
    return active() && HelperLaunch::startZygote(helperPath());
#else
    return false;
#endif
}

namespace {

// Owned by its thread, so a thread's exit destroys it and its destructor stops the helper.
thread_local std::unique_ptr<ExtractionProcess> thisThreadsHelper;

// This thread's helper, for the settings of now.
ExtractionProcess &threadHelper()
{
    const QString program = Containment::helperPath();
    const int limit = Containment::timeLimitSeconds();
    const Ocr::Settings ocr = Ocr::settings();
    // Assigning a new helper destroys the old one, whose destructor asks it to end. A settings
    // change between openPdf and readPages therefore also loses the open PDF.
    std::unique_ptr<ExtractionProcess> &helper = thisThreadsHelper;
    if (!helper || helper->helperPath() != program || helper->timeLimitSeconds() != limit || helper->ocr() != ocr
        || helper->writing() != writerOptions())
        helper = takeHelper(program, limit, ocr);
    return *helper;
}

} // namespace

int Containment::extract(const QString &path, int threads, const PieceSink &sink, const std::atomic<bool> *cancel,
                         QString *note)
{
    // A single form, the current one, is requested, and the adapter drops the form index, which is
    // always 0.
    return threadHelper().extract(path, threads, {currentOutputForm()},
                                  [&sink](size_t, const QByteArray &piece) { sink(piece); }, cancel, note);
}

int Containment::extract(const QString &path, int threads, const Forms &forms, const FormPieceSink &sink,
                         const std::atomic<bool> *cancel, QString *note)
{
    return threadHelper().extract(path, threads, forms, sink, cancel, note);
}

// openPdf, readPages and closePdf all go through this thread's helper, so one PDF's calls must
// stay on one thread.
Containment::OpenPdf Containment::openPdf(const QString &path, const Forms &forms, const InputFile::Identity *expected,
                                          const std::atomic<bool> *cancel)
{
    return threadHelper().openPdf(path, forms, expected, cancel);
}

void Containment::readPages(int first, int end, const PageSink &sink, const std::atomic<bool> *cancel,
                            Ocr::Tally *tally)
{
    threadHelper().readPages(first, end, sink, cancel, tally);
}

void Containment::closePdf()
{
    threadHelper().closePdf();
}

// Inactive containment reads the document in this process; only describe has this fallback here.
DocumentInfo Containment::describe(const QString &path, bool language, const std::atomic<bool> *cancel)
{
    if (!active())
        return describeDocument(path, language);
    return threadHelper().describe(path, language, cancel);
}

void Containment::endThreadHelper()
{
    thisThreadsHelper.reset();
}

// front() is safe: forms holds exactly one element, so extractTexts returns exactly one text.
QString Containment::extract(const QString &path, int threads, QString *note)
{
    return extractTexts(path, threads, {currentOutputForm()}, note).front();
}

// No cancel flag is passed, so only the time limits can stop this call.
std::vector<QString> Containment::extractTexts(const QString &path, int threads, const Forms &forms, QString *note)
{
    // Joined as bytes: a piece may end inside a character.
    std::vector<QByteArray> utf8(forms.size());
    extract(path, threads, forms, [&utf8](size_t form, const QByteArray &piece) { utf8[form] += piece; }, nullptr, note);
    std::vector<QString> texts;
    for (const QByteArray &text : utf8)
        texts.push_back(QString::fromUtf8(text));
    return texts;
}


#ifdef QUODEX_CONTAINED

// Starts nothing: pid_ stays -1 until prestart or the first send.
ExtractionProcess::ExtractionProcess(const QString &helperPath, int timeLimitSeconds, const Ocr::Settings &ocr)
    : helperPath_(helperPath), timeLimit_(timeLimitSeconds), ocr_(ocr)
{
}

// A polite stop: the request pipe is closed and the helper gets up to about a second to exit
// before it is killed.
ExtractionProcess::~ExtractionProcess()
{
    stop(false);
}

void ExtractionProcess::start()
{
    // The arguments carry the OCR and writer settings this helper was built for. The zygote wait
    // is the limit in ms capped at 10 s: a limit of 120 s gives 10000 ms, and a limit of 5 s gives
    // 5000 ms.
    const QStringList arguments = Ocr::helperArguments(ocr_) + writerOptionArguments(writing_);
    // The zygote's answer is waited for no longer than a document's first
    // word, and never long: spawning is the way out.
    const int zygoteWaitMs = int(std::min<qint64>(qint64(timeLimit_) * 1000, 10 * 1000));
    // Close-on-exec, so that no other child inherits the helper's pipes.
    // (pipe then fcntl: macOS has no pipe2.)
    const auto cloexecPipe = [](int fds[2]) {
        if (pipe(fds) != 0)
            return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        return true;
    };
    // Fresh pipes for a spawned helper: a zygote that failed may still have
    // forked one with the first pair, which ends once they are closed.
    for (const bool fromZygote : {true, false}) {
        // The first pass asks the zygote; the second, reached only if the zygote gives no pid,
        // spawns.
        int in[2], out[2];
        if (!cloexecPipe(in))
            throw ExtractionError(QStringLiteral("cannot start the reader: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        if (!cloexecPipe(out)) {
            // errno is saved before close() can overwrite it.
            const int error = errno;
            close(in[0]);
            close(in[1]);
            throw ExtractionError(QStringLiteral("cannot start the reader: %1").arg(QString::fromLocal8Bit(strerror(error))));
        }
        const qint64 pid = fromZygote ? HelperLaunch::forkFromZygote(helperPath_, arguments, in[0], out[1], zygoteWaitMs)
                                      : HelperLaunch::spawn(helperPath_, arguments, in[0], out[1]);
        // The child's ends are closed here; otherwise this process would hold out[1] open and
        // never see end of output after the helper exits.
        close(in[0]);
        close(out[1]);
        if (pid > 0) {
            pid_ = pid;
            forked_ = fromZygote;
            toHelper_ = in[1];
            fromHelper_ = out[0];
            return;
        }
        // A failed attempt leaves no descriptors behind before the next try or the throw.
        close(in[1]);
        close(out[0]);
        // Only a spawn failure is reported, since spawn returns -errno, which is negated here for
        // strerror; forkFromZygote's -1 just falls through to spawning.
        if (!fromZygote)
            throw ExtractionError(QStringLiteral("cannot start the reader %1: %2")
                                      .arg(helperPath_, QString::fromLocal8Bit(strerror(int(-pid)))));
    }
}

namespace {

// Whether the helper writing to fd has ended, waiting up to ms for it; what
// it still writes is dropped (for no longer than ms either, so that a helper
// still pouring out text is killed at once). A forked helper's end shows
// only this way.
bool outputEnds(int fd, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        // Each poll waits only for what remains of ms, so EINTR and drained chunks cannot stretch
        // the total wait.
        const int n = poll(&ready, 1, int(std::max<qint64>(0, ms - clock.elapsed())));
        if (n < 0 && errno != EINTR)
            return true;
        if (n == 0)
            return false;
        if (n > 0) {
            char discard[4096];
            const ssize_t got = read(fd, discard, sizeof discard);
            // A read of 0 is end of file, which also follows a POLLHUP once the helper has closed
            // its output.
            if (got == 0 || (got < 0 && errno != EINTR))
                return true;
        }
        if (clock.elapsed() >= ms)
            return false;
    }
}

} // namespace

bool ExtractionProcess::ended()
{
    if (forked_)
        return outputEnds(fromHelper_, 0);
    // WNOHANG returns the pid only when a spawned helper has exited, and reaps it as it does so.
    return waitpid(pid_t(pid_), nullptr, WNOHANG) == pid_t(pid_);
}

// Both descriptors of a dead helper are closed before start() opens new pipes.
void ExtractionProcess::prestart()
{
    if (pid_ >= 0 && ended()) {
        pid_ = -1; // ended between documents: start a new one
        close(toHelper_);
        close(fromHelper_);
        toHelper_ = fromHelper_ = -1;
    }
    if (pid_ < 0)
        start();
}

void ExtractionProcess::stop(bool kill)
{
    if (pid_ < 0)
        return;
    close(toHelper_); // end of requests: an idle helper exits
    toHelper_ = -1;
    // pid_ is cleared first, so a later stop or prestart sees no helper.
    const pid_t pid = pid_t(pid_);
    pid_ = -1;
    if (forked_) {
        // The zygote reaps it. Its output ending is its end, and also says
        // that its pid, which could otherwise be another's by now, is still
        // its own when it is killed.
        if (!outputEnds(fromHelper_, kill ? 0 : 1000)) {
            ::kill(pid, SIGKILL);
            outputEnds(fromHelper_, 1000);
        }
        close(fromHelper_);
        fromHelper_ = -1;
        return;
    }
    // Closing the read end makes any further write by the helper fail, so a helper blocked writing
    // output cannot hang the wait below.
    close(fromHelper_);
    fromHelper_ = -1;
    if (!kill) {
        // Still up to a second, but looked at every millisecond: an idle
        // helper ends within one, and every run waits for its helpers.
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            usleep(1000);
        }
    }
    ::kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Stops first, so the exception never leaves a half-answered helper behind.
void ExtractionProcess::fail(const QString &reason, bool kill)
{
    stop(kill);
    throw ExtractionError(reason);
}

void ExtractionProcess::writeAll(const QByteArray &bytes)
{
    // A helper that died leaves a closed pipe: the write must fail with EPIPE
    // rather than raise SIGPIPE, which would end the whole program.
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // pthread_sigmask blocks SIGPIPE only for this thread, and the old mask is restored below.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    bool broken = false;
    while (left > 0) {
        // A partial write advances p and left, and the loop writes the rest.
        const ssize_t n = write(toHelper_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a broken pipe too, so the loop cannot spin.
        if (n <= 0) {
            broken = true;
            break;
        }
        p += n;
        left -= n;
    }
    sigset_t pending;
    if (broken && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        int signal = 0;
        sigwait(&pipeSignal, &signal); // the SIGPIPE of this write, taken before it is unblocked
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The helper is gone, so it is killed and reaped rather than waited for.
    if (broken)
        fail(QStringLiteral("the reader crashed"), true);
}

QByteArray ExtractionProcess::readExactly(qint64 size, const std::atomic<bool> *cancel)
{
    // With a limit of 120 s: a stall after 120000 ms, and a ceiling of max(120, 1800) s. With a
    // limit of 3600 s both equal 3600000 ms, and the message says "took longer".
    const qint64 stallMs = qint64(timeLimit_) * 1000;
    const qint64 ceilingMs = qint64(std::max(timeLimit_, Containment::kDefaultCeilingSeconds)) * 1000;
    QByteArray data(int(size), Qt::Uninitialized);
    qint64 have = 0;
    while (have < size) {
        if (cancel && *cancel)
            fail(QStringLiteral("stopped"), true);
        // clock_ restarts in send, and lastProgressMs_ moves only in receive, once per header and
        // once per payload, never per chunk here, so a whole frame must arrive within the stall
        // limit.
        const qint64 now = clock_.elapsed();
        if (now >= ceilingMs)
            fail(QStringLiteral("took longer than %1 s").arg(ceilingMs / 1000), true);
        if (now - lastProgressMs_ >= stallMs)
            fail(stallMs == ceilingMs ? QStringLiteral("took longer than %1 s").arg(timeLimit_)
                                      : QStringLiteral("no progress for %1 s").arg(timeLimit_),
                 true);
        // The poll never sleeps past whichever deadline comes first.
        const qint64 left = std::min(ceilingMs - now, stallMs - (now - lastProgressMs_));
        // Short waits while a stop may come, so that Stop ends a read ahead at once.
        pollfd fd = {fromHelper_, POLLIN, 0};
        // With a cancel flag, 20 ms polls check it often; without one, 1 s polls suffice, since
        // only the deadlines must be rechecked.
        const int ready = poll(&fd, 1, int(std::min<qint64>(left, cancel ? 20 : 1000)));
        if (ready < 0 && errno != EINTR)
            fail(QStringLiteral("the reader crashed"), true);
        // On a timeout or EINTR the loop goes back to check cancel and both deadlines.
        if (ready <= 0)
            continue;
        const ssize_t n = read(fromHelper_, data.data() + have, size_t(size - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // the helper is gone in the middle of a document
            fail(QStringLiteral("the reader crashed"), true);
        have += n;
    }
    return data;
}

void ExtractionProcess::send(const QByteArray &request)
{
    prestart(); // a helper that ended between documents is replaced
    clock_.start();
    // Progress is measured from the start of each request, not from the helper's start.
    lastProgressMs_ = 0;
    writeAll(request);
}

void ExtractionProcess::receive(const std::atomic<bool> *cancel,
                                const std::function<void(quint8 kind, const QByteArray &)> &handler)
{
    using namespace ExtractionProtocol;
    qint64 received = 0;
    for (;;) {
        // The header is a kind byte followed by a little-endian 32-bit payload size. Done must
        // carry exactly 4 bytes (a page count), and Opened must carry 4 bytes plus a file
        // identity.
        const QByteArray header = readExactly(kFrameHeaderBytes, cancel);
        const quint8 kind = quint8(header.at(0));
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 1);
        if (kind > kLastFrame || size > kMaxFrameBytes || (kind == Done && size != 4)
            || (kind == Opened && size != 4 + kFileIdentityBytes))
            fail(QStringLiteral("the reader crashed"), true);
        // The header's arrival already counts as progress, so a large payload gets a fresh stall
        // window.
        lastProgressMs_ = clock_.elapsed();
        const QByteArray payload = readExactly(size, cancel);
        lastProgressMs_ = clock_.elapsed();
        if (kind == Piece) {
            // The helper holds each form to the limit; a helper gone wrong
            // must not fill the disk.
            received += payload.size();
            // The cap covers all forms together: with 2 forms the answer may reach twice maxBytes.
            // answerForms_ of 0 still allows one form's worth.
            if (received > TextLimit::maxBytes() * qint64(std::max<size_t>(1, answerForms_)))
                fail(QStringLiteral("the text is larger than %1").arg(TextLimit::sizeText(TextLimit::maxBytes())), true);
        }
        try {
            handler(kind, payload);
        } catch (...) {
            // The rest of the answer is still on its way: a helper left in
            // the middle of one would give it as the answer to the next request.
            stop(true);
            throw;
        }
        // Failed is a complete answer, so the helper is kept for the next request and not stopped.
        if (kind == Failed)
            throw ExtractionError(QString::fromUtf8(payload));
        if (kind == Done || kind == Opened)
            return;
    }
}

namespace {

// Layout: the request kind byte, the path length as 4 little-endian bytes, then the UTF-8 path;
// callers append their own bytes after it.
QByteArray pathRequest(ExtractionProtocol::Request kind, const QString &path)
{
    const QByteArray name = path.toUtf8();
    QByteArray request(5, Qt::Uninitialized);
    request[0] = char(kind);
    qToLittleEndian<quint32>(quint32(name.size()), request.data() + 1);
    return request + name;
}

} // namespace

namespace {

// Where a Piece frame's form stands in those asked for, which must hold it
// (else forms.size()); its text follows that byte.
size_t pieceForm(const QByteArray &payload, const Forms &forms)
{
    // An empty payload yields forms.size(), which callers treat as invalid; otherwise the first
    // byte names the form.
    return payload.isEmpty() ? forms.size() : formIndex(forms, OutputForm::Id(quint8(payload.at(0))));
}

} // namespace

int ExtractionProcess::extract(const QString &path, int threads, const Forms &forms,
                               const Containment::FormPieceSink &sink, const std::atomic<bool> *cancel, QString *note)
{
    if (note)
        note->clear();
    // Threads are clamped to one byte, so 0 becomes 1 and 300 becomes 255; the last byte is the
    // mask of requested forms.
    send(pathRequest(ExtractionProtocol::Whole, path) + char(quint8(std::clamp(threads, 1, 255)))
         + char(formMask(forms)));
    int pages = -1;
    // Sets the form count used by receive's size cap for this answer.
    answerForms_ = forms.size();
    receive(cancel, [&](quint8 kind, const QByteArray &payload) {
        using namespace ExtractionProtocol;
        if (kind == Piece) {
            const size_t form = pieceForm(payload, forms);
            if (form == forms.size())
                fail(QStringLiteral("the reader crashed"), true);
            // mid(1) drops the form byte and leaves only text.
            sink(form, payload.mid(1));
        } else if (kind == Note && note)
            *note = QString::fromUtf8(payload);
        else if (kind == Done)
            pages = qFromLittleEndian<qint32>(payload.constData());
        else if (kind == Opened || kind == PageDone || kind == OcrTally)
            fail(QStringLiteral("the reader crashed"), true);
    });
    return pages;
}

Containment::OpenPdf ExtractionProcess::openPdf(const QString &path, const Forms &forms,
                                                const InputFile::Identity *expected, const std::atomic<bool> *cancel)
{
    using namespace ExtractionProtocol;
    // Stored for readPages, whose Read request carries no forms of its own.
    openForms_ = forms;
    // Layout after the path: a byte that says whether an identity follows, the form mask, then
    // device, inode, size and modification time, each in 8 little-endian bytes.
    QByteArray request = pathRequest(ExtractionProtocol::Open, path) + char(expected ? 1 : 0) + char(formMask(forms));
    if (expected) {
        char id[kFileIdentityBytes];
        qToLittleEndian<quint64>(expected->device, id);
        qToLittleEndian<quint64>(expected->inode, id + 8);
        qToLittleEndian<qint64>(expected->size, id + 16);
        qToLittleEndian<qint64>(expected->modifiedNs, id + 24);
        request.append(id, sizeof id);
    }
    send(request);
    Containment::OpenPdf open;
    receive(cancel, [&](quint8 kind, const QByteArray &payload) {
        if (kind == Opened) {
            const char *at = payload.constData();
            open.pages = qFromLittleEndian<qint32>(at);
            // The reply has the page count at offset 0, then the four identity fields at offsets
            // 4, 12, 20 and 28.
            open.identity = {qFromLittleEndian<quint64>(at + 4), qFromLittleEndian<quint64>(at + 12),
                             qFromLittleEndian<qint64>(at + 20), qFromLittleEndian<qint64>(at + 28)};
        } else if (kind != Failed && kind != Progress) {
            fail(QStringLiteral("the reader crashed"), true);
        }
    });
    // Zero pages means no Opened frame arrived, or the PDF reported no pages; both count as a
    // crash.
    if (open.pages <= 0)
        fail(QStringLiteral("the reader crashed"), true);
    return open;
}

void ExtractionProcess::readPages(int first, int end, const Containment::PageSink &sink,
                                  const std::atomic<bool> *cancel, Ocr::Tally *tally)
{
    using namespace ExtractionProtocol;
    // 9 bytes: the Read kind, then first and end as little-endian 32-bit integers.
    QByteArray request(9, Qt::Uninitialized);
    request[0] = char(Read);
    qToLittleEndian<qint32>(first, request.data() + 1);
    qToLittleEndian<qint32>(end, request.data() + 5);
    send(request);
    // For first 10 and end 13, PageDone delivers pages 10, 11 and 12. A fourth PageDone fails, and
    // so does a Done that arrives while page is still below 13.
    int page = first;
    std::vector<QByteArray> texts(openForms_.size());
    answerForms_ = openForms_.size();
    receive(cancel, [&](quint8 kind, const QByteArray &payload) {
        if (kind == Piece) {
            const size_t form = pieceForm(payload, openForms_);
            if (form == openForms_.size())
                fail(QStringLiteral("the reader crashed"), true);
            texts[form] += payload.mid(1);
        } else if (kind == PageDone) {
            if (page >= end)
                fail(QStringLiteral("the reader crashed"), true);
            // The sink gets a mutable vector, and the texts are cleared after it in any case, so
            // each page starts empty.
            sink(page++, texts);
            for (QByteArray &text : texts)
                text.clear();
        } else if (kind == OcrTally) {
            if (tally)
                tally->add(Ocr::Tally::fromBytes(payload));
        } else if (kind == Done) {
            if (page != end)
                fail(QStringLiteral("the reader crashed"), true);
        } else if (kind != Failed && kind != Progress) {
            fail(QStringLiteral("the reader crashed"), true);
        }
    });
}

DocumentInfo ExtractionProcess::describe(const QString &path, bool language, const std::atomic<bool> *cancel)
{
    using namespace ExtractionProtocol;
    send(pathRequest(ExtractionProtocol::Describe, path) + char(language ? 1 : 0));
    DocumentInfo info;
    bool got = false;
    receive(cancel, [&](quint8 kind, const QByteArray &payload) {
        // Only the first Info that readJson accepts counts; a rejected one leaves got false, so a
        // later Info can still fill info.
        if (kind == Info && !got)
            got = info.readJson(payload);
        else if (kind != Done && kind != Failed && kind != Progress)
            fail(QStringLiteral("the reader crashed"), true);
    });
    if (!got)
        fail(QStringLiteral("the reader crashed"), true);
    return info;
}

void ExtractionProcess::closePdf()
{
    // No answer is read for Close; writing to a helper that has died throws through writeAll's
    // fail.
    if (pid_ >= 0)
        writeAll(QByteArray(1, char(ExtractionProtocol::Close)));
}

#else // no POSIX processes: extraction stays in this process

ExtractionProcess::ExtractionProcess(const QString &helperPath, int timeLimitSeconds, const Ocr::Settings &ocr)
    : helperPath_(helperPath), timeLimit_(timeLimitSeconds), ocr_(ocr)
{
}
ExtractionProcess::~ExtractionProcess() = default;
// A no-op, because without helper processes there is nothing to start.
void ExtractionProcess::prestart() {}

int ExtractionProcess::extract(const QString &, int, const Forms &, const Containment::FormPieceSink &,
                               const std::atomic<bool> *, QString *)
{
    // Never reached: Containment::active() is false here.
    throw ExtractionError(QStringLiteral("this system has no helper processes"));
}

Containment::OpenPdf ExtractionProcess::openPdf(const QString &, const Forms &, const InputFile::Identity *,
                                                const std::atomic<bool> *)
{
    throw ExtractionError(QStringLiteral("this system has no helper processes"));
}

void ExtractionProcess::readPages(int, int, const Containment::PageSink &, const std::atomic<bool> *, Ocr::Tally *)
{
    throw ExtractionError(QStringLiteral("this system has no helper processes"));
}

// A no-op: no PDF can be open without a helper.
void ExtractionProcess::closePdf() {}

DocumentInfo ExtractionProcess::describe(const QString &, bool, const std::atomic<bool> *)
{
    throw ExtractionError(QStringLiteral("this system has no helper processes"));
}

#endif
