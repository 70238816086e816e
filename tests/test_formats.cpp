// The table of formats: which reader a path goes to, and the words the
// program uses for the formats it reads.
#include <QtTest>

#include "conversion.h"
#include "formats.h"

// Qt Test runs each private slot once, and each slot that has a matching _data slot once per row
// that the _data slot adds; QTEST_MAIN below builds the runner.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void formatOfAPath_data()
    {
        QTest::addColumn<QString>("path");
        // An empty key here stands for formatFor returning null, which formatOfAPath turns into an
        // empty QString before comparing.
        QTest::addColumn<QString>("key"); // empty: no format
        QTest::newRow("pdf") << "/d/report.pdf" << "pdf";
        QTest::newRow("any case") << "/d/REPORT.PDF" << "pdf";
        QTest::newRow("docx") << "C:/d/Letter.Docx" << "docx";
        // Only the last suffix picks the format: "a.b.pdf" is read as "pdf".
        QTest::newRow("two dots") << "/d/a.b.pdf" << "pdf";
        QTest::newRow("html") << "/d/index.html" << "html";
        QTest::newRow("htm") << "/d/INDEX.HTM" << "html";
        QTest::newRow("xhtml") << "/d/page.xhtml" << "html";
        QTest::newRow("epub") << "/d/book.Epub" << "epub";
        // A name that is only a dot and a suffix, such as ".pdf", is taken as a hidden file with
        // no extension, so no format is found.
        QTest::newRow("a dot file has no extension") << "/d/.pdf" << "";
        QTest::newRow("dots only") << "/d/..pdf" << "";
        // Only the file's own name counts: ".pdf" on a parent folder gives no format.
        QTest::newRow("a folder's extension") << "/d.pdf/notes" << "";
        // A .txt path gets no format even inside a txt folder, since text is the converter's
        // output and not an input.
        QTest::newRow("text") << "/d/txt/report.txt" << "";
        QTest::newRow("unknown") << "/d/sheet.xyz" << "";
        QTest::newRow("no extension") << "/d/README" << "";
    }
    void formatOfAPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const Format *format = formatFor(path);
        QCOMPARE(format ? format->key : QString(), key);
    }

    // One format an extension: the table must not make a path ambiguous.
    void tableIsConsistent()
    {
        QSet<QString> extensions, keys;
        for (const Format &f : formats()) {
            QVERIFY(!keys.contains(f.key));
            keys << f.key;
            // Taking the address shows that format(id) hands back the very table entry, not a copy
            // with the same fields.
            QCOMPARE(&format(f.id), &f);
            QVERIFY(!f.extensions.isEmpty());
            for (const QString &e : f.extensions) {
                // Table extensions are stored lowercase with their leading dot; the "any case"
                // rows pass because matching ignores case.
                QVERIFY2(e.startsWith(QLatin1Char('.')) && e == e.toLower(), qPrintable(e));
                QVERIFY2(!extensions.contains(e), qPrintable(e));
                extensions << e;
                // Each listed extension leads back to its own entry: "/d/x" + ".htm" must give the
                // html format's address.
                QCOMPARE(formatFor(QStringLiteral("/d/x") + e), &f);
            }
        }
        // QStringList comparison is ordered, so this also fixes the order of formats and
        // extensions in the table.
        QCOMPARE(documentExtensions(), QStringList({".docx", ".pdf", ".html", ".htm", ".xhtml", ".epub", ".pptx", ".xlsx", ".xlsm", ".rtf", ".odt",
                                                    ".fodt", ".ods", ".fods", ".odp", ".fodp",
                                                    ".doc", ".dot", ".xls", ".xlt", ".ppt", ".pot", ".pps", ".wpd", ".wp", ".wp5", ".wp6", ".wps", ".wks",
                                                    ".mw", ".mwii", ".mcw", ".wn", ".cwk", ".pages", ".key", ".numbers",
                                                    ".abw", ".zabw", ".fb2", ".pdb", ".lrf", ".tcr"}));
    }

    // Where each output form writes, and which paths are named as its
    // outputs (the window's folder scan leaves those out).
    void outputPathsOfTheForms_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("form"); // key of the form it is named as, empty: none
        QTest::newRow("a text output") << "/d/txt/report.txt" << "text";
        QTest::newRow("not in its folder") << "/d/report.txt" << "";
        QTest::newRow("in another folder") << "/d/text/report.txt" << "";
        // Unlike format lookup, an output is named as such only with a lowercase ".txt" inside the
        // form's folder.
        QTest::newRow("another case") << "/d/txt/report.TXT" << "";
        QTest::newRow("a document") << "/d/txt/report.pdf" << "";
    }
    void outputPathsOfTheForms()
    {
        QFETCH(QString, path);
        QFETCH(QString, form);
        const OutputForm *named = outputFormOfPath(path);
        QCOMPARE(named ? named->key : QString(), form);
        // Only the last suffix is swapped and a txt folder is put in: "/d/a.b.pdf" gives
        // "/d/txt/a.b.txt".
        QCOMPARE(outputLocationFor(QStringLiteral("/d/a.b.pdf")).path(), QStringLiteral("/d/txt/a.b.txt"));
        for (const OutputForm &f : ::outputForms())
            QCOMPARE(outputFormOfPath(outputLocationFor(QStringLiteral("/d/x.docx"), f).path()), &f);
    }

    // An unknown file fails with a reason that names what is read.
    void unknownFileFailsWithItsReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown") << "sheet.xyz" << "not a PDF, DOCX, HTML, EPUB, PPTX, XLSX, RTF, ODT, ODS, ODP, DOC, XLS, PPT, WordPerfect, Works, Classic Mac, Pages, Keynote, Numbers, AbiWord, FictionBook or e-book document";
        QTest::newRow("text") << "notes.TXT" << "a text file: nothing to convert";
    }
    void unknownFileFailsWithItsReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // The file really exists with a few bytes, so the expected reason cannot come from a
        // missing file.
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("anything");
        file.close();
        // The reason text is checked on its own too, because the "unknown" row expects exactly
        // this string from convertDocument.
        QCOMPARE(unknownFormatReason(),
                 QStringLiteral("not a PDF, DOCX, HTML, EPUB, PPTX, XLSX, RTF, ODT, ODS, ODP, DOC, XLS, PPT, WordPerfect, Works, Classic Mac, "
                                "Pages, Keynote, Numbers, AbiWord, FictionBook or e-book document"));
        const ConversionResult r = convertDocument(path);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
    }
};

QTEST_MAIN(TestFormats)
#include "test_formats.moc"
