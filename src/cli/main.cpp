// quodex-convert: the conversion of the window, for scripts and batch work.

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
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "helper_ExtractionProcess.h"
#include "helper_FileIO.h"
#ifdef QUODEX_PDF_IN_PROCESS
#include "helper_PDFtoText.h"
#endif

namespace {

const char kUsage[] =
    "Usage: quodex-convert [options] PATH...\n"
    "Converts PDF and DOCX documents into UTF-8 text files, FOLDER/txt/STEM.txt\n"
    "beside each document. A folder is searched recursively for .pdf and .docx\n"
    "files (any case), which are converted in natural order.\n"
    "\n"
    "Options:\n"
    "  -j, --jobs N convert N documents at a time, and share the pages of a\n"
    "               long PDF among N threads (default: the number of cores);\n"
    "               the output is the same for every N\n"
    "  --stdout     write the text of one document to standard output\n"
    "               instead of a file\n"
    "  --time-limit S\n"
    "               fail a document that takes longer than S seconds to\n"
    "               read (default 120)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of options: every later argument is a PATH\n"
    "\n"
    "Standard output gets one line per document, in the order given:\n"
    "  INPUT<TAB>OUTPUT<TAB>Created\n"
    "  INPUT<TAB>-<TAB>Failed<TAB>REASON\n"
    "A tab, line feed or other control character in a path is written as \\t,\n"
    "\\n, \\r or \\xHH, so that every document keeps to its one line.\n"
    "Standard error gets the summary \"N created, M failed\", and the progress\n"
    "when it is a terminal.\n"
    "\n"
    "Exit status: 0 when every document was created, 1 when any failed,\n"
    "2 for a usage error.\n";

enum ExitCode { kAllCreated = 0, kSomeFailed = 1, kUsageError = 2 };

void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &message)
{
    writeOut(stderr, "quodex-convert: " + message.toUtf8() + "\n\n" + kUsage);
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

// Keeps each result on one line of the tab-separated output.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

// A path as the output shows it: its control characters escaped, so that a
// file name with a line feed or a tab cannot split or shift a line.
QByteArray linePath(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u >= 0x20 && u != 0x7f)
            out += c;
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return out;
}

struct Job {
    QString path;
    QString failure; // set when the path cannot be a document at all
};

// The documents of the arguments: files as given, folders expanded.
std::vector<Job> collectJobs(const QStringList &paths)
{
    std::vector<Job> jobs;
    FileIO io;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found;
            FileWalker walker = io.walkFilePaths(path);
            while (const std::optional<QString> file = walker.next()) {
                if (documentKind(*file) != DocumentKind::Unsupported)
                    found << *file;
            }
            for (const QString &file : FileIO::natural_sort(found))
                jobs.push_back({file, QString()});
        } else if (!info.exists() && !info.isSymLink()) {
            jobs.push_back({path, QStringLiteral("no such file or folder")});
        } else {
            jobs.push_back({path, QString()});
        }
    }
    return jobs;
}

// The N of -j N: a whole number from 1 up.
std::optional<int> jobCount(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return n;
}

int convertToStdout(const QString &path, int threads)
{
    try {
        if (QFileInfo(path).isDir())
            throw ExtractionError(QStringLiteral("is a folder, not a document"));
        const QString text = extractDocumentTextParallel(path, threads);
#ifdef Q_OS_WIN
        _setmode(_fileno(stdout), _O_BINARY); // the line ends are already the platform's
#endif
        writeOut(stdout, encodeOutputText(text, platformLineTerminator()));
        return kAllCreated;
    } catch (const std::exception &e) {
        writeOut(stderr, "quodex-convert: " + QFile::encodeName(path) + ": "
                             + oneLine(QString::fromUtf8(e.what())).toUtf8() + "\n");
        return kSomeFailed;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef QUODEX_PDF_IN_PROCESS
    installPdfReader(); // no helper processes on this system
#endif
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QStringList paths;
    bool toStdout = false;
    bool optionsEnded = false;
    int threads = ConversionEngine::defaultThreads();
    for (int a = 0; a < arguments.size(); ++a) {
        const QString &arg = arguments.at(a);
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            paths << arg;
        } else if (arg.startsWith(QLatin1String("-j")) || arg == QLatin1String("--jobs")
                   || arg.startsWith(QLatin1String("--jobs="))) {
            // -j N, -jN, --jobs N, --jobs=N
            const bool separate = arg == QLatin1String("-j") || arg == QLatin1String("--jobs");
            if (separate && a + 1 == arguments.size())
                return usageError(QStringLiteral("%1 needs a number").arg(arg));
            const QString value = separate ? arguments.at(++a) : arg.mid(arg.startsWith(QLatin1String("-j")) ? 2 : 7);
            const std::optional<int> n = jobCount(value);
            if (!n)
                return usageError(QStringLiteral("%1 needs a whole number from 1 up, not \"%2\"").arg(arg, value));
            threads = *n;
        } else if (arg == QLatin1String("--time-limit") || arg.startsWith(QLatin1String("--time-limit="))) {
            const bool separate = arg == QLatin1String("--time-limit");
            if (separate && a + 1 == arguments.size())
                return usageError(QStringLiteral("%1 needs a number").arg(arg));
            const QString value = separate ? arguments.at(++a) : arg.mid(13);
            const std::optional<int> seconds = jobCount(value); // a whole number from 1 up, too
            if (!seconds)
                return usageError(QStringLiteral("%1 needs a whole number from 1 up, not \"%2\"").arg(arg, value));
            Containment::setTimeLimitSeconds(*seconds);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            writeOut(stdout, kUsage);
            return kAllCreated;
        } else if (arg == QLatin1String("--version")) {
            writeOut(stdout, "quodex-convert " QUODEX_VERSION "\n");
            return kAllCreated;
        } else if (arg == QLatin1String("--stdout")) {
            toStdout = true;
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    if (paths.isEmpty())
        return usageError(QStringLiteral("no PATH given"));
    // Without its helper a stalled document would stall the run and a
    // crashing one would end it: better no run at all.
    if (const QString problem = Containment::helperProblem(); !problem.isEmpty()) {
        writeOut(stderr, "quodex-convert: " + problem.toUtf8() + "\n");
        return kUsageError;
    }
    if (toStdout) {
        if (paths.size() != 1)
            return usageError(QStringLiteral("--stdout takes exactly one document"));
        return convertToStdout(paths.first(), threads);
    }

    const std::vector<Job> jobs = collectJobs(paths);
    QStringList documents;
    // A path that is no document at all is not handed to the engine; its
    // empty stand-in fails at once.
    for (const Job &job : jobs)
        documents << (job.failure.isEmpty() ? job.path : QString());
    ConversionEngine::Options options;
    options.threads = threads;
    // Nothing stops this loop early, so each thread may write what it
    // extracted; files that two documents share are still written in order.
    options.writeAhead = true;
    ConversionEngine engine(documents, options);
    const bool showProgress = stderrIsTerminal();
    int created = 0;
    int failed = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job &job = jobs[i];
        if (showProgress)
            writeOut(stderr, QStringLiteral("[%1/%2] ").arg(i + 1).arg(jobs.size()).toUtf8()
                                 + linePath(job.path) + "\n");
        // Extracted ahead on the engine's threads, written here in order.
        ConversionResult result = engine.convertNext();
        if (!job.failure.isEmpty()) {
            result = ConversionResult();
            result.input = job.path;
            result.reason = job.failure;
        }
        QByteArray line = linePath(result.input) + '\t';
        if (result.created) {
            ++created;
            line += linePath(result.output) + "\tCreated\n";
        } else {
            ++failed;
            line += "-\tFailed\t" + oneLine(result.reason).toUtf8() + '\n';
        }
        writeOut(stdout, line);
    }
    writeOut(stderr, QStringLiteral("%1 created, %2 failed\n").arg(created).arg(failed).toUtf8());
    return failed == 0 ? kAllCreated : kSomeFailed;
}
