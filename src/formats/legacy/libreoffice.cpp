#include "libreoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#endif

#include "ExtractionError.h"
#include "readers.h"

namespace {

// LibreOffice with a new profile asks to be started again (what its
// launcher does): the exit status of that request.
constexpr int kRestartRequested = 81;
// Where no helper's stall limit watches (the tests, systems without helper
// processes), a conversion that hangs still ends.
constexpr int kLongestMs = 10 * 60 * 1000;

// The converter dies with the process that started it, so that a helper
// stopped or killed for its stall limit leaves no LibreOffice behind.
class DyingProcess : public QProcess {
protected:
    void setupChildProcess() override
    {
#ifdef Q_OS_LINUX
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    }
};

} // namespace

QString LibreOffice::binaryBeside(const QString &sofficeResolved)
{
    if (sofficeResolved.isEmpty())
        return QString();
    const QFileInfo launcher(sofficeResolved);
    return launcher.dir().filePath(QStringLiteral("soffice.bin"));
}

QString LibreOffice::program()
{
    if (qEnvironmentVariableIsSet("QUODEX_LIBREOFFICE")) {
        const QString given = qEnvironmentVariable("QUODEX_LIBREOFFICE");
        return QFileInfo(given).isExecutable() ? given : QString();
    }
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!onPath.isEmpty())
        candidates << binaryBeside(QFileInfo(onPath).canonicalFilePath());
    candidates << QStringLiteral("/usr/lib/libreoffice/program/soffice.bin")
               << QStringLiteral("/opt/libreoffice/program/soffice.bin");
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QString();
}

QStringList LibreOffice::conversionArguments(const QString &input, const QString &format, const QString &outDir,
                                             const QString &profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
            QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
            QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, input};
}

void read_with_libreoffice(const QString &path, DocumentSink &sink)
{
    const QString program = LibreOffice::program();
    if (program.isEmpty())
        throw ExtractionError(QStringLiteral("needs LibreOffice: install libreoffice-writer-nogui"));
    const Readers::Flowing readDocx = Readers::flowing(Format::Id::Docx);
    if (!readDocx)
        throw ExtractionError(QStringLiteral("no reader of DOCX documents in this program"));
    // A private folder: LibreOffice's profile, and the document under a
    // name of ours, so that no name of the user's is ever an argument.
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("quodex-lo-XXXXXX")));
    if (!work.isValid())
        throw ExtractionError(QStringLiteral("cannot make a folder for LibreOffice: %1").arg(work.errorString()));
    const QString input = work.filePath(QStringLiteral("document.doc"));
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), input) && !QFile::copy(path, input))
        throw ExtractionError(QStringLiteral("cannot hand the document to LibreOffice"));
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QStringList arguments =
        LibreOffice::conversionArguments(input, QStringLiteral("docx"), out, work.filePath(QStringLiteral("profile")));
    for (int attempt = 0; attempt < 2; ++attempt) {
        DyingProcess soffice;
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), work.path()); // nothing of the user's profile
        soffice.setProcessEnvironment(environment);
        soffice.start(program, arguments);
        if (!soffice.waitForStarted(30000))
            throw ExtractionError(QStringLiteral("LibreOffice did not start: %1").arg(soffice.errorString()));
        soffice.closeWriteChannel();
        if (!soffice.waitForFinished(kLongestMs)) {
            soffice.kill();
            soffice.waitForFinished(5000);
            throw ExtractionError(QStringLiteral("LibreOffice took too long"));
        }
        if (soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == kRestartRequested)
            continue; // a new profile made: once more
        break;
    }
    const QString docx = QDir(out).filePath(QStringLiteral("document.docx"));
    if (!QFileInfo(docx).isFile())
        throw ExtractionError(QStringLiteral("LibreOffice could not read the document"));
    readDocx(docx, sink);
}

void installLibreOfficeReader()
{
    Readers::install(Format::Id::Doc, read_with_libreoffice);
}
