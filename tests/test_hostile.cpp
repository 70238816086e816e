// Hostile surroundings: places the output cannot go, a full disk, awkward
// paths and documents that vanish. Each ends in a "Failed" row with a reason
// that says what went wrong, with nothing else on disk changed and an older
// output file intact; or, for awkward but valid paths, in the right file.

#include <cstdio>

#include <QtTest>

#include "conversion.h"
#include "fixtures.h"
#include "helper_PDFtoText.h"
#include "workthread.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Every file and folder under root with its bytes: "nothing else changed" is
// the same snapshot before and after.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links and special files by what they are: a FIFO is never read.
        tree[path.mid(root.size())] = info.isSymLink() ? "<link to " + QFile::encodeName(info.symLinkTarget()) + ">"
            : info.isDir()                             ? QByteArray("<folder>")
            : info.isFile()                            ? Fixtures::readFile(path)
                                                       : QByteArray("<special>");
    }
    return tree;
}

#ifdef Q_OS_LINUX
// Root writes through permission bits. For as long as this lives, the
// calling thread (and any thread it starts) goes without the capabilities
// that allow it, so read-only folders are read-only here too.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (geteuid() != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// A small RAM disk mounted on a folder, when this process may mount one.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int kib) : folder_(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        mounted_ = QDir().mkpath(folder) && mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

// Files written by this process may not grow past `bytes`: every write past
// it fails (EFBIG) as on a full disk, for any user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    bool set() const { return set_; }

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = nullptr;
    bool set_ = false;
};
#endif

#ifdef Q_OS_UNIX
// Fills the disk of folder with files, then frees `spare` bytes again.
bool fillDisk(const QString &folder, int spare)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray block(4096, 'x');
    QList<QString> files;
    for (int i = 0;; ++i) {
        const QString name = folder + QStringLiteral("/%1").arg(i);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            break;
        const bool full = ::write(fd, block.constData(), size_t(block.size())) != block.size();
        ::close(fd);
        if (full)
            break;
        files << name;
    }
    for (int freed = 0; freed < spare && !files.isEmpty(); freed += 4096)
        QFile::remove(files.takeLast());
    return true;
}
#endif

QString escaped(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return out;
}

} // namespace

class Hostile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString dir;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

    // A document whose text (500 KB) is more than the small disk holds.
    static QStringList longText()
    {
        QStringList paragraphs;
        for (int i = 0; i < 10000; ++i)
            paragraphs << QStringLiteral("Paragraph %1 of a document too long for the disk.").arg(i);
        return paragraphs;
    }

private slots:
    void init()
    {
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(dir));
    }

    void outputCannotBeWritten_data()
    {
        QTest::addColumn<QString>("surroundings");
        QTest::addColumn<QString>("reasonStart");
        QTest::newRow("txt is a file") << "txt file" << "@/txt exists and is not a folder";
        QTest::newRow("txt/a.txt is a folder") << "output folder" << "cannot write @/txt/a.txt";
        QTest::newRow("read-only document folder") << "read-only folder" << "cannot create the folder @/txt";
        QTest::newRow("read-only txt folder") << "read-only txt" << "cannot write @/txt/a.txt";
        QTest::newRow("full disk") << "full disk" << "cannot write @/txt/a.txt";
        QTest::newRow("file size limit") << "size limit" << "cannot write @/txt/a.txt";
        // Output small enough to sit in a write buffer until the end, where
        // a failed final flush used to go unnoticed.
        QTest::newRow("full disk, short text") << "full disk short" << "cannot write @/txt/a.txt: no space left on device";
        QTest::newRow("8 KiB free, 11 KB text") << "8 KiB free" << "cannot write @/txt/a.txt: no space left on device";
        // Nothing is written through a link, wherever it points.
        QTest::newRow("txt is a link to another folder") << "txt link" << "@/txt is a symbolic link, not a folder";
        QTest::newRow("txt/a.txt is a link to a file") << "output link" << "cannot write @/txt/a.txt: it is a symbolic link";
        QTest::newRow("txt/a.txt is a dangling link") << "dangling link" << "cannot write @/txt/a.txt: it is a symbolic link";
        QTest::newRow("txt/a.txt is a FIFO") << "output fifo" << "cannot write @/txt/a.txt: it is not a regular file";
    }
    void outputCannotBeWritten()
    {
        QFETCH(QString, surroundings);
        QFETCH(QString, reasonStart);
#ifndef Q_OS_LINUX
        if (surroundings == QLatin1String("full disk") || surroundings == QLatin1String("size limit"))
            QSKIP("simulated with Linux facilities");
#else
        std::unique_ptr<SmallDisk> disk;
        if (surroundings.startsWith(QLatin1String("full disk")) || surroundings == QLatin1String("8 KiB free")) {
            disk = std::make_unique<SmallDisk>(path(QStringLiteral("disk")), 128);
            if (!disk->mounted())
                QSKIP("this process cannot mount a tmpfs; the file size limit row covers failing writes");
            dir = path(QStringLiteral("disk"));
        }
#endif
        const QString doc = path(QStringLiteral("a.docx"));
        if (surroundings == QLatin1String("full disk short"))
            QVERIFY(Fixtures::writeDocx(doc, {QStringLiteral("Short enough for any buffer.")}));
        else if (surroundings == QLatin1String("8 KiB free"))
            QVERIFY(Fixtures::writeDocx(doc, longText().mid(0, 230))); // about 11,800 bytes of text
        else
            QVERIFY(Fixtures::writeDocx(doc, longText()));
        const QString txt = path(QStringLiteral("txt"));
        const QString outside = path(QStringLiteral("outside"));
        if (surroundings == QLatin1String("txt link")) {
            QVERIFY(QDir().mkdir(outside));
            QVERIFY(Fixtures::writeFile(outside + QStringLiteral("/a.txt"), "not yours\n"));
            QVERIFY(QFile::link(QStringLiteral("outside"), txt));
        } else if (surroundings == QLatin1String("output link") || surroundings == QLatin1String("dangling link")) {
            QVERIFY(QDir().mkdir(txt));
            if (surroundings == QLatin1String("output link"))
                QVERIFY(Fixtures::writeFile(path(QStringLiteral("victim")), "someone's settings\n"));
            QVERIFY(QFile::link(QStringLiteral("../victim"), path(QStringLiteral("txt/a.txt"))));
        } else if (surroundings == QLatin1String("output fifo")) {
#ifdef Q_OS_UNIX
            QVERIFY(QDir().mkdir(txt));
            QCOMPARE(mkfifo(QFile::encodeName(path(QStringLiteral("txt/a.txt"))).constData(), 0644), 0);
#else
            QSKIP("no FIFOs here");
#endif
        } else if (surroundings == QLatin1String("txt file")) {
            QVERIFY(Fixtures::writeFile(txt, "I am a file\n"));
        } else if (surroundings == QLatin1String("output folder")) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("txt/a.txt/inside"))));
        } else if (surroundings != QLatin1String("read-only folder")) {
            QVERIFY(QDir().mkdir(txt));
            QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt/a.txt")), "older\n"));
        }
        if (surroundings == QLatin1String("full disk short") || surroundings == QLatin1String("8 KiB free"))
            QVERIFY(fillDisk(path(QStringLiteral("filler")), surroundings == QLatin1String("8 KiB free") ? 8192 : 0));
        if (surroundings == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        if (surroundings == QLatin1String("read-only txt"))
            QVERIFY(QFile::setPermissions(txt, QFile::ReadOwner | QFile::ExeOwner));
        const QMap<QString, QByteArray> before = snapshot(dir);

        ConversionResult result;
        {
#ifdef Q_OS_LINUX
            WithoutPermissionOverride ordinaryUser;
            std::unique_ptr<FileSizeLimit> limit;
            if (surroundings == QLatin1String("size limit")) {
                limit = std::make_unique<FileSizeLimit>(64 * 1024);
                QVERIFY(limit->set());
            }
#endif
            if (surroundings.startsWith(QLatin1String("read-only"))) {
                const QString probe = (surroundings == QLatin1String("read-only txt") ? txt : dir) + "/probe";
                if (Fixtures::writeFile(probe, "x")) {
                    QFile::remove(probe);
                    QFile::setPermissions(surroundings == QLatin1String("read-only txt") ? txt : dir,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QSKIP("permission bits are not enforced for this user");
                }
            }
            result = convertDocument(doc);
        }
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo(txt).isDir())
            QFile::setPermissions(txt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!result.created);
        QCOMPARE(result.output, QString());
        reasonStart.replace(QLatin1Char('@'), dir);
        QVERIFY2(result.reason.startsWith(reasonStart), qPrintable(result.reason));
        // A reason that names no cause goes on to say why, in the system's words.
        if (!reasonStart.contains(QLatin1String(": ")) && !reasonStart.contains(QLatin1String(" is ")))
            QVERIFY2(result.reason.size() > reasonStart.size() || surroundings == QLatin1String("read-only folder"),
                     qPrintable(result.reason));
        QVERIFY2(!result.reason.contains(QLatin1String("Unknown error")), qPrintable(result.reason));
        QCOMPARE(snapshot(dir), before);
    }

    // Names that quoting, splitting or a locale could get wrong, converted
    // by the worker's path and by the command line; the command line keeps
    // one line per document, a line feed or tab in a name escaped.
    void awkwardNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("  two  spaces .docx");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" `x` $HOME.docx");
        QTest::newRow("line feed") << QStringLiteral("first\nsecond.docx");
        QTest::newRow("tab") << QStringLiteral("a\tb.pdf");
        QTest::newRow("non-ASCII letters") << QStringLiteral("Grüße ελληνικά кириллица 漢字.pdf");
        QTest::newRow("backslash and glob") << QStringLiteral("back\\slash *?[a].docx");
    }
    void awkwardNames()
    {
        QFETCH(QString, name);
        const QString doc = path(name);
        const bool pdf = name.endsWith(QLatin1String(".pdf"));
        QVERIFY(pdf ? Fixtures::writePdf(doc, {QStringLiteral("awkward")}) : Fixtures::writeDocx(doc, {QStringLiteral("awkward")}));
        const QString output = dir + QStringLiteral("/txt/") + name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".txt");

        const ConversionResult result = convertDocument(doc);
        QVERIFY2(result.created, qPrintable(result.reason));
        QCOMPARE(result.output, output);
        const QByteArray text = pdf ? "awkward\n\f\n" : "awkward\n";
        QCOMPARE(Fixtures::readFile(output), text);
        QVERIFY(QFile::remove(output));

        QProcess cli;
        cli.start(QStringLiteral(QUODEX_CLI_PATH), {doc});
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
                 escaped(doc) + QLatin1Char('\t') + escaped(output) + QStringLiteral("\tCreated\n"));
        QCOMPARE(Fixtures::readFile(output), text);
        QCOMPARE(QDir(dir + QStringLiteral("/txt")).entryList(QDir::Files), QStringList({QFileInfo(output).fileName()}));
    }

    // A FIFO, a socket or a device named like a document fails at once, in
    // the window's path and through the helper process of the command line,
    // instead of blocking the reader until its time limit.
    void specialFilesNamedLikeDocuments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("FIFO as PDF") << "fifo" << "x.pdf";
        QTest::newRow("FIFO as DOCX") << "fifo" << "x.docx";
        QTest::newRow("socket") << "socket" << "s.pdf";
        QTest::newRow("link to a device") << "device" << "zero.docx";
    }
    void specialFilesNamedLikeDocuments()
    {
#ifndef Q_OS_UNIX
        QSKIP("no FIFOs or sockets here");
#else
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const QString doc = path(name);
        const QByteArray bytes = QFile::encodeName(doc);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(bytes.constData(), 0644), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), doc));
        } else {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(bytes.size()) < sizeof address.sun_path);
            memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
            QCOMPARE(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(s);
        }
        const ConversionResult result = convertDocument(doc);
        QVERIFY(!result.created);
        QCOMPARE(result.reason, QStringLiteral("not a regular file"));

        QProcess cli;
        cli.start(QStringLiteral(QUODEX_CLI_PATH), {doc});
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), doc + QStringLiteral("\t-\tFailed\tnot a regular file\n"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
#endif
    }

    // A document replaced by rename while it is read (as editors and sync
    // tools save): the threads that help with its pages reopen the very
    // file first opened, never the new one under the same name, so its
    // text cannot mix two documents.
    void replacedWhileReadStaysOneDocument()
    {
        const QString doc = path(QStringLiteral("doc.pdf"));
        const QString newer = path(QStringLiteral("newer.pdf"));
        QVERIFY(Fixtures::writePdf(doc, {QStringLiteral("old one"), QStringLiteral("old two")}));
        QVERIFY(Fixtures::writePdf(newer, {QStringLiteral("new one"), QStringLiteral("new two")}));
        const PdfPages first(doc);
        QCOMPARE(std::rename(QFile::encodeName(newer).constData(), QFile::encodeName(doc).constData()), 0);
        const std::unique_ptr<PageReader> helper = first.reopen();
        QCOMPARE(helper->pageText(1), QStringLiteral("old two\n\f"));
        QCOMPARE(PdfPages(doc).pageText(1), QStringLiteral("new two\n\f"));
    }

    // Documents the system can list but a path string cannot carry: a name
    // that is not UTF-8, a folder whose name is not, a path longer than the
    // system takes at once. Each gets its line with a reason and is
    // counted; none goes missing without a word.
    void namesAPathCannotCarry()
    {
#ifndef Q_OS_LINUX
        QSKIP("names as bytes and the path limit are Linux facts here");
#else
        const QByteArray top = QFile::encodeName(path(QStringLiteral("top")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("top"))));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("top/good.docx")), {QStringLiteral("good")}));
        const QByteArray docx = Fixtures::readFile(path(QStringLiteral("top/good.docx")));
        const auto writeBytes = [](int folder, const QByteArray &name, const QByteArray &bytes) {
            const int fd = openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        QVERIFY(writeBytes(fd, "caf\xe9.docx", docx));
        QCOMPARE(mkdirat(fd, "dir\xff", 0755), 0);
        const int odd = openat(fd, "dir\xff", O_RDONLY | O_DIRECTORY);
        QVERIFY(writeBytes(odd, "inside.docx", docx));
        ::close(odd);
        // 20 folders of 230 bytes: over 4,600 bytes of path.
        QCOMPARE(mkdirat(fd, "deep", 0755), 0);
        int deep = openat(fd, "deep", O_RDONLY | O_DIRECTORY);
        const QByteArray level(230, 'd');
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(mkdirat(deep, level.constData(), 0755), 0);
            const int next = openat(deep, level.constData(), O_RDONLY | O_DIRECTORY);
            ::close(deep);
            deep = next;
            QVERIFY(deep >= 0);
        }
        QVERIFY(writeBytes(deep, "bottom.docx", docx));
        ::close(deep);
        ::close(fd);

        QProcess cli;
        cli.start(QStringLiteral(QUODEX_CLI_PATH), {path(QStringLiteral("top"))});
        QVERIFY(cli.waitForFinished(-1));
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(cli.readAllStandardError(), QByteArray("1 created, 3 failed\n"));
        QCOMPARE(lines.size(), 4);
        QStringList reasons;
        for (const QString &line : lines)
            reasons << line.section(QLatin1Char('\t'), 2);
        reasons.sort();
        QCOMPARE(reasons, QStringList({"Created", "Failed\tcannot open the file: file name too long",
                                       "Failed\tthe file name is not valid UTF-8",
                                       "Failed\tthe file name is not valid UTF-8"}));
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path(QStringLiteral("top"))});
#endif
    }

    // A text file name near the system's 255-byte limit converts every
    // time, not only while no older file is there; no temporary file stays.
    void longNamesConvertAgain_data()
    {
        QTest::addColumn<int>("nameBytes");
        QTest::newRow("249 bytes") << 249;
        QTest::newRow("255 bytes") << 255;
        QTest::newRow("255 bytes of two-byte letters") << -255;
    }
    void longNamesConvertAgain()
    {
        QFETCH(int, nameBytes);
        // STEM.txt of nameBytes bytes; the document's name is STEM.pdf, as long.
        const QString stem = nameBytes > 0 ? QString(nameBytes - 4, QLatin1Char('n'))
                                           : QString((-nameBytes - 5) / 2, QChar(0x00e9)) + QLatin1Char('x');
        const QString doc = path(stem + QStringLiteral(".pdf"));
        QVERIFY(Fixtures::writePdf(doc, {QStringLiteral("long name")}));
        for (int run = 0; run < 2; ++run) {
            const ConversionResult result = convertDocument(doc);
            QVERIFY2(result.created, qPrintable(QStringLiteral("run %1: %2").arg(run + 1).arg(result.reason)));
        }
        QCOMPARE(QDir(path(QStringLiteral("txt"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({stem + QStringLiteral(".txt")}));
    }

    // A leading dash is an option unless "--" came first; a mistaken option
    // converts and writes nothing.
    void leadingDash_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("after --") << QStringList{"--", "-n.docx"} << 0 << QByteArray("-n.docx\ttxt/-n.txt\tCreated\n");
        QTest::newRow("as an option") << QStringList{"-n.docx"} << 2 << QByteArray();
        QTest::newRow("lone dash") << QStringList{"-"} << 1 << QByteArray("-\t-\tFailed\tno such file or folder\n");
    }
    void leadingDash()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("-n.docx")), {QStringLiteral("dash")}));
        const QMap<QString, QByteArray> before = snapshot(dir);
        QProcess cli;
        cli.setWorkingDirectory(dir);
        cli.start(QStringLiteral(QUODEX_CLI_PATH), arguments);
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), exitCode);
        QCOMPARE(cli.readAllStandardOutput(), out);
        if (exitCode == 0)
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/-n.txt"))), QByteArray("dash\n"));
        else
            QCOMPARE(snapshot(dir), before);
    }

    // Listed, then gone before the worker reaches it: that row fails, the
    // older output stays, and the next document is still converted.
    void documentGoneBeforeConversion()
    {
        const QString gone = path(QStringLiteral("gone.pdf"));
        const QString next = path(QStringLiteral("next.docx"));
        QVERIFY(Fixtures::writePdf(gone, {QStringLiteral("soon gone")}));
        QVERIFY(Fixtures::writeDocx(next, {QStringLiteral("still here")}));
        QVERIFY(QDir().mkdir(path(QStringLiteral("txt"))));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt/gone.txt")), "older\n"));

        WorkThread worker({gone, next});
        QStringList rows;
        connect(&worker, &WorkThread::results, this, [&rows](const QStringList &row) { rows << row.join(QLatin1Char('|')); });
        QVERIFY(QFile::remove(gone));
        worker.start();
        worker.wait();
        QCoreApplication::sendPostedEvents();

        QCOMPARE(rows, QStringList({"gone.pdf|-|Failed", "next.docx|next.txt|Created"}));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/gone.txt"))), QByteArray("older\n"));
        const ConversionResult result = convertDocument(gone);
        QVERIFY2(result.reason.startsWith(QLatin1String("cannot open the file")), qPrintable(result.reason));
    }
};

QTEST_MAIN(Hostile)
#include "test_hostile.moc"
