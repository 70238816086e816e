// quodex-convert inside other programs: a --files-from list converted as it
// arrives, and the --serve worker's requests and answers.

#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cliprocess.h"
#include "fixtures.h"
#include "serve_request.h"

namespace {

// A converter left running, fed and read a line at a time.
class Running {
public:
    // Starts the converter named by QUODEX_CLI_PATH in workingDirectory, so the relative paths it
    // reads and writes resolve there; start() returns at once, so callers check started() before
    // writing to it.
    explicit Running(const QStringList &arguments, const QString &workingDirectory)
    {
        cli.setWorkingDirectory(workingDirectory);
        cli.start(QStringLiteral(QUODEX_CLI_PATH), arguments);
    }
    // A test that fails midway leaves by QVERIFY's return with the process still running; killing
    // and waiting here keeps it from outliving the test and its temporary folder.
    ~Running()
    {
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }
    bool started() { return cli.waitForStarted(); }
    // Waiting until the bytes are written means the converter has the line before readLine starts
    // its clock.
    void write(const QByteArray &bytes) { cli.write(bytes); cli.waitForBytesWritten(); }
    // The next line of its output; empty after a generous wait (never a
    // measure of speed: only "it came before its input ended").
    QByteArray readLine(int waitMs = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        // waitForReadyRead can return on part of a line, so the loop repeats until a whole line is
        // buffered or the time is spent; each wait gets only what is left, e.g. 60000 ms with
        // 15000 elapsed waits 45000 more.
        while (!cli.canReadLine() && waited.elapsed() < waitMs) {
            // Once the process has ended no more output can come, so a failed wait then stops the
            // loop at once instead of spinning until the time runs out.
            if (!cli.waitForReadyRead(int(waitMs - waited.elapsed())) && cli.state() == QProcess::NotRunning)
                break;
        }
        // Checked again because the loop also ends on timeout or exit; a trailing line without its
        // newline is not returned here and is left for rest().
        return cli.canReadLine() ? cli.readLine() : QByteArray();
    }
    // Closing stdin is the end of input that both a --files-from - list and --serve wait for; -1
    // stands for a timeout or crash, apart from the exit codes 0, 1 and 2 that the tests compare.
    int finish()
    {
        cli.closeWriteChannel();
        if (!cli.waitForFinished(120000) || cli.exitStatus() != QProcess::NormalExit)
            return -1;
        return cli.exitCode();
    }
    // Called after finish(), so it holds whatever the process wrote that readLine did not take.
    QByteArray rest() { return cli.readAllStandardOutput(); }
    QProcess cli;
};

// Invalid JSON, an empty line or a non-object gives an empty object, so a later value() comparison
// fails cleanly instead of crashing.
QJsonObject json(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

} // namespace

// Each private slot is one test; QtTest calls init() before every test function and before every
// data row of a data-driven one.
class CliPipelineTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole run; each test gets its own numbered subfolder inside it.
    QTemporaryDir tmp;
    QString dir;
    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

private slots:
    // The static counter gives folders 1, 2, 3 and so on, so outputs and --update state from one
    // row never reach the next.
    void init()
    {
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(path(QStringLiteral("scan/sub"))));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("report.pdf")), {"Report page one", "Page two"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"A", "", "B"}));
        // A PDF header over a broken body: it is found as a PDF and then fails, which is what
        // makes a run's exit code 1.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.pdf")), "%PDF-1.7\n1 0 obj broken"));
        // a10 and a2 test natural order: a2 must come before a10, unlike in plain string order.
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("scan/a10.docx")), {"ten"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("scan/a2.docx")), {"two"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("scan/sub/b.pdf")), {"bee"}));
    }

    // Each line of the list is answered before the next is written: the
    // list is converted as it comes, its lines in its order.
    void listLinesAnsweredAsTheyArrive_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("one at a time") << QStringList{"-j", "1"};
        QTest::newRow("three at a time") << QStringList{"-j", "3"};
        QTest::newRow("NUL-separated, json") << QStringList{"-j", "2", "-0", "--json"};
    }
    void listLinesAnsweredAsTheyArrive()
    {
        QFETCH(QStringList, options);
        const bool nul = options.contains(QStringLiteral("-0"));
        const bool asJson = options.contains(QStringLiteral("--json"));
        Running cli(options + QStringList{"--files-from", "-"}, dir);
        QVERIFY(cli.started());
        // With -0 each name ends in a NUL byte, otherwise in a newline.
        const QByteArray end = nul ? QByteArray(1, '\0') : QByteArray("\n");
        const QList<QByteArray> names{"letter.docx", "damaged.pdf", "report.pdf", "scan"};
        // The first answer expected for each name; a folder expands to its documents, so "scan"
        // first answers with scan/a2.docx.
        QList<QByteArray> firsts{"letter.docx", "damaged.pdf", "report.pdf", "scan/a2.docx"};
        for (int i = 0; i < names.size(); ++i) {
            cli.write(names[i] + end);
            // Reading before the next name is written is the point: if the converter waited for
            // the whole list, this would wait out the timeout and return empty.
            const QByteArray line = cli.readLine();
            QVERIFY2(!line.isEmpty(), "no line before the input ended: " + names[i]);
            if (asJson)
                QCOMPARE(json(line).value("input").toString().toUtf8(), firsts[i]);
            else
                QVERIFY2(line.startsWith(firsts[i] + '\t'), line);
        }
        // The folder's other documents, in natural order.
        QByteArray more = cli.readLine();
        // The folder gave one line in the loop; its two other documents, a10 and sub/b, follow.
        more += cli.readLine();
        // Read after the last expected lines, so a converter that held its output back until the
        // end would already have failed above.
        QCOMPARE(cli.finish(), 1); // damaged.pdf failed
        more += cli.rest();
        // Only the text form is compared byte for byte; a JSON line carries more fields than the
        // three tab-separated ones.
        if (!asJson)
            QCOMPARE(more, QByteArray("scan/a10.docx\tscan/txt/a10.txt\tCreated\nscan/sub/b.pdf\tscan/sub/txt/b.txt\tCreated\n"));
        // Each document's output goes to a txt folder beside it, here scan/sub/txt.
        QVERIFY(QFile::exists(path(QStringLiteral("scan/sub/txt/b.txt"))));
    }

    // The same list as a file gives what the arguments give, with
    // --update, --shard, --output-dir and two forms; long lists keep their order.
    void listAsArguments_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("two forms") << QStringList{"--to", "text,markdown", "-j", "3"};
        QTest::newRow("output folder") << QStringList{"--output-dir", "out", "-j", "2"};
        QTest::newRow("a share") << QStringList{"--shard", "2/3"};
    }
    void listAsArguments()
    {
        QFETCH(QStringList, options);
        QStringList names;
        // 40 rounds of four names give 160 names, including files that do not exist, so exit code
        // and error output are compared too and order is checked over a long list.
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("letter.docx") << QStringLiteral("scan") << QStringLiteral("report.pdf")
                  << QStringLiteral("missing-%1.pdf").arg(i);
        if (options.contains(QStringLiteral("--output-dir")))
            names = names.mid(0, 4); // the later copies would fail as the same document
        // The final newline makes the list end the way a written file usually does.
        const QByteArray list = names.join(QLatin1Char('\n')).toUtf8() + '\n';
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("list")), list));
        const CliProcess::Outcome direct = CliProcess::run(options + names, dir);
        // Clears the direct run's output folder so the list run writes into an empty one.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        const CliProcess::Outcome listed = CliProcess::run(options + QStringList{"--files-from", "list"}, dir);
        const CliProcess::Outcome piped = CliProcess::run(options + QStringList{"--files-from", "-"}, dir, list);
        // Guards against two empty outputs passing as equal; a shard may own none of these names,
        // so it alone is excused.
        QVERIFY(!direct.out.isEmpty() || options.contains(QStringLiteral("--shard")));
        // A path of the list keeps its folders below --output-dir as the
        // arguments do not: here every path is in the current folder.
        QCOMPARE(listed.out, direct.out);
        QCOMPARE(piped.out, direct.out);
        // Exit code and error output are compared only for the list read from a file.
        QCOMPARE(listed.exitCode, direct.exitCode);
        QCOMPARE(listed.err, direct.err);
    }

    void updateSkipsFromAList()
    {
        // letter.docx appears twice, so the first run must cope with a repeated name in a list and
        // still exit 0.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("list")), "letter.docx\nreport.pdf\nletter.docx\n"));
        const CliProcess::Outcome first = CliProcess::run({"--update", "--files-from", "list"}, dir);
        QCOMPARE(first.exitCode, 0);
        // The second list comes on stdin in another order; answers follow that order, and both
        // outputs are found current and skipped.
        const CliProcess::Outcome second = CliProcess::run({"--update", "--files-from", "-"}, dir, "report.pdf\nletter.docx\n");
        QCOMPARE(second.out, QByteArray("report.pdf\ttxt/report.txt\tSkipped\nletter.docx\ttxt/letter.txt\tSkipped\n"));
        QCOMPARE(second.err, QByteArray("0 created, 0 failed, 2 up to date\n"));
    }

    void unreadableListStopsTheRun()
    {
        // The list is read before anything is converted: an unreadable one ends the run with exit
        // code 2 and no output, and letter.docx, though named, is not converted.
        const CliProcess::Outcome outcome = CliProcess::run({"--files-from", "nowhere.list", "letter.docx"}, dir);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.startsWith("quodex-convert: cannot read nowhere.list: "), outcome.err);
        QVERIFY(!QFile::exists(path(QStringLiteral("txt/letter.txt"))));
    }

    // What a request may ask, and what is refused with its reason.
    void requestsRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("withOutputDir");
        // Expected start of the refusal; empty means the request must be accepted.
        QTest::addColumn<QString>("error");
        // The request's output folders joined with '/', checked only for accepted rows.
        QTest::addColumn<QString>("folders");
        QTest::newRow("minimal") << QByteArray(R"({"input":"a.pdf"})") << false << QString() << QString();
        QTest::newRow("all options") << QByteArray(R"({"id":[1,"x"],"input":"a.pdf","to":["markdown","text"],"stdout":true,"ocr":"off","headers-footers":"drop","reflow":true})")
                                     << false << QString() << QString();
        QTest::newRow("not JSON") << QByteArray("{input") << false << QStringLiteral("the request is not valid JSON") << QString();
        QTest::newRow("not an object") << QByteArray("[1]") << false << QStringLiteral("the request is not a JSON object") << QString();
        QTest::newRow("no input") << QByteArray(R"({"id":3})") << false << QStringLiteral("the request names no input (a path)") << QString();
        QTest::newRow("unknown option") << QByteArray(R"({"input":"a.pdf","update":true})") << false
                                        << QStringLiteral("unknown option \"update\"") << QString();
        QTest::newRow("unknown form") << QByteArray(R"({"input":"a.pdf","to":"html"})") << false
                                      << QStringLiteral("unknown output form \"html\"") << QString();
        QTest::newRow("bad ocr") << QByteArray(R"({"input":"a.pdf","ocr":"sometimes"})") << false
                                 << QStringLiteral("\"ocr\" needs auto, off or always") << QString();
        QTest::newRow("output-dir without the worker's")
            << QByteArray(R"({"input":"a.pdf","output-dir":"x"})") << false
            << QStringLiteral("\"output-dir\" needs a worker started with --output-dir") << QString();
        // The "." part is dropped, leaving the folders x and y.
        QTest::newRow("output-dir below the worker's") << QByteArray(R"({"input":"a.pdf","output-dir":"x/./y"})") << true
                                                       << QString() << QStringLiteral("x/y");
        // Two ".." parts climb above the worker's folder, so the request is refused rather than
        // written elsewhere.
        QTest::newRow("output-dir climbing out") << QByteArray(R"({"input":"a.pdf","output-dir":"x/../../etc"})") << true
                                                 << QStringLiteral("\"output-dir\" needs a relative folder inside the worker's --output-dir")
                                                 << QString();
        QTest::newRow("output-dir absolute") << QByteArray(R"({"input":"a.pdf","output-dir":"/tmp"})") << true
                                             << QStringLiteral("\"output-dir\" needs a relative folder inside the worker's --output-dir")
                                             << QString();
    }
    void requestsRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, withOutputDir);
        QFETCH(QString, error);
        QFETCH(QString, folders);
        // outputDir is set only for rows that model a worker started with --output-dir; the folder
        // is never created, since only parsing runs.
        ServeDefaults defaults;
        if (withOutputDir)
            defaults.outputDir = QStringLiteral("/srv/out");
        const ParsedRequest parsed = parseServeRequest(line, defaults);
        // startsWith on an empty string is always true, so the second clause is what rejects an
        // unexpected error on a row that expects success.
        QVERIFY2(parsed.error.startsWith(error) && (error.isEmpty() == parsed.error.isEmpty()), qPrintable(parsed.error));
        if (error.isEmpty()) {
            QCOMPARE(parsed.request.outputFolders.join(QLatin1Char('/')), folders);
            // An output root exists exactly when the worker had an --output-dir.
            QCOMPARE(parsed.request.outputRoot.has_value(), withOutputDir);
        }
        if (QTest::currentDataTag() == QLatin1String("all options")) {
            // The id is kept as its raw JSON text, so an array id such as [1,"x"] is echoed back
            // unchanged.
            QCOMPARE(parsed.request.id, QByteArray(R"([1,"x"])"));
            QCOMPARE(parsed.request.forms, (Forms{OutputForm::Id::Markdown, OutputForm::Id::Text}));
            // "stdout": true becomes the inline flag.
            QVERIFY(parsed.request.inline_);
            QVERIFY(parsed.request.writing.reflow);
            QCOMPARE(parsed.request.ocr.mode, Ocr::Mode::Off);
        }
    }

    // A worker answers each request with its id, inline or in files, a bad
    // request with its reason, and goes on; the end of input ends it.
    void workerAnswers()
    {
        Running cli({"--serve", "-j", "2"}, dir);
        QVERIFY(cli.started());
        // stdout asks for the result in the answer: it appears under outputs, output is null and
        // no md/letter.md is written.
        cli.write(R"({"id":1,"input":"letter.docx","to":["markdown"],"stdout":true})" "\n");
        const QJsonObject first = json(cli.readLine());
        QCOMPARE(first.value("id").toInt(), 1);
        QCOMPARE(first.value("status").toString(), QStringLiteral("created"));
        QCOMPARE(first.value("kind").toString(), QStringLiteral("docx"));
        QVERIFY(first.value("output").isNull());
        // The paragraphs "A", "" and "B" become two paragraphs separated by a blank line.
        QCOMPARE(first.value("outputs").toObject().value("markdown").toString(), QStringLiteral("A\n\nB\n"));
        QVERIFY(!QFile::exists(path(QStringLiteral("md/letter.md"))));

        cli.write("this is not json\n");
        const QJsonObject bad = json(cli.readLine());
        // The line could not be parsed, so there is no id to echo; the worker answers and keeps
        // reading.
        QVERIFY(bad.value("id").isNull());
        QCOMPARE(bad.value("status").toString(), QStringLiteral("failed"));
        QVERIFY(bad.value("reason").toString().startsWith(QStringLiteral("the request is not valid JSON")));

        // "to" may also be a comma-separated string; four requests at once, and with -j 2 they may
        // finish in any order.
        cli.write(R"({"id":"two","input":"report.pdf","to":"text,markdown"})" "\n"
                  R"({"id":"three","input":"nowhere.pdf","stdout":true})" "\n"
                  R"({"id":"four","input":"damaged.pdf","stdout":true})" "\n"
                  R"({"id":"five","input":"letter.docx","output-dir":"x"})" "\n");
        // Keyed by id because the answers come in the order the work was done.
        QHash<QString, QJsonObject> answers;
        for (int i = 0; i < 4; ++i) {
            const QJsonObject answer = json(cli.readLine());
            answers.insert(answer.value("id").toString(), answer);
        }
        // Exit code 0 although three of these requests failed; each failure is reported only in
        // its answer.
        QCOMPARE(cli.finish(), 0);
        const QJsonObject files = answers.value("two").value("files").toObject();
        // File paths in the answer are relative to the working folder.
        QCOMPARE(files.value("text").toString(), QStringLiteral("txt/report.txt"));
        QCOMPARE(files.value("markdown").toString(), QStringLiteral("md/report.md"));
        QVERIFY(QFile::exists(path(QStringLiteral("md/report.md"))));
        // The report fixture has two pages.
        QCOMPARE(answers.value("two").value("pages").toInt(), 2);
        QCOMPARE(answers.value("three").value("reason").toString(), QStringLiteral("no such file or folder"));
        QCOMPARE(answers.value("four").value("reason").toString(), QStringLiteral("the file is not a readable PDF"));
        QCOMPARE(answers.value("five").value("reason").toString(),
                 QStringLiteral("\"output-dir\" needs a worker started with --output-dir"));
    }

    // --ordered: answers in the requests' order, however long each takes.
    void workerOrdered()
    {
        QByteArray requests;
        // Ids 0, 3, 6 and 9 ask for the PDF and the others for the DOCX, so with four jobs the
        // conversions finish at different times.
        for (int i = 0; i < 12; ++i)
            requests += QStringLiteral(R"({"id":%1,"input":"%2","stdout":true})" "\n")
                            .arg(i).arg(i % 3 ? QStringLiteral("letter.docx") : QStringLiteral("report.pdf")).toUtf8();
        const CliProcess::Outcome outcome = CliProcess::run({"--serve", "--ordered", "-j", "4"}, dir, requests);
        QCOMPARE(outcome.exitCode, 0);
        // trimmed drops the final newline, so split gives exactly one entry per answer.
        const QList<QByteArray> lines = outcome.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(json(lines[i]).value("id").toInt(), i);
            QCOMPARE(json(lines[i]).value("status").toString(), QStringLiteral("created"));
        }
    }

    // A request's files stay below the worker's --output-dir.
    void workerOutputFolder()
    {
        // The request's folder batch/7 goes below the worker's out folder, while ../escape must be
        // refused.
        const CliProcess::Outcome outcome = CliProcess::run(
            {"--serve", "--output-dir", "out"}, dir,
            R"({"id":1,"input":"scan/a2.docx","output-dir":"batch/7"})" "\n"
            R"({"id":2,"input":"letter.docx","output-dir":"../escape"})" "\n");
        QCOMPARE(outcome.exitCode, 0);
        QList<QByteArray> lines = outcome.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // Without --ordered the answers come as each is done, so the line for id 1 is put first.
        if (json(lines[0]).value("id").toInt() == 2)
            std::swap(lines[0], lines[1]); // answered as each was done
        QCOMPARE(json(lines[0]).value("files").toObject().value("text").toString(), QStringLiteral("out/batch/7/a2.txt"));
        QVERIFY(QFile::exists(path(QStringLiteral("out/batch/7/a2.txt"))));
        QCOMPARE(json(lines[1]).value("status").toString(), QStringLiteral("failed"));
        // Where out/../escape would land if the refused request had been followed.
        QVERIFY(!QFile::exists(path(QStringLiteral("escape"))));
    }

    // Argument combinations refused as usage errors before any work starts.
    void serveUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("with a path") << QStringList{"--serve", "a.pdf"} << QByteArray("--serve cannot be combined with a PATH");
        QTest::newRow("with a list") << QStringList{"--serve", "--files-from", "-"}
                                     << QByteArray("--serve cannot be combined with --files-from");
        QTest::newRow("ordered alone") << QStringList{"--ordered", "a.pdf"} << QByteArray("--ordered needs --serve");
    }
    void serveUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const CliProcess::Outcome outcome = CliProcess::run(arguments, dir);
        // Usage errors share exit code 2 with an unreadable list, and the message starts with the
        // program's name.
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.err.startsWith("quodex-convert: " + message + "\n"), outcome.err);
    }
};

// QTEST_MAIN builds main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(CliPipelineTest)
#include "test_cli_pipeline.moc"
