// quodex-convert's options for pipelines and many machines, run as a process:
// file lists, JSON Lines, another output folder, shards and up-to-date runs.

#include <algorithm>

#include <QtTest>

#include "cliprocess.h"
#include "fixtures.h"

namespace {

using CliProcess::Outcome;

// Forwards to CliProcess::run, which runs the program in the given folder and feeds it the given
// bytes as standard input. The input defaults to empty. The returned Outcome is read through its
// out, err and exitCode fields.
Outcome runCli(const QStringList &arguments, const QString &workingDirectory, const QByteArray &input = {})
{
    return CliProcess::run(arguments, workingDirectory, input);
}

// Every file below root with its bytes, by path relative to root.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden also picks up dot-files, and Subdirectories descends the whole tree, so nothing
    // stray can hide from the comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The keys are relative to root, so two trees in different folders compare equal exactly
        // when their names and bytes match. QMap keeps the keys sorted, so keys() comes back in
        // sorted order.
        files.insert(QDir(root).relativeFilePath(file), Fixtures::readFile(file));
    }
    return files;
}

// Parses JSON Lines output into objects. For example, "{..}\n{..}\n" splits into three pieces, and
// the empty last piece is skipped, giving 2 objects.
QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // On the first line that is not a JSON object it warns and returns an empty list. Callers
        // then fail on a size comparison instead of checking partial data.
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qWarning("not a JSON object: %s (%s)", line.constData(), qPrintable(error.errorString()));
            return {};
        }
        objects << doc.object();
    }
    return objects;
}

} // namespace

// Runs the program as a child process, each test function and each data row in a fresh folder of
// sample documents.
class CliOptionsTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder lives as long as the test object and is removed with it. Each test
    // works in a numbered subfolder of it.
    QTemporaryDir tmp;
    // The current test's folder, set anew by init before every test function and every data row.
    // It is the working directory of every run.
    QString dir;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

    // The layout covers the cases the tests need. a2 and a10 check the order of a scan, and c.docx
    // and c.pdf share a stem. tree/sub/letter.docx shares a name with the top letter.docx, and
    // damaged.pdf has a PDF header but a broken body.
    void makeDocuments()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("tree/sub"))));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"A", "", "B"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("report.pdf")), {"Report page one", "Page two"}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.pdf")), "%PDF-1.7\n1 0 obj broken"));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("tree/a10.docx")), {"ten"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("tree/a2.docx")), {"two"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("tree/c.docx")), {"c as docx"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("tree/c.pdf")), {"c as pdf"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("tree/sub/b.pdf")), {"bee"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("tree/sub/letter.docx")), {"inner"}));
    }

    // The argument is taken by value, so replacing every '@' with the folder's encoded name leaves
    // the caller's bytes untouched.
    QByteArray expand(QByteArray text) const { return text.replace('@', QFile::encodeName(dir)); }

private slots:
    void init()
    {
        // The static counter gives each call a new folder (1, 2, 3, …), so no output from an
        // earlier test or row is seen by a later one.
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(dir));
        makeDocuments();
    }

    // Each case runs with one job and with three: the lines, the summary and
    // the files written must not depend on it. "@" stands for the case's folder.
    void linesFilesAndExitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QStringList>("written"); // text files that must exist afterwards

        // The list file written by the test holds letter.docx and tree/sub. The positional
        // report.pdf comes first, then the list's entries in order, with the folder expanded to
        // its two documents.
        QTest::newRow("list file after the paths, folders in it searched")
            << QStringList{"--files-from", "list", "report.pdf"} << QByteArray() << 0
            << QByteArray("report.pdf\ttxt/report.txt\tCreated\n"
                          "letter.docx\ttxt/letter.txt\tCreated\n"
                          "tree/sub/b.pdf\ttree/sub/txt/b.txt\tCreated\n"
                          "tree/sub/letter.docx\ttree/sub/txt/letter.txt\tCreated\n")
            << QByteArray("4 created, 0 failed\n") << QStringList{"txt/letter.txt", "tree/sub/txt/b.txt"};
        // The missing nowhere.docx gets "-" as its output and a reason, which makes the exit
        // status 1. The blank lines of the list produce no lines at all.
        QTest::newRow("list from standard input, empty lines skipped")
            << QStringList{"--files-from=-"} << QByteArray("\nletter.docx\n\nnowhere.docx\n") << 1
            << QByteArray("letter.docx\ttxt/letter.txt\tCreated\nnowhere.docx\t-\tFailed\tno such file or folder\n")
            << QByteArray("1 created, 1 failed\n") << QStringList{"txt/letter.txt"};
        // With -0, entries end at NUL, so the line feed and tab stay part of the names. The report
        // shows them as \n and \t, while the files on disk carry the real characters.
        QTest::newRow("NUL-separated list keeps line feeds and tabs in names")
            << QStringList{"--files-from", "-", "-0"} << (QByteArray("new\nline.docx") + '\0' + "tab\tbed.docx" + '\0') << 0
            << QByteArray("new\\nline.docx\ttxt/new\\nline.txt\tCreated\ntab\\tbed.docx\ttxt/tab\\tbed.txt\tCreated\n")
            << QByteArray("2 created, 0 failed\n") << QStringList{"txt/new\nline.txt", "txt/tab\tbed.txt"};
        // Paths below the folder argument are kept under out, and a2 comes before a10. c.pdf would
        // also write out/c.txt, so it fails with a reason naming c.docx.
        QTest::newRow("output folder keeps the tree below a folder argument")
            << QStringList{"--output-dir", "out", "tree"} << QByteArray() << 1
            << QByteArray("tree/a2.docx\tout/a2.txt\tCreated\n"
                          "tree/a10.docx\tout/a10.txt\tCreated\n"
                          "tree/c.docx\tout/c.txt\tCreated\n"
                          "tree/c.pdf\t-\tFailed\tthe same text file as tree/c.docx\n"
                          "tree/sub/b.pdf\tout/sub/b.txt\tCreated\n"
                          "tree/sub/letter.docx\tout/sub/letter.txt\tCreated\n")
            << QByteArray("5 created, 1 failed\n") << QStringList{"out/c.txt", "out/sub/b.txt"};
        // The absolute folder is made with its missing parent. File arguments are flattened into
        // it, so the two letter.docx files collide and the later one fails.
        QTest::newRow("output folder, file arguments flattened, made when missing")
            << QStringList{"--output-dir=@/new/out", "tree/sub/b.pdf", "letter.docx", "tree/sub/letter.docx"}
            << QByteArray() << 1
            << QByteArray("tree/sub/b.pdf\t@/new/out/b.txt\tCreated\n"
                          "letter.docx\t@/new/out/letter.txt\tCreated\n"
                          "tree/sub/letter.docx\t-\tFailed\tthe same text file as letter.docx\n")
            << QByteArray("2 created, 1 failed\n") << QStringList{"new/out/b.txt", "new/out/letter.txt"};
        // As the expected lines show, ./tree/sub/letter.docx keeps its folders under out. The
        // absolute @/letter.docx and tree/../report.pdf land directly in out.
        QTest::newRow("output folder, a relative path in a list keeps its folders")
            << QStringList{"--files-from", "-", "--output-dir", "out"}
            << QByteArray("./tree/sub/letter.docx\n@/letter.docx\ntree/../report.pdf\n") << 0
            << QByteArray("./tree/sub/letter.docx\tout/tree/sub/letter.txt\tCreated\n"
                          "@/letter.docx\tout/letter.txt\tCreated\n"
                          "tree/../report.pdf\tout/report.txt\tCreated\n")
            << QByteArray("3 created, 0 failed\n") << QStringList{"out/tree/sub/letter.txt", "out/letter.txt"};
        // Two spellings of one file give the reason "the same document", not "the same text file".
        QTest::newRow("output folder, a document listed twice")
            << QStringList{"--output-dir", "out", "letter.docx", "./letter.docx"} << QByteArray() << 1
            << QByteArray("letter.docx\tout/letter.txt\tCreated\n./letter.docx\t-\tFailed\tthe same document as letter.docx\n")
            << QByteArray("1 created, 1 failed\n") << QStringList{"out/letter.txt"};
        // Without an output folder, text goes to a txt folder beside each document, and the reason
        // names paths relative to it.
        QTest::newRow("beside the documents the later of two of one stem fails")
            << QStringList{"tree/c.docx", "tree/c.pdf"} << QByteArray() << 1
            << QByteArray("tree/c.docx\ttree/txt/c.txt\tCreated\n"
                          "tree/c.pdf\t-\tFailed\ttxt/c.txt is written from c.docx in this run\n")
            << QByteArray("1 created, 1 failed\n") << QStringList{"tree/txt/c.txt"};
        QTest::newRow("a single shard of one is the whole run")
            << QStringList{"--shard", "1/1", "tree/sub"} << QByteArray() << 0
            << QByteArray("tree/sub/b.pdf\ttree/sub/txt/b.txt\tCreated\n"
                          "tree/sub/letter.docx\ttree/sub/txt/letter.txt\tCreated\n")
            << QByteArray("2 created, 0 failed\n") << QStringList{"tree/sub/txt/b.txt"};
    }
    // Each row runs once with -j1 and once with -j3, comparing standard error, standard output and
    // exit status exactly, then checking that the listed files exist.
    void linesFilesAndExitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(QStringList, written);
        // Written per row, since init gives each row a fresh folder.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("list")), "letter.docx\ntree/sub\n"));
        // These names with a line feed and a tab are needed by the NUL-separated row. The other
        // rows simply ignore them.
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("new\nline.docx")), {"new line"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("tab\tbed.docx")), {"tab"}));
        // Replacing '@' with the folder gives the absolute output folder of one row.
        for (QString &a : arguments)
            a.replace(QLatin1Char('@'), dir);
        for (const char *jobs : {"-j1", "-j3"}) {
            // The output folders of the previous job count are removed first. Otherwise the -j3
            // pass could meet files already written by -j1, and the "written" checks would prove
            // nothing. Removing a folder that does not exist returns true.
            for (const char *folder : {"txt", "tree/txt", "tree/sub/txt", "out", "new"})
                QVERIFY(QDir(path(QLatin1String(folder))).removeRecursively());
            const Outcome outcome = runCli(QStringList(QLatin1String(jobs)) + arguments, dir, expand(input));
            QCOMPARE(outcome.err, err);
            // Expected lines may contain '@' as well, so they are expanded the same way as the
            // input.
            QCOMPARE(outcome.out, expand(out));
            QCOMPARE(outcome.exitCode, exitCode);
            for (const QString &file : written)
                QVERIFY2(QFileInfo(path(file)).isFile(), qPrintable(file));
        }
    }

    // The text files under an output folder are those written beside the
    // documents, byte for byte; nothing is written beside them.
    void outputFolderHoldsTheSameTexts()
    {
        const QStringList documents{"tree/sub/b.pdf", "letter.docx", "tree/a2.docx"};
        // The first run writes beside the documents, giving a reference for the bytes written
        // under out.
        QCOMPARE(runCli(documents, dir).exitCode, 0);
        const Outcome outcome = runCli(QStringList{"--output-dir", "out"} + documents, dir);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("out/b.txt"))), Fixtures::readFile(path(QStringLiteral("tree/sub/txt/b.txt"))));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("out/letter.txt"))), QByteArray("A\n\nB\n"));
        // Since the keys come sorted, this checks that out holds exactly these three files and
        // nothing else.
        QCOMPARE(treeOf(path(QStringLiteral("out"))).keys(), (QStringList{"a2.txt", "b.txt", "letter.txt"}));

        // A tree of documents that cannot be written to is converted elsewhere.
        QVERIFY(QDir(path(QStringLiteral("tree/sub/txt"))).removeRecursively());
        // Dropping the write bit on tree/sub makes writing beside its documents impossible.
        QFile::setPermissions(path(QStringLiteral("tree/sub")), QFile::ReadOwner | QFile::ExeOwner);
        const Outcome readOnly = runCli({QStringLiteral("--output-dir"), QStringLiteral("ro"), QStringLiteral("tree/sub")}, dir);
        // Permissions are restored before any check, so a failing comparison cannot leave a folder
        // that the temporary folder's cleanup cannot empty.
        QFile::setPermissions(path(QStringLiteral("tree/sub")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readOnly.err, QByteArray("2 created, 0 failed\n"));
        QVERIFY(QFileInfo(path(QStringLiteral("ro/letter.txt"))).isFile());
        // The output folder was honoured: no txt folder appeared inside the read-only tree.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("tree/sub/txt"))));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("--files-from without a file") << QStringList{"--files-from"} << QByteArray("--files-from needs a file name");
        QTest::newRow("-0 without a list") << QStringList{"-0", "letter.docx"} << QByteArray("-0 needs --files-from");
        // An empty value after '=' counts as a missing folder.
        QTest::newRow("--output-dir without a folder") << QStringList{"letter.docx", "--output-dir="}
                                                       << QByteArray("--output-dir needs a folder name");
        // The message quotes the K/N text as given, for zero, past the count, and with no count.
        QTest::newRow("shard zero") << QStringList{"--shard", "0/4", "tree"}
                                    << QByteArray("--shard needs K/N with whole numbers 1 <= K <= N, not \"0/4\"");
        QTest::newRow("shard past its count") << QStringList{"--shard=5/4", "tree"}
                                              << QByteArray("--shard needs K/N with whole numbers 1 <= K <= N, not \"5/4\"");
        QTest::newRow("shard without a count") << QStringList{"--shard", "2", "tree"}
                                               << QByteArray("--shard needs K/N with whole numbers 1 <= K <= N, not \"2\"");
        // --stdout is refused together with every one of the options checked here.
        QTest::newRow("--stdout with --json") << QStringList{"--stdout", "--json", "letter.docx"}
                                              << QByteArray("--stdout cannot be combined with --json");
        QTest::newRow("--stdout with a list") << QStringList{"--stdout", "--files-from", "-"}
                                              << QByteArray("--stdout cannot be combined with --files-from");
        QTest::newRow("--stdout with an output folder") << QStringList{"--output-dir", "out", "--stdout", "letter.docx"}
                                                        << QByteArray("--stdout cannot be combined with --output-dir");
        QTest::newRow("--stdout with --update") << QStringList{"--update", "--stdout", "letter.docx"}
                                                << QByteArray("--stdout cannot be combined with --update");
        QTest::newRow("--stdout with --shard") << QStringList{"--shard", "1/2", "--stdout", "letter.docx"}
                                               << QByteArray("--stdout cannot be combined with --shard");
    }
    // Usage errors exit with 2 and write nothing to standard output. The message comes after the
    // program name, followed by a blank line and the usage text.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Outcome outcome = runCli(arguments, dir);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.startsWith("quodex-convert: " + message + "\n\nUsage: quodex-convert"), outcome.err.constData());
        // Neither output folder exists afterwards, so arguments are checked before any conversion
        // starts.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
    }

    // An unreadable list also exits with 2, but the message is a single line with the system's
    // error text and no usage.
    void listThatCannotBeRead()
    {
        const Outcome outcome = runCli({QStringLiteral("--files-from"), QStringLiteral("missing-list")}, dir);
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.out, QByteArray());
        QCOMPARE(outcome.err, QByteArray("quodex-convert: cannot read missing-list: No such file or directory\n"));
    }

    // Names that are not valid UTF-8 neither vanish nor get a false reason,
    // whether given as arguments (raw bytes, through a shell), in a list, or
    // found by the folder scan.
    void namesThatAreNotUtf8()
    {
        // Made with the raw name: Qt cannot name it.
        QProcess make;
        // sh and printf's octal escape create the name from raw bytes, because a QString cannot
        // hold the invalid byte.
        make.setWorkingDirectory(dir);
        make.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp letter.docx \"$(printf 'caf\\351.docx')\"")});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        QProcess sh;
        sh.setWorkingDirectory(dir);
        // The program path goes in as $0, so the script itself stays fixed and the path is never
        // parsed by the shell.
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("\"$0\" --json \"$(printf 'caf\\351.docx')\" letter.docx"),
                                        QStringLiteral(QUODEX_CLI_PATH)});
        QVERIFY(sh.waitForFinished(-1));
        // Exit status 1 comes from the one failed document. The valid letter.docx in the same run
        // is still created.
        QCOMPARE(sh.exitCode(), 1);
        QCOMPARE(sh.readAllStandardError(), QByteArray("1 created, 1 failed\n"));
        const QList<QJsonObject> objects = jsonLines(sh.readAllStandardOutput());
        QCOMPARE(objects.size(), 2);
        // The invalid byte is shown as an \xe9 escape in the input field.
        QCOMPARE(objects[0].value("input").toString(), QStringLiteral("caf\\xe9.docx"));
        QCOMPARE(objects[0].value("status").toString(), QStringLiteral("failed"));
        QCOMPARE(objects[0].value("reason").toString(), QStringLiteral("the file name is not valid UTF-8"));
        // The kind still comes from the extension, although the name was refused.
        QCOMPARE(objects[0].value("kind").toString(), QStringLiteral("docx"));
        QCOMPARE(objects[1].value("status").toString(), QStringLiteral("created"));

        // The same raw name, given through a list on standard input, gets the same reason in the
        // tab-separated form.
        const Outcome listed = runCli({QStringLiteral("--files-from"), QStringLiteral("-")}, dir, "caf\xe9.docx\n");
        QCOMPARE(listed.out, QByteArray("caf\\xe9.docx\t-\tFailed\tthe file name is not valid UTF-8\n"));
        QCOMPARE(listed.exitCode, 1);

        // A separate folder makes sure the folder scan alone is what finds the name.
        QVERIFY(QDir().mkpath(path(QStringLiteral("odd"))));
        make.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp letter.docx \"odd/$(printf 'caf\\351.docx')\"")});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        const Outcome scanned = runCli({QStringLiteral("odd")}, dir);
        QCOMPARE(scanned.exitCode, 1);
        QCOMPARE(scanned.err, QByteArray("0 created, 1 failed\n"));
        // Only the end of the line is checked, since the start holds the escaped name.
        QVERIFY2(scanned.out.endsWith("\t-\tFailed\tthe file name is not valid UTF-8\n"), scanned.out.constData());

        // QTemporaryDir cannot name them either.
        make.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("rm -- caf?.docx odd/caf?.docx")});
        // The glob ? matches the raw byte, so the shell can remove the files that Qt cannot name.
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
    }

    // A reason that carries a document's own bytes is escaped like a path.
    void controlCharactersInReasonsAreEscaped()
    {
        // The relationship target carries percent-escapes. The expected reasons below show them
        // reaching the reason as ESC, BEL and tab characters.
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"word/%1B]0;owned%07%09x.xml\"/></Relationships>";
        // The package holds only the content types and the relationships, so the main part it
        // names is missing and conversion fails with a reason that quotes the target.
        QVERIFY(Fixtures::writeZip(path(QStringLiteral("esc.docx")),
                                   {{QStringLiteral("[Content_Types].xml"), "<Types/>"}, {QStringLiteral("_rels/.rels"), rels}}));
        const Outcome outcome = runCli({QStringLiteral("esc.docx")}, dir);
        QCOMPARE(outcome.exitCode, 1);
        // The tab-separated line escapes ESC and BEL as \x1b and \x07 and the tab as \t, the same
        // way paths are escaped.
        QCOMPARE(outcome.out, QByteArray("esc.docx\t-\tFailed\tthe main document part word/\\x1b]0;owned\\x07\\tx.xml is missing\n"));
        const Outcome json = runCli({QStringLiteral("--json"), QStringLiteral("esc.docx")}, dir);
        // No raw ESC or BEL byte may reach the JSON output. The parsed reason below still holds
        // the real characters, so the JSON escaping is undone by any parser.
        QVERIFY2(!json.out.contains('\x1b') && !json.out.contains('\x07'), json.out.constData());
        const QList<QJsonObject> objects = jsonLines(json.out);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].value("reason").toString(), QStringLiteral("the main document part word/\x1b]0;owned\x07\tx.xml is missing"));
    }

    // One object per document in list order, each parsed back by a real JSON
    // parser, for names with quotes, backslashes and control characters too.
    void jsonLines_()
    {
        // The name mixes a quote, a backslash, a control character and a line feed, all of which
        // JSON has to escape.
        const QString odd = QStringLiteral("q\"uote\\back\x01slash\nline.docx");
        QVERIFY(Fixtures::writeDocx(path(odd), {"odd"}));
        for (const char *jobs : {"-j1", "-j3"}) {
            const Outcome outcome = runCli({QLatin1String(jobs), QStringLiteral("--json"), QStringLiteral("report.pdf"),
                                            QStringLiteral("damaged.pdf"), odd, QStringLiteral("tree/sub"), QStringLiteral("nowhere.txt")},
                                           dir);
            QCOMPARE(outcome.exitCode, 1);
            // The created ones are report.pdf, the odd name and the two documents under tree/sub.
            // The failed ones are damaged.pdf and nowhere.txt.
            QCOMPARE(outcome.err, QByteArray("4 created, 2 failed\n"));
            // Exactly six line feeds, one per object, shows that the line feed inside the odd name
            // was escaped, not written raw.
            QCOMPARE(outcome.out.count('\n'), 6);
            const QList<QJsonObject> o = jsonLines(outcome.out);
            QCOMPARE(o.size(), 6);
            const QStringList members{"input", "output", "status", "reason", "note", "kind", "pages", "characters", "seconds"};
            // A document read also says what it is; a failed one only why.
            const QStringList described{"words", "title", "author", "subject", "keywords", "created", "modified",
                                        "producer", "creator", "language"};
            for (const QJsonObject &object : o) {
                const bool read = object.value("status").toString() != QLatin1String("failed");
                // A failed object has exactly the 9 members. A read one has those plus the 10
                // descriptive ones, 19 in all, and nothing else.
                QCOMPARE(object.keys().size(), members.size() + (read ? described.size() : 0));
                for (const QString &member : read ? members + described : members)
                    QVERIFY2(object.contains(member), qPrintable(member));
            }
            for (const QString &member : members)
                QVERIFY2(o[0].contains(member), qPrintable(member));

            QCOMPARE(o[0].value("input").toString(), QStringLiteral("report.pdf"));
            QCOMPARE(o[0].value("output").toString(), QStringLiteral("txt/report.txt"));
            QCOMPARE(o[0].value("status").toString(), QStringLiteral("created"));
            QVERIFY(o[0].value("reason").isNull());
            QCOMPARE(o[0].value("kind").toString(), QStringLiteral("pdf"));
            // The count includes a line feed and a form feed after each page: 15 + 2 + 8 + 2 = 27.
            QCOMPARE(o[0].value("characters").toInt(), QStringLiteral("Report page one\n\fPage two\n\f").size());
            // The page count may be null, but when present it must be 2.
            QVERIFY(o[0].value("pages").isNull() || o[0].value("pages").toInt() == 2);
            QVERIFY(o[0].value("seconds").toDouble() >= 0);

            QCOMPARE(o[1].value("status").toString(), QStringLiteral("failed"));
            // A failed document has a null output and null characters, and only its reason says
            // why.
            QVERIFY(o[1].value("output").isNull());
            QCOMPARE(o[1].value("reason").toString(), QStringLiteral("the file is not a readable PDF"));
            QVERIFY(o[1].value("characters").isNull());

            QCOMPARE(o[2].value("input").toString(), odd);
            // The output name keeps every odd character of the input and only swaps the extension
            // for .txt.
            QCOMPARE(o[2].value("output").toString(), QStringLiteral("txt/q\"uote\\back\x01slash\nline.txt"));
            QCOMPARE(o[2].value("kind").toString(), QStringLiteral("docx"));
            QCOMPARE(o[2].value("characters").toInt(), 3);

            // The folder argument's documents appear at its place in the argument order, before
            // the later nowhere.txt.
            QCOMPARE(o[3].value("input").toString(), QStringLiteral("tree/sub/b.pdf"));
            QCOMPARE(o[4].value("input").toString(), QStringLiteral("tree/sub/letter.docx"));
            QCOMPARE(o[5].value("input").toString(), QStringLiteral("nowhere.txt"));
            QCOMPARE(o[5].value("reason").toString(), QStringLiteral("no such file or folder"));
            // A file that does not exist gets a null kind.
            QVERIFY(o[5].value("kind").isNull());
        }
    }

    // A second run converts only what changed since the first; the text
    // files' bytes are the converted text alone.
    void updateConvertsOnlyWhatChanged_data()
    {
        QTest::addColumn<QStringList>("place"); // where the text files go
        QTest::addColumn<QString>("letterText");
        QTest::addColumn<QString>("bText");
        QTest::newRow("beside the documents") << QStringList{} << "txt/letter.txt" << "tree/sub/txt/b.txt";
        QTest::newRow("in an output folder") << QStringList{"--output-dir", "out"} << "out/letter.txt" << "out/b.txt";
        QTest::newRow("as shard 1 of 1") << QStringList{"--shard", "1/1"} << "txt/letter.txt" << "tree/sub/txt/b.txt";
    }
    // The same four documents run with --update three times. The third run follows changes to one
    // document and to one text file.
    void updateConvertsOnlyWhatChanged()
    {
        QFETCH(QStringList, place);
        QFETCH(QString, letterText);
        QFETCH(QString, bText);
        const QStringList arguments = QStringList{"-j2", "--update"} + place + QStringList{"letter.docx", "tree/sub/b.pdf", "tree/a2.docx", "damaged.pdf"};
        const Outcome first = runCli(arguments, dir);
        // With --update the summary gains a third count. damaged.pdf fails on every run, since a
        // failure never counts as up to date.
        QCOMPARE(first.err, QByteArray("3 created, 1 failed, 0 up to date\n"));
        QCOMPARE(first.exitCode, 1);
        QCOMPARE(Fixtures::readFile(path(letterText)), QByteArray("A\n\nB\n"));

        const Outcome second = runCli(arguments, dir);
        QCOMPARE(second.err, QByteArray("0 created, 1 failed, 3 up to date\n"));
        QCOMPARE(second.exitCode, 1);
        // A skipped document still reports the path of its existing text file.
        QVERIFY2(second.out.startsWith("letter.docx\t" + letterText.toUtf8() + "\tSkipped\n"), second.out.constData());
        QVERIFY2(second.out.endsWith("damaged.pdf\t-\tFailed\tthe file is not a readable PDF\n"), second.out.constData());
        // A third run without changes, this time in JSON, still finds the three documents up to
        // date.
        const QList<QJsonObject> skipped = jsonLines(runCli(QStringList{"--json"} + arguments, dir).out);
        QCOMPARE(skipped.size(), 4);
        QCOMPARE(skipped[0].value("status").toString(), QStringLiteral("skipped"));
        QCOMPARE(skipped[0].value("output").toString(), letterText);
        // Nothing was converted for a skipped document, so seconds is null.
        QVERIFY(skipped[0].value("seconds").isNull());

        // A changed document and a text file changed by someone else are
        // converted again; the document left alone is not.
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"changed"}));
        QFile b(path(bText));
        QVERIFY(b.open(QIODevice::Append));
        b.write("edited\n");
        b.close();
        const Outcome third = runCli(arguments, dir);
        // letter and b are converted again, while a2, left alone, stays up to date.
        QCOMPARE(third.err, QByteArray("2 created, 1 failed, 1 up to date\n"));
        QCOMPARE(Fixtures::readFile(path(letterText)), QByteArray("changed\n"));
        // The appended line is gone: the text file again holds only the converted text, "bee" with
        // its page's line feed and form feed.
        QCOMPARE(Fixtures::readFile(path(bText)), QByteArray("bee\n\f\n"));
        QVERIFY2(third.out.contains("tree/a2.docx\t") && third.out.contains("\tSkipped\n"), third.out.constData());

        // Without --update everything is converted, as ever.
        QCOMPARE(runCli(QStringList{"-j2"} + place + QStringList{"letter.docx", "tree/sub/b.pdf", "tree/a2.docx"}, dir).err,
                 QByteArray("3 created, 0 failed\n"));
    }

    // Two documents of one run that would write one file (tree/c.docx and
    // tree/c.pdf both give txt/c.txt): the first in the run's order keeps
    // it and the later fails, naming it, whatever -j and the forms; with
    // --keep-extension each keeps a file of its own. "files" holds
    // "PATH=TEXT" for the text each written file must start with.
    void oneFileForTwoDocuments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArrayList>("lines"); // each must be in the output
        QTest::addColumn<QStringList>("files");

        // The failure line for c.pdf is shared by several rows.
        const QByteArray pdfFails = "tree/c.pdf\t-\tFailed\ttxt/c.txt is written from c.docx in this run\n";
        // Each row that scans tree is built twice, with -j1 and -j4. In the scan, c.docx comes
        // before c.pdf, so c.docx keeps the file.
        for (const char *jobs : {"-j1", "-j4"}) {
            QTest::newRow(qPrintable(QStringLiteral("text %1").arg(jobs)))
                << QStringList{jobs, "tree"} << QByteArrayList{"tree/c.docx\ttree/txt/c.txt\tCreated\n", pdfFails}
                << QStringList{"tree/txt/c.txt=c as docx"};
            // With two forms, c.pdf loses both the text file and the Markdown file to c.docx.
            QTest::newRow(qPrintable(QStringLiteral("both forms %1").arg(jobs)))
                << QStringList{jobs, "--to", "text,markdown", "tree"}
                << QByteArrayList{pdfFails, "tree/c.pdf\t-\tFailed\tmd/c.md is written from c.docx in this run\n"}
                << QStringList{"tree/txt/c.txt=c as docx", "tree/md/c.md=c as docx"};
            // --keep-extension puts the source extension into each name, so both documents write
            // files of their own in both forms.
            QTest::newRow(qPrintable(QStringLiteral("keep the extension %1").arg(jobs)))
                << QStringList{jobs, "--keep-extension", "--to", "text,markdown", "tree"}
                << QByteArrayList{"tree/c.docx\ttree/txt/c.docx.txt\tCreated\n", "tree/c.pdf\ttree/txt/c.pdf.txt\tCreated\n",
                                  "tree/c.pdf\ttree/md/c.pdf.md\tCreated\n"}
                << QStringList{"tree/txt/c.docx.txt=c as docx", "tree/txt/c.pdf.txt=c as pdf", "tree/md/c.docx.md=c as docx"};
        }
        // Given explicitly, c.pdf comes first and keeps md/c.md, even with a document between the
        // pair.
        QTest::newRow("markdown, the order given decides")
            << QStringList{"-j4", "--to", "markdown", "tree/c.pdf", "tree/sub/b.pdf", "tree/c.docx"}
            << QByteArrayList{"tree/c.pdf\ttree/md/c.md\tCreated\n",
                              "tree/c.docx\t-\tFailed\tmd/c.md is written from c.pdf in this run\n"}
            << QStringList{"tree/md/c.md=c as pdf"};
        // d.PDF and d.pdf differ only in case, yet they collide on txt/d.txt. The expected lines
        // show d.PDF first in the run.
        QTest::newRow("names that differ in the extension's case")
            << QStringList{"-j4", "case"}
            << QByteArrayList{"case/d.PDF\tcase/txt/d.txt\tCreated\n",
                              "case/d.pdf\t-\tFailed\ttxt/d.txt is written from d.PDF in this run\n"}
            << QStringList{"case/txt/d.txt=upper"};
        // The list names c.pdf before c.docx, so c.pdf wins. The JSON substrings also fix the
        // order of the input, output and status fields.
        QTest::newRow("a list names them in the other order")
            << QStringList{"-j4", "--files-from", "-", "--json"}
            << QByteArrayList{"\"input\":\"tree/c.pdf\",\"output\":\"tree/txt/c.txt\",\"status\":\"created\"",
                              "\"input\":\"tree/c.docx\",\"output\":null,\"status\":\"failed\","
                              "\"reason\":\"txt/c.txt is written from c.pdf in this run\""}
            << QStringList{"tree/txt/c.txt=c as pdf"};
    }
    void oneFileForTwoDocuments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArrayList, lines);
        QFETCH(QStringList, files);
        // The case folder is created per row, because only one row scans it.
        QVERIFY(QDir().mkpath(path(QStringLiteral("case"))));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("case/d.PDF")), {"upper"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("case/d.pdf")), {"lower"}));
        // Standard input matters only for the row that reads a list.
        const QByteArray input = arguments.contains(QStringLiteral("--files-from")) ? "tree/c.pdf\ntree/c.docx\n" : "";
        const Outcome run = runCli(arguments, dir, input);
        for (const QByteArray &line : lines)
            QVERIFY2(run.out.contains(line), (line + "\nnot in\n" + run.out).constData());
        // Never two Created lines for one output file.
        QSet<QByteArray> created;
        // The output field of every Created line goes into a set, so a second Created line for the
        // same output fails the test.
        for (const QByteArray &line : run.out.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() >= 3 && fields[2] == "Created") {
                QVERIFY2(!created.contains(fields[1]), line.constData());
                created.insert(fields[1]);
            }
        }
        for (const QString &file : files) {
            // The part before the first '=' is the path. section(…, 1) returns everything after
            // that '=', so the expected text may itself contain '='.
            const QString name = file.section(QLatin1Char('='), 0, 0);
            const QByteArray text = Fixtures::readFile(path(name));
            QVERIFY2(text.startsWith(file.section(QLatin1Char('='), 1).toUtf8()), qPrintable(name + ": " + text));
        }
    }

    // Across runs a document may replace its own earlier output, and
    // --update keeps its rule: the later document of the pair fails again,
    // not overwriting the first one's file, until the first one is gone.
    void oneFileForTwoDocumentsAcrossRuns()
    {
        const QStringList arguments{"--update", "-j2", "tree/c.docx", "tree/c.pdf"};
        const Outcome first = runCli(arguments, dir);
        // The first run writes c.txt from c.docx, and c.pdf fails.
        QCOMPARE(first.err, QByteArray("1 created, 1 failed, 0 up to date\n"));
        const Outcome second = runCli(arguments, dir);
        // On the second run c.docx is skipped as up to date, and c.pdf still fails instead of
        // taking over the file.
        QCOMPARE(second.out, QByteArray("tree/c.docx\ttree/txt/c.txt\tSkipped\n"
                                        "tree/c.pdf\t-\tFailed\ttxt/c.txt is written from c.docx in this run\n"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("tree/txt/c.txt"))), QByteArray("c as docx\n"));
        // Once c.docx is gone, c.pdf is the only document of the stem.
        QVERIFY(QFile::remove(path(QStringLiteral("tree/c.docx"))));
        const Outcome third = runCli({QStringLiteral("--update"), QStringLiteral("tree")}, dir);
        QVERIFY2(third.out.contains("tree/c.pdf\ttree/txt/c.txt\tCreated\n"), third.out.constData());
        // Now c.pdf writes c.txt, which holds its page's line feed and form feed.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("tree/txt/c.txt"))), QByteArray("c as pdf\n\f\n"));
    }

    // A document older than its text file but not the one it was made from
    // (another document of the same stem wrote it) is converted again.
    void updateTellsDocumentsOfOneStemApart()
    {
        // c.pdf is converted first, so c.txt is recorded as written from it.
        const Outcome first = runCli({QStringLiteral("--update"), QStringLiteral("tree/c.pdf")}, dir);
        QCOMPARE(first.err, QByteArray("1 created, 0 failed, 0 up to date\n"));
        // c.docx is older than this c.txt, since the documents were written before the run, yet it
        // is converted because the text came from c.pdf.
        const Outcome other = runCli({QStringLiteral("--update"), QStringLiteral("tree/c.docx")}, dir);
        QCOMPARE(other.err, QByteArray("1 created, 0 failed, 0 up to date\n"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("tree/txt/c.txt"))), QByteArray("c as docx\n"));
        // After c.docx has written the file itself, it counts as up to date.
        QCOMPARE(runCli({QStringLiteral("--update"), QStringLiteral("tree/c.docx")}, dir).err,
                 QByteArray("0 created, 0 failed, 1 up to date\n"));
    }

    // A document reached through a symbolic link is recorded as the file it
    // names; a text file that is a link is never taken as up to date.
    void updateAndSymbolicLinks()
    {
        // The link target is relative, so it resolves against the link's own folder, which holds
        // letter.docx.
        QVERIFY(QFile::link(QStringLiteral("letter.docx"), path(QStringLiteral("linked.docx"))));
        const QStringList arguments{"--update", "linked.docx", "report.pdf"};
        QCOMPARE(runCli(arguments, dir).err, QByteArray("2 created, 0 failed, 0 up to date\n"));
        // The second run finds both documents up to date, including the one reached through the
        // link.
        QCOMPARE(runCli(arguments, dir).err, QByteArray("0 created, 0 failed, 2 up to date\n"));
        // txt/report.txt becomes a link to the renamed file, so its content stays the same.
        QVERIFY(QFile::rename(path(QStringLiteral("txt/report.txt")), path(QStringLiteral("txt/elsewhere.txt"))));
        QVERIFY(QFile::link(QStringLiteral("elsewhere.txt"), path(QStringLiteral("txt/report.txt"))));
        const Outcome linkedText = runCli(arguments, dir);
        // A text file that is a link must not produce a Skipped line for report.pdf.
        QVERIFY2(!linkedText.out.contains("report.pdf\ttxt/report.txt\tSkipped"), linkedText.out.constData());
    }

    // --shard K/N for every K takes each document exactly once, whatever N.
    void shardsPartitionTheDocuments_data()
    {
        QTest::addColumn<int>("count");
        // Shard counts of 2, 3 and 7, where 7 is close to the 8 documents.
        for (int n : {2, 3, 7})
            QTest::newRow(qPrintable(QStringLiteral("%1 shards").arg(n))) << n;
    }
    void shardsPartitionTheDocuments()
    {
        QFETCH(int, count);
        // tree gives six documents, plus letter.docx and the missing nowhere.pdf, 8 in all.
        const QStringList arguments{"--json", "-j2", "tree", "letter.docx", "nowhere.pdf"};
        QStringList whole;
        for (const QJsonObject &o : jsonLines(runCli(arguments, dir).out))
            whole << o.value("input").toString();
        QCOMPARE(whole.size(), 8);
        QStringList united;
        for (int k = 1; k <= count; ++k) {
            // The shard option goes in front of the full run's arguments, so the document set is
            // the same.
            const Outcome shard = runCli(QStringList{"--shard", QStringLiteral("%1/%2").arg(k).arg(count)} + arguments, dir);
            QStringList mine;
            for (const QJsonObject &o : jsonLines(shard.out))
                mine << o.value("input").toString();
            // each shard keeps the order of the whole run
            QStringList inWholeOrder = whole;
            // Filtering the whole run's list down to this shard's documents keeps the whole run's
            // order. Equality then shows that the shard kept that order.
            inWholeOrder.erase(std::remove_if(inWholeOrder.begin(), inWholeOrder.end(),
                                              [&](const QString &s) { return !mine.contains(s); }),
                               inWholeOrder.end());
            QCOMPARE(mine, inWholeOrder);
            // documents that could share a text file share a shard
            QCOMPARE(mine.contains("tree/c.docx"), mine.contains("tree/c.pdf"));
            united += mine;
        }
        // After sorting, the union equals the whole run, so every document is in some shard and
        // none in two: a duplicate would change the size.
        united.sort();
        whole.sort();
        QCOMPARE(united, whole);
    }

    // Four shards run side by side by GNU parallel write, together, exactly
    // what one full run writes, and take no document twice.
    void shardsUnderGnuParallel()
    {
        // The test is skipped when the parallel program is not on the path.
        if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
            QSKIP("GNU parallel is not installed (scripts/install-deps installs it)");
        // The 24 documents are spread over part0 to part3 by i % 4. Every sixth one (6, 12, 18,
        // 24) is a PDF, landing in part2 and part0.
        for (int i = 1; i <= 24; ++i) {
            const QString folder = QStringLiteral("many/part%1").arg(i % 4);
            QVERIFY(QDir().mkpath(path(folder)));
            if (i % 6 == 0)
                QVERIFY(Fixtures::writePdf(path(QStringLiteral("%1/doc%2.pdf").arg(folder).arg(i)), {QStringLiteral("page of %1").arg(i)}));
            else
                QVERIFY(Fixtures::writeDocx(path(QStringLiteral("%1/doc%2.docx").arg(folder).arg(i)), {QStringLiteral("paragraph %1").arg(i)}));
        }
        // broken.pdf is in part1 and fails in every run.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("many/part1/broken.pdf")), "not a pdf")); // fails, as in the full run

        const Outcome full = runCli({QStringLiteral("-j2"), QStringLiteral("--output-dir"), QStringLiteral("full"), QStringLiteral("many")}, dir);
        // The full run into full is the reference: 24 created and 1 failed.
        QCOMPARE(full.err, QByteArray("24 created, 1 failed\n"));

        QProcess parallel;
        parallel.setWorkingDirectory(dir);
        // parallel replaces {} with each of 1 to 4 after :::, running four processes at once. Each
        // process uses one job, and all four write into the shared shards folder.
        parallel.start(QStringLiteral("parallel"),
                       {QStringLiteral("--will-cite"), QStringLiteral("-j4"), QStringLiteral(QUODEX_CLI_PATH), QStringLiteral("-j1"),
                        QStringLiteral("--json"), QStringLiteral("--shard"), QStringLiteral("{}/4"), QStringLiteral("--output-dir"),
                        QStringLiteral("shards"), QStringLiteral("many"), QStringLiteral(":::"), QStringLiteral("1"), QStringLiteral("2"),
                        QStringLiteral("3"), QStringLiteral("4")});
        QVERIFY(parallel.waitForFinished(-1));
        // GNU parallel exits with the number of jobs that failed, so 1 means exactly one shard met
        // broken.pdf.
        QCOMPARE(parallel.exitCode(), 1); // one job saw the failing document
        const QList<QJsonObject> lines = jsonLines(parallel.readAllStandardOutput());
        // 25 lines means the 24 created documents plus the failed one, across all shards.
        QCOMPARE(lines.size(), 25);
        QSet<QString> inputs;
        for (const QJsonObject &o : lines)
            inputs.insert(o.value("input").toString());
        // 25 distinct inputs shows that no document was taken by two shards.
        QCOMPARE(inputs.size(), 25);

        const QMap<QString, QByteArray> expected = treeOf(path(QStringLiteral("full")));
        QCOMPARE(expected.size(), 24);
        // The shards together wrote the same 24 files, byte for byte, as the full run.
        QCOMPARE(treeOf(path(QStringLiteral("shards"))), expected);
    }
};

// Builds the application object and runs every private slot as a test, with init before each one
// and each data row.
QTEST_MAIN(CliOptionsTest)
#include "test_cli_options.moc"
