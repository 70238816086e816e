// Extraction in the helper process: the extractors' own results and reasons
// come back unchanged, and a reader that crashes or never finishes fails that
// one document, after which the next is converted by a fresh helper.

#include <cstdio>
#include <thread>

#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "helper_ExtractionProcess.h"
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

} // namespace

class Containment_ : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    QString standIn(const QByteArray &script)
    {
        const QString file = path(QStringLiteral("stand-in.sh"));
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

        const Containment::OpenPdf first = Containment::openPdf(file);
        QCOMPARE(first.pages, 12);
        if (change == QLatin1String("rename"))
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
        else if (change == QLatin1String("rewrite"))
            QVERIFY(Fixtures::writeFile(file, Fixtures::readFile(other)));
        else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(file));

        QString joined;
        QByteArray joinedText;
        int joinedPages = 0;
        std::thread([&] { // another thread, so another helper
            try {
                joinedPages = Containment::openPdf(file, &first.identity).pages;
                Containment::readPages(6, 12, [&](int, const QByteArray &utf8) { joinedText += utf8; });
            } catch (const ExtractionError &e) {
                joined = QString::fromUtf8(e.what());
            }
        }).join();
        QCOMPARE(joined, reason);
        QCOMPARE(joinedPages, reason.isEmpty() ? 12 : 0);
        if (reason.isEmpty())
            QVERIFY2(joinedText.startsWith("Original page 7\n\f"), joinedText.constData());

        if (change == QLatin1String("rewrite"))
            return; // rewritten under the first helper: what it reads now is not ours to say
        QByteArray firstText;
        QList<int> pagesSeen;
        Containment::readPages(0, 6, [&](int page, const QByteArray &utf8) {
            pagesSeen << page;
            firstText += utf8;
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
                Containment::openPdf(pdf);
                Containment::readPages(0, 3, [](int, const QByteArray &) { throw ExtractionError(QStringLiteral("disk full")); });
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
        // Frames: u8 kind, u32 size, payload (2: progress, 0: a piece, 3: done).
        const QByteArray script = "n=0; while [ $n -lt " + QByteArray(gap == "0.3" ? "10" : "1") + " ]; do "
                                  "printf '\\002\\000\\000\\000\\000'; sleep " + gap + "; n=$((n+1)); done; "
                                  "printf '\\000\\005\\000\\000\\000hello'; "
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

    // Stop ends the run after the document in hand; a document being read
    // ahead meanwhile (here one Poppler would take hours over, with no
    // limit in sight) is abandoned at once, its helper killed, and nothing
    // of it is written.
    void stopAbandonsReadsAhead()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("stop"))));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("stop/first.pdf")), {QStringLiteral("first")}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("stop/slow.pdf")), amplifyingPdf(8)));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("stop/third.docx")), {QStringLiteral("third")}));
        Containment::setHelperPath(realHelper());
        Containment::setTimeLimitSeconds(24 * 3600);
        WorkThread worker({path(QStringLiteral("stop/first.pdf")), path(QStringLiteral("stop/slow.pdf")),
                           path(QStringLiteral("stop/third.docx"))});
        worker.setThreads(2);
        QStringList rows;
        connect(&worker, &WorkThread::results, this, [&rows](const QStringList &row) { rows << row.join(QLatin1Char('|')); });
        // In the worker's thread, right after the first document: the
        // second is being read by then.
        connect(&worker, &WorkThread::processed, &worker, [&worker] { worker.mystop(); }, Qt::DirectConnection);
        worker.start();
        QVERIFY(worker.wait(240 * 1000)); // a guard against hanging, not a measure
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rows, QStringList({"first.pdf|first.txt|Created"}));
        QCOMPARE(QDir(path(QStringLiteral("stop/txt"))).entryList(QDir::Files | QDir::Hidden), QStringList({"first.txt"}));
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
