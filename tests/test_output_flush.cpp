// The order in which a document's outputs reach the disk: each output's data
// set writing before the first of them is waited for, and no output renamed
// onto its name before its own data is on the disk. The calls to the disk
// are this executable's own (defined below, passed on to the C library's),
// so that the test sees them in the order the program makes them.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "conversion.h"

namespace {

std::mutex logLock;
QStringList *calls = nullptr; // "start NAME", "sync NAME", "rename NAME"

QString nameOf(int fd)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? QFileInfo(QString::fromLocal8Bit(target, int(n))).fileName() : QString();
}

void note(const QString &what)
{
    std::lock_guard<std::mutex> hold(logLock);
    if (calls)
        *calls << what;
}

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fdatasync(int fd)
{
    note(QStringLiteral("sync ") + nameOf(fd));
    static const auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags)
{
    note(QStringLiteral("start ") + nameOf(fd));
    static const auto next = real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return next(fd, offset, bytes, flags);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    const int r = next(fromFolder, from, toFolder, to);
    if (r == 0)
        note(QStringLiteral("rename ") + QString::fromLocal8Bit(from));
    return r;
}
}

class TestOutputFlush : public QObject {
    Q_OBJECT

private slots:
    void everyFormStartedBeforeTheFirstWait_data();
    void everyFormStartedBeforeTheFirstWait();
};

void TestOutputFlush::everyFormStartedBeforeTheFirstWait_data()
{
    QTest::addColumn<int>("forms");
    QTest::addColumn<int>("failing"); // a form whose folder is in the way, or -1
    QTest::newRow("four forms") << 4 << -1;
    QTest::newRow("one form") << 1 << -1;
    QTest::newRow("four forms, the second cannot be written") << 4 << 1;
}

void TestOutputFlush::everyFormStartedBeforeTheFirstWait()
{
    QFETCH(int, forms);
    QFETCH(int, failing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const OutputForm::Id ids[] = {OutputForm::Id::Text, OutputForm::Id::Markdown, OutputForm::Id::Elements,
                                  OutputForm::Id::Chunks};
    FormOutputs outputs;
    for (int f = 0; f < forms; ++f)
        outputs.push_back({ids[f], {dir.path(), {QStringLiteral("f%1").arg(f)}, QStringLiteral("doc.out")}});
    std::vector<std::unique_ptr<StreamedText>> texts = streamedTexts(outputs);
    for (int f = 0; f < forms; ++f)
        addToOutput(texts, size_t(f), QByteArray(20000, char('a' + f)));
    if (failing >= 0) {
        // Its temporary file's folder gone and a file put in its place: the
        // sync of its data fails, or its rename does.
        QVERIFY(QDir(dir.filePath(QStringLiteral("f%1").arg(failing))).removeRecursively());
        QFile blocker(dir.filePath(QStringLiteral("f%1").arg(failing)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    QStringList log;
    {
        std::lock_guard<std::mutex> hold(logLock);
        calls = &log;
    }
    const std::vector<ConversionResult> results =
        commitStreamed(dir.filePath(QStringLiteral("doc")), outputs, std::move(texts), 1, QString(), nullptr);
    {
        std::lock_guard<std::mutex> hold(logLock);
        calls = nullptr;
    }

    int created = 0;
    for (int f = 0; f < forms; ++f) {
        const QString path = dir.filePath(QStringLiteral("f%1/doc.out").arg(f));
        if (f == failing) {
            QVERIFY(!results[size_t(f)].created);
            continue;
        }
        QVERIFY2(results[size_t(f)].created, qPrintable(results[size_t(f)].reason));
        QFile out(path);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray(20000, char('a' + f)) + '\n');
        ++created;
    }

    // Each temporary file: started, then synced, then renamed; every start
    // before the first sync.
    QStringList started, synced, renamed;
    int firstSync = -1, lastStart = -1;
    for (int i = 0; i < log.size(); ++i) {
        const QString name = log.at(i).section(QLatin1Char(' '), 1);
        if (!name.startsWith(QLatin1String(".quodex-")))
            continue;
        if (log.at(i).startsWith(QLatin1String("start "))) {
            QVERIFY2(!synced.contains(name) && !renamed.contains(name), qPrintable(log.join(QLatin1Char('\n'))));
            started << name;
            lastStart = i;
        } else if (log.at(i).startsWith(QLatin1String("sync "))) {
            QVERIFY2(started.contains(name), qPrintable(log.join(QLatin1Char('\n'))));
            synced << name;
            if (firstSync < 0)
                firstSync = i;
        } else {
            QVERIFY2(synced.contains(name), qPrintable(log.join(QLatin1Char('\n'))));
            renamed << name;
        }
    }
    QCOMPARE(renamed.size(), created);
    QVERIFY(started.size() >= created);
    QVERIFY2(firstSync > lastStart, qPrintable(log.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestOutputFlush)
#include "test_output_flush.moc"
