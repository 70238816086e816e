// The XLSX reader: a sheet a page, its name, then its used cells as a grid,
// each value as its number format shows it or, with --sheet-values raw, as
// the workbook stores it (cached results, never formulas), and the files a
// hostile or damaged workbook is.
#include <QtTest>

#include <zip.h>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "number_format.h"
#include "output_forms.h"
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

// The process's writer options for a scope.
struct RawValues {
    explicit RawValues(bool raw)
    {
        WriterOptions o;
        o.rawSheetValues = raw;
        setWriterOptions(o);
    }
    ~RawValues() { setWriterOptions(WriterOptions()); }
};

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    // A sheet's text: the cells' values in their columns, in the text form.
    // (as stored: --sheet-values raw)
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
        QString got;
        {
            const RawValues raw(true);
            got = extractDocumentText(file);
        }
        QCOMPARE(got, text);
    }

    // Number formats, code by code: what a sheet shows of a value.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const QString &code, double value, const QString &shown) {
            QTest::newRow(name) << code << value << shown;
        };
        row("General: binary noise gone", "General", 2809.7999999999993, "2809.8");
        row("General: 15 digits", "General", 3.14159265358979, "3.14159265358979");
        row("General: the sum's noise", "General", 0.1 + 0.2, "0.3");
        row("General: a whole number", "General", 1000000, "1000000");
        row("General: large", "General", 123456789012345678.0, "1.23456789012346E+17");
        row("General: small", "General", 0.000012345, "0.000012345");
        row("General: negative", "General", -2.5, "-2.5");
        row("decimals", "0.00", 1, "1.00");
        row("decimals rounded as shown, halves up", "0.00", 1.005, "1.01");
        row("thousands", "#,##0.00", 2809.7999999999993, "2,809.80");
        row("thousands, millions", "#,##0", 1234567.891, "1,234,568");
        row("thousands, negative", "#,##0.00", -1234567.891, "-1,234,567.89");
        row("quoted currency", "\"$\"#,##0", 384734.513318289, "$384,735");
        row("bracketed currency and locale", "[$\u20ac-407]#,##0.00", 1234.5, "\u20ac1,234.50");
        row("the built-in currency, negative in parentheses", xlsx::NumberFormat::builtInCode(7), -1234.5, "($1,234.50)");
        row("the accounting format's zero", xlsx::NumberFormat::builtInCode(44), 0, "$-");
        row("percent", "0%", 0.075, "8%");
        row("percent with decimals", "0.0%", 0.075, "7.5%");
        row("percent, small", "0.00%", 0.0123, "1.23%");
        row("scientific", "0.00E+00", 12345.678, "1.23E+04");
        row("scientific, small", "0.00E+00", 0.00001, "1.00E-05");
        row("scientific, engineering", "##0.0E+0", 12345.678, "12.3E+3");
        row("fraction", "# ?/?", 1.25, "1 1/4");
        row("fraction, two digits", "# ??/??", 3.3333, "3 1/3");
        row("fraction, whole only", "# ?/?", 2, "2");
        row("fraction, eighths", "# ?/8", 0.625, "5/8");
        row("fraction, improper", "?/?", 1.5, "3/2");
        row("literal digits and text", "000-00", 123, "001-23");
        row("scaled by a thousand", "#,##0,\"K\"", 1234567, "1,235K");
        row("quoted text", "\"Day\" 0", 5, "Day 5");
        row("an escaped letter", "0.00\\m", 2.5, "2.50m");
        row("colour left out", "[Red]0.0", 2.25, "2.3");
        row("sections: negative", "0.00;(0.00)", -1.5, "(1.50)");
        row("sections: zero", "0.00;-0.00;\"zero\"", 0, "zero");
        row("sections: an empty one hides", "0;-0;;@", 0, "");
        row("conditions", "[>=100]\"big\" 0;[<100]\"small\" 0", 5, "small 5");
        row("conditions, the other", "[>=100]\"big\" 0;[<100]\"small\" 0", 500, "big 500");
        row("rounds to zero without a sign", "0", -0.3, "0");
        row("date, built-in", xlsx::NumberFormat::builtInCode(14), 45000, "3/15/2023");
        row("date and time, built-in", xlsx::NumberFormat::builtInCode(22), 45000.75, "3/15/2023 18:00");
        row("date, ISO", "yyyy-mm-dd", 45000, "2023-03-15");
        row("date and time", "yyyy-mm-dd hh:mm", 45000.5, "2023-03-15 12:00");
        row("names of the day and month", "dddd, mmmm d, yyyy", 45000, "Wednesday, March 15, 2023");
        row("short names", "ddd d mmm yy", 45000, "Wed 15 Mar 23");
        row("month and year", "mmm-yy", 45000, "Mar-23");
        row("Lotus's 29 February", "yyyy-mm-dd", 60, "1900-02-29");
        row("the day after it", "yyyy-mm-dd", 61, "1900-03-01");
        row("12-hour clock", "h:mm AM/PM", 0.5, "12:00 PM");
        row("12-hour clock, morning", "h:mm:ss am/pm", 0.25, "6:00:00 am");
        row("minutes beside hours", "h:mm", 0.75, "18:00");
        row("minutes before seconds", "mm:ss", 0.5 / 1440, "00:30");
        row("elapsed hours", "[h]:mm", 1.5, "36:00");
        row("elapsed minutes", "[mm]:ss", 1.0 / 24, "60:00");
        row("fractions of seconds", "h:mm:ss.00", 0.5 + 1.25 / 86400, "12:00:01.25");
        row("seconds rounded, the day carried", "h:mm:ss", 0.99999999, "0:00:00");
        row("seconds rounded", "h:mm:ss", 0.5 + 0.6 / 86400, "12:00:01");
        row("no date before day 0", "yyyy-mm-dd", -1, "-1");
    }
    void numberFormats()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The spaces that stand for a character's width or pad a digit are
        // layout: the ends are trimmed, as the reader trims them.
        QCOMPARE(xlsx::NumberFormat(code).format(value, false).trimmed(), shown);
    }

    // The 1904 date system and the text section.
    void numberFormatEdges()
    {
        QCOMPARE(xlsx::NumberFormat(QStringLiteral("yyyy-mm-dd")).format(0, true), QStringLiteral("1904-01-01"));
        QCOMPARE(xlsx::NumberFormat(QStringLiteral("yyyy-mm-dd")).format(366, true), QStringLiteral("1905-01-01"));
        const xlsx::NumberFormat text(QStringLiteral("0.00;-0.00;0;\"Name: \"@"));
        QCOMPARE(text.formatText(QStringLiteral("Ada")), QStringLiteral("Name: Ada"));
        QCOMPARE(xlsx::NumberFormat(QStringLiteral("@")).format(12.5, false), QStringLiteral("12.5"));
        QCOMPARE(xlsx::NumberFormat(QStringLiteral("General")).formatText(QStringLiteral("x")), QStringLiteral("x"));
        for (int id = 0; id < 50; ++id) {
            const QString code = xlsx::NumberFormat::builtInCode(id);
            if (!code.isEmpty())
                QVERIFY2(!xlsx::NumberFormat(code).format(45000.25, false).isEmpty(), qPrintable(code));
        }
    }

    // A workbook's cells as shown: each by its cell format's number format,
    // built-in or the workbook's own; text through a text section.
    void shownValues_data()
    {
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QByteArray>("worksheet");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("text");
        QTest::newRow("the reader's formats, built-in and its own") << kStyles << sheet(
            "<row r=\"1\">" + number("A1", "45000", 1) + number("B1", "45000.5", 2) + number("C1", "0.75", 3)
            + number("D1", "5", 4) + number("E1", "0.07", 5) + number("F1", "0.125", 6) + number("G1", "1.5", 7)
            + number("H1", "2.5", 8) + number("I1", "2809.7999999999993") + number("J1", "12", 99) + "</row>")
            << false << "Sheet1\n3/15/2023\t2023-03-15 12:00\t18:00\tDay 5\t7%\t12.5%\t36:00:00\t2.50m\t2809.8\t12\n\f";
        QTest::newRow("the 1904 date system") << kStyles << sheet("<row r=\"1\">" + number("A1", "0", 1) + number("B1", "366", 1) + "</row>")
            << true << "Sheet1\n1/1/1904\t1/1/1905\n\f";
        const QByteArray money =
            "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"0;-0;0;&quot;Item: &quot;@\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"3\"/><xf numFmtId=\"12\"/></cellXfs>";
        QTest::newRow("currency, thousands, fractions, a text section") << money << sheet(
            "<row r=\"1\">" + number("A1", "384734.513318289", 1) + number("B1", "1234567", 3) + number("C1", "1.25", 4)
            + "<c r=\"D1\" s=\"2\" t=\"inlineStr\"><is><t>bolt</t></is></c><c r=\"E1\" s=\"2\" t=\"s\"><v>0</v></c>"
            "<c r=\"F1\" s=\"1\" t=\"b\"><v>1</v></c></row>")
            << false << "Sheet1\n$384,734.51\t1,234,567\t1 1/4\tItem: bolt\tItem: nut\tTRUE\n\f";
    }
    void shownValues()
    {
        QFETCH(QByteArray, styles);
        QFETCH(QByteArray, worksheet);
        QFETCH(bool, date1904);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("shown.xlsx"));
        Fixtures::XlsxOptions options;
        options.sharedStringsXml = "<si><t>nut</t></si>";
        options.stylesXml = styles;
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
