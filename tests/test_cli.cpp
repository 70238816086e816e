#include <QtTest>
#include <QJsonDocument>
#include <QJsonObject>

#include "cliprocess.h"
#include "fixtures.h"

namespace {

using CliProcess::Outcome;

Outcome runCli(const QStringList &arguments, const QString &workingDirectory)
{
    return CliProcess::run(arguments, workingDirectory);
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the whole test object, which holds every case's numbered folder.
    QTemporaryDir tmp;
    // The current case's folder, set by init; path() and expand() build on it.
    QString dir;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

    // Documents every case can name; "@" in arguments and expectations stands
    // for the case's folder.
    void makeDocuments()
    {
        // The scan folder mixes upper- and lower-case extensions, a nested folder and two files
        // that are not documents, for the folder-scan case; empty is a folder with no files at
        // all.
        QVERIFY(QDir().mkpath(path(QStringLiteral("scan/sub"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("report.pdf")), {"Report page one", "Page two"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("letter.docx")), {"A", "", "B"}));
        // damaged.pdf has a PDF header followed by a broken object, so it is recognised as a PDF
        // yet cannot be read.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.pdf")), "%PDF-1.7\n1 0 obj broken"));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("secret.pdf")), {"Secret"}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("notes.txt")), "plain\n"));
        // A name starting with a dash, for the cases that tell a path from an option.
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("-dash.docx")), {"Dash"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("scan/a10.docx")), {"ten"}));
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("scan/a2.DOCX")), {"two"}));
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("scan/sub/B.Pdf")), {"bee"}));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("scan/readme.txt")), "skip me\n"));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("scan/sub/data.bin")), "skip me\n"));
    }

    // Replaces @ with the folder in the file system's encoding, matching the bytes the program
    // prints; text is taken by value so the caller's array is left alone.
    QByteArray expand(QByteArray text) const { return text.replace('@', QFile::encodeName(dir)); }

private slots:
    void init()
    {
        // The static counter gives each run of init a new folder name, 1, 2, 3 and so on, since
        // QtTest runs init before every data row.
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(dir));
        makeDocuments();
    }

    void linesAndExitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");

        // Each line is input, output and status joined by tabs, with a reason as a fourth field on
        // failure and - for the missing output; the counts go to standard error.
        QTest::newRow("files in the order given")
            << QStringList{"@/letter.docx", "@/report.pdf"} << 0
            << QByteArray("@/letter.docx\t@/txt/letter.txt\tCreated\n@/report.pdf\t@/txt/report.txt\tCreated\n")
            << QByteArray("2 created, 0 failed\n");
        // A relative path stays relative in the output, resolved against the case folder the
        // program runs in.
        QTest::newRow("relative path")
            << QStringList{"letter.docx"} << 0 << QByteArray("letter.docx\ttxt/letter.txt\tCreated\n")
            << QByteArray("1 created, 0 failed\n");
        // Any failure makes the exit code 1 while the other documents are still converted in the
        // order given; standard error is compared exactly, so no library message may appear beside
        // the summary.
        QTest::newRow("failures with reasons, nothing from Poppler")
            << QStringList{"@/damaged.pdf", "@/secret.pdf", "@/letter.docx", "@/notes.txt", "@/nowhere.pdf"} << 1
            << QByteArray("@/damaged.pdf\t-\tFailed\tthe file is not a readable PDF\n"
                          "@/secret.pdf\t-\tFailed\tthe PDF forbids copying its text\n"
                          "@/letter.docx\t@/txt/letter.txt\tCreated\n"
                          "@/notes.txt\t-\tFailed\ta text file: nothing to convert\n"
                          "@/nowhere.pdf\t-\tFailed\tno such file or folder\n")
            << QByteArray("1 created, 4 failed\n");
        // a2 comes before a10, so numbers in names compare by value; extensions match in any case,
        // the .txt and .bin files are left out without a line, and each folder gets its own txt
        // subfolder.
        QTest::newRow("folder scanned in natural order, any case")
            << QStringList{"@/scan"} << 0
            << QByteArray("@/scan/a2.DOCX\t@/scan/txt/a2.txt\tCreated\n"
                          "@/scan/a10.docx\t@/scan/txt/a10.txt\tCreated\n"
                          "@/scan/sub/B.Pdf\t@/scan/sub/txt/B.txt\tCreated\n")
            << QByteArray("3 created, 0 failed\n");
        // An empty folder prints no lines but still exits 0 with a zero summary.
        QTest::newRow("empty folder") << QStringList{"@/empty"} << 0 << QByteArray()
                                      << QByteArray("0 created, 0 failed\n");
        // After -- a name starting with a dash is a path; the same name without -- is rejected as
        // an unknown option in usage_data.
        QTest::newRow("dash path after --")
            << QStringList{"--", "-dash.docx"} << 0 << QByteArray("-dash.docx\ttxt/-dash.txt\tCreated\n")
            << QByteArray("1 created, 0 failed\n");
    }
    void linesAndExitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        // The data row's copy is changed in place so @ becomes the case folder before the program
        // sees it.
        for (QString &a : arguments)
            a.replace(QLatin1Char('@'), dir);
        const Outcome outcome = runCli(arguments, dir);
        // QCOMPARE stops at the first mismatch, so checking standard error first reports the
        // program's own message before any output difference.
        QCOMPARE(outcome.err, err);
        QCOMPARE(outcome.out, expand(out));
        QCOMPARE(outcome.exitCode, exitCode);
    }

    // A folder's documents whose names lie, read in the helpers as their
    // content says: a PDF named .docx in pages, a DOCX named .odt; a web
    // page named .pdf and an old Word file fail saying what they are.
    void namesThatLie()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("lies"))));
        // Real document bytes under wrong extensions: the PDF saved as .docx and the DOCX saved as
        // .odt.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("lies/report.docx")),
                                    Fixtures::readFile(path(QStringLiteral("report.pdf")))));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("lies/letter.odt")),
                                    Fixtures::readFile(path(QStringLiteral("letter.docx")))));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("lies/page.pdf")), "<!DOCTYPE html><p>Not found</p>"));
        // The given eight bytes, padded with 1024 zero bytes, make the file named old.doc.
        QByteArray word("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("lies/old.doc")), word + QByteArray(1024, '\0')));
        // An empty QUODEX_LIBREOFFICE makes the helpers find no LibreOffice, so old.doc fails with
        // the install hint; it is unset after the loop for later tests.
        qputenv("QUODEX_LIBREOFFICE", ""); // the helpers find no LibreOffice
        // With one job and with two the lines must match, in name order both times;
        // removeRecursively also succeeds on the first pass, when no txt folder exists yet, and
        // clearing it makes the second pass create the files again.
        for (const char *jobs : {"-j1", "-j2"}) {
            QVERIFY(QDir(path(QStringLiteral("lies/txt"))).removeRecursively());
            const Outcome outcome = runCli({QString::fromLatin1(jobs), path(QStringLiteral("lies"))}, dir);
            QCOMPARE(outcome.out, expand("@/lies/letter.odt\t@/lies/txt/letter.txt\tCreated\n"
                                         "@/lies/old.doc\t-\tFailed\tneeds LibreOffice: install libreoffice-writer-nogui\n"
                                         "@/lies/page.pdf\t-\tFailed\tan HTML page, not a PDF\n"
                                         "@/lies/report.docx\t@/lies/txt/report.txt\tCreated\n"));
            // PDF text ends each page with a form feed on a line of its own, so two pages give two
            // of them.
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("lies/txt/report.txt"))),
                     QByteArray("Report page one\n\fPage two\n\f\n"));
            QCOMPARE(Fixtures::readFile(path(QStringLiteral("lies/txt/letter.txt"))), QByteArray("A\n\nB\n"));
        }
        qunsetenv("QUODEX_LIBREOFFICE");
    }

    void writtenFilesHoldTheTextAndOneFinalLineFeed()
    {
        const Outcome outcome = runCli({path(QStringLiteral("letter.docx")), path(QStringLiteral("report.pdf"))}, dir);
        QCOMPARE(outcome.exitCode, 0);
        // The DOCX's empty middle paragraph becomes an empty line, and the file ends with exactly
        // one line feed.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/letter.txt"))), QByteArray("A\n\nB\n"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/report.txt"))),
                 QByteArray("Report page one\n\fPage two\n\f\n"));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("outStart");
        QTest::addColumn<QByteArray>("errStart");
        // Usage errors exit with 2 and start with the program's name; the slot checks the rest of
        // the text.
        QTest::newRow("no path") << QStringList{} << 2 << QByteArray() << QByteArray("quodex-convert: no PATH given");
        QTest::newRow("only options") << QStringList{"--stdout"} << 2 << QByteArray()
                                      << QByteArray("quodex-convert: no PATH given");
        QTest::newRow("unknown option") << QStringList{"--bogus", "letter.docx"} << 2 << QByteArray()
                                        << QByteArray("quodex-convert: unknown option --bogus");
        QTest::newRow("dash path without --") << QStringList{"-dash.docx"} << 2 << QByteArray()
                                              << QByteArray("quodex-convert: unknown option -dash.docx");
        // --stdout accepts exactly one document, so a second one is a usage error even though both
        // exist.
        QTest::newRow("--stdout with two documents") << QStringList{"--stdout", "letter.docx", "report.pdf"} << 2
                                                     << QByteArray()
                                                     << QByteArray("quodex-convert: --stdout takes exactly one");
        QTest::newRow("--to an unknown form") << QStringList{"--to", "text,html", "letter.docx"} << 2 << QByteArray()
                                              << QByteArray("quodex-convert: --to needs text, markdown, elements or chunks, or "
                                                            "several joined by commas, not \"text,html\"");
        // chunks accept sizes from 50 to 16777216, so 10 is refused with the value quoted back.
        QTest::newRow("--chunk-size too small") << QStringList{"--to", "chunks", "--chunk-size", "10", "letter.docx"} << 2
                                                << QByteArray()
                                                << QByteArray("quodex-convert: --chunk-size needs a whole number from 50 "
                                                              "to 16777216, not \"10\"");
        QTest::newRow("--elements-text neither") << QStringList{"--elements-text", "html", "letter.docx"} << 2
                                                 << QByteArray()
                                                 << QByteArray("quodex-convert: --elements-text needs plain or markdown, "
                                                               "not \"html\"");
        QTest::newRow("--chunk-headings neither") << QStringList{"--chunk-headings", "yes", "letter.docx"} << 2
                                                  << QByteArray()
                                                  << QByteArray("quodex-convert: --chunk-headings needs on or off, "
                                                                "not \"yes\"");
        QTest::newRow("--headers-footers neither") << QStringList{"--headers-footers", "hide", "letter.docx"} << 2
                                                   << QByteArray()
                                                   << QByteArray("quodex-convert: --headers-footers needs keep or drop, "
                                                                 "not \"hide\"");
        // Two forms cannot share standard output, so --stdout with text,markdown is refused.
        QTest::newRow("--stdout with two forms") << QStringList{"--stdout", "--to=text,markdown", "letter.docx"} << 2
                                                 << QByteArray()
                                                 << QByteArray("quodex-convert: --stdout takes one output form");
        // Help and version print on standard output and exit 0.
        QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("Usage: quodex-convert [options] PATH...\n")
                            << QByteArray();
        // --help is honoured even after a path, and nothing is converted.
        QTest::newRow("--help wins over paths") << QStringList{"letter.docx", "--help"} << 0
                                                << QByteArray("Usage: quodex-convert") << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("quodex-convert ") << QByteArray();
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, outStart);
        QFETCH(QByteArray, errStart);
        const Outcome outcome = runCli(arguments, dir);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.out.startsWith(outStart), outcome.out.constData());
        QVERIFY2(outcome.err.startsWith(errStart), outcome.err.constData());
        // A usage error prints nothing on standard output and repeats the usage line after its
        // message on standard error; any other run here prints nothing on standard error.
        if (exitCode == 2) {
            QVERIFY(outcome.out.isEmpty());
            QVERIFY(outcome.err.contains("\nUsage: quodex-convert [options] PATH...\n"));
        } else {
            QVERIFY(outcome.err.isEmpty());
        }
        // A usage error or a help text converts nothing.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
    }

    // --to markdown writes FOLDER/md/STEM.md, text,markdown both forms, each
    // with its own --update record; the plain text is what --to text gives.
    void markdownBesideText()
    {
        // A heading through outlineLvl 0, a bold run, and literal asterisks that Markdown output
        // must escape.
        QVERIFY(Fixtures::writeDocxXml(path(QStringLiteral("structured.docx")),
                                       "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
                                       "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Bold</w:t></w:r><w:r><w:t xml:space=\"preserve\">"
                                       " words *not* emphasis</w:t></w:r></w:p>"));
        const QString docx = path(QStringLiteral("structured.docx"));
        const QString pdf = path(QStringLiteral("report.pdf"));
        // A text-only run first records the text the combined run must reproduce byte for byte.
        const Outcome textOnly = runCli({docx, pdf}, dir);
        QCOMPARE(textOnly.exitCode, 0);
        const QByteArray docxText = Fixtures::readFile(path(QStringLiteral("txt/structured.txt")));
        const QByteArray pdfText = Fixtures::readFile(path(QStringLiteral("txt/report.txt")));

        // Both forms with --update and --json in one run, each form keeping its own state record.
        const Outcome both = runCli({QStringLiteral("--to"), QStringLiteral("text,markdown"), QStringLiteral("--update"),
                                     QStringLiteral("--json"), docx, pdf}, dir);
        QCOMPARE(both.exitCode, 0);
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/structured.txt"))), docxText);
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/report.txt"))), pdfText);
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("md/structured.md"))),
                 QByteArray("# Title\n\n**Bold** words \\*not\\* emphasis\n"));
        // The PDF's Markdown keeps each page's text as a paragraph with no form feeds.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("md/report.md"))),
                 QByteArray("Report page one\n\nPage two\n\n\n"));
        // One reading of each document: its lines come together, text first.
        QStringList order;
        // Each non-empty line of --json output is one JSON object; only its output field is kept,
        // to check that both forms of a document come together with text first.
        for (const QByteArray &line : both.out.split('\n')) {
            if (!line.isEmpty())
                order << QJsonDocument::fromJson(line).object().value(QStringLiteral("output")).toString();
        }
        QCOMPARE(order, (QStringList{path(QStringLiteral("txt/structured.txt")), path(QStringLiteral("md/structured.md")),
                                     path(QStringLiteral("txt/report.txt")), path(QStringLiteral("md/report.md"))}));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("md/.quodex-state-markdown"))));

        // Up to date in both forms; a form whose file is gone is made again.
        QVERIFY(QFile::remove(path(QStringLiteral("md/report.md"))));
        const Outcome again = runCli({QStringLiteral("--to=text,markdown"), QStringLiteral("--update"), docx, pdf}, dir);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.err, QByteArray("1 created, 0 failed, 3 up to date\n"));
        QCOMPARE(again.out, expand("@/structured.docx\t@/txt/structured.txt\tSkipped\n"
                                   "@/structured.docx\t@/md/structured.md\tSkipped\n"
                                   "@/report.pdf\t@/txt/report.txt\tSkipped\n"
                                   "@/report.pdf\t@/md/report.md\tCreated\n"));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("md/report.md"))));

        // --stdout with --to markdown prints the same Markdown that was written to
        // md/structured.md, and nothing else.
        const Outcome toStdout = runCli({QStringLiteral("--stdout"), QStringLiteral("--to"), QStringLiteral("markdown"), docx}, dir);
        QCOMPARE(toStdout.exitCode, 0);
        QCOMPARE(toStdout.out, QByteArray("# Title\n\n**Bold** words \\*not\\* emphasis\n"));
    }

    // --reflow puts a paragraph's lines on one line; --headers-footers drops
    // or keeps a page's number, which text keeps and Markdown drops unless told.
    void reflowAndPageFurniture_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("content");
        // Text keeps the 7 placed far down the page as its own paragraph, then ends the page with
        // a form feed.
        QTest::newRow("text keeps the number") << QStringList{} << "txt/paged.txt"
                                                << QByteArray("First line of it\nand its second line\n\n7\n\f\n");
        // --reflow joins the two lines into one, and dropping headers and footers removes the 7.
        QTest::newRow("text, reflowed, without the number")
            << QStringList{"--reflow", "--headers-footers", "drop"} << "txt/paged.txt"
            << QByteArray("First line of it and its second line\n\f\n");
        // Markdown reflows without being asked and drops the page number by default.
        QTest::newRow("Markdown drops the number") << QStringList{"--to", "markdown"} << "md/paged.md"
                                                    << QByteArray("First line of it and its second line\n\n\n");
        QTest::newRow("Markdown keeps it when told") << QStringList{"--to=markdown", "--headers-footers=keep"}
                                                      << "md/paged.md"
                                                      << QByteArray("First line of it and its second line\n\n7\n\n\n");
    }
    void reflowAndPageFurniture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QFETCH(QByteArray, content);
        const QString pdf = path(QStringLiteral("paged.pdf"));
        // Three texts on one page, at (0, 20), (0, 34) and (250, 700).
        QVERIFY(Fixtures::writePdfPlaced(pdf, {{{0, 20, QStringLiteral("First line of it")},
                                                {0, 34, QStringLiteral("and its second line")},
                                                {250, 700, QStringLiteral("7")}}}));
        // The PDF is appended after the row's options to the local copy fetched from the row.
        const Outcome outcome = runCli(arguments << pdf, dir);
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(Fixtures::readFile(path(output)), content);
    }

    // Progress goes to standard error only when a person watches it: run under
    // a pseudo-terminal (util-linux script), the progress lines appear.
    void progressOnATerminal()
    {
        // The test is skipped rather than failed where script is not installed.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("util-linux script is not installed");
        QProcess script;
        script.setWorkingDirectory(dir);
        // script -q stays quiet, -e passes on the command's exit code and -c runs the command
        // under a pseudo-terminal; the log goes to /dev/null, while what the terminal showed comes
        // back on script's own standard output.
        script.start(QStringLiteral("script"),
                     {QStringLiteral("-qec"),
                      QStringLiteral("'%1' letter.docx report.pdf").arg(QStringLiteral(QUODEX_CLI_PATH)),
                      QStringLiteral("/dev/null")});
        // waitForFinished(-1) waits with no timeout.
        QVERIFY(script.waitForFinished(-1));
        const QByteArray shown = script.readAllStandardOutput();
        QCOMPARE(script.exitCode(), 0);
        // Progress lines number each document, as in [1/2] and [2/2], followed by its name.
        QVERIFY2(shown.contains("[1/2] letter.docx"), shown.constData());
        QVERIFY2(shown.contains("[2/2] report.pdf"), shown.constData());
        QVERIFY2(shown.contains("2 created, 0 failed"), shown.constData());
    }

    // Without quodex-extract beside it the converter would read documents
    // with no time limit and no protection from a crashing library.
    void refusesToRunWithoutItsHelper()
    {
        const QString alone = path(QStringLiteral("alone/quodex-convert"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("alone"))));
        // The copy sits in a folder with no helper programs beside it.
        QVERIFY(QFile::copy(QStringLiteral(QUODEX_CLI_PATH), alone));
        QProcess cli;
        cli.setWorkingDirectory(dir);
        cli.start(alone, {QStringLiteral("letter.docx")});
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 2);
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());
        // The message names the helper path expected beside the copy, and the exit code is the
        // usage error's 2.
        QCOMPARE(cli.readAllStandardError(),
                 "quodex-convert: the helper program " + QFile::encodeName(path(QStringLiteral("alone/quodex-extract")))
                     + " is missing\n");
        // Nothing is converted when the helper is missing.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt/letter.txt"))));
    }

    // A lone PDF is read by the helper with the PDF reader alone; every
    // other run by the helper of every format. Each helper here is a script
    // that notes its name, then runs the real one.
    void helperForTheRun_data()
    {
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QByteArray>("started");
        QTest::newRow("one pdf") << QStringList{"report.pdf"} << QByteArray("quodex-extract-pdf\n");
        QTest::newRow("one pdf to stdout") << QStringList{"--stdout", "report.pdf"} << QByteArray("quodex-extract-pdf\n");
        QTest::newRow("one docx") << QStringList{"letter.docx"} << QByteArray("quodex-extract\n");
        // pdf.docx holds PDF bytes, so the PDF-only helper is chosen by content and not by
        // extension.
        QTest::newRow("a pdf named docx") << QStringList{"pdf.docx"} << QByteArray("quodex-extract-pdf\n");
        // Two documents use the general helper even when both are read one job at a time.
        QTest::newRow("two documents") << QStringList{"-j", "1", "report.pdf", "letter.docx"}
                                       << QByteArray("quodex-extract\n");
    }
    void helperForTheRun()
    {
        QFETCH(QStringList, documents);
        QFETCH(QByteArray, started);
        // QFile::copy fails when the target exists; init's fresh folder per row keeps this copy
        // from meeting the previous row's.
        QVERIFY(QFile::copy(path(QStringLiteral("report.pdf")), path(QStringLiteral("pdf.docx"))));
        const QString bin = path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // The program is copied into bin so the helpers it looks for beside itself are the scripts
        // written next.
        QVERIFY(QFile::copy(QStringLiteral(QUODEX_CLI_PATH), bin + QStringLiteral("/quodex-convert")));
        const QString real = QFileInfo(QStringLiteral(QUODEX_CLI_PATH)).absolutePath();
        for (const QString helper : {QStringLiteral("quodex-extract"), QStringLiteral("quodex-extract-pdf")}) {
            const QString script = bin + QLatin1Char('/') + helper;
            // Each script appends its name to the case folder's started file, then execs the real
            // helper from the build folder with the same arguments, so started lists helpers in
            // start order.
            QVERIFY(Fixtures::writeFile(script, QStringLiteral("#!/bin/sh\necho %1 >> '%2/started'\nexec '%3/%1' \"$@\"\n")
                                                    .arg(helper, dir, real)
                                                    .toUtf8()));
            // Only the owner may read, write and run the scripts; without execute permission the
            // program could not start them.
            QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QProcess cli;
        cli.setWorkingDirectory(dir);
        cli.start(bin + QStringLiteral("/quodex-convert"), documents);
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);
        // Each row expects exactly one line, that is, one helper started for the whole run.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("started"))), started);
    }

    // Neither helper loads Qt Gui (and with it the windowing system's
    // libraries): Poppler is read through its own interface.
    void helpersLoadNoQtGui()
    {
        // Both helpers are found in the folder of the built program.
        const QString bin = QFileInfo(QStringLiteral(QUODEX_CLI_PATH)).absolutePath();
        for (const QString helper : {QStringLiteral("quodex-extract"), QStringLiteral("quodex-extract-pdf")}) {
            QProcess ldd;
            ldd.start(QStringLiteral("ldd"), {bin + QLatin1Char('/') + helper});
            QVERIFY(ldd.waitForFinished(-1));
            const QByteArray libraries = ldd.readAllStandardOutput();
            QCOMPARE(ldd.exitCode(), 0);
            // Requiring libpoppler in the list first shows ldd really listed the helper's
            // libraries, so the absence of libQt5Gui means something.
            QVERIFY2(libraries.contains("libpoppler.so"), libraries.constData());
            QVERIFY2(!libraries.contains("libQt5Gui"), qPrintable(helper));
        }
    }

    void textToStandardOutput_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("docx") << "letter.docx" << 0 << QByteArray("A\n\nB\n") << QByteArray();
        QTest::newRow("pdf") << "report.pdf" << 0 << QByteArray("Report page one\n\fPage two\n\f\n") << QByteArray();
        // With --stdout a failure prints its reason on standard error after the document's name
        // and exits 1.
        QTest::newRow("damaged") << "damaged.pdf" << 1 << QByteArray()
                                 << QByteArray("quodex-convert: damaged.pdf: the file is not a readable PDF\n");
        QTest::newRow("not a document") << "notes.txt" << 1 << QByteArray()
                                        << QByteArray("quodex-convert: notes.txt: a text file: nothing to convert\n");
        // A folder cannot be converted to standard output and is refused as a document.
        QTest::newRow("folder") << "scan" << 1 << QByteArray()
                                << QByteArray("quodex-convert: scan: is a folder, not a document\n");
    }
    void textToStandardOutput()
    {
        QFETCH(QString, document);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Outcome outcome = runCli({QStringLiteral("--stdout"), document}, dir);
        QCOMPARE(outcome.err, err);
        QCOMPARE(outcome.out, out);
        QCOMPARE(outcome.exitCode, exitCode);
        // --stdout writes no txt folder, neither in the case folder nor in scan.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("scan/txt"))));
    }
};

QTEST_MAIN(CliTest)
#include "test_cli.moc"
