// Conversion on several threads: the same text, rows, files and failures as
// one thread, in list order, and a stop that writes nothing after the
// document in hand although later documents were already extracted.

#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "cliprocess.h"
#include "fixtures.h"
#include "extraction_process.h"
#include "output_claims.h"
#include "helper_PDFtoText.h"
#include "text_limit.h"
#include "output_forms.h"
#include "workthread.h"

namespace {

// Runs the extraction and gives back only the text of any std::exception it throws, or the marker
// "(no failure)" when it returns. Its returned text is thrown away, so sequential and parallel
// extraction can be compared by their failure messages alone.
QString failureOf(const std::function<QString()> &extract)
{
    try {
        extract();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

// Pages are numbered from 1, and when blankEvery is above zero each page whose number is a
// multiple of it is left empty. For example, pdfPages(30, 3) blanks pages 3, 6, ..., 30, ten in
// all, and pdfPages(24, 1) blanks every page. The space after the number keeps "Page 1 upper" from
// matching inside "Page 11 upper".
QStringList pdfPages(int count, int blankEvery = 0)
{
    QStringList pages;
    for (int i = 1; i <= count; ++i) {
        if (blankEvery > 0 && i % blankEvery == 0)
            pages << QString();
        else
            pages << QStringLiteral("Page %1 upper line\nPage %1 lower line").arg(i);
    }
    return pages;
}

// Every file under a folder of that name below root, by path relative to root.
QMap<QString, QByteArray> outputs(const QString &root, const QString &folder = QStringLiteral("txt"))
{
    // A QMap keeps its keys sorted, so keys() comes back in string order. Two output trees in
    // different folders compare equal when their relative paths and bytes match.
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Only the file's immediate parent folder is matched, so a file two levels below a "txt"
        // folder is not counted.
        if (QFileInfo(file).dir().dirName() == folder)
            found.insert(QDir(root).relativeFilePath(file), Fixtures::readFile(file));
    }
    return found;
}

// Removes every "txt" folder anywhere below root, so a second run starts with no text outputs.
// Folders named "md" are left in place.
void removeOutputs(const QString &root)
{
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList txt;
    // Folders are gathered first and removed afterwards, so the iterator never walks a tree that
    // is being deleted under it.
    while (it.hasNext()) {
        const QString folder = it.next();
        if (QFileInfo(folder).fileName() == QLatin1String("txt"))
            txt << folder;
    }
    for (const QString &folder : txt)
        QDir(folder).removeRecursively();
}

using CliProcess::Outcome;

// Runs the converter executable with the given arguments in the given working directory. The
// outcome holds its exit code, standard output and standard error.
Outcome runCli(const QStringList &arguments, const QString &workingDirectory)
{
    return CliProcess::run(arguments, workingDirectory);
}

// Extraction in the helper process beside the converter, or in this one.
void contain(bool contained)
{
    // The helper is looked for beside the converter executable. cleanup() calls contain(false), so
    // each test function starts with extraction in this process.
    Containment::setHelperPath(contained ? QFileInfo(QStringLiteral(QUODEX_CLI_PATH)).absolutePath()
                                               + QStringLiteral("/quodex-extract")
                                         : QString());
}

// The row holds the input's file name, the output's file name or "-", and Created or Failed. Only
// names are kept, not paths, so runs made in different folders give equal rows when they agree.
QStringList rowOf(const QString &path, const ConversionResult &result)
{
    return {QFileInfo(path).fileName(), result.created ? QFileInfo(result.output).fileName() : QStringLiteral("-"),
            result.created ? QStringLiteral("Created") : QStringLiteral("Failed")};
}

} // namespace

// Each test function and each data row gets a fresh folder under one temporary root. Results from
// several threads, look-ahead, write-ahead and helper processes are checked against a
// one-at-a-time reference built from the same fixtures in a sibling folder.
class ParallelTest : public QObject {
    Q_OBJECT

private:
    // The root lives as long as the test object, so every per-test folder below it is removed with
    // it.
    QTemporaryDir tmp;
    // Set by init() before each test function and row. path() builds every fixture and output path
    // from it.
    QString dir;
    // Read only by manyDocumentsSameResultsAsOneThread. It is true just for the duration of the
    // written-ahead variant's call.
    bool writeAhead = false;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

    // Documents of every kind the run meets, in the list order a person might
    // give: short and long PDFs (the long ones are shared out in page
    // ranges), DOCX files, failures of each kind, and two documents of one
    // stem whose shared output the later one must win.
    QStringList makeMixedDocuments(const QString &folder, int count)
    {
        // Returns an empty list if the folder cannot be made or any fixture fails to write.
        // Callers check for this with QVERIFY(!isEmpty()).
        QStringList files;
        if (!QDir().mkpath(folder))
            return files;
        // Records the path and returns it, so one expression both lists a document and creates it.
        auto add = [&](const QString &name) {
            files << folder + QLatin1Char('/') + name;
            return files.last();
        };
        // Because of the short-circuit, once a write fails no later add() or writer runs at all.
        // The list is then dropped at the end.
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            // The six kinds repeat in a cycle, so a count of 30 gives five of each. Case 5 adds
            // two entries, which makes 30 + 5 + 2 = 37 paths.
            switch (i % 6) {
            case 0:
                ok = ok && Fixtures::writePdf(add(QStringLiteral("short%1.pdf").arg(i)),
                                              {QStringLiteral("Short %1").arg(i), QStringLiteral("End %1").arg(i)});
                break;
            case 1:
                ok = ok && Fixtures::writeDocx(add(QStringLiteral("letter%1.docx").arg(i)),
                                               {QStringLiteral("Dear %1").arg(i), QString(), QStringLiteral("Yours")});
                break;
            case 2:
                // The page count is 12 + i % 5, with every fourth page blank. For i = 2, 8, 14, 20
                // and 26 this gives 14, 15, 16, 12 and 13 pages.
                ok = ok && Fixtures::writePdf(add(QStringLiteral("long%1.pdf").arg(i)), pdfPages(12 + i % 5, 4));
                break;
            case 3:
                // The file has a PDF header line followed by junk, which gives a damaged-PDF
                // failure.
                ok = ok && Fixtures::writeFile(add(QStringLiteral("damaged%1.pdf").arg(i)), "%PDF-1.4\nbroken\n");
                break;
            case 4:
                ok = ok && Fixtures::writeFile(add(QStringLiteral("notes%1.txt").arg(i)), "plain\n");
                break;
            case 5:
                // The DOCX is listed first and the PDF of the same stem right after it. This makes
                // the PDF the later of the two that compete for one output.
                ok = ok && Fixtures::writeDocx(add(QStringLiteral("same%1.docx").arg(i)), {QStringLiteral("docx")})
                     && Fixtures::writePdf(add(QStringLiteral("same%1.pdf").arg(i)), {QStringLiteral("pdf wins")});
                break;
            }
        }
        // Listed but never written, so its conversion fails as a file that is not there.
        add(QStringLiteral("missing.docx"));
        ok = ok && Fixtures::writeCopyForbiddenPdf(add(QStringLiteral("secret.pdf")), {"Secret"});
        return ok ? files : QStringList();
    }

private slots:
    void init()
    {
        // The counter is static, so it keeps counting across test functions and rows. Each gets
        // folder "1", "2", ..., and outputs of an earlier row are never seen.
        static int n = 0;
        dir = tmp.filePath(QString::number(++n));
        QVERIFY(QDir().mkpath(dir));
    }

    void cleanup()
    {
        // QtTest calls cleanup() after every test function and row, even a failed one. The text
        // limit and in-process extraction are therefore restored for the next test.
        TextLimit::setMaxBytes(TextLimit::kDefaultMaxBytes);
        contain(false);
    }

    void longPdfSameTextOnEveryThreadCount_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("threads");
        QTest::newRow("40 pages, 2 threads") << pdfPages(40) << 2;
        QTest::newRow("40 pages, 3 threads") << pdfPages(40) << 3;
        QTest::newRow("40 pages, 8 threads") << pdfPages(40) << 8;
        QTest::newRow("33 pages, last range short") << pdfPages(33) << 2;
        QTest::newRow("8 pages, the fewest shared") << pdfPages(8) << 4;
        QTest::newRow("7 pages, read by one thread") << pdfPages(7) << 4;
        QTest::newRow("blank pages between") << pdfPages(30, 3) << 4;
        // An empty page is put before and after twenty written pages, giving 22 pages with blanks
        // at both ends.
        QTest::newRow("blank first and last") << (QStringList{QString()} + pdfPages(20) + QStringList{QString()}) << 4;
        // Every page is blank, which takes the empty-text branch of the check below.
        QTest::newRow("only blank pages") << pdfPages(24, 1) << 4;
    }
    void longPdfSameTextOnEveryThreadCount()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, threads);
        const QString file = path(QStringLiteral("long.pdf"));
        QVERIFY(Fixtures::writePdf(file, pages));
        // The sequential conversion is the reference that every parallel reading must equal
        // character for character.
        const QString sequential = convert_pdf_to_txt(file);
        // The fixture reads back page by page, so a join out of order shows.
        if (pages.join(QString()).isEmpty()) {
            QCOMPARE(sequential, QString());
        } else {
            // One form feed per page, blank pages included. For example, 30 pages with every third
            // blank still give 30 form feeds.
            QCOMPARE(sequential.count(QLatin1Char('\f')), pages.size());
            // Each non-blank page's first line must appear after the previous one. Starting from
            // -1 also fails a page whose line is absent, because indexOf then gives -1, which is
            // not greater than -1.
            int at = -1;
            for (const QString &page : qAsConst(pages)) {
                if (page.isEmpty())
                    continue;
                const int next = sequential.indexOf(page.section(QLatin1Char('\n'), 0, 0));
                QVERIFY2(next > at, qPrintable(page));
                at = next;
            }
        }
        QCOMPARE(extractDocumentTextParallel(file, threads), sequential);
        // A single thread through the parallel path must also match the sequential reference.
        QCOMPARE(extractDocumentTextParallel(file, 1), sequential);
        // The helper process shares the pages among threads of its own.
        contain(true);
        QCOMPARE(extractDocumentTextParallel(file, threads), sequential);
    }

    // In Markdown a paragraph that a page break cuts is joined again, which
    // looks at the page on each side of the break: pages shared out among
    // threads and helpers give the same joins as one reader going through.
    void markdownJoinsAcrossPagesAlikeOnEveryThreadCount()
    {
        // Words that differ from page to page: a line repeated at the same
        // place on every page would be a running header.
        const auto word = [](int i) { return QString(QChar('a' + i % 26)).repeated(1 + i % 3) + QStringLiteral("x"); };
        // Each page ends mid-sentence with "runs over W" and no full stop. The next page begins
        // "resumes with ...", so the paragraph crosses the page break.
        QStringList pages;
        for (int i = 1; i <= 26; ++i) {
            pages << QStringLiteral("resumes with %1 and ends.\n\nThought %2 is one that\nruns over %3")
                         .arg(word(i), word(i + 7), word(i + 11));
        }
        const QString file = path(QStringLiteral("cut.pdf"));
        QVERIFY(Fixtures::writePdf(file, pages));
        // The scope guard puts the Text form back even when a QCOMPARE below returns early from
        // this function.
        setCurrentOutputForm(OutputForm::Id::Markdown);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        const QString sequential = convert_pdf_to_txt(file);
        for (int i = 1; i < 26; ++i) {
            // The join of page i with page i+1 must turn the cut and the line break inside the
            // paragraph into single spaces. For example, i = 1 joins "runs over W(12)" to "resumes
            // with W(2)".
            QVERIFY2(sequential.contains(QStringLiteral("Thought %1 is one that runs over %2 resumes with %3 "
                                                        "and ends.\n\n").arg(word(i + 7), word(i + 11), word(i + 1))),
                     qPrintable(sequential));
        }
        // Twenty-six occurrences of "resumes with" show that no page's text was lost or written
        // twice by the joining.
        QCOMPARE(sequential.count(QLatin1String("resumes with")), 26);
        for (const int threads : {2, 4})
            QCOMPARE(extractDocumentTextParallel(file, threads), sequential);
        contain(true);
        QCOMPARE(extractDocumentTextParallel(file, 4), sequential);
    }

    void failuresAreTheSequentialOnes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("damaged PDF") << "damaged.pdf";
        QTest::newRow("locked PDF") << "locked.pdf";
        QTest::newRow("copying forbidden") << "secret.pdf";
        QTest::newRow("missing PDF") << "missing.pdf";
        QTest::newRow("damaged DOCX") << "damaged.docx";
        QTest::newRow("not a document") << "notes.txt";
        QTest::newRow("a folder") << "folder.pdf";
    }
    void failuresAreTheSequentialOnes()
    {
        QFETCH(QString, name);
        // Every fixture is written in each row, but only the one named by the row is extracted.
        // folder.pdf is made as a directory, not a file.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.pdf")), "%PDF-1.4\nnot really\n"));
        QVERIFY(Fixtures::writeLockedPdf(path(QStringLiteral("locked.pdf")), pdfPages(20)));
        QVERIFY(Fixtures::writeCopyForbiddenPdf(path(QStringLiteral("secret.pdf")), pdfPages(20)));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("damaged.docx")), "PK not a zip"));
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("notes.txt")), "plain\n"));
        QVERIFY(QDir().mkdir(path(QStringLiteral("folder.pdf"))));
        const QString file = path(name);
        const QString expected = failureOf([&] { return extractDocumentText(file); });
        // Guards against a row that would pass only because both sides succeed.
        QVERIFY2(expected != QLatin1String("(no failure)"), qPrintable(name));
        // The parallel path, and below it the helper processes, must fail with the very same
        // message text.
        QCOMPARE(failureOf([&] { return extractDocumentTextParallel(file, 4); }), expected);
        contain(true);
        QCOMPARE(failureOf([&] { return extractDocumentTextParallel(file, 4); }), expected);
    }

    // The limit on a document's text counts every range together.
    void textLimitHoldsAcrossRanges_data()
    {
        // The special values -2 and -1 are not subtracted; they pick the limits computed below.
        QTest::addColumn<qint64>("belowText"); // limit = size of the text minus this
        QTest::addColumn<bool>("fails");
        QTest::newRow("limit is the text") << qint64(0) << false;
        QTest::newRow("one byte less") << qint64(1) << true;
        QTest::newRow("half the text") << qint64(-2) << true; // -2: half
        QTest::newRow("first page alone") << qint64(-1) << true; // -1: one page's worth
    }
    void textLimitHoldsAcrossRanges()
    {
        QFETCH(qint64, belowText);
        QFETCH(bool, fails);
        const QString file = path(QStringLiteral("long.pdf"));
        QVERIFY(Fixtures::writePdf(file, pdfPages(48)));
        const QString text = convert_pdf_to_txt(file);
        const qint64 size = TextLimit::utf8Size(text);
        // For example, if the text were 4800 UTF-8 bytes, the four rows would give limits of 4800,
        // 4799, 2400 and 4800 / 48 = 100.
        const qint64 limit = belowText == -2 ? size / 2 : belowText == -1 ? size / 48 : size - belowText;
        TextLimit::setMaxBytes(limit);
        // The sequential failure message under this limit is what every threaded reading must
        // give.
        const QString expected = failureOf([&] { return convert_pdf_to_txt(file); });
        QCOMPARE(expected != QLatin1String("(no failure)"), fails);
        for (const int threads : {2, 4, 8}) {
            if (fails)
                QCOMPARE(failureOf([&] { return extractDocumentTextParallel(file, threads); }), expected);
            else
                QCOMPARE(extractDocumentTextParallel(file, threads), text);
        }
        // Ranges read by helper processes, the text streamed to the file:
        // the limit is this process's, counted over every helper's pages.
        const ConversionResult inProcess = convertDocument(file);
        QCOMPARE(inProcess.created, !fails);
        const QByteArray written = inProcess.created ? Fixtures::readFile(inProcess.output) : QByteArray();
        // When the conversion failed there is no file to remove, so the check passes on fails
        // instead. Otherwise the file is removed so that the engine's run writes it afresh.
        QVERIFY(QFile::remove(inProcess.output) || fails);
        contain(true);
        ConversionEngine::Options options;
        options.threads = 3;
        // The same file is given twice. Both streamed conversions must give the in-process reason
        // and bytes, and the second one overwrites the first one's output.
        ConversionEngine engine({file, file}, options);
        for (int i = 0; i < 2; ++i) {
            const ConversionResult streamed = engine.convertNext();
            QCOMPARE(streamed.reason, inProcess.reason);
            // For a failing row neither side has a file, so both sides are empty byte arrays.
            QCOMPARE(streamed.created ? Fixtures::readFile(streamed.output) : QByteArray(), written);
        }
    }

    void manyDocumentsSameResultsAsOneThread_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<bool>("contained");
        QTest::newRow("2 threads") << 2 << -1 << false;
        QTest::newRow("4 threads") << 4 << -1 << false;
        QTest::newRow("16 threads, more than documents ahead") << 16 << -1 << false;
        QTest::newRow("4 threads, nothing ahead") << 4 << 0 << false;
        QTest::newRow("3 threads, one ahead") << 3 << 1 << false;
        QTest::newRow("3 threads, helper processes") << 3 << -1 << true;
    }
    // Reuses the same rows, so the two variants differ only in writeAhead.
    void manyDocumentsWrittenAheadSameAsOneThread_data() { manyDocumentsSameResultsAsOneThread_data(); }
    void manyDocumentsWrittenAheadSameAsOneThread()
    {
        // A failing QCOMPARE returns only from the called function, so the flag is reset even when
        // a check fails.
        writeAhead = true;
        manyDocumentsSameResultsAsOneThread();
        writeAhead = false;
    }
    void manyDocumentsSameResultsAsOneThread()
    {
        QFETCH(int, threads);
        QFETCH(int, lookAhead);
        QFETCH(bool, contained);
        // Two identical sets are made in separate folders. "one" is converted document by
        // document, "many" through the engine, and their output trees are compared by relative
        // path.
        const QStringList one = makeMixedDocuments(path(QStringLiteral("one")), 30);
        const QStringList many = makeMixedDocuments(path(QStringLiteral("many")), 30);
        QVERIFY(!one.isEmpty());

        QList<ConversionResult> sequential;
        for (const QString &file : one)
            sequential << convertDocument(file);

        contain(contained);
        ConversionEngine::Options options;
        options.threads = threads;
        options.lookAhead = lookAhead;
        options.writeAhead = writeAhead;
        ConversionEngine engine(many, options);
        // Results must come back in list order, each with the sequential row and the same reason.
        for (int i = 0; i < many.size(); ++i) {
            QVERIFY(!engine.atEnd());
            const ConversionResult result = engine.convertNext();
            QCOMPARE(result.input, many.at(i));
            QCOMPARE(rowOf(result.input, result), rowOf(one.at(i), sequential.at(i)));
            QCOMPARE(result.reason, sequential.at(i).reason);
        }
        QVERIFY(engine.atEnd());
        QCOMPARE(outputs(path(QStringLiteral("many"))), outputs(path(QStringLiteral("one"))));
        // The later document of a stem wins, as in list order.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("many/txt/same5.txt"))), QByteArray("pdf wins\n\f\n"));
    }

    // Both forms from one reading of each document: each form's files, rows,
    // notes and failures are those of a run of that form alone, on one
    // thread and on several, in this process and in helpers.
    void bothFormsFromOneReading_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("contained");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("one thread") << 1 << false << false;
        QTest::newRow("3 threads") << 3 << false << true;
        QTest::newRow("one thread, a helper") << 1 << true << false;
        QTest::newRow("3 threads, helpers, written ahead") << 3 << true << true;
        QTest::newRow("3 threads, helpers, in order") << 3 << true << false;
    }
    void bothFormsFromOneReading()
    {
        QFETCH(int, threads);
        QFETCH(bool, contained);
        QFETCH(bool, ahead);
        // Structure for Markdown to keep: headings, a list and a note, and
        // paragraphs a page break cuts in a long PDF.
        const auto word = [](int i) { return QString(QChar('a' + i % 26)).repeated(1 + i % 3) + QStringLiteral("y"); };
        // Each page ends "breaks at W" without a full stop and the next begins "goes on with", so
        // each paragraph is cut by the page break.
        QStringList cut;
        for (int i = 1; i <= 20; ++i)
            cut << QStringLiteral("goes on with %1 here.\n\nAnd %2 then\nbreaks at %3").arg(word(i), word(i + 5), word(i + 9));
        // This body gives a Heading 1 paragraph, a numbered list item and a paragraph carrying a
        // footnote reference.
        const QByteArray structured = "<w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>"
                                      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                                      "<w:r><w:t>First item</w:t></w:r></w:p>"
                                      "<w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"4\"/></w:r></w:p>";
        QMap<QString, QStringList> lists;
        // Both folders get the same eighteen mixed documents with cut.pdf and structured.docx
        // after them. files.size() - 2 is therefore cut.pdf.
        for (const QString &name : {QStringLiteral("alone"), QStringLiteral("both")}) {
            QStringList files = makeMixedDocuments(path(name), 14);
            QVERIFY(!files.isEmpty());
            files << path(name + QStringLiteral("/cut.pdf")) << path(name + QStringLiteral("/structured.docx"));
            QVERIFY(Fixtures::writePdf(files.at(files.size() - 2), cut));
            QVERIFY(Fixtures::writeDocxXml(files.last(), structured, Fixtures::structuredDocxOptions()));
            lists.insert(name, files);
        }
        const QStringList alone = lists.value(QStringLiteral("alone"));
        const QStringList both = lists.value(QStringLiteral("both"));

        contain(contained);
        const Forms forms = {OutputForm::Id::Text, OutputForm::Id::Markdown};
        ConversionEngine::Options options;
        options.threads = threads;
        options.writeAhead = ahead;
        // single[f] holds the results of a run with form f alone, in list order. The same options
        // are reused and only forms is changed for each run.
        QList<QList<ConversionResult>> single;
        for (const OutputForm::Id form : forms) {
            options.forms = {form};
            ConversionEngine engine(alone, options);
            single.append(QList<ConversionResult>());
            for (int i = 0; i < alone.size(); ++i)
                single.last() << engine.convertNext();
        }
        options.forms = forms;
        ConversionEngine engine(both, options);
        for (int i = 0; i < both.size(); ++i) {
            // One result comes back per requested form, in the order of forms, from a single
            // reading of the document.
            const std::vector<ConversionResult> results = engine.convertNextForms();
            QCOMPARE(int(results.size()), 2);
            for (int f = 0; f < 2; ++f) {
                const ConversionResult &alike = single.at(f).at(i);
                QCOMPARE(results[size_t(f)].form, forms[size_t(f)]);
                QCOMPARE(rowOf(results[size_t(f)].input, results[size_t(f)]), rowOf(alone.at(i), alike));
                QCOMPARE(results[size_t(f)].reason, alike.reason);
                QCOMPARE(results[size_t(f)].note, alike.note);
                QCOMPARE(results[size_t(f)].pages, alike.pages);
                QCOMPARE(results[size_t(f)].characters, alike.characters);
            }
        }
        QVERIFY(engine.atEnd());
        // Each form's output tree must equal that of its single-form run and must not be empty.
        for (const QString &folder : {QStringLiteral("txt"), QStringLiteral("md")}) {
            const QMap<QString, QByteArray> made = outputs(path(QStringLiteral("both")), folder);
            QCOMPARE(made, outputs(path(QStringLiteral("alone")), folder));
            QVERIFY(!made.isEmpty());
        }
        const QByteArray md = Fixtures::readFile(path(QStringLiteral("both/md/structured.md")));
        QCOMPARE(md, QByteArray("# Scope\n\n4. First item\n\nNoted[^1]\n\n[^1]: The note.\n"));
        // The line break inside the page's second paragraph must become a space in the Markdown
        // output.
        QVERIFY2(Fixtures::readFile(path(QStringLiteral("both/md/cut.md"))).contains("then breaks at"),
                 Fixtures::readFile(path(QStringLiteral("both/md/cut.md"))).constData());
    }

    // One reading for two forms, and one form's file cannot be written (a
    // file named md where its folder goes): that form fails with its own
    // reason, and the other is written all the same, as each form alone.
    void oneFormsFileInTheWay_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("contained");
        QTest::newRow("in this process") << 3 << false;
        QTest::newRow("a helper") << 1 << true;
        QTest::newRow("helpers sharing the pages") << 3 << true;
    }
    void oneFormsFileInTheWay()
    {
        QFETCH(int, threads);
        QFETCH(bool, contained);
        // The PDF is long enough to be shared out in page ranges, and the DOCX is a short
        // one-paragraph letter.
        const QStringList files = {path(QStringLiteral("long.pdf")), path(QStringLiteral("letter.docx"))};
        QVERIFY(Fixtures::writePdf(files.at(0), pdfPages(24)));
        QVERIFY(Fixtures::writeDocx(files.at(1), {QStringLiteral("Dear reader")}));
        // A plain file named md takes the place where the Markdown output folder would go.
        QVERIFY(Fixtures::writeFile(path(QStringLiteral("md")), "in the way\n"));
        const QString expectedText = convert_pdf_to_txt(files.at(0));
        contain(contained);
        ConversionEngine::Options options;
        options.threads = threads;
        options.forms = {OutputForm::Id::Text, OutputForm::Id::Markdown};
        ConversionEngine engine(files, options);
        for (const QString &file : files) {
            const std::vector<ConversionResult> results = engine.convertNextForms();
            QCOMPARE(int(results.size()), 2);
            // Text output is written at its usual location for each document, while Markdown fails
            // with a reason that names md.
            QVERIFY2(results[0].created, qPrintable(results[0].reason));
            QCOMPARE(results[0].output, outputLocationFor(file).path());
            QVERIFY(!results[1].created);
            QVERIFY2(results[1].reason.contains(QLatin1String("md")), qPrintable(results[1].reason));
        }
        // The text file holds the sequential text plus one closing newline.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/long.txt"))), (expectedText + QLatin1Char('\n')).toUtf8());
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/letter.txt"))), QByteArray("Dear reader\n"));
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("md"))), QByteArray("in the way\n"));
        // Hidden entries are listed too, so no temporary file or other leftover may remain beside
        // the inputs.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"letter.docx", "long.pdf", "md", "txt"}));
    }

    // A run left before its end drops what was extracted ahead and writes
    // nothing for it.
    void engineDroppedEarlyWritesNothingMore()
    {
        const QStringList files = makeMixedDocuments(path(QStringLiteral("docs")), 12);
        QVERIFY(!files.isEmpty());
        {
            // The engine lives only inside this block. Its destruction at the closing brace ends
            // the run while later documents are held ready.
            ConversionEngine::Options options;
            options.threads = 4;
            ConversionEngine engine(files, options);
            QVERIFY(engine.convertNext().created);
            // Waits until at least three later documents are ready, so the drop really has
            // finished work to throw away.
            while (engine.readyAhead() < 3)
                QThread::yieldCurrentThread();
        }
        // Only the first document's text file exists. Extraction done ahead wrote nothing, and
        // destroying the engine did not write it either.
        QCOMPARE(outputs(path(QStringLiteral("docs"))).keys(), QStringList({"txt/short0.txt"}));
    }

    void workThreadRowsInListOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("contained");
        QTest::newRow("one thread") << 1 << false;
        QTest::newRow("2 threads") << 2 << false;
        QTest::newRow("5 threads") << 5 << false;
        QTest::newRow("one thread, a helper process") << 1 << true;
        QTest::newRow("3 threads, helper processes") << 3 << true;
    }
    void workThreadRowsInListOrder()
    {
        QFETCH(int, threads);
        QFETCH(bool, contained);
        const QStringList files = makeMixedDocuments(path(QStringLiteral("docs")), 36);
        const QStringList reference = makeMixedDocuments(path(QStringLiteral("reference")), 36);
        QVERIFY(!files.isEmpty());
        // One by one, but for the later of two documents of one stem
        // (sameN.pdf after sameN.docx), which the run fails unread.
        OutputClaims claims;
        // A document is converted only when claim gives a false value. Otherwise its result stays
        // default-constructed and its row is built from that.
        QStringList expected;
        for (int i = 0; i < reference.size(); ++i) {
            const QString &file = reference.at(i);
            ConversionResult result;
            if (!claims.claim(file, {{OutputForm::Id::Text, outputLocationFor(file, outputForm(OutputForm::Id::Text))}}))
                result = convertDocument(file);
            // The expected events use the docs paths although the conversion ran on reference.
            // rowOf keeps only file names, so the rows agree.
            expected << QStringLiteral("processed ") + files.at(i)
                     << QStringLiteral("results ") + rowOf(files.at(i), result).join(QLatin1Char('|'));
        }

        contain(contained);
        WorkThread worker(files);
        worker.setThreads(threads);
        QStringList events;
        // The receiver context is this object in the main thread, so signals from the worker
        // thread arrive queued.
        connect(&worker, &WorkThread::processed, this,
                [&](const QString &p) { events << QStringLiteral("processed ") + p; });
        connect(&worker, &WorkThread::results, this,
                [&](const QStringList &row) { events << QStringLiteral("results ") + row.join(QLatin1Char('|')); });
        worker.start();
        QVERIFY(worker.wait());
        // Delivers the queued signal calls still pending after the thread has finished, so events
        // is complete before it is compared.
        QCoreApplication::sendPostedEvents();

        QCOMPARE(events, expected);
        QCOMPARE(outputs(path(QStringLiteral("docs"))), outputs(path(QStringLiteral("reference"))));
    }

    // Stop while document k is in hand, once later documents have been
    // extracted ahead: rows 1 to k, files 1 to k, nothing else.
    void stopDropsWorkDoneAhead_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<bool>("contained");
        QTest::newRow("2 threads, stop at the third") << 2 << 3 << false;
        QTest::newRow("4 threads, stop at the tenth") << 4 << 10 << false;
        QTest::newRow("3 threads, stop at the first") << 3 << 1 << false;
        QTest::newRow("3 threads, helper processes") << 3 << 5 << true;
    }
    void stopDropsWorkDoneAhead()
    {
        QFETCH(int, threads);
        QFETCH(int, stopAt);
        QFETCH(bool, contained);
        contain(contained);
        QStringList files;
        QStringList outputsWanted;
        // Twenty-four documents, every third one a ten-page PDF and the rest DOCX. outputsWanted
        // lists the text files of the first stopAt of them.
        for (int i = 1; i <= 24; ++i) {
            const bool pdf = i % 3 == 0;
            files << path(QStringLiteral("doc%1.%2").arg(i).arg(pdf ? "pdf" : "docx"));
            QVERIFY(pdf ? Fixtures::writePdf(files.last(), pdfPages(10))
                        : Fixtures::writeDocx(files.last(), {QStringLiteral("Document %1").arg(i)}));
            if (i <= stopAt)
                outputsWanted << QStringLiteral("txt/doc%1.txt").arg(i);
        }
        WorkThread worker(files);
        worker.setThreads(threads);
        int readyWhenStopped = 0;
        // Direct: runs in the worker's thread while document stopAt is in hand.
        connect(&worker, &WorkThread::processed, &worker, [&](const QString &p) {
            if (p != files.at(stopAt - 1))
                return;
            // Holds the worker inside its emission for document stopAt until at least two later
            // documents are ready. mystop() then has work ahead to drop.
            while (worker.readyAhead() < 2)
                QThread::yieldCurrentThread();
            readyWhenStopped = worker.readyAhead();
            worker.mystop();
        }, Qt::DirectConnection);
        QStringList processed;
        QStringList rows;
        connect(&worker, &WorkThread::processed, this, [&](const QString &p) { processed << p; });
        connect(&worker, &WorkThread::results, this, [&](const QStringList &row) { rows << row.first(); });
        worker.start();
        QVERIFY(worker.wait());
        QCoreApplication::sendPostedEvents();

        // Shows that the stop really came with at least two documents extracted ahead.
        QVERIFY(readyWhenStopped >= 2);
        QVERIFY(worker.isStopRequested());
        QCOMPARE(processed, files.mid(0, stopAt));
        QStringList names;
        for (const QString &file : files.mid(0, stopAt))
            names << QFileInfo(file).fileName();
        QCOMPARE(rows, names);
        QStringList written = outputs(dir).keys();
        // QMap keys are in string order, where "txt/doc10.txt" comes before "txt/doc2.txt", so the
        // wanted list is sorted the same way.
        std::sort(outputsWanted.begin(), outputsWanted.end());
        QCOMPARE(written, outputsWanted);
    }

    void cliJobsGiveTheSameOutput_data()
    {
        QTest::addColumn<QStringList>("jobs");
        QTest::newRow("default") << QStringList();
        QTest::newRow("-j 2") << QStringList{"-j", "2"};
        QTest::newRow("-j4") << QStringList{"-j4"};
        QTest::newRow("--jobs 3") << QStringList{"--jobs", "3"};
        QTest::newRow("--jobs=16") << QStringList{"--jobs=16"};
    }
    void cliJobsGiveTheSameOutput()
    {
        QFETCH(QStringList, jobs);
        const QStringList files = makeMixedDocuments(path(QStringLiteral("docs")), 30);
        QVERIFY(!files.isEmpty());
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("book.pdf")), pdfPages(60, 7)));
        QStringList arguments;
        for (const QString &file : files)
            arguments << QDir(dir).relativeFilePath(file);
        // The mixed documents are given one by one and then again through their folder "docs".
        // book.pdf is added, and so is "nowhere", which does not exist.
        arguments << QStringLiteral("docs") << QStringLiteral("book.pdf") << QStringLiteral("nowhere");

        const Outcome one = runCli(QStringList{"-j", "1"} + arguments, dir);
        // Some inputs fail, so even the one-job run ends with exit code 1.
        QCOMPARE(one.exitCode, 1);
        QVERIFY(one.out.contains("book.pdf\ttxt/book.txt\tCreated\n"));
        const QMap<QString, QByteArray> oneFiles = outputs(dir);
        // The text outputs are removed, and the check confirms it, so the second run cannot pass
        // on files left by the first.
        removeOutputs(dir);
        QVERIFY(outputs(dir).isEmpty());

        // The "default" row prepends nothing, which leaves the job count to the converter.
        const Outcome many = runCli(jobs + arguments, dir);
        QCOMPARE(many.out, one.out);
        QCOMPARE(many.err, one.err);
        QCOMPARE(many.exitCode, one.exitCode);
        QCOMPARE(outputs(dir), oneFiles);
    }

    void cliLongPdfToStandardOutput()
    {
        QVERIFY(Fixtures::writePdf(path(QStringLiteral("book.pdf")), pdfPages(50, 9)));
        const Outcome one = runCli({"--stdout", "-j", "1", "book.pdf"}, dir);
        QCOMPARE(one.exitCode, 0);
        // Fifty form feeds, one per page, blank pages included.
        QCOMPARE(one.out.count('\f'), 50);
        const Outcome many = runCli({"--stdout", "-j", "4", "book.pdf"}, dir);
        QCOMPARE(many.exitCode, 0);
        QCOMPARE(many.out, one.out);
        QCOMPARE(many.err, QByteArray());
    }

    void cliJobsUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("-j last") << QStringList{"a.docx", "-j"} << QByteArray("-j needs a number");
        QTest::newRow("--jobs last") << QStringList{"a.docx", "--jobs"} << QByteArray("--jobs needs a number");
        QTest::newRow("zero") << QStringList{"-j", "0", "a.docx"} << QByteArray("-j needs a whole number from 1 up, not \"0\"");
        QTest::newRow("negative") << QStringList{"-j", "-2", "a.docx"} << QByteArray("not \"-2\"");
        QTest::newRow("a word") << QStringList{"-jmany", "a.docx"} << QByteArray("-jmany needs a whole number");
        QTest::newRow("a fraction") << QStringList{"--jobs=1.5", "a.docx"} << QByteArray("not \"1.5\"");
        QTest::newRow("empty") << QStringList{"--jobs=", "a.docx"} << QByteArray("not \"\"");
    }
    void cliJobsUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        QVERIFY(Fixtures::writeDocx(path(QStringLiteral("a.docx")), {"A"}));
        const Outcome outcome = runCli(arguments, dir);
        // Each usage error ends with exit code 2. The message is prefixed with the program name
        // and followed by the usage line, and nothing is written to standard output.
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.err.startsWith("quodex-convert: "), outcome.err.constData());
        QVERIFY2(outcome.err.contains(message), outcome.err.constData());
        QVERIFY(outcome.err.contains("\nUsage: quodex-convert [options] PATH...\n"));
        QCOMPARE(outcome.out, QByteArray());
        // No txt folder appears, so a.docx was not converted after the usage error.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("txt"))));
    }
};

QTEST_MAIN(ParallelTest)
#include "test_parallel.moc"
