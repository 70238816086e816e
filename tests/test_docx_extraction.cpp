/*
 * Exercises the DOCX-to-text converter end to end with QtTest. Small builders in the anonymous
 * namespace assemble WordprocessingML, numbering, styles, notes, settings and diagram XML as byte
 * arrays. Fixtures writes them into a package inside a temporary directory, and each test compares
 * convert_docx_to_txt's result with the expected plain text. Data-driven slots come in pairs:
 * X_data adds rows and X fetches the columns, so each row is one document built from scratch. Pure
 * rules (number formats, symbol-font mapping, bullet text) are called directly with no package,
 * and failures are checked through the reason text of ExtractionError.
 */
#include <QtTest>

#include "ExtractionError.h"
#include "fixtures.h"
#include "helper_DOCXtoText.h"
#include "numbering.h"
#include "symbol_fonts.h"
#include "chart_fixture.h"
#include "conversion.h"

namespace {

// Wraps the given bytes in one run whose text keeps leading and trailing spaces. The bytes are
// inserted as they are, so callers pass XML that is already escaped, as the "&amp;" row relies on.
QByteArray run(const QByteArray &text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Wraps content in a bare paragraph. Callers that need paragraph properties put a w:pPr at the
// start of content, as numbered and styled do.
QByteArray para(const QByteArray &content)
{
    return "<w:p>" + content + "</w:p>";
}

// Every cell gets the same fixed width property, followed by content exactly as given. Because of
// that, a test can put an equation or a table straight into a cell without wrapping it in a
// paragraph.
QByteArray cell(const QByteArray &content)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}

// Each element of rows is the already concatenated cells of one row. The grid always declares two
// columns, whatever the number of cells in a row.
QByteArray table(const QList<QByteArray> &rows)
{
    QByteArray xml = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                     "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
    // Each row string becomes one w:tr, in list order. An empty list gives a table with properties
    // and grid but no rows.
    for (const QByteArray &row : rows)
        xml += "<w:tr>" + row + "</w:tr>";
    return xml + "</w:tbl>";
}

// A text box the way Word writes it: a DrawingML shape, and the same box
// again as VML for older readers.
QByteArray textBox(const QByteArray &paragraphs)
{
    // The same paragraphs are written twice, once inside mc:Choice and once inside mc:Fallback.
    // Expected outputs that show each box's text only once therefore check that the converter
    // reads just one branch of the alternate content.
    return "<w:r><mc:AlternateContent>"
           "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
           "<wps:wsp><wps:txbx><w:txbxContent>" + paragraphs + "</w:txbxContent></wps:txbx></wps:wsp>"
           "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + paragraphs +
           "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
           "</mc:AlternateContent></w:r>";
}

// A complex field is assembled as begin, instruction runs, an optional separate, result runs and
// then end. Because these are separate helpers, tests can leave out the separator or nest a begin
// inside another field's instruction.
QByteArray fieldBegin() { return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"; }
QByteArray fieldSeparate() { return "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"; }
QByteArray fieldEnd() { return "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"; }
// Instruction text is written with preserved spaces, so instructions such as " PAGE " reach the
// converter with their padding intact.
QByteArray instruction(const QByteArray &text)
{
    return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}

// Template in which %1 stands for the note element name. It holds the separator note and the
// continuation-separator note with ids -1 and 0. The continuation one carries the visible words
// SEPARATOR TEXT, so any separator that leaks into the output would show up in a comparison.
const QByteArray kSeparatorNotes =
    "<w:%1 w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:%1>"
    "<w:%1 w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
    "<w:r><w:t>SEPARATOR TEXT</w:t></w:r></w:p></w:%1>";

// Builds one footnote or endnote element. kind is the element name without its prefix, for example
// "footnote" gives w:footnote, and the paragraphs are concatenated in the given order.
QByteArray note(const char *kind, int id, const QList<QByteArray> &paragraphs)
{
    QByteArray xml = QByteArray("<w:") + kind + " w:id=\"" + QByteArray::number(id) + "\">";
    for (const QByteArray &p : paragraphs)
        xml += p;
    return xml + "</w:" + kind + ">";
}

// QString::arg fills every %1 in the template with kind. The template is plain ASCII, so the
// Latin-1 round trip keeps it byte for byte.
QByteArray separators(const char *kind)
{
    return QString::fromLatin1(kSeparatorNotes).arg(QLatin1String(kind)).toLatin1();
}

// Puts the given Relationship elements under a package Relationships root, preceded by an XML
// declaration.
QByteArray relationshipsXml(const QByteArray &relationships)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + relationships + "</Relationships>";
}

// The Id is "r" followed by the type, for example "rheader". The Type is the transitional
// relationships namespace with the type appended, so "comments" ends in relationships/comments.
QByteArray relationship(const QByteArray &type, const QByteArray &target)
{
    return "<Relationship Id=\"r" + type + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/" + type + "\" Target=\"" + target + "\"/>";
}

// ---------------------------------------------------------------- lists

Fixtures::DocxPart relatedPart(const char *type, const char *name, const QByteArray &xml, const char *id = "")
{
    // Packs relationship type, entry name, part XML and relationship id into a Fixtures::DocxPart,
    // in that member order.
    return {QLatin1String(type), QLatin1String(name), xml, QLatin1String(id)};
}

// Paragraph with direct numbering: numbered(1, 0, "x") gives ilvl 0 and numId 1, followed by one
// run of text.
QByteArray numbered(int numId, int level, const QByteArray &text)
{
    return para("<w:pPr><w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\""
                + QByteArray::number(numId) + "\"/></w:numPr></w:pPr>" + run(text));
}

// Paragraph that names a style and has no numPr of its own. Any label it gets must therefore come
// through the style chain.
QByteArray styled(const QByteArray &style, const QByteArray &text)
{
    return para("<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>" + run(text));
}

// One list level with a start of 1, the given numFmt and lvlText, then `more` (restart rules,
// suffix, fonts, pStyle), then a fixed indentation. In the level text, %n stands for the current
// value of level n-1, so "%1.%2" shows levels 0 and 1.
QByteArray level(int ilvl, const QByteArray &format, const QByteArray &text, const QByteArray &more = {})
{
    return "<w:lvl w:ilvl=\"" + QByteArray::number(ilvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + format
        + "\"/><w:lvlText w:val=\"" + text + "\"/>" + more
        + "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>";
}

// An abstract list definition holding the given levels under the given abstract id.
QByteArray abstractList(int id, const QByteArray &levels)
{
    return "<w:abstractNum w:abstractNumId=\"" + QByteArray::number(id) + "\">" + levels + "</w:abstractNum>";
}

// A w:num that points numId at an abstract list. Any lvlOverride elements are placed after the
// abstractNumId reference.
QByteArray list(int numId, int abstractId, const QByteArray &overrides = {})
{
    return "<w:num w:numId=\"" + QByteArray::number(numId) + "\"><w:abstractNumId w:val=\""
        + QByteArray::number(abstractId) + "\"/>" + overrides + "</w:num>";
}

// A paragraph style whose display name equals its id. `inside` may hold basedOn and paragraph
// properties.
QByteArray paragraphStyle(const QByteArray &id, const QByteArray &inside)
{
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id + "\"/>" + inside
        + "</w:style>";
}

// A run whose ascii and hAnsi fonts are both set to font. Its text has no preserve flag, so it
// should not depend on leading or trailing spaces.
QByteArray symbolRun(const QByteArray &font, const QByteArray &text)
{
    return "<w:r><w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"/></w:rPr><w:t>" + text
        + "</w:t></w:r>";
}

// Body reference runs to a footnote or endnote id. The number they show depends on reference
// order, not on the id.
QByteArray footnoteRef(int id) { return "<w:r><w:footnoteReference w:id=\"" + QByteArray::number(id) + "\"/></w:r>"; }
QByteArray endnoteRef(int id) { return "<w:r><w:endnoteReference w:id=\"" + QByteArray::number(id) + "\"/></w:r>"; }

// Office Math helpers: an oMath zone, a math run, and a named math element such as num, den, sub,
// sup or e wrapped around content.
QByteArray math(const QByteArray &content) { return "<m:oMath>" + content + "</m:oMath>"; }
QByteArray mathRun(const QByteArray &text) { return "<m:r><m:t>" + text + "</m:t></m:r>"; }
QByteArray mathPart(const char *name, const QByteArray &content)
{
    return QByteArray("<m:") + name + ">" + content + "</m:" + name + ">";
}

// A legacy form field. The begin fldChar carries ffData with a fixed name and an enabled flag,
// followed by the type-specific data, and the instruction is padded with spaces. A separator and a
// result run are added only when result is non-empty, and the field is always closed.
QByteArray formField(const QByteArray &instructionName, const QByteArray &data, const QByteArray &result = {})
{
    QByteArray xml = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"f\"/><w:enabled/>" + data
        + "</w:ffData></w:fldChar></w:r>" + instruction(" " + instructionName + " ");
    if (!result.isEmpty())
        xml += fieldSeparate() + run(result);
    return xml + fieldEnd();
}

// An inline drawing whose graphicData points at a diagram. Only the data-model id varies; the
// layout, quick-style and colour ids are fixed, and the tests supply a part only for the data id.
QByteArray drawingWithDiagram(const QByteArray &id)
{
    return "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
           "<dgm:relIds r:dm=\"" + id + "\" r:lo=\"rIdLo\" r:qs=\"rIdQs\" r:cs=\"rIdCs\"/>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// One diagram point. The type attribute is written only for a non-empty type. Each string in
// paragraphs becomes an a:p with one run, while an empty string becomes a paragraph holding only
// end-of-paragraph properties, so rows can mix text and blank paragraphs.
QByteArray diagramPoint(const QByteArray &type, const QList<QByteArray> &paragraphs)
{
    QByteArray xml = "<dgm:pt modelId=\"{" + type + "}\"" + (type.isEmpty() ? QByteArray() : " type=\"" + type + "\"")
        + "><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:lstStyle/>";
    for (const QByteArray &p : paragraphs)
        xml += p.isEmpty() ? QByteArray("<a:p><a:endParaRPr lang=\"en-US\"/></a:p>")
                           : "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + p + "</a:t></a:r></a:p>";
    return xml + "</dgm:t></dgm:pt>";
}

} // namespace

// Test object run by QTEST_MAIN. Every fixture file lives in the one temporary directory, and the
// rows of a data-driven test reuse one file name, so each row overwrites the previous row's
// package.
class DocxExtraction : public QObject {
    Q_OBJECT

private:
    // Created with the test object. By Qt's default it removes itself, and everything written into
    // it, when the object is destroyed.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // Passes only if conversion throws ExtractionError and its reason contains reasonPart. An
    // exception of any other type is not caught here and escapes the test.
    void expectFailure(const QString &file, const QString &reasonPart)
    {
        try {
            const QString text = convert_docx_to_txt(file);
            // QFAIL returns from this method, so when conversion succeeds the converted text is
            // reported as the failure message.
            QFAIL(qPrintable(QStringLiteral("no error; text: ") + text));
        } catch (const ExtractionError &e) {
            // The match is by substring, so the converter's reason may carry more detail around
            // the expected words. The full reason is printed when it does not match.
            QVERIFY2(e.reason().contains(reasonPart), qPrintable(e.reason()));
        }
    }

private slots:
    // Each row is the inner XML of w:body together with the exact text expected for it.
    void bodyText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Paragraphs are joined by one newline each, and an empty paragraph contributes an empty
        // line: A, empty, B gives "A\n\nB".
        QTest::newRow("A, empty, B") << para(run("A")) + "<w:p/>" + para(run("B")) << "A\n\nB";
        QTest::newRow("no paragraph") << QByteArray("<w:sectPr/>") << "";
        // The newline separates paragraphs and does not end them: one empty paragraph gives "" and
        // two give a single "\n".
        QTest::newRow("one empty paragraph") << QByteArray("<w:p/>") << "";
        QTest::newRow("two empty paragraphs") << QByteArray("<w:p/><w:p></w:p>") << "\n";
        // Runs are concatenated with no separator, and preserved spaces at both ends of the
        // paragraph survive.
        QTest::newRow("runs joined, spaces kept")
            << para(run("  two ") + run("runs  ")) << "  two runs  ";
        // Entities and the numeric character reference are decoded by the XML reader before the
        // text is emitted.
        QTest::newRow("escaped characters") << para(run("a &amp; b &lt;c&gt; &#x263A;"))
                                            << QString::fromUtf8("a & b <c> ☺");
        // Tab stops and the paragraph mark's run properties, including a tracked insertion there,
        // contribute no text.
        QTest::newRow("paragraph properties hold no text")
            << para("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                    "<w:rPr><w:ins w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" + run("x"))
            << "x";
        // Each cell's paragraphs become lines in row order. The nested table's lines appear inside
        // its cell, and the empty paragraph that follows it produces the blank line between N2 and
        // B1.
        QTest::newRow("table, row by row, nested table in place")
            << para(run("before"))
                   + table({cell(para(run("A1"))) + cell(para(run("A2")) + table({cell(para(run("N1"))) + cell(para(run("N2")))}) + "<w:p/>"),
                            cell(para(run("B1"))) + cell(para(run("B2")))})
                   + para(run("after"))
            << "before\nA1\nA2\nN1\nN2\n\nB1\nB2\nafter";
        // Content-control and custom-XML wrappers pass their content through, while sdtPr (alias,
        // placeholder) gives nothing. The inline control stays within its paragraph's line.
        QTest::newRow("content controls and custom XML")
            << "<w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:placeholder><w:docPart w:val=\"x\"/></w:placeholder></w:sdtPr>"
               "<w:sdtContent>" + para(run("block control")) + "</w:sdtContent></w:sdt>"
               "<w:customXml w:element=\"item\">" + para(run("custom block")) + "</w:customXml>"
               + para(run("run ") + "<w:sdt><w:sdtContent>" + run("control") + "</w:sdtContent></w:sdt>")
            << "block control\ncustom block\nrun control";
        // Hyperlinks, smart tags, a simple field's cached result and tracked insertions or
        // moves-to all keep their run text, joined into a single line.
        QTest::newRow("hyperlink, smart tag, simple field, insertions")
            << para(run("a") + "<w:hyperlink r:id=\"rId9\">" + run("b") + "</w:hyperlink>"
                    "<w:smartTag w:uri=\"u\" w:element=\"place\">" + run("c") + "</w:smartTag>"
                    "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>"
                    "<w:ins w:id=\"1\" w:author=\"x\">" + run("d") + "</w:ins>"
                    "<w:moveTo w:id=\"2\" w:author=\"x\">" + run("e") + "</w:moveTo>")
            << "abc7de";
        // Deleted text and moved-from text are dropped, so "kept" joins " too" directly.
        QTest::newRow("deletions left out")
            << para(run("kept") + "<w:del w:id=\"1\" w:author=\"x\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                    "<w:moveFrom w:id=\"2\" w:author=\"x\">" + run("moved away") + "</w:moveFrom>" + run(" too"))
            << "kept too";
        // The instruction is dropped and only the result between separate and end is kept, giving
        // "Page 3 of 9".
        QTest::newRow("complex field: result only")
            << para(run("Page ") + fieldBegin() + instruction(" PAGE ") + fieldSeparate() + run("3") + fieldEnd()
                    + run(" of 9"))
            << "Page 3 of 9";
        // A field inside another field's instruction is part of that instruction, so its result
        // "inner" goes too, and only the outer result remains.
        QTest::newRow("complex field nested in an instruction")
            << para(fieldBegin() + instruction(" IF ") + fieldBegin() + instruction(" MERGEFIELD x ")
                    + fieldSeparate() + run("inner") + fieldEnd() + instruction(" = 1 ") + fieldSeparate()
                    + run("outer") + fieldEnd())
            << "outer";
        // With no separator, every run up to end counts as instruction, so "hidden" is dropped and
        // "a" joins "b".
        QTest::newRow("complex field without a result")
            << para(run("a") + fieldBegin() + instruction(" XE \"entry\" ") + run("hidden") + fieldEnd() + run("b"))
            << "ab";
        // A field result may span a paragraph break; that break is still emitted as a newline
        // inside the result.
        QTest::newRow("complex field over two paragraphs")
            << para(run("one ") + fieldBegin() + instruction(" TOC ") + fieldSeparate() + run("toc line"))
                   + para(run("toc end") + fieldEnd() + run(" two"))
            << "one toc line\ntoc end two";
        // Plain, text-wrapping, page and column breaks and w:cr each become one newline.
        QTest::newRow("breaks")
            << para(run("a") + "<w:r><w:br/></w:r>" + run("b") + "<w:r><w:br w:type=\"textWrapping\"/></w:r>"
                    + run("c") + "<w:r><w:br w:type=\"page\"/></w:r>" + run("d")
                    + "<w:r><w:br w:type=\"column\"/></w:r>" + run("e") + "<w:r><w:cr/></w:r>" + run("f"))
            << "a\nb\nc\nd\ne\nf";
        // Both an ordinary tab and a positional tab become a tab character.
        QTest::newRow("tabs")
            << para(run("a") + "<w:r><w:tab/></w:r>" + run("b")
                    + "<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/></w:r>" + run("c"))
            << "a\tb\tc";
        // A non-breaking hyphen becomes "-" and a soft hyphen becomes nothing, which rejoins the
        // split word.
        QTest::newRow("hyphens")
            << para(run("non") + "<w:r><w:noBreakHyphen/></w:r>" + run("breaking hy") + "<w:r><w:softHyphen/></w:r>"
                    + run("phen"))
            << "non-breaking hyphen";
        // For w:sym in an ordinary font, w:char is read as a hex code point. Only 0041, 2192 and
        // 1F600 show up, in that order, so the code point above the basic plane is kept. The
        // private-use value, the non-hex "zz" and the control code give nothing.
        QTest::newRow("symbols in ordinary fonts")
            << para("<w:r><w:sym w:font=\"Arial\" w:char=\"0041\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"F0E0\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"2192\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"zz\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"0007\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"1F600\"/></w:r>")
            << QString::fromUtf8("A→😀");
        // Reference marks show their number in place. With no settings, footnote 1 shows as "1"
        // and endnote 1 as "i".
        QTest::newRow("note reference marks")
            << para(run("claim") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                    "<w:r><w:endnoteReference w:id=\"1\"/></w:r>" + run("."))
            << "claim1i.";
        // Comment range markers and the comment reference add nothing around the commented text.
        QTest::newRow("comments left out")
            << para("<w:commentRangeStart w:id=\"0\"/>" + run("noted") + "<w:commentRangeEnd w:id=\"0\"/>"
                    "<w:r><w:commentReference w:id=\"0\"/></w:r>")
            << "noted";
        // A text box's paragraphs follow the whole anchoring paragraph, including the text after
        // the box, and come before the next body paragraph.
        QTest::newRow("text box after its anchor, choice only")
            << para(run("anchor") + textBox(para(run("box one")) + para(run("box two"))) + run(" text"))
                   + para(run("next"))
            << "anchor text\nbox one\nbox two\nnext";
        // Boxes come out in the order they appear. A box nested in another follows the paragraph
        // of the box that contains it, before the next sibling box.
        QTest::newRow("two text boxes and a nested one")
            << para(run("p") + textBox(para(run("b1") + textBox(para(run("inner"))))) + textBox(para(run("b2"))))
            << "p\nb1\ninner\nb2";
        // Inside a cell, the box's lines follow the cell paragraph and come before the next cell.
        QTest::newRow("text box in a table cell")
            << table({cell(para(run("cell") + textBox(para(run("box"))))) + cell(para(run("right")))})
            << "cell\nbox\nright";
        // A box written only as VML, with no alternate content around it, is still read.
        QTest::newRow("old VML text box alone")
            << para(run("anchor") + "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + para(run("vml box"))
                    + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>")
            << "anchor\nvml box";
    }
    // Writes the row's body into a package and compares the whole conversion with the expected
    // text.
    void bodyText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("body.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    // writeDocx takes plain strings, one per paragraph; the expected output keeps "<&>" exactly as
    // given.
    void plainParagraphs()
    {
        const QString file = path(QStringLiteral("plain.docx"));
        QVERIFY(Fixtures::writeDocx(file, {"First", "", "Third <&> line"}));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("First\n\nThird <&> line"));
    }

    void notesFollowTheBody_data()
    {
        // The notes parts are given separately so that each can be empty, separators only, or real
        // notes.
        QTest::addColumn<QByteArray>("footnotes");
        QTest::addColumn<QByteArray>("endnotes");
        QTest::addColumn<QString>("expected");

        // The footnoteRef run inside a note shows that note's number.
        const QByteArray mark = "<w:r><w:footnoteRef/></w:r>";
        // Separator notes are skipped. Notes follow the body after one blank line, footnotes
        // before endnotes. Endnote 1 is never referenced in the body, so its endnoteRef shows no
        // number and its line starts "End one".
        QTest::newRow("footnotes then endnotes, separators skipped")
            << separators("footnote") + note("footnote", 1, {para(mark + run(" Note one"))})
                   + note("footnote", 2, {para(run("Two a")), para(run("Two b"))})
            << separators("endnote") + note("endnote", 1, {para("<w:r><w:endnoteRef/></w:r>" + run("End one"))})
            << "Body1\n\n1 Note one\nTwo a\nTwo b\nEnd one";
        // When only separators exist, nothing is added after the body, not even the blank line.
        QTest::newRow("only separators") << separators("footnote") << separators("endnote") << "Body1";
        // The body's footnote reference still shows "1", and the unreferenced endnote follows the
        // blank line without a mark.
        QTest::newRow("endnotes only") << QByteArray() << note("endnote", 1, {para(run("E"))}) << "Body1\n\nE";
    }
    // The body is the same for every row: "Body" followed by a reference to footnote 1.
    void notesFollowTheBody()
    {
        QFETCH(QByteArray, footnotes);
        QFETCH(QByteArray, endnotes);
        QFETCH(QString, expected);
        Fixtures::DocxOptions options;
        options.footnotesXml = footnotes;
        options.endnotesXml = endnotes;
        const QString file = path(QStringLiteral("notes.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Body") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"), options));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    // ------------------------------------------------------- pure rules

    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // Worked rules: letters repeat once per round of 26, so 27 is "aa" and 53 is "aaa". Roman
        // numerals stop at 3999, and 4000 falls back to decimal. decimalZero pads to two digits,
        // and ordinals use "th" for 11 to 13 and for 111. chicago's fifth mark doubles the first.
        // none and bullet give nothing, and japaneseCounting gives plain digits.
        const struct { const char *format; int n; const char *expected; } rows[] = {
            {"decimal", 7, "7"},           {"decimal", 0, "0"},
            {"lowerLetter", 1, "a"},       {"lowerLetter", 26, "z"},      {"lowerLetter", 27, "aa"},
            {"lowerLetter", 53, "aaa"},    {"upperLetter", 28, "BB"},
            {"lowerRoman", 4, "iv"},       {"lowerRoman", 1994, "mcmxciv"}, {"upperRoman", 9, "IX"},
            {"upperRoman", 3999, "MMMCMXCIX"}, {"upperRoman", 4000, "4000"},
            {"decimalZero", 5, "05"},      {"decimalZero", 12, "12"},
            {"ordinal", 1, "1st"},         {"ordinal", 2, "2nd"},          {"ordinal", 3, "3rd"},
            {"ordinal", 11, "11th"},       {"ordinal", 12, "12th"},        {"ordinal", 13, "13th"},
            {"ordinal", 21, "21st"},       {"ordinal", 102, "102nd"},      {"ordinal", 111, "111th"},
            {"cardinalText", 1, "One"},    {"cardinalText", 21, "Twenty-one"},
            {"cardinalText", 115, "One hundred fifteen"}, {"cardinalText", 2000, "Two thousand"},
            {"ordinalText", 1, "First"},   {"ordinalText", 12, "Twelfth"}, {"ordinalText", 20, "Twentieth"},
            {"ordinalText", 23, "Twenty-third"}, {"ordinalText", 100, "One hundredth"},
            {"chicago", 1, "*"},           {"chicago", 2, "\u2020"},       {"chicago", 4, "\u00a7"},
            {"chicago", 5, "**"},          {"decimalEnclosedCircle", 3, "\u2462"},
            {"none", 3, ""},               {"bullet", 3, ""},              {"japaneseCounting", 3, "3"},
        };
        // Row names combine format and number, such as "lowerLetter 27". The expected text is read
        // as UTF-8 because some labels are not ASCII.
        for (const auto &r : rows)
            QTest::addRow("%s %d", r.format, r.n) << r.format << r.n << QString::fromUtf8(r.expected);
    }
    // Calls the formatter directly, with no document around it.
    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(DocxNumbering::formatNumber(format, n), expected);
    }

    void symbolFonts_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("expected");
        // Symbol codes are accepted both in the F000 private-use range and as plain bytes (0xF061
        // and 0x61 give the same letter), and the font name matches case-insensitively. The rows
        // expecting "" cover codes below 0x20, 0xF07F, 0xF0FF, codes past 0xF0FF, and the
        // Wingdings 2 and Webdings rows.
        const struct { const char *font; uint code; const char *expected; } rows[] = {
            {"Symbol", 0xF061, "α"},   {"Symbol", 0x61, "α"},     {"symbol", 0xF057, "Ω"},
            {"Symbol", 0xF0DA, "∨"},   {"Symbol", 0xF0AE, "→"},   {"Symbol", 0xF0B7, "•"},
            {"Symbol", 0xF0E5, "∑"},   {"Symbol", 0xF020, " "},   {"Symbol", 0xF0FF, ""},
            {"Symbol", 0xF07F, ""},    {"Symbol", 0x1F, ""},      {"Symbol", 0xF100, ""},
            {"Wingdings", 0xF0A7, "▪"}, {"Wingdings", 0xF0D8, "➢"}, {"Wingdings", 0xF076, "❖"},
            {"Wingdings", 0xF0FC, "✓"}, {"Wingdings", 0xF06C, "●"}, {"Wingdings", 0xF07F, ""},
            {"Wingdings 2", 0xF050, ""}, {"Webdings", 0xF061, ""},
        };
        // Row names show the font and the code in four hex digits, such as "Symbol F061".
        for (const auto &r : rows)
            QTest::addRow("%s %04X", r.font, r.code) << r.font << r.code << QString::fromUtf8(r.expected);
    }
    // The font is resolved by name first, and the character is then looked up in that font's
    // table.
    void symbolFonts()
    {
        QFETCH(QString, font);
        QFETCH(uint, code);
        QFETCH(QString, expected);
        QCOMPARE(symbolFontCharacter(symbolFontNamed(font), code), expected);
    }

    void bulletTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("expected");
        // Known symbol-font bullet characters map to visible Unicode bullets.
        QTest::newRow("Symbol dot") << QString(QChar(0xF0B7)) << "Symbol" << QString::fromUtf8("•");
        QTest::newRow("Wingdings square") << QString(QChar(0xF0A7)) << "Wingdings" << QString::fromUtf8("▪");
        QTest::newRow("Wingdings arrowhead") << QString(QChar(0xF0D8)) << "Wingdings" << QString::fromUtf8("➢");
        QTest::newRow("Wingdings diamond") << QString(QChar(0xF076)) << "Wingdings" << QString::fromUtf8("❖");
        QTest::newRow("Wingdings tick") << QString(QChar(0xF0FC)) << "Wingdings" << QString::fromUtf8("✓");
        // An ordinary letter in an ordinary font is kept as it is.
        QTest::newRow("Courier New o") << "o" << "Courier New" << "o";
        // A private-use character becomes "•" whatever the font: no font, a non-symbol font, or a
        // code the symbol font does not map.
        QTest::newRow("private use, no font") << QString(QChar(0xF0B7)) << "" << QString::fromUtf8("•");
        QTest::newRow("private use, other font") << QString(QChar(0xE001)) << "Arial" << QString::fromUtf8("•");
        QTest::newRow("unknown in a symbol font") << QString(QChar(0xF07F)) << "Wingdings" << QString::fromUtf8("•");
        // Ordinary punctuation used as a bullet stays unchanged.
        QTest::newRow("a dash") << "-" << "Arial" << "-";
    }
    void bulletTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, font);
        QFETCH(QString, expected);
        // Like numberFormats, this calls the rule directly, with no package.
        QCOMPARE(DocxNumbering::bulletText(text, font), expected);
    }

    // ----------------------------------------------------- in documents

    void listLabels_data()
    {
        // Each row gives numbering part content, optional styles content, the body and the
        // expected labelled text.
        QTest::addColumn<QByteArray>("numbering");
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Shared three-level outline: "%1." decimal, "%2)" lower letters and "%3." lower roman,
        // all in abstract list 0, used by w:num 1.
        const QByteArray outline = abstractList(0, level(0, "decimal", "%1.") + level(1, "lowerLetter", "%2)")
                                                       + level(2, "lowerRoman", "%3."))
            + list(1, 0);
        // A deeper level restarts after a higher level advances: "a) Again" follows "2. Close".
        // Level 2 shows only its own number, "i.".
        QTest::newRow("levels, a lower one restarting")
            << outline << QByteArray()
            << numbered(1, 0, "Open the box") + numbered(1, 1, "Take the lid off") + numbered(1, 1, "Lift")
                   + numbered(1, 2, "Slowly") + numbered(1, 0, "Close") + numbered(1, 1, "Again")
            << "1. Open the box\na) Take the lid off\nb) Lift\ni. Slowly\n2. Close\na) Again";
        // Plain and empty paragraphs between items neither reset nor advance the count.
        QTest::newRow("plain paragraphs between items keep the count")
            << outline << QByteArray()
            << numbered(1, 0, "one") + para(run("aside")) + "<w:p/>" + numbered(1, 0, "two")
            << "1. one\naside\n\n2. two";
        // An item at level 1 before any level-0 item shows level 0 at its start, giving "1.1". The
        // first real level-0 item is still "1.", and the level-1 count then restarts at "1.1".
        QTest::newRow("a deeper level first shows the start of the higher")
            << abstractList(0, level(0, "decimal", "%1.") + level(1, "decimal", "%1.%2")) + list(1, 0)
            << QByteArray() << numbered(1, 1, "Scope") + numbered(1, 0, "Next") + numbered(1, 1, "Terms")
            << "1.1 Scope\n1. Next\n1.1 Terms";
        // isLgl makes the inherited %1 decimal in that level, so "IV. Discussion" is followed by
        // "4.1".
        QTest::newRow("legal numbering under roman")
            << abstractList(0, level(0, "upperRoman", "%1.") + level(1, "decimal", "%1.%2", "<w:isLgl/>"))
                   + list(1, 0)
            << QByteArray()
            << numbered(1, 0, "Intro") + numbered(1, 0, "Method") + numbered(1, 0, "Results")
                   + numbered(1, 0, "Discussion") + numbered(1, 1, "Scope")
            << "I. Intro\nII. Method\nIII. Results\nIV. Discussion\n4.1 Scope";
        // Lists 1 and 2 share the abstract list's counter from its start of 3, giving 3 and 4.
        // List 3's startOverride restarts it at 1 on first use, so list 3 gives 1 and 2, and list
        // 1 then continues from there with 3.
        QTest::newRow("lists of one abstract list count together; an override restarts where first used")
            << abstractList(0, "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/>"
                               "<w:lvlText w:val=\"%1.\"/></w:lvl>")
                   + list(1, 0) + list(2, 0)
                   + list(3, 0, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>")
            << QByteArray()
            << numbered(1, 0, "a") + numbered(2, 0, "b") + numbered(3, 0, "c") + numbered(3, 0, "d")
                   + numbered(1, 0, "e")
            << "3. a\n4. b\n1. c\n2. d\n3. e";
        // A converter's lists: every list a w:num of one abstract list that
        // restarts all its levels; a nested list is another such w:num, used
        // at level 1 only, and must not reset the outer list's level 0.
        QByteArray restartAll;
        // Level 0 is overridden to start at 4 and levels 1 and 2 to start at 1. This is the
        // restart-all pattern described above.
        for (int l = 0; l < 3; ++l)
            restartAll += "<w:lvlOverride w:ilvl=\"" + QByteArray::number(l) + "\"><w:startOverride w:val=\""
                + QByteArray(l == 0 ? "4" : "1") + "\"/></w:lvlOverride>";
        // Three w:num entries over one abstract list, each carrying the same restart-all
        // overrides.
        const QByteArray converted = abstractList(0, level(0, "decimal", "%1.") + level(1, "decimal", "%2.")
                                                         + level(2, "decimal", "%3."))
            + list(1, 0, restartAll) + list(2, 0, restartAll) + list(3, 0, restartAll);
        // Worked: list 1 starts at 4. List 2 is used only at level 1 and counts 1 to 3 without
        // touching level 0, so list 1 goes on with 5. List 3 restarts level 1 at 1, and list 1
        // ends at 6.
        QTest::newRow("a nested list of its own keeps the outer count")
            << converted << QByteArray()
            << numbered(1, 0, "Survey the mains") + numbered(2, 1, "Mill Lane") + numbered(2, 1, "Station Road")
                   + numbered(2, 1, "Quay Street") + numbered(1, 0, "Fit district meters")
                   + numbered(3, 1, "North") + numbered(3, 1, "South") + numbered(1, 0, "Report")
            << "4. Survey the mains\n1. Mill Lane\n2. Station Road\n3. Quay Street\n5. Fit district meters\n"
               "1. North\n2. South\n6. Report";
        // Inner lists from a different abstract list have their own counters and leave the outer
        // one alone. List 3's override restarts the inner count at 1.
        QTest::newRow("nested lists of other abstract lists keep the outer count")
            << outline + abstractList(1, level(0, "decimal", "%1.") + level(1, "decimal", "%2.")) + list(2, 1)
                   + list(3, 1, "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride>")
            << QByteArray()
            << numbered(1, 0, "one") + numbered(2, 1, "inner") + numbered(2, 1, "inner again") + numbered(1, 0, "two")
                   + numbered(3, 1, "restarted") + numbered(1, 0, "three")
            << "1. one\n1. inner\n2. inner again\n2. two\n1. restarted\n3. three";
        // List 2 is first used at level 1, so only level 1 restarts there. When list 2 later
        // reaches level 0, it continues the shared count with 6 and 7 instead of restarting at 4.
        QTest::newRow("an override restarts only the level of its list's first paragraph")
            << converted << QByteArray()
            << numbered(1, 0, "a") + numbered(1, 0, "b") + numbered(2, 1, "deeper first") + numbered(2, 0, "then its top")
                   + numbered(2, 0, "and on")
            << "4. a\n5. b\n1. deeper first\n6. then its top\n7. and on";
        // List 2's start of 5 for level 1 applies when that level begins again under it, giving 5
        // and 6. List 1's level 1 after "e" uses the abstract start of 1.
        QTest::newRow("a list's own start where its level starts again")
            << abstractList(0, level(0, "decimal", "%1.") + level(1, "decimal", "%2.")) + list(1, 0)
                   + list(2, 0, "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"5\"/></w:lvlOverride>")
            << QByteArray()
            << numbered(1, 0, "a") + numbered(2, 0, "b") + numbered(2, 1, "c") + numbered(2, 1, "d")
                   + numbered(1, 0, "e") + numbered(1, 1, "f")
            << "1. a\n2. b\n5. c\n6. d\n3. e\n1. f";
        // With lvlRestart 0, level 1 goes on from a) to b) across a level-0 item.
        QTest::newRow("lvlRestart 0: never restarts")
            << abstractList(0, level(0, "decimal", "%1.") + level(1, "lowerLetter", "%2)", "<w:lvlRestart w:val=\"0\"/>"))
                   + list(1, 0)
            << QByteArray() << numbered(1, 1, "x") + numbered(1, 0, "y") + numbered(1, 1, "z")
            << "a) x\n1. y\nb) z";
        // lvlRestart 1 restarts level 2 only after level 0, not after level 1. So p is a), r is b)
        // after q at level 1, and t is a) again after s at level 0.
        QTest::newRow("lvlRestart 1: only the top level restarts it")
            << abstractList(0, level(0, "decimal", "%1.") + level(1, "decimal", "%2.")
                                   + level(2, "lowerLetter", "%3)", "<w:lvlRestart w:val=\"1\"/>"))
                   + list(1, 0)
            << QByteArray()
            << numbered(1, 2, "p") + numbered(1, 1, "q") + numbered(1, 2, "r") + numbered(1, 0, "s")
                   + numbered(1, 2, "t")
            << "a) p\n1. q\nb) r\n1. s\na) t";
        // The overriding lvl brings its own format and a start of 1, so list 2 shows (A) and (B).
        // The shared count then gives 3 to list 1's next item.
        QTest::newRow("a level overridden whole")
            << abstractList(0, level(0, "decimal", "%1.")) + list(1, 0)
                   + list(2, 0, "<w:lvlOverride w:ilvl=\"0\">" + level(0, "upperLetter", "(%1)") + "</w:lvlOverride>")
            << QByteArray()
            << numbered(1, 0, "w") + numbered(2, 0, "x") + numbered(2, 0, "y") + numbered(1, 0, "z")
            << "1. w\n(A) x\n(B) y\n3. z";
        // Suffix "nothing" joins label and text directly ("1.a"). Both "space" and "tab" come out
        // as a single space.
        QTest::newRow("suffixes")
            << abstractList(0, level(0, "decimal", "%1.", "<w:suff w:val=\"nothing\"/>")
                                   + level(1, "decimal", "%2.", "<w:suff w:val=\"space\"/>")
                                   + level(2, "decimal", "%3.", "<w:suff w:val=\"tab\"/>"))
                   + list(1, 0)
            << QByteArray() << numbered(1, 0, "a") + numbered(1, 1, "b") + numbered(1, 2, "c")
            << "1.a\n1. b\n1. c";
        // The Symbol level's text becomes "•", Courier New's "o" stays, and the Wingdings level
        // gives "▪". A level text of one space gives neither label nor separator, and format none
        // with empty text gives nothing.
        QTest::newRow("bullets in symbol fonts, and blank ones")
            << abstractList(0, level(0, "bullet", "\xEF\x82\xB7", "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr>")
                                   + level(1, "bullet", "o", "<w:rPr><w:rFonts w:ascii=\"Courier New\"/></w:rPr>")
                                   + level(2, "bullet", "\xEF\x82\xA7", "<w:rPr><w:rFonts w:ascii=\"Wingdings\"/></w:rPr>")
                                   + level(3, "bullet", " ") + level(4, "none", ""))
                   + list(1, 0)
            << QByteArray()
            << numbered(1, 0, "dot") + numbered(1, 1, "circle") + numbered(1, 2, "square")
                   + numbered(1, 3, "continued") + numbered(1, 4, "none")
            << QString::fromUtf8("• dot\no circle\n▪ square\ncontinued\nnone");
        // The w14 custom format inside mc:Choice is not used; the fallback decimalZero produces
        // "01.".
        QTest::newRow("a custom format falls back to its standard one")
            << abstractList(0, "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><mc:AlternateContent>"
                               "<mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"001, 002, 003, ...\"/></mc:Choice>"
                               "<mc:Fallback><w:numFmt w:val=\"decimalZero\"/></mc:Fallback></mc:AlternateContent>"
                               "<w:lvlText w:val=\"%1.\"/></w:lvl>")
                   + list(1, 0)
            << QByteArray() << numbered(1, 0, "x") << "01. x";
        // Heading1 takes numId 5 at the default level 0. Heading2 inherits it and sets level 1,
        // and Heading3 inherits both through basedOn, so it continues as "1.2". A paragraph with
        // numId 0 of its own loses the style's numbering.
        QTest::newRow("heading styles linked to a list")
            << abstractList(0, level(0, "decimal", "%1", "<w:pStyle w:val=\"Heading1\"/><w:suff w:val=\"space\"/>")
                                   + level(1, "decimal", "%1.%2", "<w:pStyle w:val=\"Heading2\"/><w:suff w:val=\"space\"/>"))
                   + list(5, 0)
            << paragraphStyle("Heading1", "<w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr>")
                   + paragraphStyle("Heading2", "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/>"
                                                "<w:numId w:val=\"5\"/></w:numPr></w:pPr>")
                   + paragraphStyle("Heading3", "<w:basedOn w:val=\"Heading2\"/>")
            << styled("Heading1", "Scope") + styled("Heading2", "Terms") + styled("Heading3", "More terms")
                   + styled("Heading1", "Use") + para("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:numId w:val=\"0\"/>"
                                                       "</w:numPr></w:pPr>" + run("Unnumbered"))
            << "1 Scope\n1.1 Terms\n1.2 More terms\n2 Use\nUnnumbered";
        // A reaches B's numbering through a basedOn loop, and C based on itself gets none. The
        // style lookup has to stop on cycles rather than recurse for ever.
        QTest::newRow("styles based on each other in a loop")
            << outline
            << paragraphStyle("A", "<w:basedOn w:val=\"B\"/>")
                   + paragraphStyle("B", "<w:basedOn w:val=\"A\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>")
                   + paragraphStyle("C", "<w:basedOn w:val=\"C\"/>")
            << styled("A", "through the loop") + styled("C", "on itself")
            << "1. through the loop\non itself";
        // The default paragraph style's numbering applies both to paragraphs without a style and
        // to paragraphs naming an unknown style.
        QTest::newRow("the default paragraph style's list")
            << outline
            << QByteArray("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:numPr>"
                          "<w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>")
            << para(run("no properties")) + styled("Other", "unknown style") << "1. no properties\n2. unknown style";
        // Abstract list 1 defers through numStyleLink to the Outline numbering style, whose numPr
        // points at w:num 1 over abstract list 0. Both lists therefore count together: "A." then
        // "B.".
        QTest::newRow("a numbering style's list")
            << abstractList(0, level(0, "upperLetter", "%1.")) + list(1, 0)
                   + abstractList(1, "<w:numStyleLink w:val=\"Outline\"/>") + list(2, 1)
            << QByteArray("<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:pPr><w:numPr><w:numId w:val=\"1\"/>"
                          "</w:numPr></w:pPr></w:style>")
            << numbered(2, 0, "x") + numbered(1, 0, "y") << "A. x\nB. y";
        // Counting follows document order through table cells and text boxes. The anchoring
        // paragraph is numbered before the box it holds.
        QTest::newRow("tables and text boxes count like the rest")
            << outline << QByteArray()
            << numbered(1, 0, "first")
                   + table({cell(numbered(1, 0, "in a cell")) + cell(para(run("plain")))})
                   + para("<w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run("anchor")
                          + textBox(numbered(1, 0, "in a box")))
                   + numbered(1, 0, "last")
            << "1. first\n2. in a cell\nplain\n3. anchor\n4. in a box\n5. last";
        // A start of 2147483647 stays at that value for the next item instead of wrapping past the
        // int maximum.
        QTest::newRow("a start at the top of int does not overflow")
            << abstractList(0, "<w:lvl w:ilvl=\"0\"><w:start w:val=\"2147483647\"/><w:numFmt w:val=\"decimal\"/>"
                               "<w:lvlText w:val=\"%1.\"/></w:lvl>")
                   + list(1, 0)
            << QByteArray() << numbered(1, 0, "x") + numbered(1, 0, "y") << "2147483647. x\n2147483647. y";
        // An unknown numId and an undefined level give no label and do not advance the count. An
        // unreadable ilvl is treated as level 0, so "bad level" is the first level-0 item.
        QTest::newRow("unknown lists and damaged numbers give no label")
            << outline << QByteArray()
            << numbered(9, 0, "no such list") + numbered(1, 12, "no such level")
                   + para("<w:pPr><w:numPr><w:ilvl w:val=\"x\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run("bad level"))
            << "no such list\nno such level\n1. bad level";
    }
    // The numbering part is always added with a w:numbering root. A styles part is added only for
    // rows that give one.
    void listLabels()
    {
        QFETCH(QByteArray, numbering);
        QFETCH(QByteArray, styles);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Fixtures::DocxOptions options;
        options.parts << relatedPart("numbering", "numbering.xml", Fixtures::wordPartXml("w:numbering", numbering));
        if (!styles.isEmpty())
            options.parts << relatedPart("styles", "styles.xml", Fixtures::wordPartXml("w:styles", styles));
        const QString file = path(QStringLiteral("lists.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body, options));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    // A damaged numbering part costs the labels, not the text.
    void damagedNumberingPartIsLeftOut()
    {
        // Truncated XML is written as the part as it is, without a proper root, so it cannot be
        // parsed.
        Fixtures::DocxOptions options;
        options.parts << relatedPart("numbering", "numbering.xml", "<w:numbering><w:num");
        const QString file = path(QStringLiteral("badnumbering.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, numbered(1, 0, "text"), options));
        // Only the label is lost; the paragraph text still comes through.
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("text"));
    }

    void noteMarks_data()
    {
        // The settings column holds w:settings content, and the rows without settings leave it
        // empty.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("footnotes");
        QTest::addColumn<QByteArray>("endnotes");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected");

        const QByteArray footMark = "<w:r><w:footnoteRef/></w:r>";
        const QByteArray endMark = "<w:r><w:endnoteRef/></w:r>";
        // Footnotes with ids 4 and 7. Note 4's text starts with a space after its mark and note
        // 7's does not, yet both lines show one space after the number, so a space is added only
        // where the text lacks one.
        const QByteArray twoFootnotes = separators("footnote") + note("footnote", 4, {para(footMark + run(" The note."))})
            + note("footnote", 7, {para(footMark + run("No space.")), para(run("Second paragraph."))});
        // Endnote 3's mark is followed by a tab, which is kept as is and gets no space added.
        const QByteArray twoEndnotes = note("endnote", 2, {para(endMark + run(" End one."))})
            + note("endnote", 3, {para(endMark + "<w:r><w:tab/></w:r>" + run("End two."))});
        // References in order: footnotes 4 and 7, then endnotes 2 and 3. Numbers follow this order
        // of reference and not the ids, so 4 becomes 1 and 7 becomes 2.
        const QByteArray body = para(run("A claim.") + footnoteRef(4) + run(" More text.") + footnoteRef(7)
                                     + run(" Later.") + endnoteRef(2) + endnoteRef(3));

        // Default formats: footnotes decimal and endnotes lower roman, so the two adjacent endnote
        // marks read "iii", that is "i" followed by "ii".
        QTest::newRow("numbers in order, notes start with them")
            << body << twoFootnotes << twoEndnotes << QByteArray()
            << "A claim.1 More text.2 Later.iii\n\n1 The note.\n2 No space.\nSecond paragraph.\ni End one.\nii\tEnd two.";
        // The settings switch footnotes to lower letters starting at 3, giving c and d, and
        // endnotes to decimal, giving 1 and 2, which read "12".
        QTest::newRow("formats and starts from the settings")
            << body << twoFootnotes << twoEndnotes
            << QByteArray("<w:footnotePr><w:footnote w:id=\"-1\"/><w:numFmt w:val=\"lowerLetter\"/>"
                          "<w:numStart w:val=\"3\"/></w:footnotePr>"
                          "<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>")
            << "A claim.c More text.d Later.12\n\nc The note.\nd No space.\nSecond paragraph.\n1 End one.\n2\tEnd two.";
        // The section's chicago format wins over the settings' upperRoman, so the marks are * and
        // †. Endnotes keep their default.
        QTest::newRow("the section's format before the settings'")
            << body + "<w:sectPr><w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr></w:sectPr>"
            << twoFootnotes << twoEndnotes
            << QByteArray("<w:footnotePr><w:numFmt w:val=\"upperRoman\"/></w:footnotePr>")
            << QString::fromUtf8("A claim.* More text.† Later.iii\n\n* The note.\n† No space.\nSecond paragraph.\n"
                                 "i End one.\nii\tEnd two.");
        // A sectPr inside a paragraph's properties ends the first section, which uses upper
        // letters ("A"). The second section has no format and uses decimal, yet its count
        // continues at "2".
        QTest::newRow("each section its own format")
            << para("<w:pPr><w:sectPr><w:footnotePr><w:numFmt w:val=\"upperLetter\"/></w:footnotePr></w:sectPr></w:pPr>"
                    + run("One") + footnoteRef(4))
                   + para(run("Two") + footnoteRef(7)) + "<w:sectPr/>"
            << twoFootnotes << QByteArray() << QByteArray()
            << "OneA\nTwo2\n\nA The note.\n2 No space.\nSecond paragraph.";
        // A starting number of 2147483647 holds at that value for the second note too, with no
        // wraparound.
        QTest::newRow("a start at the top of int does not overflow")
            << para(run("a") + footnoteRef(4) + run("b") + footnoteRef(7)) << twoFootnotes << QByteArray()
            << QByteArray("<w:footnotePr><w:numStart w:val=\"2147483647\"/></w:footnotePr>")
            << "a2147483647b2147483647\n\n2147483647 The note.\n2147483647 No space.\nSecond paragraph.";
        // With customMarkFollows, the reference takes no number and the "*" that follows is its
        // mark. Footnote 7 is then the first counted note and gets 1.
        QTest::newRow("a custom mark takes no number")
            << para(run("Starred") + "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"4\"/><w:t>*</w:t></w:r>"
                    + run(" numbered") + footnoteRef(7))
            << separators("footnote") + note("footnote", 4, {para("<w:r><w:t>*</w:t></w:r>" + run(" Custom."))})
                   + note("footnote", 7, {para(footMark + run(" Counted."))})
            << QByteArray() << QByteArray()
            << "Starred* numbered1\n\n* Custom.\n1 Counted.";
        // References in deleted text and inside a field instruction are not counted, so footnote 7
        // becomes 1. Footnote 4's mark is empty and its line begins with the space from its own
        // run.
        QTest::newRow("references in deleted text and field instructions count not")
            << para("<w:del w:id=\"1\" w:author=\"x\">" + footnoteRef(4) + "</w:del>" + fieldBegin()
                    + instruction(" XE ") + footnoteRef(4) + fieldEnd() + run("Kept") + footnoteRef(7))
            << twoFootnotes << QByteArray() << QByteArray()
            << "Kept1\n\n The note.\n1 No space.\nSecond paragraph.";
    }
    void noteMarks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, footnotes);
        QFETCH(QByteArray, endnotes);
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        Fixtures::DocxOptions options;
        options.footnotesXml = footnotes;
        options.endnotesXml = endnotes;
        // A settings part is added only for rows that give settings content.
        if (!settings.isEmpty())
            options.parts << relatedPart("settings", "settings.xml", Fixtures::wordPartXml("w:settings", settings));
        const QString file = path(QStringLiteral("marks.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body, options));
        QCOMPARE(convert_docx_to_txt(file), expected);
        // The same when the lines after a reference may not wait for the
        // body's end (its sections are then read ahead), and in pieces.
        const qint64 held = docx_held_chars();
        // Zero forces the read-ahead path. The old value is restored before any comparison, so a
        // failing QCOMPARE, which returns early, cannot leave that setting in place for later
        // tests.
        set_docx_held_chars(0);
        const QString ahead = convert_docx_to_txt(file);
        QString pieces;
        // The callback may be called many times. Only the concatenation of all pieces is compared,
        // so it must equal the whole text.
        stream_docx_text(file, [&pieces](const QString &piece) { pieces += piece; });
        set_docx_held_chars(held);
        QCOMPARE(ahead, expected);
        QCOMPARE(pieces, expected);
    }

    void symbolsAndRuleText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Symbol F0DA and plain 61 and Wingdings F0FC give the characters shown. Symbol F0FF and
        // the Wingdings 3 code give nothing, so "α✓" ends the line.
        QTest::newRow("w:sym in symbol fonts")
            << para(run("x ") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0DA\"/></w:r>" + run(" y ")
                    + "<w:r><w:sym w:font=\"Symbol\" w:char=\"61\"/></w:r>"
                    + "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r>"
                    + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F0FF\"/></w:r>"
                    + "<w:r><w:sym w:font=\"Wingdings 3\" w:char=\"F050\"/></w:r>")
            << QString::fromUtf8("x ∨ y α✓");
        // Every character of a run in a symbol font is mapped: letters change while "+" and spaces
        // stay. The run after it, in the default font, keeps its plain "a".
        QTest::newRow("runs in a symbol font, and after it")
            << para(symbolRun("Symbol", "a+b \xEF\x80\xAE\xEF\x82\xAE c") + run(" a") + symbolRun("Wingdings", "\xEF\x82\xA7"))
            << QString::fromUtf8("α+β ." "→ χ a▪");
        // The Symbol font sits inside rPrChange, which records the run's previous properties, so
        // the run is read in Arial and its text is unchanged.
        QTest::newRow("an old font in a tracked change is not the run's")
            << para("<w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:rPrChange w:id=\"1\" w:author=\"x\"><w:rPr>"
                    "<w:rFonts w:ascii=\"Symbol\"/></w:rPr></w:rPrChange></w:rPr><w:t>abc</w:t></w:r>")
            << "abc";
        QTest::newRow("page break between pages")
            << para(run("end of page one") + "<w:r><w:br w:type=\"page\"/></w:r>" + run("start of page two"))
            << "end of page one\nstart of page two";
        // A paragraph framed as a drop cap, either "drop" or "margin", is joined to the next
        // paragraph with no newline. A frame without a drop cap, or with dropCap none, stays a
        // line of its own.
        QTest::newRow("drop caps join their paragraph")
            << para("<w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\"/></w:pPr>" + run("D"))
                   + para(run("rop cap."))
                   + para("<w:pPr><w:framePr w:dropCap=\"margin\"/></w:pPr>" + run("M")) + para(run("argin."))
                   + para("<w:pPr><w:framePr w:w=\"2000\" w:wrap=\"around\"/></w:pPr>" + run("A frame"))
                   + para(run("stays apart."))
                   + para("<w:pPr><w:framePr w:dropCap=\"none\"/></w:pPr>" + run("No")) + para(run("drop."))
            << "Drop cap.\nMargin.\nA frame\nstays apart.\nNo\ndrop.";
        // A drop cap with no paragraph after it is kept as its own line.
        QTest::newRow("a drop cap at the end stays")
            << para(run("before")) + para("<w:pPr><w:framePr w:dropCap=\"drop\"/></w:pPr>" + run("Z"))
            << "before\nZ";
    }
    void symbolsAndRuleText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("symbols.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    void mathText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // Inline math is emitted where it stands, as plain text inside the sentence.
        QTest::newRow("inline where it stands")
            << para(run("We know ") + math(mathRun("a+b=c")) + run(" holds.")) << "We know a+b=c holds.";
        // A display equation breaks the paragraph: each oMath in it gets its own line, and the
        // text before and after goes on separate lines. A paragraph holding only an oMathPara
        // gives just the equation.
        QTest::newRow("a display equation is its own line")
            << para(run("So") + "<m:oMathPara>" + math(mathRun("x=1")) + math(mathRun("y=2")) + "</m:oMathPara>"
                    + run("and so on."))
                   + para("<m:oMathPara>" + math(mathRun("z=3")) + "</m:oMathPara>")
            << "So\nx=1\ny=2\nand so on.\nz=3";
        // Equations placed directly in the body, outside any paragraph, are each a line of their
        // own, for both oMathPara and bare oMath.
        QTest::newRow("an equation beside the body's paragraphs is a line of its own")
            << para(run("Before")) + "<m:oMathPara>" + math(mathRun("E=mc")) + math(mathRun("p=mv")) + "</m:oMathPara>"
                   + math(mathRun("F=ma")) + para(run("After"))
            << "Before\nE=mc\np=mv\nF=ma\nAfter";
        // An equation can stand directly in a cell or in a block content control, and is read
        // there too.
        QTest::newRow("an equation alone in a cell, and one in a block of its own")
            << table({cell("<m:oMathPara>" + math(mathRun("a=b")) + "</m:oMathPara>") + cell(para(run("plain")))})
                   + "<w:sdt><w:sdtContent><m:oMathPara>" + math(mathRun("c=d"))
                   + "</m:oMathPara></w:sdtContent></w:sdt>"
            << "a=b\nplain\nc=d";
        // A fraction is written with "/". The numerator "a+b" gets parentheses and the denominator
        // "2c" does not, and the linear type comes out the same way.
        QTest::newRow("fractions")
            << para(math("<m:f>" + mathPart("num", mathRun("a")) + mathPart("den", mathRun("b")) + "</m:f>" + mathRun("+")
                         + "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr>" + mathPart("num", mathRun("a+b"))
                         + mathPart("den", mathRun("2c")) + "</m:f>"))
            << "a/b+(a+b)/2c";
        // Superscripts use "^" and subscripts use "_". A multi-letter script such as "ij" stays
        // bare, while "n+1" is put in parentheses.
        QTest::newRow("scripts")
            << para(math("<m:sSup>" + mathPart("e", mathRun("x")) + mathPart("sup", mathRun("2")) + "</m:sSup>"
                         + mathRun("+") + "<m:sSub>" + mathPart("e", mathRun("y")) + mathPart("sub", mathRun("ij"))
                         + "</m:sSub>" + mathRun("+") + "<m:sSubSup>" + mathPart("e", mathRun("z"))
                         + mathPart("sub", mathRun("k")) + mathPart("sup", mathRun("n+1")) + "</m:sSubSup>"))
            << "x^2+y_ij+z_k^(n+1)";
        // The n-ary operator is the character given in its properties, followed by its limits and
        // then a space and the operand. Delimiters default to parentheses, custom begin and end
        // characters replace them, and several elements are split by "|". A root with a hidden
        // degree becomes √ with its argument in parentheses.
        QTest::newRow("sum, delimiters, radical")
            << para(math("<m:nary><m:naryPr><m:chr m:val=\"\xE2\x88\x91\"/></m:naryPr>" + mathPart("sub", mathRun("i=1"))
                         + mathPart("sup", mathRun("n")) + mathPart("e", mathRun("i")) + "</m:nary>" + mathRun("=")
                         + "<m:d>" + mathPart("e", mathRun("a")) + "</m:d>"
                         + "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr>"
                         + mathPart("e", mathRun("b")) + mathPart("e", mathRun("c")) + "</m:d>"
                         + "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/>" + mathPart("e", mathRun("x+1"))
                         + "</m:rad>"))
            << QString::fromUtf8("∑_(i=1)^n i=(a)[b|c]√(x+1)");
        // With no operator character given, the n-ary defaults to ∫. Hidden, empty limits add
        // nothing, and a space still separates the operand.
        QTest::newRow("an integral with hidden limits")
            << para(math("<m:nary><m:naryPr><m:subHide m:val=\"1\"/><m:supHide m:val=\"1\"/></m:naryPr><m:sub/><m:sup/>"
                         + mathPart("e", mathRun("f")) + "</m:nary>"))
            << QString::fromUtf8("∫ f");
    }
    void mathText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("math.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    void smartArt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withData");
        QTest::addColumn<QString>("expected");
        // Diagram text follows the anchoring paragraph's own text, including the text after the
        // drawing. Each non-empty point paragraph is a line, and blank paragraphs are skipped.
        QTest::newRow("points after their paragraph")
            << para(run("anchor") + drawingWithDiagram("rIdDm") + run(" text")) + para(run("next")) << true
            << "anchor text\nTop\nMiddle a\nMiddle b\nBottom\nnext";
        // Both paragraphs contain only the drawing and so give empty lines. The diagram's lines
        // appear once, after the first of them.
        QTest::newRow("a diagram drawn twice gives its text once")
            << para(drawingWithDiagram("rIdDm")) + para(drawingWithDiagram("rIdDm")) << true
            << "\nTop\nMiddle a\nMiddle b\nBottom\n";
        // When the data part is absent, the drawing adds nothing and conversion does not fail.
        QTest::newRow("a missing data part gives nothing")
            << para(run("anchor") + drawingWithDiagram("rIdDm")) << false << "anchor";
        // An id with no matching relationship also adds nothing.
        QTest::newRow("an unknown relationship gives nothing")
            << para(run("anchor") + drawingWithDiagram("rIdOther")) << true << "anchor";
    }
    void smartArt()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, withData);
        QFETCH(QString, expected);
        // Six points: two with no paragraphs, two untyped with one line each, one node with a
        // blank paragraph between two lines, and one node with only a blank paragraph.
        const QByteArray data =
            "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\""
            " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>"
            + diagramPoint("doc", {}) + diagramPoint("", {"Top"}) + diagramPoint("parTrans", {})
            + diagramPoint("node", {"Middle a", "", "Middle b"}) + diagramPoint("node", {""})
            + diagramPoint("", {"Bottom"})
            + "</dgm:ptLst><dgm:cxnLst/><dgm:bg/><dgm:whole/></dgm:dataModel>";
        Fixtures::DocxOptions options;
        // The data part is added under relationship id rIdDm only when the row asks for it.
        if (withData)
            options.parts << relatedPart("diagramData", "diagrams/data1.xml", data, "rIdDm");
        const QString file = path(QStringLiteral("smartart.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body, options));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    // A chart anchored in a paragraph: after it, its title a paragraph (not
    // a heading of the document's outline), its cached data a table.
    void chart()
    {
        // An inline chart drawing whose c:chart element points through rIdCh at the chart part
        // added below. The c namespace is declared on the element itself.
        const QByteArray drawing = "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData "
                                   "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
                                   "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdCh\"/>"
                                   "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
        Fixtures::DocxOptions options;
        options.parts << relatedPart("chart", "charts/chart1.xml", ChartFixture::chartXml(), "rIdCh");
        const QString file = path(QStringLiteral("chart.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Before") + drawing) + para(run("After")), options));
        // One string is returned per requested form, in request order, so at(0) is the text form
        // and at(1) the markdown form.
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        // In markdown, the title and the chart table are blocks separated by blank lines. The
        // result is trimmed before comparison.
        QCOMPARE(forms.at(1).trimmed(), "Before\n\nSales by region\n\n" + ChartFixture::chartMarkdown() + "\n\nAfter");
        // In the text form, the title is its own line, and nothing is added between the chart text
        // and "After" in this expectation.
        QCOMPARE(forms.at(0), "Before\nSales by region\n" + ChartFixture::chartText() + "After");
    }

    void formFields_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("expected");
        // Three entries, indexed from zero by result and default.
        const QByteArray entries = "<w:listEntry w:val=\"One\"/><w:listEntry w:val=\"Two\"/><w:listEntry w:val=\"Three\"/>";
        // The result index 2 picks the third entry, ahead of the default.
        QTest::newRow("drop-down: the chosen entry")
            << formField("FORMDROPDOWN", "<w:ddList><w:result w:val=\"2\"/><w:default w:val=\"1\"/>" + entries + "</w:ddList>")
            << "[Three]";
        // With no result, the default index 1 gives "Two".
        QTest::newRow("drop-down: else the default")
            << formField("FORMDROPDOWN", "<w:ddList><w:default w:val=\"1\"/>" + entries + "</w:ddList>") << "[Two]";
        // An out-of-range result of 9 with no default falls back to the first entry.
        QTest::newRow("drop-down: else the first")
            << formField("FORMDROPDOWN", "<w:ddList><w:result w:val=\"9\"/>" + entries + "</w:ddList>") << "[One]";
        // A drop-down without entries shows nothing between the brackets.
        QTest::newRow("drop-down: no entries") << formField("FORMDROPDOWN", "<w:ddList/>") << "[]";
        // A bare w:checked counts as checked and wins over a default of 0.
        QTest::newRow("check box: checked")
            << formField("FORMCHECKBOX", "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/><w:checked/></w:checkBox>")
            << QString::fromUtf8("[☒]");
        // An explicit checked value of 0 wins over a default of 1.
        QTest::newRow("check box: unchecked over its default")
            << formField("FORMCHECKBOX", "<w:checkBox><w:default w:val=\"1\"/><w:checked w:val=\"0\"/></w:checkBox>")
            << QString::fromUtf8("[☐]");
        // With no checked element, the default of 1 decides.
        QTest::newRow("check box: its default")
            << formField("FORMCHECKBOX", "<w:checkBox><w:default w:val=\"1\"/></w:checkBox>") << QString::fromUtf8("[☒]");
        // Nothing said means unchecked. The field's own result run is replaced by the box
        // character and not shown.
        QTest::newRow("check box: nothing said")
            << formField("FORMCHECKBOX", "<w:checkBox/>", "ignored result") << QString::fromUtf8("[☐]");
        // A text input shows its result, not its default hint.
        QTest::newRow("text: its result")
            << formField("FORMTEXT", "<w:textInput><w:default w:val=\"hint\"/></w:textInput>", "typed") << "[typed]";
        // A form field inside another field's instruction is dropped with that instruction, so
        // only the outer result shows.
        QTest::newRow("check box inside another field's instruction")
            << fieldBegin() + instruction(" IF ") + formField("FORMCHECKBOX", "<w:checkBox><w:checked/></w:checkBox>")
                   + fieldSeparate() + run("shown") + fieldEnd()
            << "[shown]";
    }
    // Bracket runs around the field make an empty result visible as "[]".
    void formFields()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("form.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("[") + field + run("]"))));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    void headersFootersAndCommentsLeftOut()
    {
        const QByteArray wordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        Fixtures::DocxOptions options;
        // The document's relationships are replaced by relationships to a header, a footer and a
        // comments part, each of which holds visible words.
        options.extraEntries = {
            {QStringLiteral("word/_rels/document.xml.rels"),
             relationshipsXml(relationship("header", "header1.xml") + relationship("footer", "footer1.xml")
                              + relationship("comments", "comments.xml"))},
            {QStringLiteral("word/header1.xml"), "<w:hdr " + wordNs + ">" + para(run("HEADER")) + "</w:hdr>"},
            {QStringLiteral("word/footer1.xml"), "<w:ftr " + wordNs + ">" + para(run("FOOTER")) + "</w:ftr>"},
            {QStringLiteral("word/comments.xml"),
             "<w:comments " + wordNs + "><w:comment w:id=\"0\">" + para(run("COMMENT")) + "</w:comment></w:comments>"},
        };
        const QString file = path(QStringLiteral("parts.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Only this")), options));
        // None of those parts' words appear; only the body is read.
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("Only this"));
    }

    // The main part is wherever the package relationships say it is.
    void mainPartFoundThroughRelationships_data()
    {
        // target is the relationship's Target as written, and entry is the zip entry where the
        // main part is actually stored.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("entry");
        // The target is resolved as a path: a leading slash is dropped, dot segments are resolved,
        // percent escapes are decoded, and case is ignored, as "Content/Body.XML" reaching
        // "content/body.xml" shows.
        QTest::newRow("other folder") << QByteArray("content/body.xml") << "content/body.xml";
        QTest::newRow("absolute") << QByteArray("/content/body.xml") << "content/body.xml";
        QTest::newRow("dot segments") << QByteArray("./content/x/../body.xml") << "content/body.xml";
        QTest::newRow("percent-encoded") << QByteArray("content/my%20body.xml") << "content/my body.xml";
        QTest::newRow("other case") << QByteArray("Content/Body.XML") << "content/body.xml";
    }
    void mainPartFoundThroughRelationships()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, entry);
        Fixtures::DocxOptions options;
        // The main part is stored at the given entry, and the package relationships below point
        // there through target.
        options.mainPart = entry;
        // The expected footnote line shows notes are still found when the main part sits at an
        // entry other than the usual one.
        options.footnotesXml = note("footnote", 1, {para(run("Note beside it"))});
        options.extraEntries = {
            {QStringLiteral("_rels/.rels"), relationshipsXml(relationship("officeDocument", target))},
            // a decoy where a careless reader would look
            {QStringLiteral("word/document.xml"), Fixtures::wordDocumentXml(para(run("WRONG PART")))},
        };
        const QString file = path(QStringLiteral("moved.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Right part")), options));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("Right part\n\nNote beside it"));
    }

    void strictNamespace()
    {
        // Strict documents use a different namespace for w:, and the package relationship type
        // below uses the matching strict form.
        const QByteArray document =
            "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body>"
            "<w:p><w:r><w:t>strict</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>text</w:t></w:r></w:p>"
            "</w:body></w:document>";
        Fixtures::DocxOptions options;
        options.extraEntries = {
            {QStringLiteral("_rels/.rels"),
             relationshipsXml("<Relationship Id=\"r1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/"
                              "relationships/officeDocument\" Target=\"word/document.xml\"/>")},
            {QStringLiteral("word/document.xml"), document},
        };
        const QString file = path(QStringLiteral("strict.docx"));
        // The body argument is empty because the extra entries supply both the package
        // relationships and the whole main part.
        QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("strict\ttext"));
    }

    void failuresCarryAReason_data()
    {
        // kind picks how the next method builds the file, and reasonPart is a substring the
        // failure reason must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing file") << "missing" << "cannot open";
        QTest::newRow("not a zip") << "text" << "not a DOCX";
        QTest::newRow("empty file") << "empty" << "not a DOCX";
        QTest::newRow("zip without relationships") << "norels" << "no main document part";
        QTest::newRow("relationship to a missing part") << "dangling" << "missing";
        QTest::newRow("damaged XML") << "badxml" << "not well-formed";
        QTest::newRow("unknown entity") << "entity" << "not well-formed";
        QTest::newRow("entity expansion") << "billion" << "DTD";
        QTest::newRow("compression over 1000:1") << "bomb" << "1000:1";
        QTest::newRow("headers claim over 1000:1") << "ratio" << "1000:1";
        QTest::newRow("headers claim over 256 MiB") << "huge" << "256 MiB";
        QTest::newRow("headers claim less than the data") << "short" << "damaged";
    }
    // Builds a damaged or hostile package for each kind and requires a failure whose reason names
    // the problem.
    void failuresCarryAReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        const QString file = path(kind + QStringLiteral(".docx"));
        Fixtures::DocxOptions options;
        const QString documentPart = QStringLiteral("word/document.xml");
        // The "missing" kind matches no branch, so no file is written and opening the path fails.
        if (kind == QLatin1String("text")) {
            QVERIFY(Fixtures::writeFile(file, "Just some text in a file named .docx\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(Fixtures::writeFile(file, QByteArray()));
        } else if (kind == QLatin1String("norels")) {
            // The package is written without its relationships part, so no main document part can
            // be found.
            options.withPackageRelationships = false;
            QVERIFY(Fixtures::writeDocxXml(file, para(run("x")), options));
        } else if (kind == QLatin1String("dangling")) {
            // The officeDocument relationship names an entry that is never written.
            options.extraEntries = {{QStringLiteral("_rels/.rels"),
                                     relationshipsXml(relationship("officeDocument", "word/elsewhere.xml"))}};
            QVERIFY(Fixtures::writeDocxXml(file, para(run("x")), options));
        } else if (kind == QLatin1String("badxml")) {
            // The body is cut off inside open elements, so the main part is not well-formed.
            options.extraEntries = {{documentPart, Fixtures::wordDocumentXml("<w:p><w:r><w:t>open")}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("entity")) {
            // An entity that no DTD declares makes the document not well-formed.
            QVERIFY(Fixtures::writeDocxXml(file, para(run("&undeclared;")), options));
        } else if (kind == QLatin1String("billion")) {
            // Nested entity definitions: e0 is three characters and each later e refers ten times
            // to the one before it, so e9 would expand to 10^9 copies of e0, three billion
            // characters.
            QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e0 \"lol\">";
            for (int i = 1; i < 10; ++i) {
                dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
                for (int j = 0; j < 10; ++j)
                    dtd += "&e" + QByteArray::number(i - 1) + ";";
                dtd += "\">";
            }
            dtd += "]>";
            QByteArray document = Fixtures::wordDocumentXml(para(run("&e9;")));
            // The XML declaration is swapped for the DTD, so the body's reference to e9 would
            // trigger the whole expansion.
            document.replace(document.indexOf("<?xml"), document.indexOf("?>") + 2, dtd);
            options.extraEntries = {{documentPart, document}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("bomb")) {
            // 8 << 20 is 8388608 spaces appended after the document. Being all one byte, they
            // compress very well, and the expected reason names the 1000:1 limit.
            const QByteArray padding(8 << 20, ' ');
            options.extraEntries = {{documentPart, Fixtures::wordDocumentXml(para(run("x"))) + padding, 9, true}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("ratio")) {
            // 2u << 20 is 2097152 bytes claimed for 1024 bytes of data, a ratio of 2048 to 1.
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"), QByteArray(1024, ' '),
                                                   2u << 20));
        } else if (kind == QLatin1String("huge")) {
            // 300u << 20 claims 300 MiB, above the 256 MiB named in the expected reason.
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"),
                                                   relationshipsXml(QByteArray()), 300u << 20));
        } else if (kind == QLatin1String("short")) {
            // A claimed size of 10 is smaller than the relationships XML actually stored, so the
            // reason should say the package is damaged.
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"),
                                                   relationshipsXml(relationship("officeDocument", "a.xml")), 10));
        }
        expectFailure(file, reasonPart);
    }

    // Just under the ratio limit, a large part is read normally.
    void largeButOrdinaryPartIsRead()
    {
        // 20000 paragraphs, each with its own index, make a large part whose ordinary text stays
        // under the ratio limit.
        QByteArray body;
        for (int i = 0; i < 20000; ++i)
            body += para(run("Paragraph " + QByteArray::number(i) + " with some ordinary words in it."));
        const QString file = path(QStringLiteral("large.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        const QString text = convert_docx_to_txt(file);
        QVERIFY(text.startsWith(QStringLiteral("Paragraph 0 with")));
        QVERIFY(text.endsWith(QStringLiteral("Paragraph 19999 with some ordinary words in it.")));
        // 20000 paragraphs are joined by 19999 newlines, with none after the last one.
        QCOMPARE(text.count(QLatin1Char('\n')), 19999);
    }
};

// Creates the application object and runs every private slot, calling each X_data before X. The
// moc include is needed because Q_OBJECT is declared in this source file.
QTEST_MAIN(DocxExtraction)
#include "test_docx_extraction.moc"
