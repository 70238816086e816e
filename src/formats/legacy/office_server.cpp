#include "office_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "ExtractionError.h"
#include "office_pipe.h"

namespace {

// LibreOffice with a new profile asks to be started again (what its
// launcher does): the exit status of that request.
constexpr int kRestartRequested = 81;
// Where no helper's stall limit watches (the tests, systems without helper
// processes), a conversion that hangs still ends.
constexpr int kLongestMs = 10 * 60 * 1000;
constexpr int kStartMs = 60 * 1000;
// How long the kept one may take to open its pipe and its document before
// a conversion is tried anyway (it then waits for it, or converts alone).
constexpr int kPipeWaitMs = 20 * 1000;

// A conversion dies with the thread that started it, so that a helper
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

QStringList commonArguments(const QString &profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
            QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString()};
}

class Instance {
public:
    ~Instance()
    {
        if (owner != getpid()) {
            // A forked copy of this process: the folder and the server are the parent's.
            if (folder)
                folder->setAutoRemove(false);
            return;
        }
        stop();
    }

    std::mutex mutex;

    QString root()
    {
        if (!folder) {
            removeOrphans();
            folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("quodex-lo-XXXXXX")));
            owner = getpid();
            if (!folder->isValid()) {
                folder.reset();
                return QString();
            }
            QFile owned(folder->filePath(QStringLiteral("owner")));
            if (owned.open(QIODevice::WriteOnly))
                owned.write(QByteArray::number(qint64(owner)));
            // The document the kept one holds open: without one it ends
            // after the first conversion handed to it.
            QFile keep(folder->filePath(QStringLiteral("keep.txt")));
            if (keep.open(QIODevice::WriteOnly))
                keep.write("kept open\n");
        }
        return folder->path();
    }

    QString profile() const { return folder->filePath(QStringLiteral("profile")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder->path()); // nothing of the user's profile
        return environment;
    }

    // Whether the kept one runs; when it has ended, its exit status (or -1)
    // goes to exitCode.
    bool running(int *exitCode = nullptr)
    {
        if (server <= 0)
            return false;
        int status = 0;
        const pid_t r = waitpid(server, &status, WNOHANG);
        if (r == 0)
            return true;
        if (exitCode)
            *exitCode = r == server && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        server = 0;
        return false;
    }

    qint64 pid() { return running() ? server : 0; }

    // LibreOffice's pipe for the profile: a socket named after the MD5 of
    // the profile's URL in UTF-16, each byte in hex without its leading zero.
    QString pipePath() const
    {
        const QString url = QUrl::fromLocalFile(profile()).toString();
        const QByteArray md5 = QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char *>(url.utf16()), url.size() * 2), QCryptographicHash::Md5);
        QString name = QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_").arg(getuid());
        for (const char byte : md5)
            name += QString::number(quint8(byte), 16);
        const QString dir = access("/tmp", W_OK) == 0 ? QStringLiteral("/tmp") : QStringLiteral("/var/tmp");
        return dir + QLatin1Char('/') + name;
    }

    void start(const QString &program)
    {
        if (root().isEmpty())
            throw ExtractionError(QStringLiteral("cannot make a folder for LibreOffice"));
        if (!QFileInfo(profile()).isDir()) {
            // A new profile: made by a run that ends at once, so that the
            // kept one is not asked to start again.
            DyingProcess init;
            init.setProcessEnvironment(environment());
            init.start(program, commonArguments(profile()) << QStringLiteral("--terminate_after_init"));
            if (!init.waitForFinished(kStartMs)) {
                init.kill();
                init.waitForFinished(5000);
                throw ExtractionError(QStringLiteral("LibreOffice did not start"));
            }
        }
        const QString pipe = pipePath();
        // Ready once it holds its document open (LibreOffice's lock file
        // beside it shows that): a document it cannot load handed over
        // before then leaves it with none, and it ends.
        const QString opened = folder->filePath(QStringLiteral(".~lock.keep.txt#"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            QFile::remove(pipe); // left by one that was killed
            QFile::remove(opened);
            spawn(program);
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                int exitCode = -1;
                if (!running(&exitCode)) {
                    if (exitCode == kRestartRequested)
                        break;
                    throw ExtractionError(QStringLiteral("LibreOffice did not start"));
                }
                if ((QFileInfo::exists(pipe) && QFileInfo::exists(opened)) || waited.elapsed() > kPipeWaitMs)
                    return;
                QThread::msleep(20);
            }
        }
        throw ExtractionError(QStringLiteral("LibreOffice did not start"));
    }

    void stop()
    {
        if (!running())
            return;
        kill(server, SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (running() && waited.elapsed() < 3000)
            QThread::msleep(20);
        if (server > 0) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
            server = 0;
        }
        QFile::remove(pipePath());
    }

private:
    std::unique_ptr<QTemporaryDir> folder;

    // The folders of processes killed (a helper stopped or over its stall
    // limit) have no one to remove them: the next one does.
    static void removeOrphans()
    {
        const QDir temp = QDir::temp();
        for (const QString &name : temp.entryList({QStringLiteral("quodex-lo-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile owned(temp.filePath(name + QStringLiteral("/owner")));
            if (!owned.open(QIODevice::ReadOnly))
                continue;
            bool ok = false;
            const qint64 pid = owned.read(32).toLongLong(&ok);
            owned.close();
            if (ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(temp.filePath(name)).removeRecursively();
        }
    }
    pid_t owner = 0;
    pid_t server = 0;

    // The kept one, by fork and exec rather than QProcess: it outlives any
    // one conversion and is reaped here, with no output to read.
    void spawn(const QString &program)
    {
        std::vector<QByteArray> args{QFile::encodeName(program)};
        const QStringList arguments = commonArguments(profile()) << folder->filePath(QStringLiteral("keep.txt"));
        for (const QString &a : arguments)
            args.push_back(QFile::encodeName(a));
        std::vector<QByteArray> env;
        for (const QString &e : environment().toStringList())
            env.push_back(QFile::encodeName(e));
        std::vector<char *> argv, envp;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (QByteArray &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const QByteArray dir = QFile::encodeName(folder->path());
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0)
            throw ExtractionError(QStringLiteral("LibreOffice did not start"));
        if (pid == 0) {
            // Only what is safe between fork and exec.
#ifdef Q_OS_LINUX
            prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
            if (getppid() != parent)
                _exit(127);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            for (int fd = 3; fd < 1024; ++fd)
                close(fd); // nothing of this process's, such as a helper's pipes
            if (chdir(dir.constData()) != 0)
                _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        server = pid;
    }
};

Instance &instance()
{
    static Instance kept;
    return kept;
}

} // namespace

QStringList LibreOffice::conversionArguments(const QString &input, const QString &format, const QString &outDir,
                                             const QString &profile)
{
    return commonArguments(profile) << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir
                                    << input;
}

QString LibreOffice::privateFolder()
{
    Instance &kept = instance();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.root();
}

qint64 LibreOffice::serverProcessId()
{
    Instance &kept = instance();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.pid();
}

bool LibreOffice::convert(const QString &program, const QString &input, const QString &format, const QString &outDir)
{
    Instance &kept = instance();
    // One conversion at a time: the kept one does them in turn anyway.
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.running())
        kept.start(program);
    const QStringList arguments = conversionArguments(input, format, outDir, kept.profile());
    // Straight to the kept one's pipe; when it does not answer as expected,
    // through LibreOffice's own second start, below.
    QStringList handed; // as LibreOffice's second start hands them: without the profile
    for (const QString &a : arguments) {
        if (!a.startsWith(QLatin1String("-env:")))
            handed << a;
    }
    switch (handOver(kept.pipePath(), kept.root(), handed, kLongestMs)) {
    case HandOver::Done:
        return kept.running();
    case HandOver::Ended: {
        QElapsedTimer waited; // the pipe closes before the process is gone
        waited.start();
        while (kept.running() && waited.elapsed() < 3000)
            QThread::msleep(20);
        return kept.running();
    }
    case HandOver::TooLong:
        kept.stop(); // it hangs on this document: the next one starts another
        throw ExtractionError(QStringLiteral("LibreOffice took too long"));
    case HandOver::Unavailable:
        break;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        DyingProcess soffice;
        soffice.setStandardOutputFile(QProcess::nullDevice());
        soffice.setStandardErrorFile(QProcess::nullDevice());
        soffice.setProcessEnvironment(kept.environment());
        soffice.start(program, arguments);
        if (!soffice.waitForStarted(30000))
            throw ExtractionError(QStringLiteral("LibreOffice did not start: %1").arg(soffice.errorString()));
        soffice.closeWriteChannel();
        if (!soffice.waitForFinished(kLongestMs)) {
            soffice.kill();
            soffice.waitForFinished(5000);
            kept.stop(); // it hangs on this document: the next one starts another
            throw ExtractionError(QStringLiteral("LibreOffice took too long"));
        }
        if (soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == kRestartRequested)
            continue;
        break;
    }
    return kept.running();
}
