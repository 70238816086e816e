/*
 * Tests WorkThread, which turns a list of documents into text files in a txt folder beside each
 * one. It also tests the functions around it: encodeOutputText, outputPathFor, save_text_to_file
 * and convertDocument. runToEnd starts a worker, waits for its thread, then delivers the signals
 * the worker queued to this thread, so Recorder and the test's lambdas see them in the order they
 * were emitted. init gives each test and each data row its own numbered folder under one
 * QTemporaryDir, so entries() never sees another test's output. The checks cover result rows of
 * the form name|output|status, the order of processed, resultDetails and results, stopping a run,
 * and which files are or are not written.
 */
#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "workthread.h"

namespace {

// What a worker reported, in the order it arrived in this thread.
struct Recorder {
    // Each entry is either "processed <full path>" or "results <row joined by |>".
    QStringList events;

    void attach(WorkThread &worker, QObject *context)
    {
        // context lives in this thread while the worker emits from its own, so an automatic
        // connection is queued. The lambdas only run when the posted events are delivered.
        QObject::connect(&worker, &WorkThread::processed, context,
                         [this](const QString &path) { events << QStringLiteral("processed ") + path; });
        QObject::connect(&worker, &WorkThread::results, context,
                         [this](const QStringList &row) { events << QStringLiteral("results ") + row.join(QLatin1Char('|')); });
    }
};

// Runs the worker to its end and delivers its queued signals.
void runToEnd(WorkThread &worker)
{
    // wait blocks until the worker's run has returned.
    worker.start();
    worker.wait();
    // The test has no running event loop, so without this the queued slot calls never run and
    // every recorded list stays empty.
    QCoreApplication::sendPostedEvents();
}

QStringList entries(const QString &folder)
{
    // Includes hidden entries but not . and .., and returns an empty list for a folder that does
    // not exist. QDir::Name without IgnoreCase sorts upper case first, which is why "X.txt"
    // precedes "letter.txt" below.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class WorkThreadTest : public QObject {
    Q_OBJECT

private:
    // Removes every test folder when the test object is destroyed.
    QTemporaryDir tmp;
    // The folder of the current test or data row, set by init.
    QString dir;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        // init runs before every test function and every data row, so n gives each one a fresh
        // folder: 1, 2, 3 and so on.
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(dir));
    }

    void rowsAndSignalOrder()
    {
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("report.pdf")), {"Report text"}));
        // Has a PDF header but no usable body, so extraction must fail.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.pdf")), "%PDF-1.4\nnot really\n"));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("secret.pdf")), {"Secret"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"Dear reader"}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("notes.txt")), "plain\n"));
        QVERIFY(QDir().mkdir(path(QStringLiteral("folder"))));
        // Upper-case and mixed-case extensions must still be recognised as PDF and DOCX.
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("X.PDF")), {"Upper"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("y.Docx")), {"Mixed"}));

        // Besides real documents, the list holds a text file, a folder, an empty string and a file
        // that does not exist. Each must yield a Failed row in list order instead of stopping the
        // run.
        const QStringList files = {
            path(QStringLiteral("report.pdf")), path(QStringLiteral("damaged.pdf")),
            path(QStringLiteral("secret.pdf")), path(QStringLiteral("letter.docx")),
            path(QStringLiteral("notes.txt")),  path(QStringLiteral("folder")),
            QString(),                          path(QStringLiteral("X.PDF")),
            path(QStringLiteral("y.Docx")),     path(QStringLiteral("missing.docx")),
        };
        WorkThread worker(files);
        Recorder recorder;
        recorder.attach(worker, this);
        runToEnd(worker);

        // "-" stands where no output was written; the empty input gives an empty name.
        const QStringList rows = {
            "report.pdf|report.txt|Created", "damaged.pdf|-|Failed", "secret.pdf|-|Failed",
            "letter.docx|letter.txt|Created", "notes.txt|-|Failed", "folder|-|Failed", "|-|Failed",
            "X.PDF|X.txt|Created", "y.Docx|y.txt|Created", "missing.docx|-|Failed",
        };
        QStringList expected;
        // For each document, processed comes just before its results.
        for (int i = 0; i < files.size(); ++i)
            expected << QStringLiteral("processed ") + files.at(i) << QStringLiteral("results ") + rows.at(i);
        QCOMPARE(recorder.events, expected);

        QCOMPARE(entries(path(QStringLiteral("txt"))),
                 QStringList({"X.txt", "letter.txt", "report.txt", "y.txt"}));
        // The PDF's text carries a form feed after its page, while the DOCX's text has none.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/X.txt"))), QByteArray("Upper\n\f\n"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/y.txt"))), QByteArray("Mixed\n"));
    }

    // Each row's full paths and reason come just before the row itself.
    void detailsBeforeEachRow()
    {
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"Dear reader"}));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("secret.pdf")), {"Secret"}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("notes.txt")), "plain\n"));
        const QStringList files = {path(QStringLiteral("letter.docx")), path(QStringLiteral("secret.pdf")),
                                   path(QStringLiteral("notes.txt"))};
        WorkThread worker(files);
        QStringList events;
        connect(&worker, &WorkThread::processed, this, [&](const QString &) { events << "processed"; });
        connect(&worker, &WorkThread::resultDetails, this,
                [&](const QString &input, const QString &output, const QString &reason) {
                    events << QStringList{"details", input, output, reason}.join('|');
                });
        // All three connections are queued and run in emission order when runToEnd delivers them.
        connect(&worker, &WorkThread::results, this, [&](const QStringList &row) { events << row.join('|'); });
        runToEnd(worker);
        // The details give the full input path, the full output path only on success, and a reason
        // only on failure.
        QCOMPARE(events, (QStringList{
                             "processed", "details|" + files[0] + "|" + path("txt/letter.txt") + "|",
                             "letter.docx|letter.txt|Created",
                             "processed", "details|" + files[1] + "||the PDF forbids copying its text",
                             "secret.pdf|-|Failed",
                             "processed", "details|" + files[2] + "||a text file: nothing to convert",
                             "notes.txt|-|Failed",
                         }));
    }

    // A scanned page that cannot be read for want of OCR data is created
    // empty, and its details say so instead of nothing.
    void createdWithANote()
    {
        const QString scan = path(QStringLiteral("scan.pdf"));
        // The true flag marks the page as one whose text has to come from OCR.
        QVERIFY(Fixtures::writeMixedPdf(scan, {{QStringLiteral("A scanned letter"), true}}));
        QTemporaryDir noData;
        const QByteArray old = qgetenv("TESSDATA_PREFIX");
        // Points OCR at an empty folder, so it has no language data for the page.
        qputenv("TESSDATA_PREFIX", QFile::encodeName(noData.path()));
        WorkThread worker({scan});
        QStringList details;
        connect(&worker, &WorkThread::resultDetails, this,
                [&](const QString &, const QString &output, const QString &note) { details << output << note; });
        runToEnd(worker);
        // The environment is restored exactly: a null QByteArray means the variable was unset
        // before, which differs from set but empty.
        if (old.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", old);
        // The output is still created and its path given, with a note on the page without text in
        // place of an empty reason.
        QCOMPARE(details, (QStringList{path("txt/scan.txt"), "1 page without text; OCR unavailable"}));
    }

    // mystop() reached from the third document's processed signal, i.e. while
    // that document is still being handled.
    void stopDuringTheThirdOfFive()
    {
        QStringList files;
        for (int i = 1; i <= 5; ++i) {
            files << path(QStringLiteral("doc%1.docx").arg(i));
            QVERIFY(Fixtures::writeDocx(files.last(), {QStringLiteral("Document %1").arg(i)}));
        }
        WorkThread worker(files);
        // With Qt::DirectConnection the lambda runs in the worker's thread at the moment of
        // emission, so mystop is called while doc3 is still being handled and not after the run.
        connect(&worker, &WorkThread::processed, &worker, [&](const QString &p) {
            if (p == files.at(2))
                worker.mystop();
        }, Qt::DirectConnection);
        Recorder recorder;
        recorder.attach(worker, this);
        runToEnd(worker);

        // Two events for each of doc1, doc2 and doc3: doc3 still finishes and is written, and doc4
        // and doc5 are never started.
        QCOMPARE(recorder.events.size(), 6);
        QCOMPARE(recorder.events.last(), QStringLiteral("results doc3.docx|doc3.txt|Created"));
        QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"doc1.txt", "doc2.txt", "doc3.txt"}));
    }

    void stopBeforeTheThreadRuns()
    {
        const QString file = path(QStringLiteral("a.docx"));
        QVERIFY(Fixtures::writeDocx(file, {"A"}));
        WorkThread worker({file});
        Recorder recorder;
        recorder.attach(worker, this);
        // Stopping before start means the run produces no signal and does not even create the txt
        // folder.
        worker.mystop();
        runToEnd(worker);
        QCOMPARE(recorder.events, QStringList());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
    }

    void destructorWaitsForTheRun()
    {
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << path(QStringLiteral("d%1.pdf").arg(i));
            QVERIFY(Fixtures::writePdf(files.last(), {"Page one", "Page two"}));
        }
        {
            WorkThread worker(files);
            // The worker goes out of scope without wait. All three outputs existing afterwards
            // shows the destructor let the run finish instead of cutting it short.
            worker.start();
        } // must not destroy a running thread
        QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"d0.txt", "d1.txt", "d2.txt"}));
    }

    void outputBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("lineTerminator");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray lf = "\n";
        const QByteArray crlf = "\r\n";
        // Even empty text ends with one line terminator.
        QTest::newRow("empty, LF") << QString() << lf << QByteArray("\n");
        QTest::newRow("empty, CR LF") << QString() << crlf << QByteArray("\r\n");
        QTest::newRow("lines, LF") << "a\nb" << lf << QByteArray("a\nb\n");
        // Each "\n" in the text becomes the terminator, and one more is appended: "a\nb" becomes
        // "a\r\nb\r\n".
        QTest::newRow("lines, CR LF") << "a\nb" << crlf << QByteArray("a\r\nb\r\n");
        QTest::newRow("CR LF in text, LF") << "a\r\nb" << lf << QByteArray("a\r\nb\n");
        // Only LF is replaced, so a "\r\n" already in the text becomes "\r\r\n".
        QTest::newRow("CR LF in text, CR LF") << "a\r\nb" << crlf << QByteArray("a\r\r\nb\r\n");
        // A lone CR is not a line break here and is written unchanged.
        QTest::newRow("lone CR, CR LF") << "a\rb" << crlf << QByteArray("a\rb\r\n");
        QTest::newRow("form feed and tab kept") << "p1\n\f\tp2" << crlf << QByteArray("p1\r\n\f\tp2\r\n");
        // A leading U+FEFF in the text is text, written like any other character.
        QTest::newRow("text starting with U+FEFF") << QChar(0xFEFF) + QString::fromUtf8("é€😀") << lf
                                           << QByteArray("\xEF\xBB\xBF" "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n");
        QTest::newRow("no BOM added") << QString::fromUtf8("é") << lf << QByteArray("\xC3\xA9\n");
    }
    void outputBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, lineTerminator);
        QFETCH(QByteArray, expected);
        QCOMPARE(encodeOutputText(text, lineTerminator), expected);
    }

    void outputPaths_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::newRow("folder") << "/docs/Report.pdf" << "/docs/txt/Report.txt";
        // The extension is dropped whatever its case, and the stem keeps its case.
        QTest::newRow("case kept") << "/docs/Report.PDF" << "/docs/txt/Report.txt";
        QTest::newRow("last extension only") << "/docs/a.b.docx" << "/docs/txt/a.b.txt";
        // A bare name gives a relative path, "txt/a.txt".
        QTest::newRow("bare name") << "a.pdf" << "txt/a.txt";
        QTest::newRow("root") << "/a.pdf" << "/txt/a.txt";
        // The empty path segment disappears from the output path.
        QTest::newRow("doubled separator") << "/docs//a.pdf" << "/docs/txt/a.txt";
    }
    void outputPaths()
    {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QCOMPARE(outputPathFor(source), output);
    }

    void savedFileHoldsThePlatformBytes()
    {
        const QString source = path(QStringLiteral("Report.Final.PDF"));
        // Returns the path it wrote, in a txt folder beside the source.
        const QString written = WorkThread::save_text_to_file(source, QStringLiteral("one\ntwo\r\nthree"));
        QCOMPARE(written, path(QStringLiteral("txt/Report.Final.txt")));
        // The file holds encodeOutputText of the text with the platform's terminator, so its
        // line-ending rules are the same as in outputBytes.
        QCOMPARE(Fixtures::readFile(written), encodeOutputText(QStringLiteral("one\ntwo\r\nthree"),
                                                               platformLineTerminator()));
#ifndef Q_OS_WIN
        // Outside Windows the terminator is LF, so the "\r\n" in the text stays as it is and one
        // final LF is added.
        QCOMPARE(Fixtures::readFile(written), QByteArray("one\ntwo\r\nthree\n"));
#endif
        QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"Report.Final.txt"}));
    }

    void txtFolderCreatedOnceAndOnlyIt()
    {
        const QString first = WorkThread::save_text_to_file(path(QStringLiteral("a.pdf")), QStringLiteral("A"));
        const QString second = WorkThread::save_text_to_file(path(QStringLiteral("b.docx")), QStringLiteral("B"));
        // The first save creates txt and the second reuses it; no other entry appears in the
        // folder.
        QCOMPARE(entries(dir), QStringList({"txt"}));
        QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"a.txt", "b.txt"}));
        QCOMPARE(Fixtures::readFile(first), QByteArray("A\n"));
        QCOMPARE(Fixtures::readFile(second), QByteArray("B\n"));

        // The document's own folder is never created.
        QVERIFY_EXCEPTION_THROWN(WorkThread::save_text_to_file(path(QStringLiteral("gone/deeper/c.pdf")),
                                                               QStringLiteral("C")),
                                 ExtractionError);
        // Nothing of the missing path is created, not even its first folder.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("gone"))));
    }

    void plainFileNamedTxtFails()
    {
        const QString doc = path(QStringLiteral("a.docx"));
        QVERIFY(Fixtures::writeDocx(doc, {"A"}));
        // A plain file named txt stands where the output folder belongs.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt")), "I am a file\n"));
        WorkThread worker({doc});
        Recorder recorder;
        recorder.attach(worker, this);
        runToEnd(worker);
        // The document fails, and the file named txt keeps its bytes.
        QCOMPARE(recorder.events.last(), QStringLiteral("results a.docx|-|Failed"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt"))), QByteArray("I am a file\n"));
    }

    void failedExtractionWritesNothing_data()
    {
        QTest::addColumn<bool>("olderOutput");
        QTest::newRow("no txt folder yet") << false;
        QTest::newRow("older output kept") << true;
    }
    void failedExtractionWritesNothing()
    {
        QFETCH(bool, olderOutput);
        const QString doc = path(QStringLiteral("a.pdf"));
        QVERIFY(Fixtures::writeFile(doc, "garbage"));
        if (olderOutput) {
            QVERIFY(QDir().mkdir(path(QStringLiteral("txt"))));
            QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt/a.txt")), "older\n"));
        }
        // Calls convertDocument directly, without a worker, to inspect its ConversionResult.
        const ConversionResult result = convertDocument(doc);
        QVERIFY(!result.created);
        QCOMPARE(result.output, QString());
        // A failure always carries a reason, and its output is empty.
        QVERIFY(!result.reason.isEmpty());
        if (olderOutput)
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/a.txt"))), QByteArray("older\n"));
        else
            QCOMPARE(entries(dir), QStringList({"a.pdf"}));
    }

    void readOnlyFolderFailsAndKeepsOlderOutput()
    {
        const QString doc = path(QStringLiteral("a.docx"));
        QVERIFY(Fixtures::writeDocx(doc, {"New text"}));
        const QString txt = path(QStringLiteral("txt"));
        QVERIFY(QDir().mkdir(txt));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("txt/a.txt")), "older\n"));
        // Read and execute only, so nothing can be created or replaced in txt.
        QVERIFY(QFile::setPermissions(txt, QFile::ReadOwner | QFile::ExeOwner));
        // Writing a probe file shows whether the permission is enforced.
        const bool enforced = !Fixtures::writeFile(path(QStringLiteral("txt/probe")), "x");
        if (!enforced) {
            QFile::remove(path(QStringLiteral("txt/probe")));
            // Write permission comes back before QSKIP so the temporary folder can still be
            // removed.
            QFile::setPermissions(txt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("folder permissions are not enforced for this user (root)");
        }

        WorkThread worker({doc});
        Recorder recorder;
        recorder.attach(worker, this);
        runToEnd(worker);
        // Restored right after the run and before the QCOMPAREs, because a failing QCOMPARE
        // returns from the function and would skip a later restore.
        QFile::setPermissions(txt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(recorder.events.last(), QStringLiteral("results a.docx|-|Failed"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/a.txt"))), QByteArray("older\n"));
        // The failed write leaves no file of its own in txt.
        QCOMPARE(entries(txt), QStringList({"a.txt"}));
    }

    // a.pdf and a.docx both want txt/a.txt: the first in the list writes it
    // and the later fails unread, naming it, with one thread or several and
    // in both forms; names that keep the extension give each its file.
    void firstDocumentOfTheSameStemKeepsTheFile_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("keepExtension");
        // Four rows: 1 and 4 threads, each with and without the extension kept.
        for (const int threads : {1, 4}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 threads").arg(threads))) << threads << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 threads, extension kept").arg(threads))) << threads << true;
        }
    }
    void firstDocumentOfTheSameStemKeepsTheFile()
    {
        QFETCH(int, threads);
        QFETCH(bool, keepExtension);
        const QString pdf = path(QStringLiteral("a.pdf"));
        const QString docx = path(QStringLiteral("a.docx"));
        const QString other = path(QStringLiteral("b.docx"));
        QVERIFY(Fixtures::writePdf(pdf, {"From the PDF"}));
        QVERIFY(Fixtures::writeDocx(docx, {"From the DOCX"}));
        QVERIFY(Fixtures::writeDocx(other, {"Another"}));
        WorkThread worker({pdf, docx, other});
        worker.setThreads(threads);
        // Two forms, so each document gives two processed/results pairs, text then markdown. Even
        // with four threads they arrive in list order.
        worker.setForms({OutputForm::Id::Text, OutputForm::Id::Markdown});
        worker.setKeepExtension(keepExtension);
        Recorder recorder;
        recorder.attach(worker, this);
        QStringList reasons;
        connect(&worker, &WorkThread::resultDetails, this,
                [&reasons](const QString &, const QString &, const QString &reason) { reasons << reason; });
        runToEnd(worker);
        if (keepExtension) {
            QCOMPARE(recorder.events,
                     QStringList({"processed " + pdf, "results a.pdf|a.pdf.txt|Created", "processed " + pdf,
                                  "results a.pdf|a.pdf.md|Created", "processed " + docx, "results a.docx|a.docx.txt|Created",
                                  "processed " + docx, "results a.docx|a.docx.md|Created", "processed " + other,
                                  "results b.docx|b.docx.txt|Created", "processed " + other, "results b.docx|b.docx.md|Created"}));
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/a.pdf.txt"))), QByteArray("From the PDF\n\f\n"));
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/a.docx.txt"))), QByteArray("From the DOCX\n"));
            QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"a.docx.txt", "a.pdf.txt", "b.docx.txt"}));
            return;
        }
        QCOMPARE(recorder.events,
                 QStringList({"processed " + pdf, "results a.pdf|a.txt|Created", "processed " + pdf,
                              "results a.pdf|a.md|Created", "processed " + docx, "results a.docx|-|Failed",
                              "processed " + docx, "results a.docx|-|Failed", "processed " + other,
                              "results b.docx|b.txt|Created", "processed " + other, "results b.docx|b.md|Created"}));
        // Reasons are gathered in emission order: indices 0 and 1 belong to a.pdf, and 2 and 3 to
        // a.docx. Each names the claimed output relative to the document's folder and the document
        // that claims it.
        QCOMPARE(reasons.mid(2, 2), QStringList({"txt/a.txt is written from a.pdf in this run",
                                                 "md/a.md is written from a.pdf in this run"}));
        // The file holds the PDF's text, because a.pdf comes first in the list.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/a.txt"))), QByteArray("From the PDF\n\f\n"));
        QVERIFY(Fixtures::readFile(path(QStringLiteral("md/a.md"))).startsWith("From the PDF"));
        QCOMPARE(entries(path(QStringLiteral("txt"))), QStringList({"a.txt", "b.txt"}));
    }
};

QTEST_MAIN(WorkThreadTest)
#include "test_workthread.moc"
