// The OpenDocument reader: what it says of text documents, spreadsheets and
// presentations (events, and the text form's bytes), packaged and flat, and
// how it meets damaged, locked, huge and deeply nested files.
#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "output_forms.h"
#include "odf_body.h"
#include "odf_reader.h"
#include "odf_fixtures.h"
#include "recording_sink.h"

using namespace OdfFixtures;

namespace {

// Reads the file into a fresh RecordingSink and returns the events it recorded. An ExtractionError
// is not caught here, so a file that fails to read fails the test that asked.
QStringList eventsOf(const QString &path)
{
    RecordingSink sink;
    read_odf(path, sink);
    return sink.events;
}

// Returns the reason of the ExtractionError that read_odf throws, or an empty string when the file
// reads; exceptions of other types pass through.
QString failureOf(const QString &path)
{
    try {
        RecordingSink sink;
        read_odf(path, sink);
    } catch (const ExtractionError &e) {
        return e.reason();
    }
    return QString();
}

// Automatic styles shared by the text-document rows. List N numbers three levels as 1., a) and
// (i), the third starting at 3. D shows two levels at its second level, followed by a space. R
// uses upper-case roman numerals followed by nothing. B uses a dash and, at its second level, a
// symbol-font character. T1 is bold, T2 gets bold from its parent T1, T3 is explicitly normal and
// P1 is a bold paragraph style.
const QByteArray kListStyles =
    "<text:list-style style:name=\"N\">"
    "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
    "<text:list-level-style-number text:level=\"2\" style:num-format=\"a\" style:num-suffix=\")\"/>"
    "<text:list-level-style-number text:level=\"3\" style:num-format=\"i\" style:num-prefix=\"(\" style:num-suffix=\")\" text:start-value=\"3\"/>"
    "</text:list-style>"
    "<text:list-style style:name=\"D\">"
    "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
    "<text:list-level-style-number text:level=\"2\" style:num-format=\"1\" style:num-suffix=\".\" text:display-levels=\"2\">"
    "<style:list-level-properties><style:list-level-label-alignment text:label-followed-by=\"space\"/></style:list-level-properties>"
    "</text:list-level-style-number></text:list-style>"
    "<text:list-style style:name=\"R\">"
    "<text:list-level-style-number text:level=\"1\" style:num-format=\"I\" style:num-suffix=\".\">"
    "<style:list-level-properties><style:list-level-label-alignment text:label-followed-by=\"nothing\"/></style:list-level-properties>"
    "</text:list-level-style-number></text:list-style>"
    "<text:list-style style:name=\"B\">"
    "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\"/>"
    "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"&#xF0B7;\"/>"
    "</text:list-style>"
    "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"T2\" style:family=\"text\" style:parent-style-name=\"T1\"/>"
    "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties fo:font-weight=\"normal\"/></style:style>"
    "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties fo:font-weight=\"bold\"/></style:style>";

// Builds a list item whose paragraph holds text; inner, such as a nested list, goes after the
// paragraph inside the same item.
QByteArray item(const QByteArray &text, const QByteArray &inner = QByteArray())
{
    return "<text:list-item><text:p>" + text + "</text:p>" + inner + "</text:list-item>";
}

} // namespace

// Lets Fixtures::ZipEntry, and lists of it, serve as a QTest data column.
Q_DECLARE_METATYPE(Fixtures::ZipEntry)

class TestOdf : public QObject {
    Q_OBJECT

private:
    // One temporary directory for all slots; each row overwrites the files of the same name.
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    // A text document's events: what each construct gives.
    void textEvents_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Written beside kListStyles, which goes in as the automatic styles.
        QTest::addColumn<QByteArray>("styles"); // of styles.xml
        // In the expected events a "*" after "text:" marks bold text, "item <depth> <label>" opens
        // a list item, and "/block" closes any block.
        QTest::addColumn<QStringList>("events");
        // Leading and trailing spaces vanish and inner runs shrink to one space. The newline and
        // space between the spans join the second run, and T2's inherited bold merges "bold" and
        // "too" into one bold run.
        QTest::newRow("white space collapses; bold from a span's style and its parent") << QByteArray(
            "<text:p>  One   <text:span text:style-name=\"T1\">bold</text:span>\n <text:span text:style-name=\"T2\">too</text:span>  end  </text:p>")
            << QByteArray() << QStringList{"block", "text:One ", "text:*bold too ", "text:end", "/block"};
        // P1 makes the paragraph bold until T3's normal weight switches it off for one span. The
        // heading with P1 is not bold. Body gets bold from its parent Strong in styles.xml, whose
        // weight is given as the number 700.
        QTest::newRow("a paragraph in bold, a span in it not; a heading's look its own") << QByteArray(
            "<text:p text:style-name=\"P1\">All <text:span text:style-name=\"T3\">but</text:span> this</text:p>"
            "<text:h text:style-name=\"P1\">Heading</text:h><text:p text:style-name=\"Body\">Inherited</text:p>")
            << QByteArray("<style:style style:name=\"Strong\" style:family=\"paragraph\"><style:text-properties fo:font-weight=\"700\"/>"
                          "</style:style><style:style style:name=\"Body\" style:family=\"paragraph\" style:parent-style-name=\"Strong\"/>")
            << QStringList{"block", "text:*All ", "text:but ", "text:*this", "/block", "heading 1", "text:Heading", "/block",
                           "block", "text:*Inherited", "/block"};
        // text:s with c="3" gives three spaces that do not collapse, and a bare text:s one. Tab
        // and line break are events of their own, and the spaces beside the break are dropped.
        QTest::newRow("spaces, tabs and breaks") << QByteArray(
            "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:tab/>d <text:line-break/> e</text:p>")
            << QByteArray() << QStringList{"block", "text:a   b c", "tab", "text:d", "br", "text:e", "/block"};
        // A heading with no outline level is level 1.
        QTest::newRow("headings by outline level") << QByteArray(
            "<text:h text:outline-level=\"2\">Two</text:h><text:h>One</text:h>")
            << QByteArray() << QStringList{"heading 2", "text:Two", "/block", "heading 1", "text:One", "/block"};
        // Level 2 counts in letters and level 3 in roman numerals from its start value 3. The
        // nested list under "Two" starts again at a), since numbering below restarts under each
        // new parent item.
        QTest::newRow("nested numbered list: letters, roman from a start, restart under a new parent") << QByteArray(
            "<text:list text:style-name=\"N\">" + item("One", "<text:list>" + item("a", "<text:list>" + item("deep") + "</text:list>") + item("b") + "</text:list>")
            + item("Two", "<text:list>" + item("again a") + "</text:list>") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 1. ", "text:One", "/block", "item 1 a) ", "text:a", "/block", "item 2 (iii) ",
                           "text:deep", "/block", "item 1 b) ", "text:b", "/block", "item 0 2. ", "text:Two", "/block",
                           "item 1 a) ", "text:again a", "/block"};
        // The header is an item with no label and takes no number. start-value 7 sets its item,
        // and numbering goes on from there to 8. An item's second paragraph is a plain block, not
        // a new item.
        QTest::newRow("list header, a second paragraph, an item's start value") << QByteArray(
            "<text:list text:style-name=\"N\">" + item("One")
            + "<text:list-header><text:p>Header</text:p></text:list-header>"
              "<text:list-item text:start-value=\"7\"><text:p>Seven</text:p><text:p>more</text:p></text:list-item>"
            + item("Eight") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 1. ", "text:One", "/block", "item 0 ", "text:Header", "/block", "item 0 7. ",
                           "text:Seven", "/block", "block", "text:more", "/block", "item 0 8. ", "text:Eight", "/block"};
        // continue-numbering goes on from the previous list of the same style (3), and
        // continue-list goes on from the list with that id (4) even with no style named. A list of
        // the style with neither attribute starts again at 1.
        QTest::newRow("numbering goes on, by continue-numbering or by the list's id, else starts again") << QByteArray(
            "<text:list text:style-name=\"N\" xml:id=\"first\">" + item("1") + item("2") + "</text:list>"
            "<text:p>Between</text:p>"
            "<text:list text:style-name=\"N\" text:continue-numbering=\"true\">" + item("3") + "</text:list>"
            "<text:list text:continue-list=\"first\">" + item("4") + "</text:list>"
            "<text:list text:style-name=\"N\">" + item("again 1") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 1. ", "text:1", "/block", "item 0 2. ", "text:2", "/block", "block", "text:Between",
                           "/block", "item 0 3. ", "text:3", "/block", "item 0 4. ", "text:4", "/block",
                           "item 0 1. ", "text:again 1", "/block"};
        // As LibreOffice shows it: a list continued by its id goes on with
        // that list's numbers, though a list of its style started again
        // between; continue-numbering goes on from the style's last list.
        QTest::newRow("a list continued by its id keeps its own numbers") << QByteArray(
            "<text:list text:style-name=\"N\" xml:id=\"a\">" + item("a1") + item("a2", "<text:list>" + item("a2 inner") + "</text:list>") + "</text:list>"
            "<text:list text:style-name=\"N\" xml:id=\"b\">" + item("b1") + item("b2") + item("b3") + "</text:list>"
            "<text:p>Between</text:p>"
            "<text:list text:style-name=\"N\" text:continue-list=\"a\">" + item("a3") + "</text:list>"
            "<text:list text:style-name=\"N\" text:continue-list=\"b\">" + item("b4", "<text:list>" + item("b4 inner") + "</text:list>") + "</text:list>"
            "<text:list text:style-name=\"N\" text:continue-numbering=\"true\">" + item("b5") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 1. ", "text:a1", "/block", "item 0 2. ", "text:a2", "/block", "item 1 a) ", "text:a2 inner",
                           "/block", "item 0 1. ", "text:b1", "/block", "item 0 2. ", "text:b2", "/block", "item 0 3. ",
                           "text:b3", "/block", "block", "text:Between", "/block", "item 0 3. ", "text:a3", "/block",
                           "item 0 4. ", "text:b4", "/block", "item 1 a) ", "text:b4 inner", "/block", "item 0 5. ",
                           "text:b5", "/block"};
        // D's second level shows both levels, 1.1. and 1.2.; R is followed by nothing, so its
        // labels I. to IV. have no trailing space.
        QTest::newRow("shown levels and what follows a label") << QByteArray(
            "<text:list text:style-name=\"D\">" + item("A", "<text:list>" + item("A1") + item("A2") + "</text:list>") + "</text:list>"
            "<text:list text:style-name=\"R\">" + item("x") + item("y") + item("z") + item("w") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 1. ", "text:A", "/block", "item 1 1.1. ", "text:A1", "/block", "item 1 1.2. ", "text:A2",
                           "/block", "item 0 I.", "text:x", "/block", "item 0 II.", "text:y", "/block",
                           "item 0 III.", "text:z", "/block", "item 0 IV.", "text:w", "/block"};
        // B's dash is used as given, and its symbol-font character comes out as U+2022. A list
        // with no style gets U+2022 at depth 0 and U+25E6 at depth 1.
        QTest::newRow("bullets: the style's, a symbol font's as a bullet, none given") << QByteArray(
            "<text:list text:style-name=\"B\">" + item("dash", "<text:list>" + item("symbol") + "</text:list>") + "</text:list>"
            "<text:list>" + item("plain", "<text:list>" + item("inner") + "</text:list>") + "</text:list>")
            << QByteArray()
            << QStringList{"item 0 - ", "text:dash", "/block", QString::fromUtf8("item 1 \u2022 "), "text:symbol", "/block",
                           QString::fromUtf8("item 0 \u2022 "), "text:plain", "/block", QString::fromUtf8("item 1 \u25E6 "),
                           "text:inner", "/block"};
        // A list style found only in styles.xml is used as well.
        QTest::newRow("list styles from styles.xml") << QByteArray("<text:list text:style-name=\"S\">" + item("x") + "</text:list>")
            << QByteArray("<text:list-style style:name=\"S\"><text:list-level-style-number text:level=\"1\" style:num-format=\"A\" style:num-suffix=\")\"/></text:list-style>")
            << QStringList{"item 0 A) ", "text:x", "/block"};
        // The writers count a span's columns: the covered cell under it is
        // none of its own.
        QTest::newRow("a table: spans, a covered cell left out, rows in groups") << QByteArray(
            "<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-header-rows><table:table-row>"
            "<table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p></table:table-cell>"
            "<table:covered-table-cell><text:p>hidden</text:p></table:covered-table-cell></table:table-row></table:table-header-rows>"
            "<table:table-row><table:table-cell table:number-rows-spanned=\"2\"><text:p>tall</text:p><text:p>two</text:p></table:table-cell>"
            "<table:table-cell/></table:table-row></table:table>")
            << QByteArray()
            << QStringList{"table", "row", "cell 2 1", "block", "text:wide", "/block", "/cell", "/row",
                           "row", "cell 1 2", "block", "text:tall", "/block", "block", "text:two", "/block", "/cell",
                           "cell 1 1", "/cell", "/row", "/table"};
        // The box's paragraphs come after the paragraph that anchors the frame, and the text on
        // both sides of the frame joins into one run. The frame's title, and an image holding an
        // empty paragraph, give no events.
        QTest::newRow("a text box's paragraphs after the one that anchors it") << QByteArray(
            "<text:p>Before <draw:frame text:anchor-type=\"as-char\"><svg:title>alt</svg:title><draw:text-box><text:p>In the box</text:p>"
            "<text:p>Second</text:p></draw:text-box></draw:frame>after</text:p><text:p>Next"
            "<draw:frame><draw:image xlink:href=\"Pictures/a.png\"><text:p/></draw:image></draw:frame></text:p>")
            << QByteArray()
            << QStringList{"block", "text:Before after", "/block", "block", "text:In the box", "/block", "block", "text:Second",
                           "/block", "block", "text:Next", "/block"};
        // Field elements give their shown text. The tracked deletion, the sequence declaration,
        // the comment with its author and the change mark give nothing.
        QTest::newRow("fields show their text; comments, deletions and declarations do not") << QByteArray(
            "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><text:p>deleted</text:p></text:deletion>"
            "</text:changed-region></text:tracked-changes><text:sequence-decls><text:sequence-decl text:name=\"x\"/></text:sequence-decls>"
            "<text:p>Page <text:page-number>4</text:page-number> of <text:date>2024-01-02</text:date>"
            "<office:annotation><dc:creator>me</dc:creator><text:p>A comment</text:p></office:annotation>"
            "<text:change text:change-id=\"c1\"/> kept</text:p>")
            << QByteArray() << QStringList{"block", "text:Page 4 of 2024-01-02 kept", "/block"};
        // The source's templates are left out; the index title and each entry are ordinary blocks,
        // with the entry's tab kept.
        QTest::newRow("a table of contents: its entries, not its templates") << QByteArray(
            "<text:table-of-content><text:table-of-content-source><text:index-title-template>Template</text:index-title-template>"
            "</text:table-of-content-source><text:index-body><text:index-title><text:p>Contents</text:p></text:index-title>"
            "<text:p>Entry<text:tab/>1</text:p></text:index-body></text:table-of-content>")
            << QByteArray()
            << QStringList{"block", "text:Contents", "/block", "block", "text:Entry", "tab", "text:1", "/block"};
        // The endnote comes first in the text, but its body follows the footnote's among the
        // notes. Each note's first block opens with its mark and a space, and bold inside a note
        // is kept.
        QTest::newRow("notes: the mark where it stands, the bodies after, footnotes before endnotes") << QByteArray(
            "<text:p>End<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation>"
            "<text:note-body><text:p>Endnote.</text:p></text:note-body></text:note> and foot"
            "<text:note text:note-class=\"footnote\"><text:note-citation text:label=\"*\">*</text:note-citation>"
            "<text:note-body><text:p>Foot <text:span text:style-name=\"T1\">note</text:span>.</text:p><text:p>Two.</text:p></text:note-body></text:note>.</text:p>")
            << QByteArray()
            << QStringList{"block", "text:End", "ref:i", "text: and foot", "ref:*", "text:.", "/block", "notes", "note:*", "block",
                           "ref:*", "text: ", "text:Foot ", "text:*note", "text:.", "/block", "block", "text:Two.", "/block", "/note",
                           "note:i", "block", "ref:i", "text: ", "text:Endnote.", "/block", "/note", "/notes"};
        // The mark stays in the box's block, and the body joins the notes after everything else.
        QTest::newRow("a note in a text box: its mark in the box, its body among the notes") << QByteArray(
            "<text:p>Anchor<draw:frame><draw:text-box><text:p>Boxed<text:note text:note-class=\"footnote\">"
            "<text:note-citation>1</text:note-citation><text:note-body><text:p>Boxed note.</text:p></text:note-body></text:note>"
            "</text:p></draw:text-box></draw:frame></text:p>")
            << QByteArray()
            << QStringList{"block", "text:Anchor", "/block", "block", "text:Boxed", "ref:1", "/block", "notes", "note:1", "block",
                           "ref:1", "text: ", "text:Boxed note.", "/block", "/note", "/notes"};
        // The link's text is a text event of its own between the text around it; its target
        // travels on the style, as linkTarget checks.
        QTest::newRow("links") << QByteArray("<text:p>See <text:a xlink:href=\"https://example.org\">the site</text:a>.</text:p>")
            << QByteArray() << QStringList{"block", "text:See ", "text:the site", "text:.", "/block"};
    }
    void textEvents()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, styles);
        QFETCH(QStringList, events);
        // Each row is written as a package and as a flat file, and both must give the same events.
        for (const QString &name : {QStringLiteral("text.odt"), QStringLiteral("text.fodt")}) {
            const QString file = path(name);
            QVERIFY(writeOdf(file, body, kListStyles, styles));
            QCOMPARE(eventsOf(file), events);
        }
    }

    // A link's target rides on its text.
    void linkTarget()
    {
        const QString file = path(QStringLiteral("link.odt"));
        QVERIFY(writeOdf(file, "<text:p><text:a xlink:href=\"https://example.org\">site</text:a></text:p>"));
        // Records like RecordingSink, keeping the last non-empty link target seen on a text's
        // style.
        struct LinkSink : RecordingSink {
            QString link;
            void text(const QString &t, const Doc::Style &s) override
            {
                if (!s.link.isEmpty())
                    link = s.link;
                // Passes every text on, so the recorded events stay as they were.
                RecordingSink::text(t, s);
            }
        } sink;
        read_odf(file, sink);
        QCOMPARE(sink.link, QStringLiteral("https://example.org"));
    }

    // The text form of a text document: a line per block, labels as they
    // stand (a heading's number too), the notes after an empty line.
    void textBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("styles"); // of styles.xml
        QTest::addColumn<QString>("text");
        // The note's mark stands as plain text after "A note". After the body come an empty line
        // and the note as its mark, a space and its text.
        QTest::newRow("lists and notes") << QByteArray(
            "<text:h text:outline-level=\"1\">Title</text:h><text:list text:style-name=\"N\">" + item("First")
            + item("Second") + "</text:list><text:p>A note<text:note text:note-class=\"footnote\">"
            "<text:note-citation>1</text:note-citation><text:note-body><text:p>The note.</text:p></text:note-body>"
            "</text:note> here.</text:p>")
            << QByteArray() << "Title\n1. First\n2. Second\nA note1 here.\n\n1 The note.";
        // Level 2 shows two levels with a space after the label and no suffix, so "1.1 B".
        // is-list-header gives a heading that has no number and takes none. D goes on at 2, and
        // restart-numbering with start-value 9 numbers F.
        QTest::newRow("headings numbered by the outline style") << QByteArray(
            "<text:h text:outline-level=\"1\">A</text:h><text:h text:outline-level=\"2\">B</text:h>"
            "<text:h text:outline-level=\"2\">C</text:h><text:h text:outline-level=\"1\" text:is-list-header=\"true\">Plain</text:h>"
            "<text:h text:outline-level=\"1\">D</text:h><text:h text:outline-level=\"2\">E</text:h>"
            "<text:h text:outline-level=\"1\" text:restart-numbering=\"true\" text:start-value=\"9\">F</text:h>")
            << QByteArray("<text:outline-style style:name=\"Outline\">"
                          "<text:outline-level-style text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
                          "<text:outline-level-style text:level=\"2\" style:num-format=\"1\" text:display-levels=\"2\">"
                          "<style:list-level-properties><style:list-level-label-alignment text:label-followed-by=\"space\"/>"
                          "</style:list-level-properties></text:outline-level-style></text:outline-style>")
            << "1. A\n1.1 B\n1.2 C\nPlain\n2. D\n2.1 E\n9. F";
        QTest::newRow("headers, footers and metadata are no body text") << QByteArray("<text:p>Body</text:p>")
            << QByteArray() << "Body";
    }
    // An embedded formula object gives its MathML as linear text, an
    // equation of its own; the StarMath annotation gives nothing, and an
    // object that is no formula or is missing gives nothing either.
    void formulaObjects_data()
    {
        QTest::addColumn<QByteArray>("mathml");
        QTest::addColumn<QString>("text");
        // The MathML opening shared by the rows; end closes it after a StarMath annotation, whose
        // text must not appear.
        const QByteArray m = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><semantics>";
        const QByteArray end = "<annotation encoding=\"StarMath 5.0\">ignored</annotation></semantics></math>";
        // U+22C5 passes through unchanged; msup becomes base, caret and exponent.
        QTest::newRow("a power") << m + "<mrow><mi>E</mi><mo>=</mo><mi>m</mi><mo>\u22C5</mo><msup><mi>c</mi><mn>2</mn>"
                                        "</msup></mrow>" + end << "E=m\u22C5c^2";
        // A fraction whose numerator is a row puts that row in brackets before the slash; msqrt
        // gives U+221A with the radicand in brackets; msub gives an underscore.
        QTest::newRow("a fraction of sums, a root, an index")
            << m + "<mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi>c</mi></mfrac><mo>+</mo><msqrt><mi>x</mi>"
                   "</msqrt><mo>+</mo><msub><mi>y</mi><mi>i</mi></msub>" + end
            << "(a+b)/c+\u221A(x)+y_i";
        // A part that is no formula gives nothing.
        QTest::newRow("not a formula") << QByteArray("<office:document-content/>") << "";
        // MathML cut off inside a tag also gives nothing rather than an error.
        QTest::newRow("damaged") << m + "<mi>x</mi" << "";
    }
    void formulaObjects()
    {
        QFETCH(QByteArray, mathml);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("formula.odt"));
        // The body refers to Object 1, whose content is the row's data, and to Object 9, which the
        // package lacks.
        QVERIFY(Fixtures::writeZip(file, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", 0},
                                          {QStringLiteral("content.xml"),
                                           contentXml("text", "<text:p>Before</text:p><text:p><draw:frame><draw:object "
                                                              "xlink:href=\"./Object 1\"/></draw:frame></text:p>"
                                                              "<text:p><draw:frame><draw:object xlink:href=\"./Object 9\"/>"
                                                              "</draw:frame>After</text:p>", QByteArray())},
                                          {QStringLiteral("Object 1/content.xml"), mathml}}));
        // The paragraph that holds only the frame gives an empty line, and the formula a line of
        // its own after it. The missing object adds nothing to the line of "After".
        QCOMPARE(extractDocumentText(file),
                 text.isEmpty() ? QStringLiteral("Before\n\nAfter") : QStringLiteral("Before\n\n") + text + QStringLiteral("\nAfter"));
    }

    // A chart object gives its title and the table it caches: in a text
    // after the paragraph that holds it (the title a paragraph), on a slide
    // where it stands and after a sheet's cells (the title a heading under
    // the slide's or the sheet's). A chart that caches no table gives its
    // title alone; an axis's title is not the chart's.
    void chartObjects_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("body");
        // The events just before the chart's title place the chart within the document.
        QTest::addColumn<QString>("before");   // the events just before the chart's, joined by " | "
        // The event that opens the title: a block in a text, a heading of level 2 on a slide or a
        // sheet.
        QTest::addColumn<QString>("title");
        // The frame that embeds Object 1, placed in each kind's body.
        const QByteArray frame = "<draw:frame><draw:object xlink:href=\"./Object 1\"/></draw:frame>";
        // In a text the chart follows the paragraph that holds it, its title as a block.
        QTest::newRow("text") << QByteArray("text") << "<text:p>Before" + frame + "</text:p><text:p>After</text:p>"
                              << "text:Before | /block" << "block";
        // On a sheet the chart comes after all of the sheet's cells, even though the shapes stand
        // before the rows.
        QTest::newRow("spreadsheet")
            << QByteArray("spreadsheet")
            << "<table:table table:name=\"S\"><table:shapes>" + frame + "</table:shapes><table:table-row>"
               "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table>"
            << "/cell | /row | /table" << "heading 2";
        // On a slide the chart follows the slide's title.
        QTest::newRow("presentation")
            << QByteArray("presentation")
            << "<draw:page draw:name=\"p\"><draw:frame presentation:class=\"title\"><draw:text-box><text:p>Slide</text:p>"
               "</draw:text-box></draw:frame>" + frame + "</draw:page>"
            << "text:Slide | /block" << "heading 2";
    }
    void chartObjects()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, before);
        QFETCH(QString, title);
        // The chart's content holds a title and an axis title that must not become the chart's.
        // Its cached table has a header column, a header row, a cell with a value but no
        // paragraph, a NaN value and a cell with a repeat count of 1.
        const QByteArray chart =
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:chart>"
            "<chart:chart chart:class=\"chart:bar\"><chart:title><text:p>Sales</text:p></chart:title>"
            "<chart:plot-area><chart:axis chart:dimension=\"y\"><chart:title><text:p>Units</text:p></chart:title>"
            "</chart:axis></chart:plot-area>"
            "<table:table table:name=\"local-table\"><table:table-header-columns><table:table-column/>"
            "</table:table-header-columns><table:table-header-rows><table:table-row><table:table-cell><text:p/>"
            "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>North</text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"string\"><text:p>South</text:p></table:table-cell></table:table-row>"
            "</table:table-header-rows><table:table-rows><table:table-row><table:table-cell office:value-type=\"string\">"
            "<text:p>Q1</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"10\">"
            "<text:p>10</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"30.5\"/>"
            "</table:table-row><table:table-row><table:table-cell><text:p>Q2</text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"float\" office:value=\"NaN\"><text:p>NaN</text:p></table:table-cell>"
            "<table:table-cell office:value=\"2\" table:number-columns-repeated=\"1\"><text:p>2</text:p></table:table-cell>"
            "</table:table-row></table:table-rows></table:table></chart:chart></office:chart></office:body>"
            "</office:document-content>";
        // One file name serves all three kinds; the mimetype entry and the body set the kind.
        const QString file = path(QStringLiteral("chart.odf"));
        // Rewrites the same file as a package of the row's kind, with object as the content of
        // Object 1.
        const auto write = [&](const QByteArray &object) {
            return Fixtures::writeZip(file, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument." + kind, 0},
                                             {QStringLiteral("content.xml"), contentXml(kind, body, QByteArray())},
                                             {QStringLiteral("Object 1/content.xml"), object}});
        };
        // Expected events of one cell: an empty cell closes at once, any other holds a single
        // block.
        const auto cell = [](const QString &text) {
            return text.isEmpty() ? QStringLiteral("cell 1 1 | /cell")
                                  : QStringLiteral("cell 1 1 | block | text:") + text + QStringLiteral(" | /block | /cell");
        };
        // The row's opening event, then the chart's own title; "Units" is not in it.
        const QString titled = title + QStringLiteral(" | text:Sales | /block");
        // The cached table as a grid: the empty corner cell, the labels and the values. 30.5 comes
        // from its value though it has no paragraph, and the NaN cell is empty.
        const QString table = QStringLiteral("grid | row | ") + cell(QString()) + " | " + cell("North") + " | "
                              + cell("South") + " | /row | row | " + cell("Q1") + " | " + cell("10") + " | "
                              + cell("30.5") + " | /row | row | " + cell("Q2") + " | " + cell(QString()) + " | "
                              + cell("2") + " | /row | /table";
        QVERIFY(write(chart));
        // A substring check, since the events around the chart differ by kind; on failure all
        // events are printed.
        QVERIFY2(eventsOf(file).join(QLatin1String(" | ")).contains(before + " | " + titled + " | " + table),
                 qPrintable(eventsOf(file).join(QLatin1String(" | "))));
        // Without its cached table: the title alone.
        QByteArray uncached = chart;
        // Cuts from the table element to the end of the chart; the space in "<table:table " keeps
        // the match off the table-header elements.
        uncached.replace(uncached.indexOf("<table:table "), uncached.indexOf("</chart:chart>") - uncached.indexOf("<table:table "),
                         QByteArray());
        QVERIFY(write(uncached));
        const QString events = eventsOf(file).join(QLatin1String(" | "));
        // The title is still there and none of the table's words are.
        QVERIFY2(events.contains(before + " | " + titled) && !events.contains(QLatin1String("North")), qPrintable(events));
    }

    void textBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, styles);
        QFETCH(QString, text);
        // Both the packaged and the flat form must give the same text.
        for (const QString &name : {QStringLiteral("bytes.odt"), QStringLiteral("bytes.fodt")}) {
            const QString file = path(name);
            QVERIFY(writeOdf(file, body, kListStyles, styles));
            QCOMPARE(extractDocumentText(file), text);
        }
    }

    // A sheet: its name, then its used range, a row a line.
    void sheetBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // True sets rawSheetValues, the counterpart of --sheet-values raw, for the extraction.
        QTest::addColumn<bool>("raw"); // --sheet-values raw
        // A cell with the given attributes; empty text gives no paragraph, so the attributes alone
        // describe it.
        const auto cell = [](const QByteArray &attributes, const QByteArray &text = QByteArray()) {
            return "<table:table-cell" + attributes + ">" + (text.isEmpty() ? QByteArray() : "<text:p>" + text + "</text:p>")
                + "</table:table-cell>";
        };
        // A row with optional attributes, such as a repeat count.
        const auto row = [](const QByteArray &cells, const QByteArray &attributes = QByteArray()) {
            return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
        };
        const auto sheet = [](const QByteArray &name, const QByteArray &rows) {
            // Each sheet declares 1024 columns, more than any row uses, so the output shows only
            // the used range.
            return "<table:table table:name=\"" + name + "\"><table:table-column table:number-columns-repeated=\"1024\"/>"
                + rows + "</table:table>";
        };
        // Three rows of typed cells, each with a value attribute and a shown text that differs
        // from it; the last cell has a value and no text.
        const QByteArray typed = sheet("Values", row(cell(" office:value-type=\"float\" office:value=\"0.1\"", "0.10")
                                   + cell(" office:value-type=\"float\" office:value=\"1e8\"", "1E+08")
                                   + cell(" office:value-type=\"float\" office:value=\"0.30000000000000004\"", "0.3")
                                   + cell(" office:value-type=\"percentage\" office:value=\"0.07\"", "7.00%")
                                   + cell(" office:value-type=\"percentage\" office:value=\"-1.255\"", "-125.5%"))
                               + row(cell(" office:value-type=\"date\" office:date-value=\"2024-03-05T10:20:00\"", "05/03/24")
                                     + cell(" office:value-type=\"time\" office:time-value=\"PT36H05M07S\"", "12:05")
                                     + cell(" office:value-type=\"time\" office:time-value=\"PT00H00M01.5S\"", "0:00")
                                     + cell(" office:value-type=\"boolean\" office:boolean-value=\"true\"", "WAHR")
                                     + cell(" office:value-type=\"boolean\" office:boolean-value=\"false\"", "FALSCH"))
                               + row(cell(" office:value-type=\"currency\" office:currency=\"USD\" office:value=\"384734.513318289\"", "$384,735")
                                     + cell(" office:value-type=\"float\" office:value=\"2809.7999999999993\"")));
        // In the shown form the cell's own text is written, even where it differs from the value;
        // the value-only cell falls back to its value, written as 2809.8. A form feed closes each
        // sheet.
        QTest::newRow("typed values as shown: the text beside the value")
            << typed
            << QString::fromUtf8("Values\n0.10\t1E+08\t0.3\t7.00%\t-125.5%\n05/03/24\t12:05\t0:00\tWAHR\tFALSCH\n$384,735\t2809.8\n\f")
            << false;
        // Raw writes the stored values: numbers as the shortest text that reads back, percentages
        // scaled by 100, the date-time as stored, durations as hours, minutes and seconds, and
        // booleans as TRUE and FALSE.
        QTest::newRow("raw: typed values as the shortest text that reads back")
            << typed
            << "Values\n0.1\t100000000\t0.30000000000000004\t7%\t-125.5%\n2024-03-05T10:20:00\t36:05:07\t00:00:01.5\tTRUE\tFALSE\n"
               "384734.513318289\t2809.7999999999993\n\f"
            << true;
        // The text cell's spacing element and tab come out as spaces, so tabs only separate
        // columns. Currency and errors keep their shown text, formulas give their cached shown
        // value, and a string given only as an attribute is used when there is no paragraph.
        QTest::newRow("text cells, currency and errors as shown, formulas by their cached value")
            << sheet("Text", row(cell(" office:value-type=\"string\"", "two <text:s/> words <text:tab/> tab")
                                 + cell(" office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"3.5\"", "3,50 €")
                                 + cell(" table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\"", "#DIV/0!")
                                 + cell(" table:formula=\"of:=2*3\" office:value-type=\"float\" office:value=\"6\"", "6")
                                 + cell(" table:formula=\"of:=#N/A\" office:value-type=\"float\" office:value=\"0\"", "#NV")
                                 + cell(" table:formula=\"of:=[.A1]/0\" office:value-type=\"float\" office:value=\"0\""
                                        " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\""
                                        " calcext:value-type=\"error\"", "Err:503")
                                 + cell(" office:value-type=\"string\" office:string-value=\"attribute only\"")))
            << QString::fromUtf8("Text\ntwo   words   tab\t3,50 €\t#DIV/0!\t6\t#NV\tErr:503\tattribute only\n\f") << false;
        // Row one is 1 three times, then two empty cells kept because x follows, with the 16000
        // trailing empties dropped. Two empty rows are kept before the two y rows, and the 1048000
        // empty rows at the end are dropped.
        QTest::newRow("repeats: a value repeated, empty runs kept inside, trailing ones left out")
            << sheet("Rep", row(cell(" table:number-columns-repeated=\"3\" office:value-type=\"float\" office:value=\"1\"")
                                + cell(" table:number-columns-repeated=\"2\"") + cell("", "x")
                                + cell(" table:number-columns-repeated=\"16000\""))
                            + row(cell(" table:number-columns-repeated=\"1024\""), " table:number-rows-repeated=\"2\"")
                            + row(cell("", "y"), " table:number-rows-repeated=\"2\"")
                            + row(cell(" table:number-columns-repeated=\"1024\""), " table:number-rows-repeated=\"1048000\""))
            << "Rep\n1\t1\t1\t\t\tx\n\n\ny\ny\n\f" << false;
        // The merged cell's value stands once; its covered cells, ghost's text included, are
        // written empty, keeping the columns in place.
        QTest::newRow("merged cells: the value once, covered cells empty")
            << sheet("Merged", row(cell(" table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"", "big")
                                   + "<table:covered-table-cell><text:p>ghost</text:p></table:covered-table-cell>" + cell("", "c"))
                               + row("<table:covered-table-cell table:number-columns-repeated=\"2\"/>" + cell("", "d")))
            << "Merged\nbig\t\tc\n\t\td\n\f" << false;
        // Every sheet ends with a form feed; an empty sheet writes only its name, and the shape's
        // and the comment's text are left out.
        QTest::newRow("each sheet a page; an empty sheet its name alone; comments and shapes left out")
            << sheet("First", "<table:shapes><draw:frame><draw:text-box><text:p>shape</text:p></draw:text-box></draw:frame></table:shapes>"
                                  + row(cell("", "a<office:annotation><text:p>comment</text:p></office:annotation>")))
                   + sheet("Empty", row(cell(" table:number-columns-repeated=\"1024\""), " table:number-rows-repeated=\"1048576\""))
                   + sheet("Third", row(cell("", "c")))
            << "First\na\n\fEmpty\n\fThird\nc\n\f" << false;
    }
    void sheetBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(bool, raw);
        // The writer options are global for the process, so they are set before each extraction
        // and reset after it.
        WriterOptions options;
        options.rawSheetValues = raw;
        setWriterOptions(options);
        for (const QString &name : {QStringLiteral("sheet.ods"), QStringLiteral("sheet.fods")}) {
            const QString file = path(name);
            QVERIFY(writeOdf(file, body));
            const QString got = extractDocumentText(file);
            // Reset before QCOMPARE, which returns on failure, so a failing row cannot leave raw
            // values on for later slots; set again for the next form.
            setWriterOptions(WriterOptions());
            QCOMPARE(got, text);
            setWriterOptions(options);
        }
        // Leaves the defaults for the slots that follow.
        setWriterOptions(WriterOptions());
    }

    // A sheet's events: a page, its name's heading, a grid.
    void sheetEvents()
    {
        const QString file = path(QStringLiteral("events.ods"));
        // A sheet of one row: an empty cell, then a cell spanning two columns with a value and its
        // shown text.
        QVERIFY(writeOdf(file, "<table:table table:name=\"S\"><table:table-row><table:table-cell/><table:table-cell "
                               "table:number-columns-spanned=\"2\" office:value-type=\"float\" office:value=\"2.5\"><text:p>2,5</text:p>"
                               "</table:table-cell></table:table-row></table:table>"));
        // as shown (the cell's text), and as stored
        QCOMPARE(eventsOf(file), QStringList({"page 1", "heading 1", "text:S", "/block", "grid", "row", "cell 1 1", "/cell",
                                              "cell 2 1", "block", "text:2,5", "/block", "/cell", "/row", "/table", "/page 1"}));
        // In raw mode the cell gives its stored value 2.5 instead of its shown text 2,5; the
        // two-column span is "cell 2 1" in both modes.
        WriterOptions raw;
        raw.rawSheetValues = true;
        setWriterOptions(raw);
        const QStringList stored = eventsOf(file);
        // Reset before comparing, so a failed comparison cannot leave raw values set.
        setWriterOptions(WriterOptions());
        QCOMPARE(stored, QStringList({"page 1", "heading 1", "text:S", "/block", "grid", "row", "cell 1 1", "/cell",
                                      "cell 2 1", "block", "text:2.5", "/block", "/cell", "/row", "/table", "/page 1"}));
    }

    // A title merged across a sheet's columns is a heading under its name,
    // the first row under it (the empty ones skipped) the table's header.
    void sheetTitle()
    {
        const QString file = path(QStringLiteral("titled.ods"));
        // A plain cell holding one paragraph.
        const auto text = [](const QByteArray &t) { return "<table:table-cell><text:p>" + t + "</text:p></table:table-cell>"; };
        // Row one is the title merged across both columns, row two is empty, row three the header
        // and row four the data.
        QVERIFY(writeOdf(file, "<table:table table:name=\"S\"><table:table-row><table:table-cell "
                               "table:number-columns-spanned=\"2\"><text:p>Sales</text:p></table:table-cell>"
                               "<table:covered-table-cell/></table:table-row>"
                               "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/></table:table-row>"
                               "<table:table-row>" + text("Region") + text("Total") + "</table:table-row>"
                               "<table:table-row>" + text("North") + text("3") + "</table:table-row></table:table>"));
        // Both forms come from one extraction, returned in the order asked.
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        // Markdown gives the sheet's name as a level-1 heading and the merged title as level 2.
        // The empty row is skipped, and the first row with text is the table's header.
        QCOMPARE(forms.at(1).trimmed(), QStringLiteral("# S\n\n## Sales\n\n| Region | Total |\n| --- | --- |\n| North | 3 |"));
        // The text form writes the same cells as lines with tabs, with the empty row after the
        // title left out here as well.
        QCOMPARE(forms.at(0), QStringLiteral("S\nSales\nRegion\tTotal\nNorth\t3\n\f"));
    }

    void shortestNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The shortest text for 0.1 is its decimal, not the longer expansion of its binary value.
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("whole") << 42.0 << "42";
        // A whole number this size is written out in full, without an exponent.
        QTest::newRow("large, written out") << 123456789012.0 << "123456789012";
        // 0.1 + 0.2 is not 0.3 in binary floating point, so the text keeps every digit needed to
        // tell the two apart.
        QTest::newRow("not a sum's rounding") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("tiny, with an exponent") << 1.5e-12 << "1.5e-12";
        QTest::newRow("huge, with an exponent") << 1e300 << "1e+300";
    }
    void shortestNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(odf::shortestNumber(value), text);
        // The text must read back as exactly the same double, not a rounding of it.
        QCOMPARE(odf::shortestNumber(value).toDouble(), value);
    }

    // A slide: its title, its shapes from the top and then from the left
    // (inside groups too), tables row by row, then its notes.
    void slideEvents()
    {
        // A frame with the given attributes, holding one text-box paragraph.
        const auto frame = [](const QByteArray &attributes, const QByteArray &text) {
            return "<draw:frame" + attributes + "><draw:text-box><text:p>" + text + "</text:p></draw:text-box></draw:frame>";
        };
        // The shapes are written out of order: the title stands lowest on the page, one shape sits
        // in a group, another is placed by a transform instead of svg:x and svg:y. The second
        // slide is hidden and has empty notes.
        const QByteArray body =
            "<draw:page draw:name=\"one\">"
            + frame(" svg:x=\"10cm\" svg:y=\"8cm\"", "lower right")
            + "<draw:g>" + frame(" svg:x=\"1cm\" svg:y=\"8cm\"", "lower left") + "</draw:g>"
            + frame(" svg:x=\"1cm\" svg:y=\"2cm\"", "upper")
            + frame(" presentation:class=\"title\" svg:x=\"1cm\" svg:y=\"15cm\"", "The title")
            + "<draw:custom-shape draw:transform=\"translate (1cm 20cm)\"><text:p>shape</text:p></draw:custom-shape>"
              "<draw:ellipse svg:x=\"1cm\" svg:y=\"21cm\"><text:p/></draw:ellipse>"
              "<draw:frame svg:x=\"0cm\" svg:y=\"25cm\"><table:table><table:table-row><table:table-cell><text:p>a</text:p>"
              "</table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table></draw:frame>"
              "<presentation:notes><draw:page-thumbnail/>"
            + frame(" presentation:class=\"notes\"", "Speaker notes")
            + "</presentation:notes></draw:page>"
              "<draw:page draw:name=\"hidden\" presentation:visibility=\"hidden\">"
            + frame(" presentation:class=\"title\"", "Hidden slide")
            + "<presentation:notes>" + frame(" presentation:class=\"notes\"", "") + "</presentation:notes></draw:page>";
        for (const QString &name : {QStringLiteral("slides.odp"), QStringLiteral("slides.fodp")}) {
            const QString file = path(name);
            QVERIFY(writeOdf(file, body));
            // The title comes first wherever it stands. The rest follow by top edge, then by left
            // edge at equal height, so the group's shape at 1cm precedes the one at 10cm. The
            // table comes row by row, then an empty block and the notes. The hidden slide is still
            // read, and its empty notes give nothing.
            QCOMPARE(eventsOf(file),
                     QStringList({"page 1", "heading 1", "text:The title", "/block", "block", "text:upper", "/block", "block",
                                  "text:lower left", "/block", "block", "text:lower right", "/block", "block", "text:shape", "/block",
                                  "table", "row", "cell 1 1", "block", "text:a", "/block", "/cell", "cell 1 1", "block", "text:b",
                                  "/block", "/cell", "/row", "/table", "block", "/block", "block", "text:Speaker notes", "/block",
                                  "/page 1", "page 2", "heading 1", "text:Hidden slide", "/block", "/page 2"}));
            // In the text form the empty block before the notes is the empty line between the
            // slide and its notes.
            QCOMPARE(extractDocumentText(file), QStringLiteral("The title\nupper\nlower left\nlower right\nshape\na\nb\n\nSpeaker notes\n\f"
                                                               "Hidden slide\n\f"));
        }
    }

    // A slide's title is a heading by its presentation class, stated or
    // inherited from the master's style through the shape's style; a
    // subtitle, an outline and the notes are not.
    void slideTitlesByClass_data()
    {
        // Attributes put on the slide's only frame.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("events");
        const QStringList title{"heading 1", "text:Text", "/block"};
        const QStringList paragraph{"block", "text:Text", "/block"};
        // The stated class title makes a heading.
        QTest::newRow("class title") << QByteArray(" presentation:class=\"title\"") << title;
        // pr1 is an automatic style whose parent is the master's title style.
        QTest::newRow("a style whose parent is the master's title")
            << QByteArray(" presentation:style-name=\"pr1\"") << title;
        // Naming the master's title style directly is enough as well.
        QTest::newRow("the master's title style itself") << QByteArray(" presentation:style-name=\"Default-title\"") << title;
        // A subtitle class gives a plain paragraph.
        QTest::newRow("class subtitle") << QByteArray(" presentation:class=\"subtitle\"") << paragraph;
        // Inheriting from the master's subtitle style does not make a title.
        QTest::newRow("a style inheriting the subtitle") << QByteArray(" presentation:style-name=\"pr2\"") << paragraph;
        // The class stated on the frame wins over a style that would make it a title.
        QTest::newRow("the class said wins over the style")
            << QByteArray(" presentation:class=\"outline\" presentation:style-name=\"pr1\"") << paragraph;
        // With neither a class nor a style the frame is a paragraph.
        QTest::newRow("no class, no style") << QByteArray() << paragraph;
    }
    void slideTitlesByClass()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, events);
        // The master's styles, in styles.xml.
        const QByteArray styles = "<style:style style:name=\"Default-title\" style:family=\"presentation\"/>"
                                  "<style:style style:name=\"Default-subtitle\" style:family=\"presentation\"/>";
        // The slide's automatic styles, each inheriting from one master style.
        const QByteArray automatic = "<style:style style:name=\"pr1\" style:family=\"presentation\" "
                                     "style:parent-style-name=\"Default-title\"/>"
                                     "<style:style style:name=\"pr2\" style:family=\"presentation\" "
                                     "style:parent-style-name=\"Default-subtitle\"/>";
        const QByteArray body = "<draw:page><draw:frame" + frame + "><draw:text-box><text:p>Text</text:p>"
                                "</draw:text-box></draw:frame></draw:page>";
        for (const QString &name : {QStringLiteral("classes.odp"), QStringLiteral("classes.fodp")}) {
            const QString file = path(name);
            QVERIFY(writeOdf(file, body, automatic, styles));
            // The page's events wrap the row's.
            QCOMPARE(eventsOf(file), QStringList({"page 1"}) + events + QStringList({"/page 1"}));
        }
    }

    // What the body holds decides, whatever the name says: a presentation named .odt reads as one.
    void bodyDecides()
    {
        const QString file = path(QStringLiteral("misnamed.odt"));
        // The package holds only content.xml, with no mimetype entry; the file is named .odt while
        // its body is a presentation.
        QVERIFY(Fixtures::writeZip(file, {{QStringLiteral("content.xml"),
                                           contentXml("presentation", "<draw:page><draw:frame><draw:text-box><text:p>Slide</text:p>"
                                                                      "</draw:text-box></draw:frame></draw:page>", QByteArray())}}));
        // Read as a slide: a page with a plain block and no title.
        QCOMPARE(eventsOf(file), QStringList({"page 1", "block", "text:Slide", "/block", "/page 1"}));
    }

    // Files that cannot be read say why; none blows up.
    void refusals_data()
    {
        // The file name, which the reasons about flat files quote as the part's name.
        QTest::addColumn<QString>("name");
        // An empty list means the bytes column is written as the file itself.
        QTest::addColumn<QList<Fixtures::ZipEntry>>("entries"); // empty: raw bytes below
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        using E = QList<Fixtures::ZipEntry>;
        // manifest(true) marks the content as encrypted; the content's bytes are arbitrary.
        QTest::newRow("locked with a password") << "locked.odt"
            << E{{"META-INF/manifest.xml", manifest(true)}, {"content.xml", QByteArray("\x8f\x12 encrypted bytes")}}
            << QByteArray() << "the document is locked with a password";
        // A package with a manifest and styles but no content.xml.
        QTest::newRow("no content part") << "empty.odt" << E{{"META-INF/manifest.xml", manifest(false)}, {"styles.xml", stylesXml("")}}
            << QByteArray() << "the file is damaged: it has no content part (content.xml)";
        // Plain text bytes named .odt.
        QTest::newRow("not a zip package") << "text.odt" << E{} << QByteArray("just some text") 
            << "the file is not an OpenDocument package (not a zip package)";
        QTest::newRow("an empty file") << "nothing.ods" << E{} << QByteArray()
            << "the file is not an OpenDocument package (not a zip package)";
        // A zip whose end record counts more entries than its directory
        // holds: said without "package", which a user does not know the file is.
        QByteArray inconsistent;
        // Builds a valid one-entry package to damage below.
        if (Fixtures::writeZip(path(QStringLiteral("whole.odt")), {{"content.xml", contentXml("text", "", QByteArray())}})) {
            inconsistent = Fixtures::readFile(path(QStringLiteral("whole.odt")));
            // The zip end-of-central-directory record starts with this signature and stands at the
            // end of the archive, so the last match is that record.
            const int end = inconsistent.lastIndexOf(QByteArray("PK\x05\x06", 4));
            if (end >= 0) {
                // Offsets 8 and 10 of the record hold the entry counts of this disk and of the
                // whole archive; their low bytes become 5, while the directory holds one entry.
                inconsistent[end + 8] = 5;
                inconsistent[end + 10] = 5;
            }
        }
        // If the zip could not be built, the bytes stay empty and read as not a zip, so this row
        // fails instead of passing unchecked.
        QTest::newRow("a damaged zip") << "damaged.odt" << E{} << inconsistent
            << "the file is damaged: its zip archive cannot be read";
        // A package part that declares a DTD is refused.
        QTest::newRow("a DTD") << "dtd.odt"
            << E{{"content.xml", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><office:document-content" + kNamespaces + "/>"}}
            << QByteArray() << "the part content.xml declares a DTD, which is refused";
        // The reason ends with the XML parser's own message.
        QTest::newRow("a flat file cut short") << "cut.fodt" << E{}
            << QByteArray("<?xml version=\"1.0\"?><office:document" + kNamespaces + "><office:body><office:text><text:p>Cut")
            << "the part cut.fodt is not well-formed XML: Premature end of document.";
        // A flat file refuses a DTD just as a package part does.
        QTest::newRow("a flat file with a DTD") << "dtd.fodt" << E{}
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE office:document><office:document" + kNamespaces + "/>")
            << "the part dtd.fodt declares a DTD, which is refused";
        // A million rows of a million cells: the sheet's limits, then the cells' cap, stop it.
        QTest::newRow("repeats past every limit") << "huge.ods"
            << E{{"content.xml", contentXml("spreadsheet", "<table:table table:name=\"H\"><table:table-row table:number-rows-repeated=\"2000000000\">"
                                            "<table:table-cell table:number-columns-repeated=\"2000000000\" office:value-type=\"float\" office:value=\"1\"/>"
                                            "</table:table-row></table:table>", QByteArray())}}
            << QByteArray() << "a sheet repeats its cells more than 16777216 times";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QList<Fixtures::ZipEntry>, entries);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString file = path(name);
        // Raw bytes are written as they are; entries are packed into a zip.
        QVERIFY(entries.isEmpty() ? Fixtures::writeFile(file, bytes) : Fixtures::writeZip(file, entries));
        // The reason must match word for word.
        QCOMPARE(failureOf(file), reason);
    }

    // A package cut short or damaged anywhere fails with a reason, or reads.
    void damagedPackages()
    {
        QByteArray body;
        // 3000 paragraphs give a content part long enough to be compressed in many blocks, so the
        // cuts and the damage fall inside compressed data.
        for (int i = 0; i < 3000; ++i)
            body += "<text:p>Paragraph " + QByteArray::number(i) + " of a body long enough to be compressed in many blocks.</text:p>";
        const QString whole = path(QStringLiteral("whole.odt"));
        // writeOdf packs the body into a package.
        QVERIFY(writeOdf(whole, body));
        const QByteArray bytes = Fixtures::readFile(whole);
        // Cuts and damage at 5, 15 and so on up to 95 percent of the file.
        for (int share = 5; share < 100; share += 10) {
            const QString cut = path(QStringLiteral("cut.odt"));
            // A file cut short at any of these points must fail with a reason.
            QVERIFY(Fixtures::writeFile(cut, bytes.left(bytes.size() * share / 100)));
            QVERIFY2(!failureOf(cut).isEmpty(), qPrintable(QString::number(share)));
            QByteArray damaged = bytes;
            // 32 bytes from the same point are flipped by XOR with 0x5A, stopping at the end of
            // the file.
            for (int i = damaged.size() * share / 100; i < std::min(damaged.size(), damaged.size() * share / 100 + 32); ++i)
                damaged[i] = char(damaged[i] ^ 0x5A);
            const QString file = path(QStringLiteral("damaged.odt"));
            QVERIFY(Fixtures::writeFile(file, damaged));
            // The result is not checked: a reason and text are both acceptable, and only a crash
            // or an exception of another type fails the test.
            failureOf(file); // a reason or text; nothing else
        }
    }

    // Deep nesting reads without recursion, and frames past the depth limit are left out.
    void deepNesting_data()
    {
        QTest::addColumn<QByteArray>("open");
        QTest::addColumn<QByteArray>("close");
        QTest::addColumn<int>("depth");
        // 100000 levels of lists, spans or sections must still reach the paragraph inside.
        QTest::newRow("lists") << QByteArray("<text:list><text:list-item>") << QByteArray("</text:list-item></text:list>") << 100000;
        QTest::newRow("spans") << QByteArray("<text:span>") << QByteArray("</text:span>") << 100000;
        QTest::newRow("sections") << QByteArray("<text:section>") << QByteArray("</text:section>") << 100000;
        // Each level opens an x paragraph around a frame, so the count of x's shows how many frame
        // levels were read.
        QTest::newRow("frames in paragraphs") << QByteArray("<text:p>x<draw:frame><draw:text-box>")
                                              << QByteArray("</draw:text-box></draw:frame></text:p>") << 20000;
        // Tables go 20000 deep, each level a table, a row and a cell.
        QTest::newRow("tables") << QByteArray("<table:table><table:table-row><table:table-cell>")
                                << QByteArray("</table:table-cell></table:table-row></table:table>") << 20000;
    }
    void deepNesting()
    {
        QFETCH(QByteArray, open);
        QFETCH(QByteArray, close);
        QFETCH(int, depth);
        // The construct is opened depth times, then comes the paragraph, then as many closings, so
        // the XML is well-formed at any depth.
        QByteArray body;
        for (int i = 0; i < depth; ++i)
            body += open;
        body += "<text:p>deep</text:p>";
        for (int i = 0; i < depth; ++i)
            body += close;
        const QString file = path(QStringLiteral("deep.odt"));
        QVERIFY(writeOdf(file, body));
        // The whole document as text, so the x's of every frame level read can be counted.
        const QString text = extractDocumentText(file);
        const int frames = text.count(QLatin1Char('x'));
        if (open.contains("draw:frame")) {
            // kMaxFrameDepth + 1 x's are read, the outermost paragraph's and one per frame level
            // up to the limit; the deep paragraph, inside the innermost frame, is among those left
            // out.
            QCOMPARE(frames, odf::BodyReader::kMaxFrameDepth + 1); // the deeper ones left out
            QVERIFY(!text.contains(QLatin1String("deep")));
        } else {
            // For every other construct the innermost paragraph is read.
            QVERIFY(text.contains(QLatin1String("deep")));
        }
    }

    // Headers, footers and metadata are not body text.
    void onlyTheBody()
    {
        const QString file = path(QStringLiteral("parts.odt"));
        // The title in meta.xml must not reach the text.
        QVERIFY(Fixtures::writeZip(file, {{QStringLiteral("meta.xml"), "<office:document-meta" + kNamespaces + "><office:meta>"
                                                                        "<dc:title>META TITLE</dc:title></office:meta></office:document-meta>"},
                                          {QStringLiteral("styles.xml"), stylesXml("")},
                                          {QStringLiteral("content.xml"), contentXml("text", "<text:p>Body</text:p>", QByteArray())}}));
        // Only the body's paragraph is written.
        QCOMPARE(extractDocumentText(file), QStringLiteral("Body"));
    }
};

// Generates main, which runs every private slot of TestOdf.
QTEST_MAIN(TestOdf)
#include "test_odf.moc"
