// The XLSX reader: a sheet a page, its name, then its used cells as a grid,
// each value as the workbook stores it (cached results, never formulas),
// and the files a hostile or damaged workbook is.
#include <QtTest>

#include <zip.h>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "recording_sink.h"
#include "xlsx_reader.h"
#include "chart_fixture.h"

namespace {

// Number formats for the value cases: s="1" a built-in date, "2" a date and
// time of its own, "3" a built-in time, "4" a number with quoted letters,
// "5" a built-in percentage, "6" one of its own, "7" elapsed hours, "8" a
// code whose month letters are escaped or bracketed.
const QByteArray kStyles =
    "<numFmts count=\"5\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;Day&quot; 0\"/><numFmt numFmtId=\"166\" formatCode=\"0.0%\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"168\" formatCode=\"[Red]0.00\\m\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"20\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"9\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/></cellXfs>";

QByteArray number(const char *ref, const char *value, int style = 0)
{
    return QByteArray("<c r=\"") + ref + "\"" + (style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray())
           + "><v>" + value + "</v></c>";
}

QByteArray sheet(const QByteArray &rows)
{
    return "<sheetData>" + rows + "</sheetData>";
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    // A sheet's text: the cells' values in their columns, in the text form.
    void sheetText_data()
    {
        QTest::addColumn<QByteArray>("worksheet");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        QTest::newRow("shared and inline strings") << sheet(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><r><t>In </t></r><r><rPr><b/></rPr><t>line</t></r></is></c>"
            "<c r=\"D1\" t=\"s\"><v>7</v></c><c r=\"E1\" t=\"s\"><v>2</v></c></row>")
            << QByteArray("<si><t>Hello</t></si><si><r><t>Ri</t></r><r><rPr><b/></rPr><t>ch</t></r>"
                          "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si><si><t>tab_x0009_and&#10;line</t></si>")
            << false << "Sheet1\nHello\tRich\tIn line\t\ttab and line\n\f";
        QTest::newRow("numbers, shortest") << sheet(
            "<row r=\"1\">" + number("A1", "0.1") + number("B1", "1000000") + number("C1", "1E-5")
            + number("D1", "-2.5") + number("E1", "1e300") + number("F1", "0.30000000000000004") + number("G1", "3.0")
            + number("H1", "123456789012345678") + "</row>")
            << QByteArray() << false
            << "Sheet1\n0.1\t1000000\t0.00001\t-2.5\t1e+300\t0.30000000000000004\t3\t123456789012345680\n\f";
        QTest::newRow("booleans, errors, formulas' results") << sheet(
            "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
            "<c r=\"C1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>TRUEx</v></c>"
            "<c r=\"E1\"><f>1+1</f><v>2</v></c><c r=\"F1\"><f>NOW()</f></c><c r=\"G1\" t=\"d\"><v>2024-02-29</v></c></row>")
            << QByteArray() << false << "Sheet1\nTRUE\tFALSE\t#DIV/0!\tTRUEx\t2\t\t2024-02-29\n\f";
        QTest::newRow("dates, times, percentages") << sheet(
            "<row r=\"1\">" + number("A1", "45000", 1) + number("B1", "1", 1) + number("C1", "60", 1)
            + number("D1", "61", 1) + number("E1", "45000.5", 2) + number("F1", "0.75", 3) + number("G1", "45000.25", 1)
            + "</row><row r=\"2\">" + number("A2", "5", 4) + number("B2", "0.07", 5) + number("C2", "0.125", 6)
            + number("D2", "1.5", 7) + number("E2", "2.5", 8) + number("F2", "-3", 1) + number("G2", "0.9999999", 3)
            + number("H2", "12", 99) + "</row>")
            << QByteArray() << false
            << "Sheet1\n2023-03-15\t1900-01-01\t1900-02-29\t1900-03-01\t2023-03-15T12:00:00\t18:00:00\t2023-03-15T06:00:00\n"
               "5\t7%\t12.5%\t12:00:00\t2.5\t-3\t00:00:00\t12\n\f";
        QTest::newRow("the 1904 date system") << sheet("<row r=\"1\">" + number("A1", "0", 1) + number("B1", "366", 1) + "</row>")
            << QByteArray() << true << "Sheet1\n1904-01-01\t1905-01-01\n\f";
        // Rows without cells and empty rows left out; gaps empty cells;
        // trailing empty cells left out.
        QTest::newRow("sparse") << sheet(
            "<row r=\"2\">" + number("B2", "1") + number("D2", "2") + "</row><row r=\"3\"/>"
            "<row r=\"4\"><c r=\"A4\" s=\"1\"/><c r=\"B4\" t=\"s\"><v>0</v></c></row>"
            "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"C7\"/><c r=\"D7\" t=\"inlineStr\"><is><t></t></is></c></row>")
            << QByteArray("<si><t/></si>") << false << "Sheet1\n\t1\t\t2\nx\n\f";
        QTest::newRow("cells without references") << sheet(
            "<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>")
            << QByteArray() << false << "Sheet1\n1\t2\n\t\t3\t4\n\f";
        // A merged range's value once, even where a producer left values
        // in the cells it covers.
        QTest::newRow("merged") << sheet(
            "<row r=\"1\">" + number("A1", "1") + number("B1", "2") + number("C1", "3") + "</row>"
            "<row r=\"2\">" + number("A2", "4") + number("B2", "5") + "</row>"
            "<row r=\"3\">" + number("A3", "6") + "</row>") + "<mergeCells count=\"2\"><mergeCell ref=\"A1:A2\"/>"
            "<mergeCell ref=\"B1:C1\"/></mergeCells>"
            << QByteArray() << false << "Sheet1\n1\t2\n\t5\n6\n\f";
        // A column past XFD (CFDGSXL is the billionth) is a damaged file's: its cell is left out, no
        // row of a billion cells made.
        QTest::newRow("a column past the last") << sheet(
            "<row r=\"1\">" + number("B1", "1") + number("CFDGSXL1", "2") + number("XFD1", "3") + "</row>"
            "<row r=\"2\">" + number("XFE2", "4") + "<c><v>5</v></c></row>")
            << QByteArray() << false << "Sheet1\n\t1" + QString(16382, QLatin1Char('\t')) + "3\n\f";
        QTest::newRow("an index past the shared strings") << sheet(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c><c r=\"B1\" t=\"s\"><v>-1</v></c>" + number("C1", "1") + "</row>")
            << QByteArray("<si><t>only</t></si>") << false << "Sheet1\n\t\t1\n\f";
        QTest::newRow("no cells") << QByteArray("<sheetData/>") << QByteArray() << false << "Sheet1\n\f";
    }
    void sheetText()
    {
        QFETCH(QByteArray, worksheet);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("values.xlsx"));
        Fixtures::XlsxOptions options;
        options.sharedStringsXml = sharedStrings;
        options.stylesXml = kStyles;
        options.date1904 = date1904;
        QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("Sheet1"), worksheet}}, options));
        QCOMPARE(extractDocumentText(file), text);
    }

    // The events: a page a sheet in the workbook's order, its name a heading,
    // its cells a grid, an empty cell a cell without blocks.
    void sheetsAsEvents()
    {
        const QString file = path(QStringLiteral("events.xlsm"));
        QVERIFY(Fixtures::writeXlsxXml(
            file, {Fixtures::XlsxSheet{QStringLiteral("Zeta"), sheet("<row r=\"1\">" + number("A1", "1") + number("C1", "2") + "</row>")},
                   Fixtures::XlsxSheet{QStringLiteral("Alpha"), QByteArray()}}));
        RecordingSink sink;
        read_xlsx(file, sink);
        QCOMPARE(sink.events, QStringList({"page 1", "heading 1", "text:Zeta", "/block", "grid", "row",
                                           "cell 1 1", "block", "text:1", "/block", "/cell", "cell 1 1", "/cell",
                                           "cell 1 1", "block", "text:2", "/block", "/cell", "/row", "/table", "/page 1",
                                           "page 2", "heading 1", "text:Alpha", "/block", "grid", "/table", "/page 2"}));
    }

    // A title over a sheet's table (a lone text over a row of two or more)
    // is a heading under the sheet's name,
    // and the first row under it, empty rows skipped, the table's header.
    void sheetTitles_data()
    {
        QTest::addColumn<QByteArray>("worksheet");
        QTest::addColumn<QString>("markdown");
        const QByteArray table = "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c></row>"
                                 "<row r=\"4\">" + number("A4", "10") + number("B4", "20") + "</row>";
        const QString headed = "# S\n\n## Sales 2024\n\n| Region | Total |\n| --- | --- |\n| 10 | 20 |";
        QTest::newRow("merged across the columns, an empty row under it")
            << sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"/>" + table)
                   + "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
            << headed;
        QTest::newRow("a lone text over the table")
            << sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + table) << headed;
        QTest::newRow("a one-column table: its header")
            << sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\">" + number("A2", "5") + "</row>")
            << "# S\n\n| Sales 2024 |\n| --- |\n| 5 |";
        QTest::newRow("a lone number is no title")
            << sheet("<row r=\"1\">" + number("A1", "2024") + "</row>" + table)
            << "# S\n\n| 2024 |  |\n| --- | --- |\n| Region | Total |\n| 10 | 20 |";
        QTest::newRow("a header of two cells is no title") << sheet(table)
            << "# S\n\n| Region | Total |\n| --- | --- |\n| 10 | 20 |";
        QTest::newRow("a text alone: a table of one cell") << sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
            << "# S\n\n| Sales 2024 |\n| --- |";
    }
    void sheetTitles()
    {
        QFETCH(QByteArray, worksheet);
        QFETCH(QString, markdown);
        const QString file = path(QStringLiteral("titles.xlsx"));
        Fixtures::XlsxOptions options;
        options.sharedStringsXml = "<si><t>Sales 2024</t></si><si><t>Region</t></si><si><t>Total</t></si>";
        QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("S"), worksheet}}, options));
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        QCOMPARE(forms.at(1).trimmed(), markdown);
        // The text form keeps a line per row, the title's as before.
        QVERIFY(!forms.at(0).contains(QLatin1String("\n\n")));
    }

    // A chart drawn over a sheet: its title a heading and its cached data a
    // table after the sheet's cells.
    void chartOverSheet()
    {
        const QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        Fixtures::XlsxOptions options;
        options.extraEntries = {
            {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), rels + "drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
            {QStringLiteral("xl/drawings/drawing1.xml"),
             "<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><xdr:twoCellAnchor><xdr:graphicFrame>"
             "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart r:id=\"rId1\"/>"
             "</a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor></xdr:wsDr>"},
            {QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels + "chart\" Target=\"../charts/chart1.xml\"/></Relationships>"},
            {QStringLiteral("xl/charts/chart1.xml"), ChartFixture::chartXml()}};
        const QString file = path(QStringLiteral("chart.xlsx"));
        QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("S"), sheet("<row r=\"1\">" + number("A1", "7") + "</row>")}},
                                       options));
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        QCOMPARE(forms.at(1).trimmed(), "# S\n\n| 7 |\n| --- |\n\n## Sales by region\n\n" + ChartFixture::chartMarkdown());
        QCOMPARE(forms.at(0), "S\n7\nSales by region\n" + ChartFixture::chartText() + "\f");
    }

    // Damaged and hostile workbooks fail with their reason.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("worksheet");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a sheet cut short") << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>")
                                           << "the part xl/worksheets/sheet1.xml";
        QTest::newRow("a DTD") << QByteArray("<sheetData/>") << "declares a DTD";
    }
    void refusals()
    {
        QFETCH(QByteArray, worksheet);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("refused.xlsx"));
        QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("S"), worksheet}}));
        if (reason.contains(QLatin1String("DTD"))) {
            // The DTD goes before the root: the sheet part written again.
            QByteArray bytes = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>";
            QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("S"), worksheet}}));
            zip_t *z = zip_open(QFile::encodeName(file).constData(), 0, nullptr);
            QVERIFY(z);
            zip_source_t *s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            QVERIFY(zip_file_add(z, "xl/worksheets/sheet1.xml", s, ZIP_FL_OVERWRITE) >= 0);
            QCOMPARE(zip_close(z), 0);
        }
        try {
            extractDocumentText(file);
            QFAIL("read");
        } catch (const ExtractionError &e) {
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
        }
    }

    // A sheet far larger than any row: it streams. The test writes it in
    // pieces too, through a file, and counts the lines as they come.
    void aLongSheetStreams()
    {
        const int rows = 300000;
        const QString xml = path(QStringLiteral("sheet.xml"));
        {
            QFile out(xml);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
            QByteArray chunk;
            for (int r = 1; r <= rows; ++r) {
                const QByteArray n = QByteArray::number(r);
                chunk += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n
                         + "\" t=\"inlineStr\"><is><t>row " + QByteArray::number(qint64(r) * 7919 % 100003) + "</t></is></c></row>";
                if (chunk.size() > (1 << 20) || r == rows) {
                    QCOMPARE(out.write(chunk), qint64(chunk.size()));
                    chunk.clear();
                }
            }
            out.write("</sheetData></worksheet>");
        }
        const QString file = path(QStringLiteral("long.xlsx"));
        QVERIFY(Fixtures::writeXlsxXml(file, {Fixtures::XlsxSheet{QStringLiteral("Long"), sheet(QByteArray())}}));
        zip_t *z = zip_open(QFile::encodeName(file).constData(), 0, nullptr);
        QVERIFY(z);
        zip_source_t *s = zip_source_file(z, QFile::encodeName(xml).constData(), 0, -1);
        QVERIFY(zip_file_add(z, "xl/worksheets/sheet1.xml", s, ZIP_FL_OVERWRITE) >= 0);
        QCOMPARE(zip_close(z), 0);

        qint64 lines = 0;
        QString last;
        streamFlowingText(file, [&](const QString &piece) {
            lines += piece.count(QLatin1Char('\n'));
            last = (last + piece).right(40);
        });
        QCOMPARE(lines, qint64(rows + 1));
        QVERIFY2(last.endsWith(QStringLiteral("\n300000\t\trow %1\n\f").arg(qint64(rows) * 7919 % 100003)), qPrintable(last));
    }

    // A workbook without its parts.
    void missingParts()
    {
        const QString file = path(QStringLiteral("parts.xlsx"));
        QVERIFY(Fixtures::writeZip(file, {{QStringLiteral("[Content_Types].xml"), "<Types/>"}}));
        QVERIFY_EXCEPTION_THROWN(extractDocumentText(file), ExtractionError);
        try {
            extractDocumentText(file);
        } catch (const ExtractionError &e) {
            QCOMPARE(e.reason(), QStringLiteral("the file is damaged: it has no workbook part"));
        }
    }
};

QTEST_MAIN(TestXlsx)
#include "test_xlsx.moc"
