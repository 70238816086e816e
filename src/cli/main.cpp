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
#include "content_detection.h"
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
#include "options.h"
#include "result_lines.h"
#include "run.h"
#include "serve.h"
#include "text_encoding.h"
#include "usage_text.h"

namespace {

enum ExitCode { kAllCreated = 0, kSomeFailed = 1, kUsageError = 2 };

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
    // One PDF: its helper need load no other format's libraries.
    if (oneDocument && Detection::readsAsPaged(QFile::decodeName(options.paths.front())))
        Containment::choosePdfHelper();
    if (options.threads < 2 || oneDocument || !Containment::startZygote())
        Containment::warmUp(1);
    if (options.toStdout)
        return convertToStdout(options.paths.front(), options.threads);

    if (options.serve)
        return serveRequests(options);
    return runConversions(options, QUODEX_VERSION);
}
