#include "run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "ExtractionError.h"
#include "conversionengine.h"
#include "extraction_process.h"
#include "helper_FileIO.h"
#include "jobs.h"
#include "language.h"
#include "result_lines.h"
#include "text_encoding.h"
#include "update_record.h"

namespace {

// The entries of a --files-from list as they arrive: read() hands over what
// the pipe holds, where a buffered stream would wait for a full buffer.
class ListReader {
public:
    ListReader(int fd, char separator) : fd_(fd), separator_(separator) {}

    // The next non-empty entry; nothing at the end (or on an error, see
    // problem()).
    std::optional<QByteArray> next()
    {
        for (;;) {
            const int end = pending_.indexOf(separator_, scanned_);
            if (end >= 0) {
                QByteArray entry = pending_.left(end);
                pending_.remove(0, end + 1);
                scanned_ = 0;
                if (!entry.isEmpty())
                    return entry;
                continue;
            }
            scanned_ = pending_.size();
            if (ended_) {
                if (pending_.isEmpty())
                    return std::nullopt;
                QByteArray entry = pending_;
                pending_.clear();
                scanned_ = 0;
                return entry;
            }
            char buffer[64 * 1024];
#ifdef Q_OS_WIN
            const int n = _read(fd_, buffer, sizeof buffer);
#else
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
#endif
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                problem_ = QString::fromLocal8Bit(std::strerror(errno));
            if (n <= 0)
                ended_ = true;
            else
                pending_.append(buffer, int(n));
        }
    }

    const QString &problem() const { return problem_; }

private:
    int fd_;
    char separator_;
    QByteArray pending_;
    int scanned_ = 0;
    bool ended_ = false;
    QString problem_;
};

// A document on its way to its lines, in the order of the arguments.
struct Pending {
    Job job;
    std::vector<bool> upToDate; // for each form
    bool converted = false;     // handed to the engine
};

// Between the thread that reads the list and the one that writes the lines:
// a few entries, so that the list is never held.
class PendingQueue {
public:
    explicit PendingQueue(size_t capacity) : capacity_(capacity) {}

    void push(Pending pending)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < capacity_; });
        queue_.push_back(std::move(pending));
        lock.unlock();
        ready_.notify_one();
    }

    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
    }

    std::optional<Pending> pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
        if (queue_.empty())
            return std::nullopt;
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        room_.notify_one();
        return pending;
    }

private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Pending> queue_;
    bool closed_ = false;
};

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

} // namespace

int runConversions(const CliOptions &options, const QByteArray &version)
{
    Language::setCountingWords(options.json);
    // The list is opened before anything is converted: a list that cannot
    // be read is a run that cannot start.
    int listFd = -1;
    if (options.filesFrom) {
        if (*options.filesFrom == "-") {
#ifdef Q_OS_WIN
            listFd = _fileno(stdin);
            _setmode(listFd, _O_BINARY);
#else
            listFd = STDIN_FILENO;
#endif
        } else {
#ifdef Q_OS_WIN
            listFd = _wopen(reinterpret_cast<const wchar_t *>(QFile::decodeName(*options.filesFrom).utf16()),
                            _O_RDONLY | _O_BINARY);
#else
            listFd = ::open(options.filesFrom->constData(), O_RDONLY | O_CLOEXEC);
#endif
            if (listFd < 0) {
                writeOut(stderr, "quodex-convert: cannot read " + CliText::lineField(*options.filesFrom) + ": "
                                     + QByteArray(std::strerror(errno)) + "\n");
                return 2;
            }
        }
    }
    std::optional<QString> outputDir;
    if (options.outputDir) {
        const auto cannot = [](const QByteArray &message) {
            writeOut(stderr, "quodex-convert: " + message + "\n");
            return 2;
        };
        if (!CliText::isLosslessName(*options.outputDir))
            return cannot(CliText::lineField(*options.outputDir) + ": the folder name is not valid UTF-8");
        outputDir = CliText::decodeName(*options.outputDir);
        if (!QFileInfo(*outputDir).isDir() && !QDir().mkpath(*outputDir))
            return cannot("cannot create the folder " + CliText::lineField(*options.outputDir));
    }

    // Every form from one reading of each document: its lines come together,
    // one for each form in the order given.
    const Forms &forms = options.forms;
    // A form's record of its own: with --output-dir two forms' files share
    // a folder.
    std::vector<UpdateRecord> records;
    for (const OutputForm::Id formId : forms) {
        QString recordName = options.shard ? QStringLiteral(".quodex-state-%1-of-%2").arg(options.shard->k).arg(options.shard->n)
                                           : QStringLiteral(".quodex-state");
        if (formId != OutputForm::Id::Text)
            recordName += QLatin1Char('-') + outputForm(formId).key;
        records.emplace_back(version, recordName);
    }
    std::mutex recordsMutex; // the reading thread asks, the writing one records

    ConversionEngine::Options engineOptions;
    engineOptions.threads = options.threads;
    engineOptions.forms = forms;
    // Nothing stops this loop early, so each thread may write what it
    // extracted; files that two documents share are still written in order.
    engineOptions.writeAhead = true;
    ConversionEngine engine(engineOptions);

    // The arguments' documents are counted for the progress; a list's are
    // not known before its end.
    JobCollector collector(outputDir, forms);
    std::vector<Job> argumentJobs;
    for (const QByteArray &path : options.paths) {
        std::vector<Job> found = collector.jobsOf({path, false});
        std::move(found.begin(), found.end(), std::back_inserter(argumentJobs));
    }
    const size_t known = options.filesFrom ? 0 : argumentJobs.size();

    PendingQueue queue(size_t(64 + 4 * options.threads));
    QString listProblem;
    std::thread reader([&] {
        const auto handOn = [&](Job job) {
            if (options.shard && shardOf(job.shardKey, options.shard->n) != options.shard->k)
                return;
            Pending pending;
            pending.upToDate.assign(forms.size(), false);
            if (job.failure.isEmpty()) {
                if (options.update) {
                    if (const std::optional<FileStamp> stamp = regularFileStamp(job.path, Links::Follow)) {
                        job.stamp = *stamp;
                        std::lock_guard<std::mutex> lock(recordsMutex);
                        for (size_t f = 0; f < forms.size(); ++f)
                            pending.upToDate[f] = records[f].upToDate(job.wheres[f], pathFileName(job.path), job.stamp);
                    }
                }
                FormOutputs wanted;
                for (size_t f = 0; f < forms.size(); ++f) {
                    if (!pending.upToDate[f])
                        wanted.push_back({forms[f], job.wheres[f]});
                }
                // Documents the run knows to fail, or to be up to date, are
                // not handed to the engine.
                if (!wanted.empty()) {
                    engine.add(job.path, wanted);
                    pending.converted = true;
                }
            }
            pending.job = std::move(job);
            queue.push(std::move(pending));
        };
        for (Job &job : argumentJobs)
            handOn(std::move(job));
        argumentJobs.clear();
        if (listFd >= 0) {
            ListReader list(listFd, options.nullSeparated ? '\0' : '\n');
            while (const std::optional<QByteArray> entry = list.next()) {
                for (Job &job : collector.jobsOf({*entry, true}))
                    handOn(std::move(job));
            }
            listProblem = list.problem();
#ifndef Q_OS_WIN
            if (listFd != STDIN_FILENO)
                ::close(listFd);
#endif
        }
        engine.close();
        queue.close();
    });

    int created = 0;
    int failed = 0;
    int skipped = 0;
    const bool showProgress = stderrIsTerminal();
    const auto saveRecords = [&] {
        std::lock_guard<std::mutex> lock(recordsMutex);
        for (UpdateRecord &record : records) {
            for (const QString &problem : record.save())
                writeOut(stderr, "quodex-convert: " + CliText::lineField(problem.toUtf8()) + "\n");
        }
    };
    QElapsedTimer sinceSaved;
    sinceSaved.start();
    size_t count = 0;
    while (std::optional<Pending> pending = queue.pop()) {
        const Job &job = pending->job;
        ++count;
        if (showProgress) {
            const QString place = known ? QStringLiteral("[%1/%2] ").arg(count).arg(known) : QStringLiteral("[%1] ").arg(count);
            writeOut(stderr, place.toUtf8() + CliText::lineField(job.name) + "\n");
        }
        std::vector<ConversionResult> results;
        std::optional<double> seconds = 0;
        if (!job.failure.isEmpty()) {
            for (size_t f = 0; f < forms.size(); ++f) {
                ConversionResult failure;
                failure.input = job.path;
                failure.reason = job.failureOf(f);
                results.push_back(failure);
            }
        } else if (pending->converted) {
            QElapsedTimer waited;
            waited.start();
            // Extracted ahead on the engine's threads, written here in order.
            results = engine.convertNextForms();
            seconds = waited.nsecsElapsed() / 1e9;
        }
        // What the document is, read apart by a helper (and only for --json):
        // the text form's own run pays nothing for it.
        std::optional<DocumentInfo> info;
        if (options.json && job.failure.isEmpty()) {
            const bool read = std::any_of(results.begin(), results.end(), [](const ConversionResult &r) { return r.created; })
                || std::find(pending->upToDate.begin(), pending->upToDate.end(), true) != pending->upToDate.end();
            if (read) {
                try {
                    info = Containment::describe(job.path, true);
                } catch (const ExtractionError &) {
                    info = DocumentInfo(); // its fields null, as for a document that gives none
                }
            }
        }
        QByteArray lines;
        for (size_t f = 0, next = 0; f < forms.size(); ++f) {
            Status status = Status::Failed;
            ConversionResult result;
            if (job.failure.isEmpty() && pending->upToDate[f]) {
                status = Status::Skipped;
                ++skipped;
            } else {
                result = next < results.size() ? results[next++] : ConversionResult();
                if (result.created) {
                    status = Status::Created;
                    ++created;
                    if (options.update) {
                        std::lock_guard<std::mutex> lock(recordsMutex);
                        records[f].recordCreated(job.wheres[f], pathFileName(job.path), job.stamp);
                    }
                } else {
                    ++failed;
                }
            }
            const OutputLocation where = f < job.wheres.size() ? job.wheres[f] : OutputLocation();
            lines += options.json ? jsonLine(job, status, result, where, status == Status::Skipped ? std::nullopt : seconds,
                                             info ? &*info : nullptr)
                                  : tabLine(job, status, result, where);
        }
        writeOut(stdout, lines);
        // A run cut short loses at most a few seconds of its record: those
        // documents are converted again next time.
        if (options.update && sinceSaved.elapsed() > 5000) {
            saveRecords();
            sinceSaved.restart();
        }
    }
    reader.join();
    if (options.update)
        saveRecords();
    if (!listProblem.isEmpty())
        writeOut(stderr, "quodex-convert: cannot read " + CliText::lineField(*options.filesFrom) + ": "
                             + CliText::lineField(listProblem.toUtf8()) + "\n");
    if (options.update) {
        writeOut(stderr, QStringLiteral("%1 created, %2 failed, %3 up to date\n")
                             .arg(created).arg(failed).arg(skipped).toUtf8());
    } else {
        writeOut(stderr, QStringLiteral("%1 created, %2 failed\n").arg(created).arg(failed).toUtf8());
    }
    if (!listProblem.isEmpty())
        return 2;
    return failed == 0 ? 0 : 1;
}
