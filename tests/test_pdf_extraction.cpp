/*
 * Tests converting PDFs to plain text, Markdown and a per-element JSON form by calling
 * convert_pdf_to_txt on files written into one temporary folder. Most PDFs are assembled byte by
 * byte from their objects by handMadePdf, with placedPdf, pagedPdf and the other builders
 * supplying page content, fonts, tags and page keys; the rest come from Fixtures. The output form
 * is process-wide state: each test that sets it with setCurrentOutputForm restores Text through a
 * scope guard, so later tests still see the text form. Failing inputs are checked through the
 * reason carried by a thrown ExtractionError.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "ExtractionError.h"
#include "fixtures.h"
#include "helper_PDFtoText.h"
#include "output_forms.h"
#include "pdf_styled_words.h"

// A PDF written out by hand from its objects (numbered from 1, the first the
// catalog), with a correct xref.
static QByteArray handMadePdf(const QList<QByteArray> &objects)
{
    // The header comes first, so the first object's offset is the header's length.
    QByteArray pdf = "%PDF-1.4\n";
    // Each offset is taken before its object is appended, so it points at the object's "N 0 obj"
    // line, as each xref entry must.
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        // Objects are numbered i + 1, so the first list entry is object 1; the trailer's /Root 1 0
        // R depends on the catalog being first.
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // The byte position of the "xref" keyword, written after startxref so a reader can find the
    // table from the end of the file.
    const int xref = pdf.size();
    // The subsection starts at object 0 and holds one more entry than there are objects, because
    // entry 0 is the free list's head with generation 65535. Every entry is exactly 20 bytes,
    // including the space before the line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts the free entry 0 as well, so three objects give /Size 4.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A run of text placed on a US Letter page: its baseline's left end in
// points from the page's bottom left, Helvetica (bold: Helvetica-Bold) at size.
// Text with ") Tj" in it is the text operators themselves.
struct Run {
    // One inch from the left edge in points.
    qreal x = 72;
    // Measured up from the bottom of the 792-point-high page, so 700 is 92 points below the top.
    qreal y = 700;
    // Font size in points, passed to Tf.
    qreal size = 10;
    QByteArray text;
    // Chooses the F2 font resource (Helvetica-Bold) instead of F1.
    bool bold = false;
};

// A one-page PDF of the runs, each drawn where it says.
static QByteArray placedPdf(const QList<Run> &runs)
{
    // One BT/ET block per run, each positioned with Td from the start of its own text object, so
    // runs never depend on one another's positions.
    QByteArray content;
    for (const Run &run : runs) {
        // Text with ") Tj" is the operators themselves (a raised mark's Ts).
        const QByteArray shown = run.text.contains(") Tj") ? run.text : "(" + run.text + ") Tj";
        // QByteArray::number prints a qreal briefly, so 700.0 - 12 becomes "688" without a decimal
        // point.
        content += "BT /" + QByteArray(run.bold ? "F2 " : "F1 ") + QByteArray::number(run.size) + " Tf "
            + QByteArray::number(run.x) + ' ' + QByteArray::number(run.y) + " Td " + shown + " ET\n";
    }
    // The list order fixes the object numbers that the dictionaries refer to: 1 catalog, 2 page
    // tree, 3 page, 4 content stream, 5 F1 and 6 F2. Reordering the list breaks every reference.
    return handMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                        " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"});
}

// Lets QList<Run> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Run>)

// A PDF whose page tree is empty.
static QByteArray pdfWithoutPages()
{
    // An empty /Kids with /Count 0; the failure test expects this to be rejected with a "no pages"
    // reason.
    return handMadePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

// One page of Japanese in a font that is not embedded, its text in one of the
// predefined CJK encodings (codes are UTF-16 through the UniJIS-UCS2-H CMap):
// only the CMaps that Poppler's data package brings can read it.
static QByteArray pdfInPredefinedJapaneseEncoding(const QByteArray &utf16Hex)
{
    // Each four hex digits are one two-byte code for the CMap; the string is set at 24 points near
    // the lower left of a 300 by 200 page.
    const QByteArray content = "BT /F1 24 Tf 20 100 Td <" + utf16Hex + "> Tj ET";
    // The descriptor has no font file key, so no glyph program is present; how the codes become
    // text rests solely on the named CMap and the Japan1 character collection.
    return handMadePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-H"
        " /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 4 /FontBBox [0 -200 1000 900]"
        " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
    });
}

// One line of words in four of the standard fonts: plain, bold, oblique,
// bold italic, and a lone italic letter as a formula has it.
static QByteArray pdfInFourFaces()
{
    // All the fonts are switched inside one text object, so each Tj continues where the previous
    // one ended and the words stay on one line; the trailing spaces inside the strings separate
    // them. The lone "x" in Helvetica-Oblique is expected to come out without emphasis.
    const QByteArray content = "BT /F1 12 Tf 20 100 Td (plain words ) Tj /F2 12 Tf (bold words ) Tj"
                               " /F3 12 Tf (slanted words ) Tj /F4 12 Tf (both at once ) Tj"
                               " /F1 12 Tf (then ) Tj /F3 12 Tf (x) Tj /F1 12 Tf ( alone.) Tj ET";
    return handMadePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-BoldItalic >>",
    });
}

// A tagged page: "Findings" marked as an H2 element of the structure tree,
// in the same type as the paragraph under it.
static QByteArray taggedPdf()
{
    // BDC with an MCID ties each piece of content to a structure element through the parent tree.
    // Both pieces use the same 12-point font, so only the tag can make "Findings" a heading.
    const QByteArray content = "/H2 <</MCID 0>> BDC BT /F1 12 Tf 20 150 Td (Findings) Tj ET EMC"
                               " /P <</MCID 1>> BDC BT /F1 12 Tf 20 120 Td (The measured values were taken at noon.) Tj ET EMC";
    // Through the page's /StructParents 0, the parent tree maps MCID 0 to object 8 (H2) and MCID 1
    // to object 9 (P); both hang under a Document element, object 7, below the root, object 6.
    return handMadePdf({
        "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /StructParents 0"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /StructTreeRoot /K [7 0 R] /ParentTree << /Nums [0 [8 0 R 9 0 R]] >> >>",
        "<< /Type /StructElem /S /Document /P 6 0 R /K [8 0 R 9 0 R] >>",
        "<< /Type /StructElem /S /H2 /P 7 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 1 >>",
    });
}

// Pages of runs in Helvetica, each page's content its own; pageKeys go into
// every page's dictionary (a /CropBox, a /Rotate).
static QByteArray pagedPdf(const QList<QList<Run>> &pages, const QByteArray &pageKeys)
{
    // Slot 1 is a placeholder for the page tree, filled in once the kids are known; the shared
    // Helvetica font is object 3.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray kids;
    for (const QList<Run> &runs : pages) {
        QByteArray content;
        // Unlike placedPdf, text is always wrapped in parentheses and the bold flag is ignored.
        for (const Run &run : runs)
            content += "BT /F1 " + QByteArray::number(run.size) + " Tf " + QByteArray::number(run.x) + ' '
                + QByteArray::number(run.y) + " Td (" + run.text + ") Tj ET\n";
        // The number the page object will get, since handMadePdf numbers each object one past its
        // index; its content stream follows it. The first page is object 4 with content 5, the
        // second object 6 with content 7.
        const int page = objects.size() + 1;
        kids += QByteArray::number(page) + " 0 R ";
        // pageKeys is inserted as raw dictionary text; an empty value leaves only an extra space.
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageKeys + " /Contents "
                + QByteArray::number(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }
    // Written last, once every page's number is in kids.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    return handMadePdf(objects);
}

// An element's box as a viewer shows the page: a run's baseline at (x, y)
// from the page's top-left corner, set in size, count characters long.
struct ShownRun {
    // y is measured down from the top, so a Run at y 720 on a 792-point page is shown at 72.
    qreal x, y, size;
    int characters;
};

// Checks that a [x0, y0, x1, y1] box fits the lines. The box is recorded in why first, so a
// failure message shows it even when it lacks four values. For the 18-point, 7-character heading
// with its baseline at 72, y0 must lie in (54, 63), y1 in (72, 79.2), and the width in (37.8,
// 88.2) of the widest 126.
static bool boxHolds(const QJsonArray &box, const ShownRun &first, const ShownRun &last, QString *why)
{
    *why = QString::fromUtf8(QJsonDocument(box).toJson(QJsonDocument::Compact));
    if (box.size() != 4)
        return false;
    const qreal x0 = box.at(0).toDouble(), y0 = box.at(1).toDouble(), x1 = box.at(2).toDouble(),
                y1 = box.at(3).toDouble();
    // The first line's ascenders to the last line's descenders; from the
    // left end of the lines to about their length (Helvetica's letters are
    // 0.3 to 0.7 of the size wide).
    const qreal widest = std::max(first.size * first.characters, last.size * last.characters);
    // x0 must be within a point of the leftmost line's start, so an indented last line does not
    // move the expected left edge.
    return qAbs(x0 - std::min(first.x, last.x)) < 1 && y0 > first.y - first.size && y0 < first.y - 0.5 * first.size
        && y1 > last.y && y1 < last.y + 0.4 * last.size && x1 > x0 + 0.3 * widest && x1 < x0 + 0.7 * widest;
}

// Metatypes for the page-list and ShownRun data columns.
Q_DECLARE_METATYPE(QList<QList<Run>>)
Q_DECLARE_METATYPE(ShownRun)

class PdfExtraction : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole test object, removed with it; rows that reuse a file name
    // overwrite the earlier file.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Markdown keeps the emphasis that a word's font says; the text form
    // is the same words as ever.
    void fontsGiveEmphasisInMarkdownOnly()
    {
        // The text form ends its page with a line feed and a form feed, while Markdown is expected
        // to end with an empty line and no form feed.
        const QString file = path(QStringLiteral("faces.pdf"));
        QVERIFY(Fixtures::writeFile(file, pdfInFourFaces()));
        const QString text = convert_pdf_to_txt(file);
        QCOMPARE(text, QStringLiteral("plain words bold words slanted words both at once then x alone.\n\f"));
        setCurrentOutputForm(OutputForm::Id::Markdown);
        // QCOMPARE returns from the function on failure, so the guard is what switches the form
        // back to Text in that case too.
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        QCOMPARE(convert_pdf_to_txt(file), QStringLiteral("plain words **bold words** *slanted words* ***both at once*** "
                                                          "then x alone.\n\n"));
    }

    // A tagged PDF's structure names its headings: one in the body's type
    // becomes a heading at its tag's level.
    void taggedHeadingsInMarkdown()
    {
        const QString file = path(QStringLiteral("tagged.pdf"));
        QVERIFY(Fixtures::writeFile(file, taggedPdf()));
        // In the text form the tag has no effect: heading and paragraph are simply separated by an
        // empty line.
        QCOMPARE(convert_pdf_to_txt(file), QStringLiteral("Findings\n\nThe measured values were taken at noon.\n\f"));
        setCurrentOutputForm(OutputForm::Id::Markdown);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        QCOMPARE(convert_pdf_to_txt(file), QStringLiteral("## Findings\n\nThe measured values were taken at noon.\n\n"));
    }

    // The page's layout as a reader sees it, in the Markdown (and, for the
    // reading order, the text): what must be there, in this order, and
    // what must not.
    void layoutRules_data()
    {
        // inOrder lists substrings that must appear one after another, absent lists substrings
        // that must not appear anywhere, and alsoText makes the row also run against the text
        // form.
        QTest::addColumn<QList<Run>>("runs");
        QTest::addColumn<QStringList>("inOrder");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("alsoText");
        // Two columns with a narrow gutter whose baselines line up.
        QList<Run> columns;
        // Twelve line pairs 12 points apart, the right column starting at x 246 with baselines
        // equal to the left's, so lines pair up across the gutter.
        for (int i = 0; i < 12; ++i) {
            columns << Run{72, 700.0 - 12 * i, 10, "left column words here, line " + QByteArray::number(i + 1)}
                    << Run{246, 700.0 - 12 * i, 10, "right side text also here, row " + QByteArray::number(i + 1)};
        }
        QTest::newRow("columns one after the other")
            << columns << QStringList{"line 1", "line 12", "row 1", "row 12"} << QStringList{} << true;
        // A bold 14-point number and title on one baseline with a gap between them; they must form
        // one level-2 heading, and the number must not stand on a line of its own.
        QTest::newRow("a number at a tab stop stays with its title")
            << QList<Run>{{72, 700, 14, "5.1", true}, {110, 700, 14, "Results of the study", true},
                          {72, 680, 10, "The measured values were all taken at noon on the same day, as planned."},
                          {72, 668, 10, "They are shown in the table below, with their errors and units."}}
            << QStringList{"## 5.1 Results of the study", "The measured values"} << QStringList{"\n5.1\n"} << false;
        // 16-point and 13-point bold lines must stay two lines, with "Background" as a level-1
        // heading. The sub-heading's own level marks are not checked, only that its line ends
        // after "demand".
        QTest::newRow("a heading and its sub-heading stay two")
            << QList<Run>{{72, 700, 16, "Background", true}, {72, 682, 13, "Supply and demand", true},
                          {72, 664, 10, "The measured values were all taken at noon on the same day, as planned."},
                          {72, 652, 10, "They are shown in the table below, with their errors and units."}}
            << QStringList{"# Background\n", "Supply and demand\n", "The measured values"}
            << QStringList{"Background Supply"} << false;
        // Large runs that are an equation number, a formula and a page number must not become
        // headings. The formula is expected as "y+2", without the spaces it was drawn with.
        QTest::newRow("equations and page numbers are no headings")
            << QList<Run>{{72, 700, 10, "The measured values were all taken at noon on the same day, as planned."},
                          {300, 670, 16, "(2)"}, {72, 640, 10, "They are shown in the table below, with their errors."},
                          {300, 610, 16, "x = y + 2"}, {72, 580, 10, "And so the values were shown here as they are."},
                          {500, 60, 16, "7-45"}}
            << QStringList{"(2)", "y+2", "7-45"} << QStringList{"# (2)", "# x", "# 7-45"} << false;
        // A 14-point line standing alone between paragraphs must still not become a heading.
        QTest::newRow("a diagram's class names are no headings")
            << QList<Run>{{72, 700, 10, "The measured values were all taken at noon on the same day, as planned."},
                          {200, 660, 14, "CodeList::JunctionType"},
                          {72, 620, 10, "They are shown in the table below, with their errors and units."}}
            << QStringList{"CodeList::JunctionType"} << QStringList{"# CodeList"} << false;
        // The first run contains ") Tj", so placedPdf uses it as raw operators: a 6-point "1"
        // raised by 4 points with Ts, after which size and rise return to normal. The raised mark
        // must become a footnote reference, and the 8-point line near the page foot its note.
        QTest::newRow("footnotes as notes")
            << QList<Run>{{72, 700, 10, "(The values were taken at noon) Tj /F1 6 Tf 4 Ts (1) Tj /F1 10 Tf 0 Ts"
                                       "( on the same day, as planned.) Tj"},
                          {72, 688, 10, "They are shown in the table below, with their errors."},
                          {72, 80, 8, "1 Noon by the local clock, not by the sun."}}
            << QStringList{"noon[^1] on the same day", "[^1]: Noon by the local clock"} << QStringList{"\n1 Noon"}
            << false;
    }
    // Builds the row's page, then checks each requested form in turn.
    void layoutRules()
    {
        QFETCH(QList<Run>, runs);
        QFETCH(QStringList, inOrder);
        QFETCH(QStringList, absent);
        QFETCH(bool, alsoText);
        const QString file = path(QStringLiteral("layout.pdf"));
        QVERIFY(Fixtures::writeFile(file, placedPdf(runs)));
        // Markdown is always checked; text only when the row asks.
        QStringList forms{QStringLiteral("markdown")};
        if (alsoText)
            forms << QStringLiteral("text");
        for (const QString &form : forms) {
            setCurrentOutputForm(form == QLatin1String("text") ? OutputForm::Id::Text : OutputForm::Id::Markdown);
            // The guard sits inside the loop, so each pass ends with the form back at Text.
            const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
            const QString out = convert_pdf_to_txt(file);
            // Each search starts after the previous match, so pieces must appear in order without
            // overlapping: a piece found at 10 with length 6 moves the search to 16.
            int at = 0;
            for (const QString &piece : inOrder) {
                const int found = int(out.indexOf(piece, at));
                QVERIFY2(found >= 0, qPrintable(form + ": no " + piece + " after " + QString::number(at) + " in:\n" + out));
                at = found + int(piece.size());
            }
            // Absent pieces are looked for in the whole output, not only after the last match.
            for (const QString &piece : absent)
                QVERIFY2(!out.contains(piece), qPrintable(form + ": " + piece + " in:\n" + out));
        }
    }

    // Font names with and without a six-letter subset prefix and a plus sign, including names
    // whose weight or slope shows only in an abbreviation rather than a full word.
    void fontNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("subset, bold") << "ABCDEF+Arial-BoldMT" << true << false;
        QTest::newRow("italic") << "TimesNewRomanPS-ItalicMT" << false << true;
        QTest::newRow("bold italic") << "Calibri-BoldItalic" << true << true;
        QTest::newRow("oblique") << "Helvetica-Oblique" << false << true;
        QTest::newRow("semibold") << "SourceSansPro-Semibold" << true << false;
        QTest::newRow("TeX bold") << "XKQWPL+CMBX12" << true << false;
        QTest::newRow("TeX italic") << "CMTI10" << false << true;
        QTest::newRow("TeX roman") << "CMR10" << false << false;
        QTest::newRow("regular") << "ABCDEF+DejaVuSans" << false << false;
        QTest::newRow("URW bold") << "RUZWFN+NimbusRomNo9L-Medi" << true << false;
        QTest::newRow("URW italic") << "ZLXYVU+NimbusRomNo9L-ReguItal" << false << true;
        QTest::newRow("URW bold italic") << "NimbusRomNo9L-MediItal" << true << true;
        QTest::newRow("Adobe italic") << "MinionPro-It" << false << true;
        QTest::newRow("TeX EC bold") << "IJWTEU+SFBX1440" << true << false;
        QTest::newRow("TeX EC italic") << "SFTI1095" << false << true;
        QTest::newRow("TeX EC roman") << "FJKNGJ+SFRM1095" << false << false;
        QTest::newRow("Adobe bold italic") << "MinionPro-BoldIt" << true << true;
        QTest::newRow("medium is no bold in other names") << "Montserrat-Medium" << false << false;
    }
    // Checks the name-based classifiers directly, without any PDF.
    void fontNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QCOMPARE(fontNameIsBold(name), bold);
        QCOMPARE(fontNameIsItalic(name), italic);
    }

    void pagesInOrderEachEndedByLineFeedAndFormFeed_data()
    {
        // Each list entry is one page's text.
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("one page") << QStringList{"Hello world"};
        QTest::newRow("three pages") << QStringList{"First page", "Second page", "Third page"};
        QTest::newRow("lines") << QStringList{"Line one\nLine two\nLine three"};
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("Grüße aus Köln – ελληνικά")};
        QTest::newRow("blank page between") << QStringList{"Before", "", "After"};
    }
    // The text must end with a form feed, so splitting on it gives one piece per page plus an
    // empty last piece. A text page ends in one line feed, while a blank page gives an empty
    // piece: {"Before", "", "After"} becomes "Before\n\f\fAfter\n\f".
    void pagesInOrderEachEndedByLineFeedAndFormFeed()
    {
        QFETCH(QStringList, pages);
        const QString file = path(QStringLiteral("doc.pdf"));
        QVERIFY(Fixtures::writePdf(file, pages));

        const QString text = convert_pdf_to_txt(file);
        QVERIFY(text.endsWith(QLatin1Char('\f')));
        const QStringList pieces = text.split(QLatin1Char('\f'));
        QCOMPARE(pieces.size(), pages.size() + 1);
        QVERIFY(pieces.last().isEmpty());
        for (int i = 0; i < pages.size(); ++i) {
            if (pages.at(i).isEmpty()) {
                QCOMPARE(pieces.at(i), QString());
            } else {
                QCOMPARE(pieces.at(i), pages.at(i) + QLatin1Char('\n'));
            }
        }
    }

    // Columns come one after the other, not line by line across the page.
    void readingOrderOfColumns()
    {
        // Three lines per column, with the same second value per pair, so each left line has a
        // right line level with it.
        const QStringList left{"The left column starts here and", "it continues on the next line",
                               "with more words about the left."};
        const QStringList right{"Right column text begins and", "goes on with further words that",
                                "belong to the right column only."};
        QList<Fixtures::PlacedText> page;
        for (int i = 0; i < 3; ++i) {
            // The second value steps by 16 for each line.
            page << Fixtures::PlacedText{0, 20.0 + 16 * i, left.at(i)};
            page << Fixtures::PlacedText{300, 20.0 + 16 * i, right.at(i)};
        }
        const QString file = path(QStringLiteral("columns.pdf"));
        // A list holding one page.
        QVERIFY(Fixtures::writePdfPlaced(file, {page}));
        // The right column starts a block of its own, after an empty line.
        QCOMPARE(convert_pdf_to_txt(file),
                 left.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + right.join(QLatin1Char('\n'))
                     + QStringLiteral("\n\f"));
    }

    // Through Poppler, from what QPdfWriter draws: the rules of the page's
    // text on real glyphs and boxes (lines 18 points apart).
    void textThatReadsLikeTheDocument_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        // A line-end hyphen before a lower-case letter is removed and the two halves joined.
        QTest::newRow("line-end hyphen joined") << "It was imple-\nmented at last." << "It was implemented at last.\n";
        // Before a capital the hyphen and the line break both stay.
        QTest::newRow("hyphen before a capital kept") << QString::fromUtf8("the Schwarz-\nWeiß print")
                                                      << QString::fromUtf8("the Schwarz-\nWeiß print\n");
        // After a digit the hyphen and the line break both stay.
        QTest::newRow("hyphen after a digit kept") << "code 00-\n07f8a0 here" << "code 00-\n07f8a0 here\n";
        // The ligature characters are expected as separate letters in the output.
        QTest::newRow("ligature glyphs as letters") << QString::fromUtf8("an e\uFB03cient \uFB02ow of \uFB01les")
                                                    << "an efficient flow of files\n";
        // The empty line in the source makes a larger gap between baselines, which must come out
        // as an empty line.
        QTest::newRow("a gap gives an empty line")
            << "First paragraph, first line\nand its second line\n\nSecond paragraph"
            << "First paragraph, first line\nand its second line\n\nSecond paragraph\n";
        // Evenly spaced lines must not gain empty lines.
        QTest::newRow("even lines give none") << "one line\nanother line\na third line"
                                              << "one line\nanother line\na third line\n";
    }
    void textThatReadsLikeTheDocument()
    {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("rules.pdf"));
        QVERIFY(Fixtures::writePdf(file, {page}));
        // Every expected value already ends in the page's line feed; only the form feed is added.
        QCOMPARE(convert_pdf_to_txt(file), expected + QLatin1Char('\f'));
    }

    // Right-to-left scripts, drawn as a word processor lays them out (Qt's
    // own bidirectional layout, DejaVu Sans has both scripts), come out in
    // the order they are read, as pdftotext gives them. Qt's PDF maps Arabic
    // glyphs to their contextual forms: compared as the letters they are.
    void rightToLeftScriptsInReadingOrder_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("Arabic") << QString::fromUtf8("اللغة العربية جميلة");
        QTest::newRow("Hebrew") << QString::fromUtf8("עברית היא שפה");
        QTest::newRow("a Hebrew word in an English sentence") << QString::fromUtf8("The word שלום means peace.");
        QTest::newRow("a number inside Arabic") << QString::fromUtf8("في عام 2024 كان");
    }
    // NFKC turns contextual presentation forms back into the base letters, so the output can be
    // compared with the line as written.
    void rightToLeftScriptsInReadingOrder()
    {
        QFETCH(QString, line);
        const QString file = path(QStringLiteral("rtl.pdf"));
        // A plain left-to-right line follows, so the right-to-left line must not disturb the line
        // after it.
        QVERIFY(Fixtures::writePdf(file, {line + QStringLiteral("\nPlain English line.")}));
        QCOMPARE(convert_pdf_to_txt(file).normalized(QString::NormalizationForm_KC),
                 line + QStringLiteral("\nPlain English line.\n\f"));
    }

    // A word broken at the end of a page stays broken: each page is read on
    // its own, whichever thread reads it.
    void hyphenAtAPageEndIsKept()
    {
        // Each string is a page of its own, so the hyphen ends the first page.
        const QString file = path(QStringLiteral("pages.pdf"));
        QVERIFY(Fixtures::writePdf(file, {"It was imple-", "mented at last."}));
        // The hyphen and line feed stay before the first page's form feed; the halves are not
        // joined across pages.
        QCOMPARE(convert_pdf_to_txt(file), QStringLiteral("It was imple-\n\fmented at last.\n\f"));
    }

    void japaneseInAPredefinedEncoding()
    {
        const QString file = path(QStringLiteral("japanese.pdf"));
        // Five codes, each to be read as the code point with the same hex value.
        QVERIFY(Fixtures::writeFile(file, pdfInPredefinedJapaneseEncoding("3042304430463048304A")));
        QCOMPARE(convert_pdf_to_txt(file), QString::fromUtf8("\u3042\u3044\u3046\u3048\u304A\n\f"));
    }

    // A document whose pages are all blank gives an empty string, with no form feeds, unlike a
    // blank page among text pages.
    void blankPagesGiveEmptyText()
    {
        const QString file = path(QStringLiteral("blank.pdf"));
        QVERIFY(Fixtures::writePdf(file, {QString(), QString()}));
        const QString text = convert_pdf_to_txt(file);
        QCOMPARE(text, QString());
    }

    // kind selects how the input file is made; reasonPart must be a substring of the reason.
    void failuresCarryAReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing file") << "missing" << "cannot open";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("empty file") << "empty" << "not a readable PDF";
        QTest::newRow("not a PDF") << "text" << "not a readable PDF";
        QTest::newRow("truncated") << "truncated" << "not a readable PDF";
        QTest::newRow("no pages") << "nopages" << "no pages";
        QTest::newRow("needs a password") << "locked" << "password";
        QTest::newRow("forbids copying") << "forbidden" << "forbids copying";
    }
    // For "missing" no branch runs, so the path names no file at all.
    void failuresCarryAReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        const QString file = path(kind + QStringLiteral(".pdf"));
        // Two pages of text, used by the truncated, locked and copy-forbidden inputs.
        const QStringList pages{"Some secret text", "More of it"};
        if (kind == QLatin1String("folder")) {
            // A directory with the .pdf name in place of a file.
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(Fixtures::writeFile(file, QByteArray()));
        } else if (kind == QLatin1String("text")) {
            QVERIFY(Fixtures::writeFile(file, "This is plain text, not a PDF.\n"));
        } else if (kind == QLatin1String("truncated")) {
            // A valid two-page PDF cut to its first third, so its end, where a PDF's startxref and
            // %%EOF stand, is gone.
            const QString whole = path(QStringLiteral("whole.pdf"));
            QVERIFY(Fixtures::writePdf(whole, pages));
            const QByteArray bytes = Fixtures::readFile(whole);
            QVERIFY(Fixtures::writeFile(file, bytes.left(bytes.size() / 3)));
        } else if (kind == QLatin1String("nopages")) {
            QVERIFY(Fixtures::writeFile(file, pdfWithoutPages()));
        } else if (kind == QLatin1String("locked")) {
            QVERIFY(Fixtures::writeLockedPdf(file, pages));
        } else if (kind == QLatin1String("forbidden")) {
            QVERIFY(Fixtures::writeCopyForbiddenPdf(file, pages));
        }

        // Any return without a throw fails the row; only an ExtractionError counts as the expected
        // outcome.
        try {
            const QString text = convert_pdf_to_txt(file);
            QFAIL(qPrintable(QStringLiteral("no error; text: ") + text));
        } catch (const ExtractionError &e) {
            QVERIFY2(e.reason().contains(reasonPart), qPrintable(e.reason()));
        }
    }

    // The elements form says where each element stands on its page, in
    // points from the top-left corner of the page as shown: its lines'
    // boxes together, through a crop box and a turned page; a paragraph
    // that a page break cuts has a box on each of its pages.
    void elementBoxes_data()
    {
        // Each row builds its pages with pagedPdf and finds the element by the start of its text.
        QTest::addColumn<QList<QList<Run>>>("pages");
        QTest::addColumn<QByteArray>("pageKeys");
        QTest::addColumn<QString>("startsWith"); // the element's text
        QTest::addColumn<ShownRun>("first");      // its first line as shown
        QTest::addColumn<ShownRun>("last");       // its last line
        QTest::addColumn<ShownRun>("nextPage");   // on the next page: its last line (size 0: none)
        // Two pages: a heading and two paragraphs on the first, the second paragraph running on to
        // the top of the second page, then one more paragraph there.
        const QList<QList<Run>> report = {
            {Run{72, 720, 18, "Results"},
             Run{72, 690, 10, "The first paragraph has two lines of words that"},
             Run{90, 678, 10, "end here with a full stop, set in a little."},
             Run{72, 640, 10, "This paragraph goes on over the page break and"},
             Run{72, 628, 10, "its words carry on at the top of the next"}},
            {Run{72, 720, 10, "page where it ends with a stop, as they do."},
             Run{72, 708, 10, "A second line of it here, then it ends."},
             Run{72, 670, 10, "Another paragraph stands below it on its own."},
             Run{72, 658, 10, "It has two lines of its own as well, to end."}}};
        // Baseline 720 is shown at 792 - 720 = 72.
        QTest::newRow("heading") << report << QByteArray() << "Results" << ShownRun{72, 72, 18, 7}
                                 << ShownRun{72, 72, 18, 7} << ShownRun{0, 0, 0, 0};
        // Baselines 690 and 678 are shown at 102 and 114; the last line starts at x 90, but the
        // box's left edge must follow the first line at 72.
        QTest::newRow("paragraph, its second line indented")
            << report << QByteArray() << "The first" << ShownRun{72, 102, 10, 48} << ShownRun{90, 114, 10, 44}
            << ShownRun{0, 0, 0, 0};
        // Shown at 152 and 164 on the first page; the next page's lines at 720 and 708 are shown
        // at 72 and 84.
        QTest::newRow("paragraph cut by the page break")
            << report << QByteArray() << "This paragraph" << ShownRun{72, 152, 10, 47} << ShownRun{72, 164, 10, 41}
            << ShownRun{72, 84, 10, 39};
        QTest::newRow("the next page's own paragraph")
            << report << QByteArray() << "Another" << ShownRun{72, 122, 10, 45} << ShownRun{72, 134, 10, 45}
            << ShownRun{0, 0, 0, 0};
        const QList<QList<Run>> one = {{Run{72, 700, 12, "A line of text alone on the page."}}};
        // The crop box moves the origin to (36, 36) and the top to 756: shown x is 72 - 36 = 36
        // and shown y is 756 - 700 = 56.
        QTest::newRow("crop box") << one << QByteArray("/CropBox [36 36 576 756]") << "A line"
                                  << ShownRun{36, 56, 12, 33} << ShownRun{36, 56, 12, 33} << ShownRun{0, 0, 0, 0};
        // The ShownRun values are unused here; the rotated case is checked separately below.
        QTest::newRow("page turned upside down") << one << QByteArray("/Rotate 180") << "A line"
                                                  << ShownRun{0, 0, 12, 33} << ShownRun{0, 0, 12, 33}
                                                  << ShownRun{0, 0, 0, 0};
    }

    void elementBoxes()
    {
        QFETCH(QList<QList<Run>>, pages);
        QFETCH(QByteArray, pageKeys);
        QFETCH(QString, startsWith);
        QFETCH(ShownRun, first);
        QFETCH(ShownRun, last);
        QFETCH(ShownRun, nextPage);
        const QString file = path(QStringLiteral("boxes.pdf"));
        QVERIFY(Fixtures::writeFile(file, pagedPdf(pages, pageKeys)));
        // The elements form is expected to write one JSON object per line.
        setCurrentOutputForm(OutputForm::Id::Elements);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        const QString out = convert_pdf_to_txt(file);
        QJsonObject element;
        // A line that is not JSON gives an empty object and is skipped by the text test; if
        // several elements match, the last one wins.
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            if (o.value(QLatin1String("text")).toString().startsWith(startsWith))
                element = o;
        }
        QVERIFY2(!element.isEmpty(), qPrintable(out));
        const QJsonArray box = element.value(QLatin1String("box")).toArray();
        QString why;
        // Turning by 180 maps a shown point (x, 792 - y) to (612 - x, y), so the baseline lies 700
        // from the top and the upside-down letters reach down from it to below 712, while the
        // box's right edge is the line's start at 540.
        if (pageKeys.contains("/Rotate 180")) {
            // Upside down, the line stands at the foot of the page, its start
            // at the right: 612 - 72 from the left, 792 - 700 from the foot.
            QCOMPARE(box.size(), 4);
            QVERIFY2(qAbs(box.at(2).toDouble() - 540) < 1 && box.at(1).toDouble() > 700 - 4
                         && box.at(3).toDouble() < 700 + 12 && box.at(3).toDouble() > 700,
                     qPrintable(QString::fromUtf8(QJsonDocument(box).toJson(QJsonDocument::Compact))));
            return;
        }
        QVERIFY2(boxHolds(box, first, last, &why), qPrintable(why));
        // A multi-page list of boxes is expected only for an element that a page break cuts.
        const QJsonArray boxes = element.value(QLatin1String("boxes")).toArray();
        if (nextPage.size == 0) {
            QVERIFY2(boxes.isEmpty(), qPrintable(out));
            return;
        }
        // The first entry repeats the element's own box on its own page, and the second lies on
        // the following page.
        QCOMPARE(boxes.size(), 2);
        const int page = element.value(QLatin1String("page")).toInt();
        QCOMPARE(boxes.at(0).toObject().value(QLatin1String("page")).toInt(), page);
        QCOMPARE(boxes.at(0).toObject().value(QLatin1String("box")).toArray(), box);
        QCOMPARE(boxes.at(1).toObject().value(QLatin1String("page")).toInt(), page + 1);
        // The next page's part starts at its first line, baseline 720, shown at 72, and must end
        // at the given last line.
        const ShownRun top{nextPage.x, 72, nextPage.size, nextPage.characters};
        QVERIFY2(boxHolds(boxes.at(1).toObject().value(QLatin1String("box")).toArray(), top, nextPage, &why),
                 qPrintable(why));
    }

    // The same documents once their protection is known to be the only obstacle.
    void protectedCopiesAreReadableWithoutTheirProtection()
    {
        const QString plain = path(QStringLiteral("plain.pdf"));
        const QString reopened = path(QStringLiteral("reopened.pdf"));
        QVERIFY(Fixtures::writePdf(plain, {"Open text"}));
        // qpdf's --encrypt takes the user password, the owner password and the key length; an
        // empty user password lets the file open without one, unlike the locked case.
        QVERIFY(Fixtures::qpdfCopy(plain, reopened, {QStringLiteral("--encrypt"), QString(),
                                                     QStringLiteral("owner"), QStringLiteral("256"),
                                                     QStringLiteral("--")}));
        QCOMPARE(convert_pdf_to_txt(reopened), QStringLiteral("Open text\n\f"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(PdfExtraction)
#include "test_pdf_extraction.moc"
