/*
 * Runs a long-lived conversion worker that reads one JSON request per line from standard input and
 * writes one JSON answer line per request to standard output. The reading thread numbers each
 * non-blank line, answers refused requests itself, and pushes the rest into a bounded WorkQueue.
 * The worker threads pop from that queue, convert the document and hand their lines to Answers,
 * which writes them either at once or in request order. Inline outputs pass through files in one
 * temporary folder named by sequence number. At end of input the queue is closed and the workers
 * drain it before the function returns.
 */
#include "serve.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include "conversion.h"
#include "extraction_process.h"
#include "helper_FileIO.h"
#include "jobs.h"
#include "ocr_settings.h"
#include "result_lines.h"
#include "serve_request.h"
#include "thread_settings.h"
#include "text_encoding.h"

namespace {

// The answers, written as they come or, with --ordered, in the requests'
// order.
class Answers {
public:
    explicit Answers(bool ordered) : ordered_(ordered) {}

    // Writes under the mutex so lines from different threads never interleave. With ordering on,
    // each line is held until every lower sequence number has been put. For example, if 2 arrives
    // first it is held; when 0 arrives, 0 is written and next_ becomes 1, and 2 stays held until 1
    // arrives. A sequence number that is never put holds back every later line.
    void put(quint64 seq, const QByteArray &line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ordered_) {
            writeOut(stdout, line);
            return;
        }
        held_.emplace(seq, line);
        while (!held_.empty() && held_.begin()->first == next_) {
            writeOut(stdout, held_.begin()->second);
            held_.erase(held_.begin());
            ++next_;
        }
    }

private:
    const bool ordered_;
    std::mutex mutex_;
    std::map<quint64, QByteArray> held_;
    quint64 next_ = 0;
};

struct Work {
    quint64 seq = 0;
    ServeRequest request;
};

class WorkQueue {
public:
    // Capacity bounds how many requests wait unserved, so memory does not grow with the length of
    // the input.
    explicit WorkQueue(size_t capacity) : capacity_(capacity) {}
    void push(Work work)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Blocks the reading thread while the queue is full, which stops it reading more input
        // until a worker frees a slot.
        room_.wait(lock, [this] { return queue_.size() < capacity_; });
        queue_.push_back(std::move(work));
        lock.unlock();
        ready_.notify_one();
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }
    // Returns nullopt only once the queue is closed and empty, so work pushed before close() is
    // still served.
    std::optional<Work> pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
        if (queue_.empty())
            return std::nullopt;
        Work work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        room_.notify_one();
        return work;
    }

private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Work> queue_;
    bool closed_ = false;
};

// Each form's result for one document, read by this thread (its helper
// process where there is one).
std::vector<ConversionResult> convertOne(const QString &path, const FormOutputs &outputs)
{
    // When Containment is active, the document goes through convertStreamed with a count of 1.
    if (Containment::active())
        return convertStreamed(path, outputs, 1, nullptr);
    std::vector<ConversionResult> results;
    QString note;
    std::vector<QString> texts;
    std::exception_ptr error;
    try {
        // All forms are extracted in one pass, and texts[f] is taken for outputs[f]. An extraction
        // error is kept and rethrown inside each form's callback, so every form's result records
        // the failure instead of the exception leaving this function.
        texts = extractDocumentTexts(path, formsOf(outputs), &note);
    } catch (...) {
        error = std::current_exception();
    }
    for (size_t f = 0; f < outputs.size(); ++f) {
        results.push_back(finishConversion(path, [&]() -> QString {
            if (error)
                std::rethrow_exception(error);
            return std::move(texts[f]);
        }, outputs[f].where));
        results.back().form = outputs[f].form;
        // The extraction note is attached only to forms whose output was created.
        if (results.back().created)
            results.back().note = note;
    }
    return results;
}

// id must already be JSON text, members are given without braces, and extra, when given, starts
// with its own comma.
QByteArray answerLine(const QByteArray &id, const QByteArray &members, const QByteArray &extra = QByteArray())
{
    return "{\"id\":" + id + ',' + members + extra + "}\n";
}

// input must already be JSON text, either a string literal or null. Every member besides reason is
// null, so failed answers keep the same shape.
QByteArray failedMembers(const QByteArray &input, const QString &reason)
{
    return "\"input\":" + input + ",\"output\":null,\"status\":\"failed\",\"reason\":"
           + CliText::jsonString(reason.toUtf8())
           + ",\"note\":null,\"kind\":null,\"pages\":null,\"characters\":null,\"seconds\":null";
}

// One request, converted and answered.
QByteArray serve(const ServeRequest &request, const QString &scratch, quint64 seq)
{
    QElapsedTimer timer;
    timer.start();
    Job job;
    job.name = request.input.toUtf8();
    job.path = request.input;
    const QFileInfo info(job.path);
    if (info.isDir())
        return answerLine(request.id, failedMembers(CliText::jsonString(job.name), QStringLiteral("is a folder, not a document")));
    // A dangling symlink does not exist but is still passed on, so the conversion reports what
    // happens to it.
    if (!info.exists() && !info.isSymLink())
        return answerLine(request.id, failedMembers(CliText::jsonString(job.name), QStringLiteral("no such file or folder")));

    // Inline outputs go through a file of the worker's own, read back and
    // removed: the same bytes the file would have had.
    FormOutputs outputs;
    const QString stem = pathStem(job.path);
    for (const OutputForm::Id id : request.forms) {
        const OutputForm &form = outputForm(id);
        OutputLocation where;
        // Inline files are named from the sequence number and the form's index, for example 7-1
        // followed by the extension for request 7's second form. Since sequence numbers are
        // unique, concurrent workers never share a file.
        if (request.inline_)
            where = OutputLocation{scratch, {}, QStringLiteral("%1-%2%3").arg(seq).arg(outputs.size()).arg(form.extension)};
        else if (request.outputRoot)
            where = OutputLocation{*request.outputRoot, request.outputFolders, stem + form.extension};
        else
            where = outputLocationFor(job.path, form);
        outputs.push_back({id, where});
    }

    // Per-request OCR and writer settings are set on this thread and cleared afterwards, so the
    // next request on the same thread falls back to the defaults.
    Ocr::setThreadSettings(request.ocr);
    setThreadWriterOptions(request.writing);
    const std::vector<ConversionResult> results = convertOne(job.path, outputs);
    Ocr::setThreadSettings(std::nullopt);
    setThreadWriterOptions(std::nullopt);

    // The first failure speaks for the request; the first form's result
    // gives the rest of the status.
    ConversionResult summary = results.empty() ? ConversionResult() : results.front();
    bool allCreated = !results.empty();
    for (const ConversionResult &result : results) {
        if (!result.created) {
            allCreated = false;
            summary.reason = result.reason;
            summary.created = false;
            break;
        }
    }
    QByteArray extra = request.inline_ ? ",\"outputs\":{" : ",\"files\":{";
    for (size_t f = 0; f < results.size(); ++f) {
        if (f)
            extra += ',';
        extra += CliText::jsonString(outputForm(outputs[f].form).key.toUtf8()) + ':';
        if (!results[f].created) {
            extra += "null";
        } else if (request.inline_) {
            // The scratch file is removed whether or not it could be read. If it cannot be read,
            // the form's content is an empty string.
            QFile file(results[f].output);
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            file.remove();
            extra += CliText::jsonString(bytes);
        } else {
            extra += CliText::jsonString(QFile::encodeName(results[f].output));
        }
    }
    extra += '}';
    if (request.inline_)
        summary.output.clear();
    const Status status = allCreated ? Status::Created : Status::Failed;
    QByteArray members = jsonMembers(job, status, summary, OutputLocation(), timer.nsecsElapsed() / 1e9);
    // The span from "output": up to ,"status" is replaced with a null output, so the scratch
    // file's path never appears in the answer.
    if (request.inline_ && allCreated)
        members.replace(members.indexOf("\"output\":"), members.indexOf(",\"status\"") - members.indexOf("\"output\":"),
                        "\"output\":null");
    return answerLine(request.id, members, extra);
}

} // namespace

int serveRequests(const CliOptions &options)
{
    // The QTemporaryDir removes the folder and any leftover files when the function returns.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quodex-serve-XXXXXX"));
    if (!scratch.isValid()) {
        writeOut(stderr, "quodex-convert: cannot create a temporary folder: " + scratch.errorString().toUtf8() + "\n");
        return 2;
    }
    std::optional<QString> outputDir;
    if (options.outputDir) {
        // The folder name must survive Qt's decoding unchanged; otherwise files would be written
        // somewhere other than the named folder.
        if (!CliText::isLosslessName(*options.outputDir)) {
            writeOut(stderr, "quodex-convert: " + CliText::lineField(*options.outputDir) + ": the folder name is not valid UTF-8\n");
            return 2;
        }
        outputDir = CliText::decodeName(*options.outputDir);
        if (!QFileInfo(*outputDir).isDir() && !QDir().mkpath(*outputDir)) {
            writeOut(stderr, "quodex-convert: cannot create the folder " + CliText::lineField(*options.outputDir) + "\n");
            return 2;
        }
    }
    ServeDefaults defaults;
    defaults.forms = options.forms;
    defaults.ocr = Ocr::settings();
    defaults.writing = writerOptions();
    defaults.outputDir = outputDir;
    // Installed OCR languages are read once and captured by value, so each request's "ocr-lang" is
    // checked without rescanning the folder.
    const QStringList languages = Ocr::installedLanguages(Ocr::dataFolder());
    defaults.languageProblem = [languages](const QString &wanted) { return Ocr::languageProblem(wanted, languages); };

    Answers answers(options.ordered);
    WorkQueue queue(size_t(2 * options.threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < options.threads; ++t) {
        // The captured queue, answers and scratch folder outlive every worker because all workers
        // are joined before the function returns.
        workers.emplace_back([&] {
            while (std::optional<Work> work = queue.pop()) {
                QByteArray line;
                try {
                    line = serve(work->request, scratch.path(), work->seq);
                } catch (const std::exception &e) {
                    line = answerLine(work->request.id, failedMembers(CliText::jsonString(work->request.input.toUtf8()),
                                                                      QString::fromUtf8(e.what())));
                }
                answers.put(work->seq, line);
            }
            // Runs once the queue is closed and drained, just before the thread ends.
            Containment::endThreadHelper();
        });
    }

    // Lines of any length are read whole; a line is one request.
    QByteArray pending;
    quint64 seq = 0;
    char buffer[64 * 1024];
    bool ended = false;
    while (!ended) {
#ifdef Q_OS_WIN
        const int n = _read(_fileno(stdin), buffer, sizeof buffer);
#else
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
#endif
        // A read interrupted by a signal is retried. Any other error is treated like end of input.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            // A final line without a line feed gets one, so it is still parsed as a request.
            if (!pending.trimmed().isEmpty())
                pending += '\n';
        } else {
            pending.append(buffer, int(n));
        }
        int start = 0;
        for (int end; (end = pending.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArray line = pending.mid(start, end - start);
            // Blank lines get no sequence number and no answer.
            if (line.trimmed().isEmpty())
                continue;
            // Refused requests also take a number, so ordered answers keep the input's order.
            const quint64 mine = seq++;
            ParsedRequest parsed = parseServeRequest(line, defaults);
            if (!parsed.error.isEmpty()) {
                // The id and input are reported as far as parsing got. A missing input is written
                // as JSON null.
                answers.put(mine, answerLine(parsed.request.id,
                                             failedMembers(parsed.request.input.isNull() ? QByteArray("null")
                                                                                         : CliText::jsonString(parsed.request.input.toUtf8()),
                                                           parsed.error)));
                continue;
            }
            queue.push({mine, std::move(parsed.request)});
        }
        // Only complete lines are consumed. For "a\nb", request a is handled and "b" stays in
        // pending until more input arrives.
        pending.remove(0, start);
    }
    queue.close();
    for (std::thread &worker : workers)
        worker.join();
    // The status is 0 even when some requests failed, because each failure is reported in its own
    // answer.
    return 0;
}
