// Extraction in the helper process: the extractors' own results and reasons
// come back unchanged, and a reader that crashes or never finishes fails that
// one document, after which the next is converted by a fresh helper.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "fixtures.h"
#include "extraction_process.h"
#include "ocr_settings.h"
#include "workthread.h"

namespace {

QString realHelper()
{
    return QFileInfo(QStringLiteral(QUODEX_CLI_PATH)).absolutePath() + QStringLiteral("/quodex-extract");
}

// A PDF of a few hundred bytes whose one page draws a word through `levels`
// levels of form XObjects, each calling the one below ten times: 10^levels
// words, which Poppler takes hours over from six levels on.
QByteArray amplifyingPdf(int levels)
{
    QMap<int, QByteArray> objects;
    const auto stream = [](const QByteArray &dict, const QByteArray &content) {
        return dict + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const QByteArray form = "<< /Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources ";
    objects[10] = stream(form + "<< /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 10 10 Td (word) Tj ET");
    for (int k = 1; k <= levels; ++k) {
        QByteArray calls;
        for (int i = 0; i < 10; ++i)
            calls += "/X Do\n";
        objects[10 + k] = stream(form + "<< /XObject << /X " + QByteArray::number(9 + k) + " 0 R >> >>", calls);
    }
    objects[4] = stream("<<", "/X Do");
    objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /XObject << /X "
                 + QByteArray::number(10 + levels) + " 0 R >> >> >>";
    QByteArray pdf = "%PDF-1.4\n";
    QMap<int, int> offsets;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        offsets[it.key()] = pdf.size();
        pdf += QByteArray::number(it.key()) + " 0 obj\n" + it.value() + "\nendobj\n";
    }
    const int size = objects.lastKey() + 1;
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(size) + "\n";
    for (int n = 0; n < size; ++n) {
        pdf += offsets.contains(n) ? QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n"
                                   : QByteArray("0000000000 65535 f \n");
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The processes below one process, as /proc shows them: the helpers that
// read for it and how each came to exist. Processes that have ended (gone,
// or zombies no one reaps) are left out.
struct Helpers {
    qint64 zygote = -1;    // its child serving as the zygote
    QList<qint64> forked;  // the zygote's children
    QList<qint64> spawned; // its own children running the helper program
};

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool running(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// The living children of each process (gone ones, and zombies no one
// reaps, left out).
QMultiMap<qint64, qint64> livingChildren()
{
    QMultiMap<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QByteArray stat = procFile(pid, "stat");
        // pid (name) state parent ...: the name may hold spaces and parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (number && fields.size() > 1 && fields[0] != "Z")
            children.insert(fields[1].toLongLong(), pid);
    }
    return children;
}

Helpers helpersOf(qint64 client)
{
    // The helper of every format, or the one of PDFs alone (a lone PDF's).
    const QStringList programs = {QFileInfo(realHelper()).canonicalFilePath(),
                                  QFileInfo(realHelper() + QStringLiteral("-pdf")).canonicalFilePath()};
    const QMultiMap<qint64, qint64> children = livingChildren();
    Helpers helpers;
    for (const qint64 child : children.values(client)) {
        if (!programs.contains(QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath()))
            continue;
        // posix_spawn returns while the child is still in exec: its program
        // is the helper already, its arguments not yet (an empty cmdline),
        // so a zygote just started would pass for a spawned helper.
        QByteArray cmdline = procFile(child, "cmdline");
        QElapsedTimer clock;
        clock.start();
        while (cmdline.isEmpty() && running(child) && clock.elapsed() < 10000) {
            QThread::usleep(100);
            cmdline = procFile(child, "cmdline");
        }
        if (cmdline.endsWith(QByteArray("\0--zygote\0", 10)))
            helpers.zygote = child;
        else
            helpers.spawned << child;
    }
    if (helpers.zygote > 0)
        helpers.forked = children.values(helpers.zygote);
    return helpers;
}

// What each descriptor of a process leads to ("pipe:[4711]", "/dev/null").
QMap<int, QString> descriptors(qint64 pid)
{
    QMap<int, QString> open;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::Files | QDir::System)) {
        char target[4096];
        const ssize_t n = readlink(QFile::encodeName(folder + QLatin1Char('/') + fd).constData(), target, sizeof target);
        open[fd.toInt()] = QString::fromLocal8Bit(target, int(std::max<ssize_t>(n, 0)));
    }
    return open;
}

// Why a helper's descriptors are not what it should hold: its two pipes, and
// /dev/null for the libraries' complaints; beyond those only Qt's own event
// descriptor and the documents it reads. Empty when they are.
QString strayDescriptors(qint64 pid, const QString &documents)
{
    const QMap<int, QString> open = descriptors(pid);
    QStringList stray;
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        const bool expected = it.key() == 0 || it.key() == 1 ? it.value().startsWith(QLatin1String("pipe:"))
                              : it.key() == 2                ? it.value() == QLatin1String("/dev/null")
                                                             : it.value() == QLatin1String("anon_inode:[eventfd]")
                                                                   || it.value().startsWith(documents);
        if (!expected)
            stray << QStringLiteral("%1 -> %2").arg(it.key()).arg(it.value());
    }
    if (!open.contains(0) || !open.contains(1))
        stray << QStringLiteral("no pipes on 0 and 1");
    return stray.join(QLatin1String(", "));
}

} // namespace

class Containment_ : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    // The real helper under a name of its own: a fresh helper for this
    // thread, and a zygote apart from any other test's.
    QString helperNamed(const QString &name)
    {
        const QString link = path(name);
        return QFileInfo(link).isSymLink() || QFile::link(realHelper(), link) ? link : QString();
    }

    QString standIn(const QByteArray &script, const QString &name = QStringLiteral("stand-in.sh"))
    {
        const QString file = path(name);
        if (!Fixtures::writeFile(file, "#!/bin/sh\n" + script + "\n"))
            return QString();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_UNIX
        QSKIP("extraction stays in the program's process on this system");
#endif
        QVERIFY(QFileInfo(realHelper()).isExecutable());
    }

    void cleanup()
    {
        Containment::setHelperPath(QString());
        Containment::setTimeLimitSeconds(Containment::kDefaultTimeLimitSeconds);
        Ocr::setSettings({});
    }

    // The helper's answers are the in-process ones, text and reasons alike,
    // document after document from the same helper.
    void helperGivesTheExtractorsResults()
    {
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("a.pdf")), {QStringLiteral("Grüße, page one"), QStringLiteral("two")}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("b.docx")), {QStringLiteral("A"), QString(), QStringLiteral("B")}));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("c.pdf")), {QStringLiteral("secret")}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("d.docx")), "not a zip"));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("empty.pdf")), QByteArray()));
        const QStringList names = {"a.pdf", "b.docx", "c.pdf", "d.docx", "empty.pdf", "gone.pdf"};

        QStringList inProcess;
        for (const QString &name : names) {
            const ConversionResult r = convertDocument(path(name));
            inProcess << (r.created ? Fixtures::readFile(r.output) : r.reason.toUtf8());
        }
        Containment::setHelperPath(realHelper());
        QVERIFY(Containment::active());
        for (int i = 0; i < names.size(); ++i) {
            const ConversionResult r = convertDocument(path(names[i]));
            QCOMPARE(r.created ? Fixtures::readFile(r.output) : r.reason.toUtf8(), inProcess[i]);
        }
    }

    // A long PDF is read by several helpers, each opening it by name: a
    // helper that joins reads only the very file the first one opened, and
    // that one goes on reading what it opened.
    void joiningHelperReadsTheSameFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason"); // of the joining helper; empty: it reads
        QTest::newRow("unchanged") << "none" << QString();
        QTest::newRow("replaced by rename") << "rename" << QStringLiteral("the file was replaced while it was read");
        QTest::newRow("rewritten in place") << "rewrite" << QStringLiteral("the file was replaced while it was read");
        QTest::newRow("removed") << "remove" << QStringLiteral("cannot open the file: no such file or directory");
    }
    void joiningHelperReadsTheSameFile()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QStringList before, after;
        for (int p = 1; p <= 12; ++p) {
            before << QStringLiteral("Original page %1").arg(p);
            after << QStringLiteral("Replacement text of page %1").arg(p);
        }
        const QString file = path(QStringLiteral("shared.pdf"));
        const QString other = path(QStringLiteral("other.pdf"));
        QVERIFY(Fixtures::writePdf(file, before));
        QVERIFY(Fixtures::writePdf(other, after));
        Containment::setHelperPath(realHelper());

        const Containment::OpenPdf first = Containment::openPdf(file, {OutputForm::Id::Text});
        QCOMPARE(first.pages, 12);
        if (change == QLatin1String("rename"))
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
        else if (change == QLatin1String("rewrite"))
            QVERIFY(Fixtures::writeFile(file, Fixtures::readFile(other)));
        else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(file));

        // The helper that joins reads its pages in both forms at once.
        QString joined;
        QByteArray joinedText, joinedMarkdown;
        int joinedPages = 0;
        std::thread([&] { // another thread, so another helper
            try {
                joinedPages =
                    Containment::openPdf(file, {OutputForm::Id::Text, OutputForm::Id::Markdown}, &first.identity).pages;
                Containment::readPages(6, 12, [&](int, std::vector<QByteArray> &utf8) {
                    QCOMPARE(int(utf8.size()), 2);
                    joinedText += utf8[0];
                    joinedMarkdown += utf8[1];
                });
            } catch (const ExtractionError &e) {
                joined = QString::fromUtf8(e.what());
            }
        }).join();
        QCOMPARE(joined, reason);
        QCOMPARE(joinedPages, reason.isEmpty() ? 12 : 0);
        if (reason.isEmpty()) {
            QVERIFY2(joinedText.startsWith("Original page 7\n\f"), joinedText.constData());
            // These lines differ by their number alone: running heads,
            // which Markdown leaves out.
            QCOMPARE(joinedMarkdown, QByteArray());
        }

        if (change == QLatin1String("rewrite"))
            return; // rewritten under the first helper: what it reads now is not ours to say
        QByteArray firstText;
        QList<int> pagesSeen;
        Containment::readPages(0, 6, [&](int page, std::vector<QByteArray> &utf8) {
            pagesSeen << page;
            firstText += utf8.at(0);
        });
        QCOMPARE(pagesSeen, QList<int>({0, 1, 2, 3, 4, 5}));
        QVERIFY2(firstText.startsWith("Original page 1\n\f") && firstText.endsWith("Original page 6\n\f"),
                 firstText.constData());
        Containment::closePdf();
    }

    // A document whose text could not be taken (the disk filled up) leaves
    // nothing of its answer behind for the next document of the same helper.
    void abandonedAnswerIsNotTheNextOne_data()
    {
        QTest::addColumn<bool>("inRanges");
        QTest::newRow("whole document") << false;
        QTest::newRow("page range") << true;
    }
    void abandonedAnswerIsNotTheNextOne()
    {
        QFETCH(bool, inRanges);
        const QString pdf = path(QStringLiteral("first.pdf"));
        const QString docx = path(QStringLiteral("second.docx"));
        QVERIFY(Fixtures::writePdf(pdf, {QStringLiteral("first page"), QStringLiteral("second page"), QStringLiteral("third")}));
        QVERIFY(Fixtures::writeDocx(docx, {QStringLiteral("The second document")}));
        const QString expected = extractDocumentText(docx);
        const QString expectedPdf = extractDocumentText(pdf);
        Containment::setHelperPath(realHelper());

        QString reason;
        try {
            if (inRanges) {
                Containment::openPdf(pdf, {OutputForm::Id::Text});
                Containment::readPages(0, 3, [](int, std::vector<QByteArray> &) { throw ExtractionError(QStringLiteral("disk full")); });
            } else {
                Containment::extract(pdf, 1, [](const QByteArray &) { throw ExtractionError(QStringLiteral("disk full")); });
            }
        } catch (const ExtractionError &e) {
            reason = QString::fromUtf8(e.what());
        }
        QCOMPARE(reason, QStringLiteral("disk full"));
        QCOMPARE(Containment::extract(docx), expected);
        QCOMPARE(Containment::extract(pdf), expectedPdf);
    }

    // Helpers forked from the zygote give the spawned ones' results and hold
    // nothing of the program's or of each other's; a zygote that is missing,
    // dies or does not do its work leaves the helpers spawned as before. A
    // helper that crashes between documents is replaced the same way.
    void helpersComeFromTheZygoteOrAreSpawned_data()
    {
        QTest::addColumn<QByteArray>("zygote"); // what the program does as a zygote; empty: the real one's work
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("killZygote");
        QTest::addColumn<bool>("forked");
        QTest::newRow("no zygote started") << QByteArray() << false << false << false;
        QTest::newRow("forked from the zygote") << QByteArray() << true << false << true;
        QTest::newRow("the zygote killed") << QByteArray() << true << true << false;
        QTest::newRow("the zygote exits at once") << QByteArray("exit 0") << true << false << false;
        QTest::newRow("the zygote answers garbage")
            << QByteArray("printf 'garbage!' >&0; exec sleep 600") << true << false << false;
        QTest::newRow("the zygote never answers") << QByteArray("exec sleep 600") << true << false << false;
    }
    void helpersComeFromTheZygoteOrAreSpawned()
    {
#ifndef Q_OS_LINUX
        QSKIP("the zygote, and the /proc this test reads, are Linux's");
#endif
        QFETCH(QByteArray, zygote);
        QFETCH(bool, started);
        QFETCH(bool, killZygote);
        QFETCH(bool, forked);
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("a.pdf")), {QStringLiteral("Grüße, page one"), QStringLiteral("two")}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("b.docx")), {QStringLiteral("A"), QString(), QStringLiteral("B")}));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("c.pdf")), {QStringLiteral("secret")}));
        const QStringList names = {"a.pdf", "b.docx", "c.pdf"};
        QStringList inProcess;
        for (const QString &name : names) {
            const ConversionResult r = convertDocument(path(name));
            inProcess << (r.created ? Fixtures::readFile(r.output) : r.reason.toUtf8());
        }

        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString helper = zygote.isEmpty()
            ? helperNamed(row)
            : standIn("if [ \"$1\" = --zygote ]; then " + zygote + "; fi\nexec '" + QFile::encodeName(realHelper())
                          + "' \"$@\"",
                      row + QStringLiteral(".sh"));
        QVERIFY(!helper.isEmpty());
        Containment::setHelperPath(helper);
        Containment::setTimeLimitSeconds(2); // also how long an answer from the zygote is waited for
        const qint64 self = QCoreApplication::applicationPid();
        if (started)
            QVERIFY(Containment::startZygote());
        if (killZygote) {
            QTRY_VERIFY_WITH_TIMEOUT(helpersOf(self).zygote > 0, 30000);
            const qint64 pid = helpersOf(self).zygote;
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!running(pid), 30000);
        }

        qint64 previous = -1;
        for (const bool replaced : {false, true}) {
            for (int i = 0; i < names.size(); ++i) {
                const ConversionResult r = convertDocument(path(names[i]));
                QCOMPARE(r.created ? Fixtures::readFile(r.output) : r.reason.toUtf8(), inProcess[i]);
            }
            const Helpers helpers = helpersOf(self);
            const QList<qint64> reading = forked ? helpers.forked : helpers.spawned;
            QCOMPARE(reading.size(), 1);
            QCOMPARE((forked ? helpers.spawned : helpers.forked).size(), 0);
            QVERIFY(reading[0] != previous);
            QCOMPARE(strayDescriptors(reading[0], tmp.path()), QString());
            QVERIFY(procFile(reading[0], "environ").split('\0').contains("OMP_THREAD_LIMIT=1"));
            if (forked) {
                // The zygote holds its socket and /dev/null, on one thread,
                // so that a fork copies nothing else.
                const QMap<int, QString> held = descriptors(helpers.zygote);
                QCOMPARE(held.keys(), QList<int>({0, 1, 2}));
                QVERIFY2(held[0].startsWith(QLatin1String("socket:")), qPrintable(held[0]));
                QCOMPARE(held[1], QStringLiteral("/dev/null"));
                QCOMPARE(held[2], QStringLiteral("/dev/null"));
                QCOMPARE(QDir(QStringLiteral("/proc/%1/task").arg(helpers.zygote)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
            }
            if (!replaced) {
                // The helper crashes while idle: the next documents are read by another.
                previous = reading[0];
                QCOMPARE(::kill(pid_t(previous), SIGKILL), 0);
                QTRY_VERIFY_WITH_TIMEOUT(!running(previous), 30000);
            }
        }
    }

    // A zygote serves helpers of any OCR settings: each gets those of the
    // time it is forked, not those the zygote started with.
    void forkedHelpersReadWithTheirOwnOcrSettings_data()
    {
        QTest::addColumn<int>("zygoteMode");
        QTest::addColumn<int>("helperMode");
        QTest::addColumn<QString>("note");
        QTest::newRow("zygote auto, helper off") << int(Ocr::Mode::Auto) << int(Ocr::Mode::Off) << QString();
        QTest::newRow("zygote off, helper auto")
            << int(Ocr::Mode::Off) << int(Ocr::Mode::Auto) << QStringLiteral("page 1 read by OCR (eng)");
    }
    void forkedHelpersReadWithTheirOwnOcrSettings()
    {
#ifndef Q_OS_LINUX
        QSKIP("the zygote, and the /proc this test reads, are Linux's");
#endif
        QFETCH(int, zygoteMode);
        QFETCH(int, helperMode);
        QFETCH(QString, note);
        const QString scan = path(QStringLiteral("scan.pdf"));
        QVERIFY(Fixtures::writeMixedPdf(scan, {{QStringLiteral("Dear Sir, the parcel arrived on Monday."), true}}));
        Containment::setHelperPath(helperNamed(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        Ocr::setSettings({Ocr::Mode(zygoteMode), QStringLiteral("eng")});
        QVERIFY(Containment::startZygote());
        Ocr::setSettings({Ocr::Mode(helperMode), QStringLiteral("eng")});
        QString said = QStringLiteral("stale");
        const QString text = Containment::extract(scan, 1, &said);
        QCOMPARE(said, note);
        QCOMPARE(text.contains(QLatin1String("parcel")), !note.isEmpty());
        QCOMPARE(helpersOf(QCoreApplication::applicationPid()).forked.size(), 1);
    }

    void failingReaderFailsOneDocument_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        QTest::newRow("dies before reading") << QByteArray("kill -KILL $$") << QStringLiteral("the reader crashed");
        QTest::newRow("crashes on the request")
            << QByteArray("head -c 1 >/dev/null; kill -SEGV $$") << QStringLiteral("the reader crashed");
        QTest::newRow("answers garbage") << QByteArray("head -c 1 >/dev/null; printf 'garbage and more garbage'; sleep 5")
                                         << QStringLiteral("the reader crashed");
        QTest::newRow("never answers") << QByteArray("exec sleep 600") << QStringLiteral("no progress for 1 s");
    }
    void failingReaderFailsOneDocument()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        const QString doc = path(QStringLiteral("x.docx"));
        QVERIFY(Fixtures::writeDocx(doc, {QStringLiteral("text")}));
        QVERIFY(QDir().mkpath(path(QStringLiteral("txt"))));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt/x.txt")), "older\n"));

        Containment::setTimeLimitSeconds(1);
        Containment::setHelperPath(standIn(script));
        const ConversionResult failed = convertDocument(doc);
        QVERIFY(!failed.created);
        QCOMPARE(failed.reason, reason);
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/x.txt"))), QByteArray("older\n"));

        // A real helper's start-up alone can take a loaded machine past one
        // second: the next document gets the usual limit.
        Containment::setTimeLimitSeconds(Containment::kDefaultTimeLimitSeconds);
        Containment::setHelperPath(realHelper());
        const ConversionResult next = convertDocument(doc);
        QVERIFY2(next.created, qPrintable(next.reason));
        QCOMPARE(Fixtures::readFile(next.output), QByteArray("text\n"));
    }

    // The limit watches for a reader that stopped moving, not for a long
    // document: a reader that reports progress goes on past it, and one
    // that stops reporting fails after it.
    void limitCountsFromTheLastProgress_data()
    {
        QTest::addColumn<QByteArray>("gap");
        QTest::addColumn<bool>("created");
        QTest::newRow("progress every 0.3 s for 3 s") << QByteArray("0.3") << true;
        QTest::newRow("silent for 4 s") << QByteArray("4") << false;
    }
    void limitCountsFromTheLastProgress()
    {
        QFETCH(QByteArray, gap);
        QFETCH(bool, created);
        const QString doc = path(QStringLiteral("long.docx"));
        QVERIFY(Fixtures::writeDocx(doc, {QStringLiteral("text")}));
        // Frames: u8 kind, u32 size, payload (2: progress, 0: a piece, its
        // form's byte first, 3: done).
        const QByteArray script = "n=0; while [ $n -lt " + QByteArray(gap == "0.3" ? "10" : "1") + " ]; do "
                                  "printf '\\002\\000\\000\\000\\000'; sleep " + gap + "; n=$((n+1)); done; "
                                  "printf '\\000\\006\\000\\000\\000\\000hello'; "
                                  "printf '\\003\\004\\000\\000\\000\\377\\377\\377\\377'; exec sleep 600";
        Containment::setTimeLimitSeconds(2);
        Containment::setHelperPath(standIn(script));
        const ConversionResult r = convertDocument(doc);
        QCOMPARE(r.created, created);
        if (created)
            QCOMPARE(Fixtures::readFile(r.output), QByteArray("hello\n"));
        else
            QCOMPARE(r.reason, QStringLiteral("no progress for 2 s"));
    }

    // Two forms come from one request, the helper's one reading: a helper
    // that answers once and then falls silent writes both files, and a
    // piece of a form not asked for ends the helper as garbage would.
    void bothFormsFromOneRequest_data()
    {
        QTest::addColumn<QByteArray>("pieces");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a piece of each form") << QByteArray("printf '\\000\\006\\000\\000\\000\\000plain'; "
                                                           "printf '\\000\\005\\000\\000\\000\\001*md*'; ")
                                               << QString();
        QTest::newRow("a form not asked for") << QByteArray("printf '\\000\\005\\000\\000\\000\\007oops'; ")
                                              << QStringLiteral("the reader crashed");
        QTest::newRow("a piece without its form") << QByteArray("printf '\\000\\000\\000\\000\\000'; ")
                                                  << QStringLiteral("the reader crashed");
    }
    void bothFormsFromOneRequest()
    {
        QFETCH(QByteArray, pieces);
        QFETCH(QString, reason);
        const QString folder = path(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString doc = folder + QStringLiteral("/both.docx");
        QVERIFY(Fixtures::writeDocx(doc, {QStringLiteral("text")}));
        // The request: kind, u32 size, the path, threads, forms.
        const int requestBytes = 1 + 4 + int(doc.toUtf8().size()) + 1 + 1;
        const QString request = path(QStringLiteral("request"));
        const QByteArray script = "head -c " + QByteArray::number(requestBytes) + " > '" + QFile::encodeName(request)
                                  + "'; " + pieces + "printf '\\003\\004\\000\\000\\000\\377\\377\\377\\377'; exec sleep 600";
        Containment::setTimeLimitSeconds(2);
        Containment::setHelperPath(standIn(script));
        ConversionEngine::Options options;
        options.threads = 1;
        options.forms = {OutputForm::Id::Text, OutputForm::Id::Markdown};
        ConversionEngine engine({doc}, options);
        const std::vector<ConversionResult> results = engine.convertNextForms();
        QCOMPARE(int(results.size()), 2);
        QCOMPARE(Fixtures::readFile(request).right(2), QByteArray("\x01\x03")); // one thread, both forms
        for (const ConversionResult &result : results) {
            QCOMPARE(result.reason, reason);
            QCOMPARE(result.created, reason.isEmpty());
        }
        if (reason.isEmpty()) {
            QCOMPARE(Fixtures::readFile(results[0].output), QByteArray("plain\n"));
            QCOMPARE(Fixtures::readFile(results[1].output), QByteArray("*md*\n"));
            QCOMPARE(results[1].output, folder + QStringLiteral("/md/both.md"));
        } else {
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/txt")) && !QFileInfo::exists(folder + QStringLiteral("/md")));
        }
    }

    // Stop ends the run after the document in hand; a document being read
    // ahead meanwhile (here one Poppler would take hours over, with no
    // limit in sight) is abandoned at once, its helper killed, and nothing
    // of it is written. The same whether the helpers were spawned or forked.
    void stopAbandonsReadsAhead_data()
    {
        QTest::addColumn<bool>("zygote");
        QTest::newRow("spawned helpers") << false;
        QTest::newRow("helpers forked from the zygote") << true;
    }
    void stopAbandonsReadsAhead()
    {
        QFETCH(bool, zygote);
#ifndef Q_OS_LINUX
        if (zygote)
            QSKIP("the zygote, and the /proc this test reads, are Linux's");
#endif
        QVERIFY(QDir().mkpath(path(QStringLiteral("stop"))));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("stop/first.pdf")), {QStringLiteral("first")}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("stop/slow.pdf")), amplifyingPdf(8)));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("stop/third.docx")), {QStringLiteral("third")}));
        QFile::remove(path(QStringLiteral("stop/txt/first.txt")));
        Containment::setHelperPath(zygote ? helperNamed(QStringLiteral("stop-helper")) : realHelper());
        Containment::setTimeLimitSeconds(24 * 3600);
        const qint64 self = QCoreApplication::applicationPid();
        if (zygote)
            QVERIFY(Containment::startZygote());
        const Helpers before = helpersOf(self);
        WorkThread worker({path(QStringLiteral("stop/first.pdf")), path(QStringLiteral("stop/slow.pdf")),
                           path(QStringLiteral("stop/third.docx"))});
        worker.setThreads(2);
        QStringList rows;
        connect(&worker, &WorkThread::results, this, [&rows](const QStringList &row) { rows << row.join(QLatin1Char('|')); });
        // In the worker's thread, right after the first document: the
        // second is being read by then.
        Helpers during;
        connect(&worker, &WorkThread::processed, &worker, [&] {
            during = helpersOf(self);
            worker.mystop();
        }, Qt::DirectConnection);
        worker.start();
        QVERIFY(worker.wait(240 * 1000)); // a guard against hanging, not a measure
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rows, QStringList({"first.pdf|first.txt|Created"}));
        QCOMPARE(QDir(path(QStringLiteral("stop/txt"))).entryList(QDir::Files | QDir::Hidden), QStringList({"first.txt"}));
        // The run's helpers, the one killed among them, are gone with it.
        QList<qint64> run = zygote ? during.forked : during.spawned;
        for (const qint64 pid : before.spawned + before.forked)
            run.removeAll(pid);
        QVERIFY(!run.isEmpty());
        QCOMPARE((zygote ? during.spawned : during.forked).size(), (zygote ? before.spawned : before.forked).size());
        for (const qint64 pid : run)
            QTRY_VERIFY_WITH_TIMEOUT(!running(pid), 30000);
    }

    // A run's helpers end with it: none is left behind when the worker's
    // wait returns, in the window's thread or in the engine's, for a user
    // who closes the window or starts the next run at once.
    void aRunsHelpersEndWithIt_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("zygote");
        QTest::newRow("one thread, spawned") << 1 << false;
        QTest::newRow("two threads, spawned") << 2 << false;
        QTest::newRow("one thread, forked") << 1 << true;
        QTest::newRow("two threads, forked") << 2 << true;
    }
    void aRunsHelpersEndWithIt()
    {
        QFETCH(int, threads);
        QFETCH(bool, zygote);
#ifndef Q_OS_LINUX
        QSKIP("the zygote, and the /proc this test reads, are Linux's");
#endif
        const QString folder = path(QStringLiteral("ends-%1-%2").arg(threads).arg(zygote));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(Fixtures::writePdf(folder + QStringLiteral("/one.pdf"), {QStringLiteral("one")}));
        QVERIFY(Fixtures::writeDocx(folder + QStringLiteral("/two.docx"), {QStringLiteral("two")}));
        QVERIFY(Fixtures::writePdf(folder + QStringLiteral("/three.pdf"), {QStringLiteral("three")}));
        // A spawned helper that takes its time to go once its requests end
        // (a second, what the run waits before it kills one): left to the
        // thread's end, it would still be there when the run is over.
        const QString helper = zygote ? helperNamed(QStringLiteral("ends-helper"))
                                      : standIn("'" + QFile::encodeName(realHelper()) + "' \"$@\"\nsleep 5",
                                                QStringLiteral("lingering-helper.sh"));
        QVERIFY(!helper.isEmpty());
        Containment::setHelperPath(helper);
        const qint64 self = QCoreApplication::applicationPid();
        if (zygote)
            QVERIFY(Containment::startZygote());
        const Helpers before = helpersOf(self);
        const QList<qint64> childrenBefore = livingChildren().values(self);
        WorkThread worker({folder + QStringLiteral("/one.pdf"), folder + QStringLiteral("/two.docx"),
                           folder + QStringLiteral("/three.pdf")});
        worker.setThreads(threads);
        QStringList rows;
        connect(&worker, &WorkThread::results, this, [&rows](const QStringList &row) { rows << row.join(QLatin1Char('|')); });
        // The run's own helpers, as the first row comes.
        QList<qint64> during;
        connect(&worker, &WorkThread::processed, &worker, [&] {
            if (during.isEmpty()) {
                during = zygote ? helpersOf(self).forked : livingChildren().values(self);
                for (const qint64 pid : before.forked + childrenBefore)
                    during.removeAll(pid);
            }
        }, Qt::DirectConnection);
        worker.start();
        QVERIFY(worker.wait(240 * 1000)); // a guard against hanging, not a measure
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rows, QStringList({"one.pdf|one.txt|Created", "two.docx|two.txt|Created", "three.pdf|three.txt|Created"}));
        // One thread reads in the worker's own thread, whose helper lives
        // the whole run (two may be done with theirs before the first row).
        if (threads == 1)
            QVERIFY(!during.isEmpty());
        // Spawned helpers are the program's own children, reaped before the
        // run ends; forked ones the zygote's, whose reaping the run waits
        // for no longer than their end.
        QCOMPARE(livingChildren().values(self), childrenBefore);
        QTRY_COMPARE_WITH_TIMEOUT(helpersOf(self).forked, before.forked, 30000);
    }

    // The converter's helpers are forked from its zygote when several
    // threads read (one document, or one thread, gets a helper of its own),
    // hold none of each other's pipes, and die with it however it ends: here
    // killed while they read documents Poppler would take hours over.
    void helpersEndWithTheConverter_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("forked");
        QTest::addColumn<int>("spawned");
        QTest::newRow("-j 2, two documents") << QStringList{"-j", "2", "one.pdf", "two.pdf"} << 2 << 0;
        QTest::newRow("-j 2, a folder") << QStringList{"-j", "2", "."} << 2 << 0;
        QTest::newRow("-j 1") << QStringList{"-j", "1", "one.pdf", "two.pdf"} << 0 << 1;
        QTest::newRow("-j 2, one document") << QStringList{"-j", "2", "one.pdf"} << 0 << 1;
    }
    void helpersEndWithTheConverter()
    {
#ifndef Q_OS_LINUX
        QSKIP("the zygote, and the /proc this test reads, are Linux's");
#endif
        QFETCH(QStringList, arguments);
        QFETCH(int, forked);
        QFETCH(int, spawned);
        QVERIFY(QDir().mkpath(path(QStringLiteral("killed"))));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("killed/one.pdf")), amplifyingPdf(8)));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("killed/two.pdf")), amplifyingPdf(8)));
        QProcess cli;
        cli.setWorkingDirectory(path(QStringLiteral("killed")));
        cli.start(QStringLiteral(QUODEX_CLI_PATH), QStringList{"--time-limit", "3600"} + arguments);
        QVERIFY(cli.waitForStarted());
        const qint64 client = cli.processId();
        QTRY_VERIFY_WITH_TIMEOUT(helpersOf(client).forked.size() + helpersOf(client).spawned.size() == forked + spawned,
                                 60000);
        const Helpers tree = helpersOf(client);
        // Past its start-up, whose loader opens and closes descriptors of its
        // own, each helper reads its document, for hours.
        const auto readingItsDocument = [this](qint64 pid) {
            const QMap<int, QString> open = descriptors(pid);
            return std::any_of(open.cbegin(), open.cend(), [this](const QString &to) { return to.startsWith(tmp.path()); });
        };
        for (const qint64 pid : tree.forked + tree.spawned)
            QTRY_VERIFY_WITH_TIMEOUT(readingItsDocument(pid), 60000);
        QCOMPARE(tree.forked.size(), forked);
        QCOMPARE(tree.spawned.size(), spawned);
        QCOMPARE(tree.zygote > 0, forked > 0);
        QSet<QString> pipes;
        for (const qint64 pid : tree.forked + tree.spawned) {
            QCOMPARE(strayDescriptors(pid, tmp.path()), QString());
            const QMap<int, QString> held = descriptors(pid);
            pipes << held[0] << held[1];
        }
        QCOMPARE(pipes.size(), 2 * (forked + spawned));
        if (tree.zygote > 0)
            QCOMPARE(descriptors(tree.zygote).keys(), QList<int>({0, 1, 2}));

        cli.kill();
        QVERIFY(cli.waitForFinished());
        for (const qint64 pid : QList<qint64>{tree.zygote} + tree.forked + tree.spawned) {
            if (pid > 0)
                QTRY_VERIFY_WITH_TIMEOUT(!running(pid), 30000);
        }
    }

    // A real document Poppler would spend hours on, through the real helper;
    // the same helper slot converts the next document.
    void documentTooSlowForTheReaderFails()
    {
        const QString slow = path(QStringLiteral("slow.pdf"));
        QVERIFY(Fixtures::writeFile(slow, amplifyingPdf(7)));
        const QString quick = path(QStringLiteral("quick.pdf"));
        QVERIFY(Fixtures::writePdf(quick, {QStringLiteral("quick")}));
        Containment::setHelperPath(realHelper());
        Containment::setTimeLimitSeconds(2);

        const ConversionResult failed = convertDocument(slow);
        QVERIFY(!failed.created);
        QCOMPARE(failed.reason, QStringLiteral("no progress for 2 s"));
        QVERIFY(!QFileInfo::exists(outputPathFor(slow)));
        const ConversionResult next = convertDocument(quick);
        QVERIFY2(next.created, qPrintable(next.reason));
    }

    // The window's worker, on as many threads as it uses: its rows are those
    // of in-process extraction, the slow document aside.
    void workerRunsContained()
    {
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("slow.pdf")), amplifyingPdf(7)));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("quick.pdf")), {QStringLiteral("quick")}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {QStringLiteral("letter")}));
        Containment::setHelperPath(realHelper());
        Containment::setTimeLimitSeconds(2);
        WorkThread worker({path(QStringLiteral("quick.pdf")), path(QStringLiteral("slow.pdf")),
                           path(QStringLiteral("letter.docx"))});
        QStringList rows;
        connect(&worker, &WorkThread::results, this, [&rows](const QStringList &row) { rows << row.join(QLatin1Char('|')); });
        worker.start();
        worker.wait();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rows, QStringList({"quick.pdf|quick.txt|Created", "slow.pdf|-|Failed", "letter.docx|letter.txt|Created"}));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/letter.txt"))), QByteArray("letter\n"));
    }

    // The command line's setting of the limit; the run goes on past the
    // document that ran out of time.
    void timeLimitOfTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("--time-limit 2") << QStringList{"--time-limit", "2"} << 1
                                        << QByteArray("slow.pdf\t-\tFailed\tno progress for 2 s\n"
                                                      "quick.pdf\ttxt/quick.txt\tCreated\n");
        QTest::newRow("--time-limit=2 -j 1") << QStringList{"--time-limit=2", "-j", "1"} << 1
                                             << QByteArray("slow.pdf\t-\tFailed\tno progress for 2 s\n"
                                                           "quick.pdf\ttxt/quick.txt\tCreated\n");
        QTest::newRow("zero") << QStringList{"--time-limit", "0"} << 2 << QByteArray();
        QTest::newRow("not a number") << QStringList{"--time-limit=soon"} << 2 << QByteArray();
        QTest::newRow("missing") << QStringList{"quick.pdf", "--time-limit"} << 2 << QByteArray();
    }
    void timeLimitOfTheCommandLine()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("slow.pdf")), amplifyingPdf(7)));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("quick.pdf")), {QStringLiteral("quick")}));
        QFile::remove(path(QStringLiteral("txt/quick.txt")));
        QProcess cli;
        cli.setWorkingDirectory(tmp.path());
        cli.start(QStringLiteral(QUODEX_CLI_PATH), options + QStringList{"slow.pdf", "quick.pdf"});
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), exitCode);
        QCOMPARE(cli.readAllStandardOutput(), out);
        if (exitCode == 2)
            QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt/quick.txt"))));
    }

    void unstartableHelperFails()
    {
        const QString doc = path(QStringLiteral("y.docx"));
        QVERIFY(Fixtures::writeDocx(doc, {QStringLiteral("text")}));
        Containment::setHelperPath(path(QStringLiteral("no-such-helper")));
        const ConversionResult r = convertDocument(doc);
        QVERIFY(!r.created);
        QVERIFY2(r.reason.startsWith(QLatin1String("cannot start the reader")), qPrintable(r.reason));
    }
};

QTEST_MAIN(Containment_)
#include "test_containment.moc"
