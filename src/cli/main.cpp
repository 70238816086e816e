// quodex-convert: the conversion of the window, for scripts and batch work.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <QtGlobal> // Q_OS_WIN for the includes below

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "extraction_process.h"
#include "helper_FileIO.h"
#include "ocr_settings.h"
#include "output_claims.h"
#ifdef QUODEX_PDF_IN_PROCESS
#include "helper_DOCXtoText.h"
#include "install_formats.h"
#include "helper_PDFtoText.h"
#endif
#include "jobs.h"
#include "options.h"
#include "text_encoding.h"
#include "update_record.h"
#include "usage_text.h"

namespace {

enum ExitCode { kAllCreated = 0, kSomeFailed = 1, kUsageError = 2 };

void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    writeOut(stderr, "quodex-convert: " + message.toUtf8() + "\n\n" + kUsageText);
    return kUsageError;
}

// A problem that keeps the run from starting, though the command line is fine.
int cannotStart(const QByteArray &message)
{
    writeOut(stderr, "quodex-convert: " + message + "\n");
    return kUsageError;
}

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

// The whole --files-from list ("-": standard input).
std::optional<QByteArray> readList(const QByteArray &name, QString *problem)
{
    QFile file;
    bool opened;
    if (name == "-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(QFile::decodeName(name));
        opened = file.open(QIODevice::ReadOnly);
    }
    QByteArray list;
    if (opened)
        list = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        *problem = file.errorString();
        return std::nullopt;
    }
    return list;
}

int convertToStdout(const QByteArray &name, int threads)
{
    const QString path = CliText::decodeName(name);
    try {
        if (!CliText::isLosslessName(name))
            throw ExtractionError(QStringLiteral("the file name is not valid UTF-8"));
        if (QFileInfo(path).isDir())
            throw ExtractionError(QStringLiteral("is a folder, not a document"));
        const QString text = extractDocumentTextParallel(path, threads);
#ifdef Q_OS_WIN
        _setmode(_fileno(stdout), _O_BINARY); // the line ends are already the platform's
#endif
        writeOut(stdout, encodeOutputText(text, platformLineTerminator()));
        return kAllCreated;
    } catch (const std::exception &e) {
        writeOut(stderr, "quodex-convert: " + CliText::lineField(name) + ": "
                             + CliText::lineField(QByteArray(e.what())) + "\n");
        return kSomeFailed;
    }
}

enum class Status { Created, Failed, Skipped };

QByteArray kindName(const QString &path)
{
    if (const Format *format = formatFor(path))
        return '"' + format->key.toUtf8() + '"';
    return "null";
}

// A document's line for one form; skipped names where that form's file is.
QByteArray tabLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped)
{
    QByteArray line = CliText::lineField(job.name) + '\t';
    switch (status) {
    case Status::Created:
        line += CliText::lineField(QFile::encodeName(result.output)) + "\tCreated";
        if (!result.note.isEmpty())
            line += '\t' + CliText::lineField(result.note.toUtf8());
        return line + '\n';
    case Status::Skipped:
        return line + CliText::lineField(QFile::encodeName(skipped.path())) + "\tSkipped\n";
    case Status::Failed:
        break;
    }
    return line + "-\tFailed\t" + CliText::lineField(result.reason.toUtf8()) + '\n';
}

QByteArray jsonLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped,
                    std::optional<double> seconds)
{
    const auto number = [](qint64 n) { return n < 0 ? QByteArray("null") : QByteArray::number(n); };
    QByteArray output = "null";
    if (status == Status::Created)
        output = CliText::jsonString(QFile::encodeName(result.output));
    else if (status == Status::Skipped)
        output = CliText::jsonString(QFile::encodeName(skipped.path()));
    const char *statusName = status == Status::Created ? "created" : status == Status::Skipped ? "skipped" : "failed";
    return "{\"input\":" + CliText::jsonString(job.name) + ",\"output\":" + output + ",\"status\":\"" + statusName
           + "\",\"reason\":" + (status == Status::Failed ? CliText::jsonString(result.reason.toUtf8()) : "null")
           + ",\"note\":" + (status == Status::Created && !result.note.isEmpty() ? CliText::jsonString(result.note.toUtf8()) : "null")
           + ",\"kind\":" + kindName(job.path) + ",\"pages\":" + number(result.pages)
           + ",\"characters\":" + number(status == Status::Created ? result.characters : -1)
           + ",\"seconds\":" + (seconds ? QByteArray::number(*seconds, 'f', 3) : QByteArray("null")) + "}\n";
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments as the system gave them: Qt's decoded copies cannot tell
    // a name that is not valid UTF-8 from its replacement characters.
    std::vector<QByteArray> arguments;
    for (int a = 1; a < argc; ++a)
        arguments.emplace_back(argv[a]);
    QCoreApplication app(argc, argv);
#ifdef QUODEX_PDF_IN_PROCESS
    installFormats(); // no helper processes on this system
#endif

    const CliOptions options = parseArguments(arguments, ConversionEngine::defaultThreads());
    if (options.help) {
        writeOut(stdout, kUsageText);
        return kAllCreated;
    }
    if (options.version) {
        writeOut(stdout, "quodex-convert " QUODEX_VERSION "\n");
        return kAllCreated;
    }
    if (!options.error.isEmpty())
        return usageError(options.error);
    if (options.ocrLanguages) {
        const QStringList installed = Ocr::installedLanguages(Ocr::dataFolder());
        if (*options.ocrLanguages == QLatin1String("help")) {
            QByteArray list;
            for (const QString &language : installed)
                list += language.toUtf8() + '\n';
            writeOut(stdout, list);
            return kAllCreated;
        }
        if (const QString problem = Ocr::languageProblem(*options.ocrLanguages, installed); !problem.isEmpty())
            return usageError(problem);
    }
    Ocr::Settings ocr;
    if (options.ocrMode)
        ocr.mode = *Ocr::parseMode(*options.ocrMode);
    if (options.ocrLanguages)
        ocr.languages = *options.ocrLanguages;
    Ocr::setSettings(ocr);
    setCurrentOutputForm(options.forms.front()); // for --stdout
    setWriterOptions(options.writing);
    setKeepExtension(options.keepExtension);
    if (options.timeLimitSeconds)
        Containment::setTimeLimitSeconds(*options.timeLimitSeconds);
    // Without its helper a stalled document would stall the run and a
    // crashing one would end it: better no run at all.
    if (const QString problem = Containment::helperProblem(); !problem.isEmpty())
        return cannotStart(problem.toUtf8());
    // The first helper loads while the arguments are gathered and scanned:
    // the zygote when several threads will want helpers, each then a fork
    // of it, else a helper of its own for the one thread.
    const bool oneDocument = options.toStdout
        || (options.paths.size() == 1 && !options.filesFrom && QFileInfo(QFile::decodeName(options.paths.front())).isFile());
    if (options.threads < 2 || oneDocument || !Containment::startZygote())
        Containment::warmUp(1);
    if (options.toStdout)
        return convertToStdout(options.paths.front(), options.threads);

    std::vector<Argument> inputs;
    for (const QByteArray &path : options.paths)
        inputs.push_back({path, false});
    if (options.filesFrom) {
        QString problem;
        const std::optional<QByteArray> list = readList(*options.filesFrom, &problem);
        if (!list)
            return cannotStart("cannot read " + CliText::lineField(*options.filesFrom) + ": " + problem.toUtf8());
        for (const QByteArray &path : splitFileList(*list, options.nullSeparated))
            inputs.push_back({path, true});
    }
    std::optional<QString> outputDir;
    if (options.outputDir) {
        if (!CliText::isLosslessName(*options.outputDir))
            return cannotStart(CliText::lineField(*options.outputDir) + ": the folder name is not valid UTF-8");
        outputDir = CliText::decodeName(*options.outputDir);
        if (!QFileInfo(*outputDir).isDir() && !QDir().mkpath(*outputDir))
            return cannotStart("cannot create the folder " + CliText::lineField(*options.outputDir));
    }

    // Every form from one reading of each document: its lines come together,
    // one for each form in the order given.
    const Forms &forms = options.forms;
    std::vector<Job> jobs = collectJobs(inputs, outputDir, forms);
    if (options.shard) {
        std::vector<Job> mine;
        for (Job &job : jobs) {
            if (shardOf(job.shardKey, options.shard->n) == options.shard->k)
                mine.push_back(std::move(job));
        }
        jobs = std::move(mine);
    }

    // A form's record of its own: with --output-dir two forms' files share
    // a folder.
    std::vector<UpdateRecord> records;
    for (const OutputForm::Id formId : forms) {
        QString recordName = options.shard ? QStringLiteral(".quodex-state-%1-of-%2").arg(options.shard->k).arg(options.shard->n)
                                           : QStringLiteral(".quodex-state");
        if (formId != OutputForm::Id::Text)
            recordName += QLatin1Char('-') + outputForm(formId).key;
        records.emplace_back(QUODEX_VERSION, recordName);
    }
    // Of each document, the forms written (the others are up to date).
    std::vector<std::vector<bool>> upToDate(jobs.size(), std::vector<bool>(forms.size(), false));
    QStringList documents;
    QHash<QString, FormOutputs> outputs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job &job = jobs[i];
        if (!job.failure.isEmpty())
            continue;
        if (options.update) {
            if (const std::optional<FileStamp> stamp = regularFileStamp(job.path, Links::Follow)) {
                job.stamp = *stamp;
                for (size_t f = 0; f < forms.size(); ++f)
                    upToDate[i][f] = records[f].upToDate(job.wheres[f], pathFileName(job.path), job.stamp);
            }
        }
        FormOutputs wanted;
        for (size_t f = 0; f < forms.size(); ++f) {
            if (!upToDate[i][f])
                wanted.push_back({forms[f], job.wheres[f]});
        }
        // Documents the run knows to fail, or to be up to date, are not
        // handed to the engine.
        if (wanted.empty())
            continue;
        documents << job.path;
        outputs.insert(job.path, wanted);
    }

    ConversionEngine::Options engineOptions;
    engineOptions.threads = options.threads;
    engineOptions.forms = forms;
    // Nothing stops this loop early, so each thread may write what it
    // extracted; files that two documents share are still written in order.
    engineOptions.writeAhead = true;
    engineOptions.outputsFor = [outputs](const QString &path) { return outputs.value(path); };
    ConversionEngine engine(documents, engineOptions);

    int created = 0;
    int failed = 0;
    int skipped = 0;
    const bool showProgress = stderrIsTerminal();
    const auto saveRecords = [&records] {
        for (UpdateRecord &record : records) {
            for (const QString &problem : record.save())
                writeOut(stderr, "quodex-convert: " + CliText::lineField(problem.toUtf8()) + "\n");
        }
    };
    QElapsedTimer sinceSaved;
    sinceSaved.start();
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job &job = jobs[i];
        if (showProgress)
            writeOut(stderr, QStringLiteral("[%1/%2] ").arg(i + 1).arg(jobs.size()).toUtf8()
                                 + CliText::lineField(job.name) + "\n");
        std::vector<ConversionResult> results;
        std::optional<double> seconds = 0;
        if (!job.failure.isEmpty()) {
            for (size_t f = 0; f < forms.size(); ++f) {
                ConversionResult failure;
                failure.input = job.path;
                failure.reason = job.failureOf(f);
                results.push_back(failure);
            }
        } else if (std::find(upToDate[i].begin(), upToDate[i].end(), false) != upToDate[i].end()) {
            QElapsedTimer waited;
            waited.start();
            // Extracted ahead on the engine's threads, written here in order.
            results = engine.convertNextForms();
            seconds = waited.nsecsElapsed() / 1e9;
        }
        QByteArray lines;
        for (size_t f = 0, next = 0; f < forms.size(); ++f) {
            Status status = Status::Failed;
            ConversionResult result;
            if (job.failure.isEmpty() && upToDate[i][f]) {
                status = Status::Skipped;
                ++skipped;
            } else {
                result = next < results.size() ? results[next++] : ConversionResult();
                if (result.created) {
                    status = Status::Created;
                    ++created;
                    if (options.update)
                        records[f].recordCreated(job.wheres[f], pathFileName(job.path), job.stamp);
                } else {
                    ++failed;
                }
            }
            const OutputLocation where = f < job.wheres.size() ? job.wheres[f] : OutputLocation();
            lines += options.json ? jsonLine(job, status, result, where, status == Status::Skipped ? std::nullopt : seconds)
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
    if (options.update)
        saveRecords();
    if (options.update) {
        writeOut(stderr, QStringLiteral("%1 created, %2 failed, %3 up to date\n")
                             .arg(created).arg(failed).arg(skipped).toUtf8());
    } else {
        writeOut(stderr, QStringLiteral("%1 created, %2 failed\n").arg(created).arg(failed).toUtf8());
    }
    return failed == 0 ? kAllCreated : kSomeFailed;
}
