// The PPTX reader: a slide a page, its title first, its shapes in reading
// order, its tables and SmartArt, then its speaker's notes; and the files a
// damaged or locked presentation is.
#include <QtTest>

#include "chart_fixture.h"

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "pptx_reader.h"
#include "recording_sink.h"

using Fixtures::pptxShape;
using Fixtures::PptxSlide;
// Registering the list type lets QTest::addColumn and QFETCH carry a whole presentation, as a
// QList<PptxSlide>, in one data column; without it the test columns below do not compile.
Q_DECLARE_METATYPE(QList<PptxSlide>)

namespace {

// A shape of one paragraph, its runs' XML as given.
QByteArray shapeXml(const QByteArray &paragraphsXml, qint64 x = 0, qint64 y = 0)
{
    // The caller passes whole <a:p> elements, any number of them, and they go straight after
    // bodyPr. The shape's only placement is the a:off x and y, with no extent, so the reader
    // orders it by those two numbers alone.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"t\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\""
           + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y)
           + "\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>" + paragraphsXml + "</p:txBody></p:sp>";
}

QByteArray run(const QByteArray &text, const QByteArray &properties = QByteArray())
{
    // properties is spliced inside the rPr start tag, so it must begin with a space: " b=\"1\""
    // yields <a:rPr lang="en-US" b="1"/>. The slideEvents test uses this splice to close the tag
    // early and start a second run.
    return "<a:r><a:rPr lang=\"en-US\"" + properties + "/><a:t>" + text + "</a:t></a:r>";
}

QByteArray frame(const QByteArray &graphicData, qint64 y)
{
    // A graphic frame at x 0 and the given y, with a 1 by 1 extent and uri "u". Whatever
    // graphicData holds (a table, a chart reference or SmartArt ids) is placed among the slide's
    // shapes by that y.
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"f\"/><p:cNvGraphicFramePr/><p:nvPr/>"
           "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"" + QByteArray::number(y)
           + "\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic><a:graphicData uri=\"u\">" + graphicData
           + "</a:graphicData></a:graphic></p:graphicFrame>";
}

QByteArray cell(const QByteArray &text, const QByteArray &attributes = QByteArray())
{
    // attributes is spliced into the a:tc start tag and needs a leading space. An empty text still
    // gives the cell a paragraph, but one with no run.
    return "<a:tc" + attributes + "><a:txBody><a:bodyPr/><a:p>" + (text.isEmpty() ? QByteArray() : run(text))
           + "</a:p></a:txBody><a:tcPr/></a:tc>";
}

// A two-column, three-row table at y 100. "Wide" spans both columns, so "hidden" is the hMerge
// cell under it. "Tall" spans two rows, so "covered" is the vMerge cell below it, and the last
// cell is empty. The expected text keeps only Wide, Tall and b.
const QByteArray kTable = frame("<a:tbl><a:tblGrid><a:gridCol w=\"1\"/><a:gridCol w=\"1\"/></a:tblGrid>"
                                "<a:tr h=\"1\">" + cell("Wide", " gridSpan=\"2\"") + cell("hidden", " hMerge=\"1\"") + "</a:tr>"
                                "<a:tr h=\"1\">" + cell("Tall", " rowSpan=\"2\"") + cell("b") + "</a:tr>"
                                "<a:tr h=\"1\">" + cell("covered", " vMerge=\"1\"") + cell("") + "</a:tr></a:tbl>", 100);

QByteArray group(const QByteArray &children, qint64 y)
{
    // The group's own offset carries the given y. Its child offset is 0,0 and its child extent
    // equals its extent of 1 by 1, so the children's coordinates are given on the same scale as
    // the group's.
    return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
           "<a:off x=\"0\" y=\"" + QByteArray::number(y) + "\"/><a:ext cx=\"1\" cy=\"1\"/><a:chOff x=\"0\" y=\"0\"/>"
           "<a:chExt cx=\"1\" cy=\"1\"/></a:xfrm></p:grpSpPr>" + children + "</p:grpSp>";
}

// A layout whose only shape is a body placeholder with idx 1 at y 3000 and no text. A slide shape
// that names idx 1 but has no position of its own takes its y from here.
const QByteArray kLayout =
    "<?xml version=\"1.0\"?><p:sldLayout xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"b\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr>"
    "<p:spPr><a:xfrm><a:off x=\"0\" y=\"3000\"/></a:xfrm></p:spPr></p:sp></p:spTree></p:cSld></p:sldLayout>";

// A shape standing where its layout's placeholder does.
const QByteArray kInheritingShape =
    "<p:sp><p:nvSpPr><p:cNvPr id=\"6\" name=\"i\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/>"
    "<p:txBody><a:bodyPr/><a:p>" + run("inherits y 3000") + "</a:p></p:txBody></p:sp>";

QByteArray placeholderShape(const QByteArray &type, const QByteArray &text)
{
    // A placeholder of the given type with no idx and an empty spPr, so it has no position. The
    // notes rows use it to tell the body from the slide image and slide number placeholders.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"n\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"" + type
           + "\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>" + run(text) + "</a:p></p:txBody></p:sp>";
}

// Two diagram points whose text, in order, is Plan and Build. The SmartArt row expects each once,
// although two frames on the slide point at this one data part.
const QByteArray kDiagramData =
    "<?xml version=\"1.0\"?><dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>"
    "<dgm:pt modelId=\"1\"><dgm:t><a:bodyPr/><a:p><a:r><a:t>Plan</a:t></a:r></a:p></dgm:t></dgm:pt>"
    "<dgm:pt modelId=\"2\"><dgm:t><a:bodyPr/><a:p><a:r><a:t>Build</a:t></a:r></a:p></dgm:t></dgm:pt>"
    "</dgm:ptLst></dgm:dataModel>";

// Writes the text events with their links: "text:*bold@link".
class LinkSink : public RecordingSink {
public:
    void text(const QString &t, const Doc::Style &s = Doc::Style()) override
    {
        events << QStringLiteral("text:") + (s.bold ? QStringLiteral("*") : QString())
                      + (s.italic ? QStringLiteral("/") : QString()) + t
                      + (s.link.isEmpty() ? QString() : QStringLiteral("@") + s.link);
    }
};

} // namespace

// Each test writes a presentation under tmp with the fixtures and reads it back through
// extractDocumentText, extractDocumentTexts, read_pptx or convertDocument. It then compares the
// text, the Markdown, the sink events or the refusal reason.
class TestPptx : public QObject {
    Q_OBJECT

private:
    // Data-driven tests reuse one file name for every row, so each row overwrites the previous
    // row's file in this directory.
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    // A presentation's text form.
    void slideText_data()
    {
        QTest::addColumn<QList<PptxSlide>>("slides");
        QTest::addColumn<QString>("text");
        // The shapes are given out of order. The title comes first even though its y is 5000. Left
        // (x 100) and Right (x 900) share y 1000, so x decides between them, and Lower at y 2000
        // comes last. Each slide ends with a form feed.
        QTest::newRow("title first, then top to bottom, left to right")
            << QList<PptxSlide>{PptxSlide{pptxShape({"Lower"}, 0, 2000) + pptxShape({"Right"}, 900, 1000)
                                          + pptxShape({"Left"}, 100, 1000) + pptxShape({"The title"}, 0, 5000, "title")}}
            << "The title\nLeft\nRight\nLower\n\f";
        // The group is placed by its own y of 50, ahead of After at 500. Its children are sorted
        // among themselves: G first at 10 comes before G second at 900.
        QTest::newRow("a group where it stands, its shapes in its own order")
            << QList<PptxSlide>{PptxSlide{pptxShape({"After"}, 0, 500)
                                          + group(pptxShape({"G second"}, 0, 900) + pptxShape({"G first"}, 0, 10), 50)}}
            << "G first\nG second\nAfter\n\f";
        // kInheritingShape has no xfrm, but its idx 1 matches kLayout's body at y 3000. That puts
        // it between the shapes at 1000 and 5000.
        QTest::newRow("a placeholder where its layout puts it")
            << QList<PptxSlide>{PptxSlide{pptxShape({"At 5000"}, 0, 5000) + kInheritingShape + pptxShape({"At 1000"}, 0, 1000),
                                          {}, {Fixtures::DocxPart{"slideLayout", "../slideLayouts/slideLayout1.xml", kLayout, QString()}}}}
            << "At 1000\ninherits y 3000\nAt 5000\n\f";
        // The second slide is empty but still gives its "\f". The third PptxSlide is flagged true
        // in its fourth field, yet its text still appears, so the expected text is
        // "One\n\f\fHidden\n\f".
        QTest::newRow("pages, an empty slide, a hidden one")
            << QList<PptxSlide>{PptxSlide{pptxShape({"One"}, 0, 0)}, PptxSlide{}, PptxSlide{pptxShape({"Hidden"}, 0, 0), {}, {}, true}}
            << "One\n\f\fHidden\n\f";
        // "Hello " and bold "world" join on one line, and <a:br/> starts a new line. The empty
        // <a:p/> and the paragraph holding only a space are dropped. The slide-number field gives
        // its cached "3", and the run's tab is kept.
        QTest::newRow("paragraphs, breaks, fields; empty paragraphs left out")
            << QList<PptxSlide>{PptxSlide{shapeXml("<a:p>" + run("Hello ") + run("world", " b=\"1\"") + "<a:br/>"
                                                   + run("next") + "</a:p><a:p/><a:p>" + run(" ") + "</a:p><a:p>"
                                                   "<a:fld id=\"{1}\" type=\"slidenum\"><a:rPr/><a:t>3</a:t></a:fld>"
                                                   + run("\tof 9") + "</a:p>")}}
            << "Hello world\nnext\n3\tof 9\n\f";
        // The two level-1 arabicPeriod items count 1 and 2. The level-2 item starts at 3, giving
        // "c)". Back at level 1, the romanUcPeriod item continues that level's count as III even
        // though its numbering type changed. buNone gives no label.
        QTest::newRow("bullets and numbers")
            << QList<PptxSlide>{PptxSlide{shapeXml(
                   "<a:p><a:pPr><a:buChar char=\"•\"/></a:pPr>" + run("dot") + "</a:p>"
                   "<a:p><a:pPr lvl=\"1\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>" + run("one") + "</a:p>"
                   "<a:p><a:pPr lvl=\"1\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr>" + run("two") + "</a:p>"
                   "<a:p><a:pPr lvl=\"2\"><a:buAutoNum type=\"alphaLcParenR\" startAt=\"3\"/></a:pPr>" + run("c") + "</a:p>"
                   "<a:p><a:pPr lvl=\"1\"><a:buAutoNum type=\"romanUcPeriod\"/></a:pPr>" + run("three") + "</a:p>"
                   "<a:p><a:pPr><a:buNone/></a:pPr>" + run("plain") + "</a:p>")}}
            << "• dot\n1. one\n2. two\nc) c\nIII. three\nplain\n\f";
        // The table frame sits at y 100, so it follows Above at y 10.
        QTest::newRow("a table: merged text once")
            << QList<PptxSlide>{PptxSlide{kTable + pptxShape({"Above"}, 0, 10)}} << "Above\nWide\nTall\nb\n\f";
        // Both frames point at rIdDm, the first with extra lo, qs and cs ids. The diagram's text
        // still appears only once.
        QTest::newRow("SmartArt, once")
            << QList<PptxSlide>{PptxSlide{frame("<dgm:relIds r:dm=\"rIdDm\" r:lo=\"x\" r:qs=\"y\" r:cs=\"z\"/>", 0)
                                              + frame("<dgm:relIds r:dm=\"rIdDm\"/>", 10),
                                          {}, {Fixtures::DocxPart{"diagramData", "../diagrams/data1.xml", kDiagramData, "rIdDm"}}}}
            << "Plan\nBuild\n\f";
        // The second PptxSlide field holds the notes shapes. The sldImg and sldNum placeholders
        // are dropped, and the body follows the slide text after an empty line. The second slide's
        // notes hold only a slide number, so nothing is added after Next.
        QTest::newRow("notes: the body, after an empty block")
            << QList<PptxSlide>{PptxSlide{pptxShape({"Slide"}, 0, 0),
                                          placeholderShape("sldImg", "image") + placeholderShape("body", "Say this")
                                              + placeholderShape("sldNum", "7")},
                                PptxSlide{pptxShape({"Next"}, 0, 0), placeholderShape("sldNum", "8")}}
            << "Slide\n\nSay this\n\fNext\n\f";
        QTest::newRow("a title of two paragraphs is one heading")
            << QList<PptxSlide>{PptxSlide{pptxShape({"Line one", "Line two"}, 0, 0, "ctrTitle")}}
            << "Line one\nLine two\n\f";
        // With no slides, the text is empty and has not even a form feed.
        QTest::newRow("no slides") << QList<PptxSlide>{} << "";
    }
    void slideText()
    {
        QFETCH(QList<PptxSlide>, slides);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("slides.pptx"));
        QVERIFY(Fixtures::writePptxXml(file, slides));
        QCOMPARE(extractDocumentText(file), text);
    }

    // A chart's frame: its title a heading under the slide's, its cached
    // data a table, where the frame stands.
    void chartFrame()
    {
        // The chart frame at y 500 falls between Below (900) and the title (5000). Its r:id must
        // match the id of the chart part passed to the fixture.
        const QByteArray chart = frame("<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdCh\"/>", 500);
        const QString file = path(QStringLiteral("chart.pptx"));
        QVERIFY(Fixtures::writePptxXml(
            file, {PptxSlide{pptxShape({"Below"}, 0, 900) + chart + pptxShape({"Results"}, 0, 5000, "title"), {},
                             {Fixtures::DocxPart{"chart", "../charts/chart1.xml", ChartFixture::chartXml(), "rIdCh"}}}}));
        // The forms come back in the order asked for, so index 0 is the plain text and index 1 is
        // the Markdown.
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        // The slide title is a level-1 heading and the chart's title a level-2 heading. The
        // chart's cached data comes as the fixture's Markdown table, then Below. Only the Markdown
        // is trimmed, while the text form is compared as it is.
        QCOMPARE(forms.at(1).trimmed(), "# Results\n\n## Sales by region\n\n" + ChartFixture::chartMarkdown() + "\n\nBelow");
        QCOMPARE(forms.at(0), "Results\nSales by region\n" + ChartFixture::chartText() + "Below\n\f");
    }

    // Bullets a placeholder inherits: its paragraph's own, its body's list
    // style, its layout's placeholder (by index, else type), its master's
    // (a body for objects and subtitles), the master's text styles.
    void inheritedBullets_data()
    {
        QTest::addColumn<QByteArray>("shapes");
        QTest::addColumn<QString>("markdown");
        // A shape with the given ph element (which may be empty), its own lstStyle body, its
        // paragraphs and a y offset.
        const auto ph = [](const QByteArray &ph, const QByteArray &list, const QByteArray &paragraphs, int y) {
            return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr>"
                   "<p:spPr><a:xfrm><a:off x=\"0\" y=\"" + QByteArray::number(y) + "\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>"
                   "<a:lstStyle>" + list + "</a:lstStyle>" + paragraphs + "</p:txBody></p:sp>";
        };
        // A paragraph at the given lvl, with an optional bullet element of its own in pPr.
        const auto p = [](int level, const QByteArray &text, const QByteArray &bullet = QByteArray()) {
            return "<a:p><a:pPr lvl=\"" + QByteArray::number(level) + "\">" + bullet + "</a:pPr>" + run(text) + "</a:p>";
        };
        // Traced through inheritedBullets' parts: level 0 finds only bodyStyle's "•". Level 1 gets
        // the layout idx 1's dash, which lies ahead of bodyStyle's buNone. Level 2 gets
        // bodyStyle's numbering, 1 then 2. Level 3 gets the master placeholder's "»", which wins
        // over bodyStyle's buNone. Own buNone makes the last a plain paragraph.
        QTest::newRow("a body's levels down the chain")
            << ph("<p:ph idx=\"1\"/>", "", p(0, "master text style") + p(1, "layout") + p(2, "numbered") + p(2, "numbered too")
                                             + p(3, "master placeholder") + p(0, "own none", "<a:buNone/>"), 0)
            << "- master text style\n  - layout\n    1. numbered\n    2. numbered too\n       - master placeholder\n\nown none";
        // The shape's own lvl2pPr numbering beats the layout's dash at level 1, so b is numbered.
        QTest::newRow("a body's own list style first")
            << ph("<p:ph idx=\"1\"/>", "<a:lvl2pPr><a:buAutoNum type=\"arabicPeriod\"/></a:lvl2pPr>", p(0, "a") + p(1, "b"), 0)
            << "- a\n  1. b";
        // The layout's idx 2 subtitle sets lvl1 to buNone, which wins over bodyStyle's "•".
        QTest::newRow("a subtitle: its layout says none")
            << ph("<p:ph type=\"subTitle\" idx=\"2\"/>", "", p(0, "Subtitle"), 0) << "Subtitle";
        // With no idx, the shape matches the layout's obj (idx 7), whose list style is empty,
        // rather than idx 1's dash. The master has no obj, so its body style applies: a bullet at
        // level 0 and buNone at level 1.
        QTest::newRow("an object found by type in the layout, by body in the master")
            << ph("<p:ph type=\"obj\"/>", "", p(0, "object") + p(1, "deeper"), 0) << "- object\n\ndeeper";
        // The master's titleStyle says none at level 1, and a title is rendered as a "#" heading.
        QTest::newRow("a title: none")
            << ph("<p:ph type=\"title\"/>", "", p(0, "Title"), 0) << "# Title";
        QTest::newRow("a text box: the master's other style")
            << pptxShape({"box"}, 0, 0) << "box";
        // An empty ph argument means no placeholder, so the shape's own lvl1 "*" applies and is
        // written as "-".
        QTest::newRow("a text box's own list style")
            << ph("", "<a:lvl1pPr><a:buChar char=\"*\"/></a:lvl1pPr>", p(0, "starred"), 0) << "- starred";
    }
    void inheritedBullets()
    {
        QFETCH(QByteArray, shapes);
        QFETCH(QString, markdown);
        const QByteArray head = "<?xml version=\"1.0\"?>";
        const QByteArray ns = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                              "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        // Layout and master placeholders carry only list styles and an empty paragraph, so they
        // add no text of their own.
        const auto sp = [](const QByteArray &ph, const QByteArray &list) {
            return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr><p:spPr/>"
                   "<p:txBody><a:bodyPr/><a:lstStyle>" + list + "</a:lstStyle><a:p/></p:txBody></p:sp>";
        };
        const QByteArray layout = head + "<p:sldLayout" + ns + "><p:cSld><p:spTree>"
            + sp("<p:ph idx=\"1\"/>", "<a:lvl2pPr><a:buChar char=\"&#x2013;\"/></a:lvl2pPr>")
            + sp("<p:ph type=\"subTitle\" idx=\"2\"/>", "<a:lvl1pPr><a:buNone/></a:lvl1pPr>")
            + sp("<p:ph type=\"obj\" idx=\"7\"/>", "") + "</p:spTree></p:cSld></p:sldLayout>";
        const QByteArray master = head + "<p:sldMaster" + ns + "><p:cSld><p:spTree>"
            + sp("<p:ph type=\"body\" idx=\"1\"/>", "<a:lvl4pPr><a:buChar char=\"&#xBB;\"/></a:lvl4pPr>")
            + "</p:spTree></p:cSld><p:txStyles><p:titleStyle><a:lvl1pPr><a:buNone/></a:lvl1pPr></p:titleStyle>"
              "<p:bodyStyle><a:lvl1pPr><a:buChar char=\"&#x2022;\"/></a:lvl1pPr><a:lvl2pPr><a:buNone/></a:lvl2pPr>"
              "<a:lvl3pPr><a:buAutoNum type=\"arabicPeriod\"/></a:lvl3pPr><a:lvl4pPr><a:buNone/></a:lvl4pPr></p:bodyStyle>"
              "<p:otherStyle><a:lvl1pPr/></p:otherStyle></p:txStyles></p:sldMaster>";
        // The layout's relationship to the master is what lets the reader reach the master's
        // placeholder and txStyles.
        const QByteArray layoutRels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster\" "
            "Target=\"../slideMasters/slideMaster1.xml\"/></Relationships>";
        const QString file = path(QStringLiteral("inherited.pptx"));
        // The extra zip entries add the layout's relationships and the master part beside the
        // slide that the fixture writes.
        QVERIFY(Fixtures::writePptxXml(
            file, {PptxSlide{shapes, {}, {Fixtures::DocxPart{"slideLayout", "../slideLayouts/slideLayout1.xml", layout, QString()}}}},
            {Fixtures::ZipEntry{QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"), layoutRels},
             Fixtures::ZipEntry{QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master}}));
        const std::vector<QString> forms = extractDocumentTexts(file, {OutputForm::Id::Markdown});
        QCOMPARE(forms.at(0).trimmed(), markdown);
    }

    // The events: the title a heading, styles and links on runs, tables
    // with their spans, list items with their depth and label.
    void slideEvents()
    {
        const QString file = path(QStringLiteral("events.pptx"));
        // Spliced into run(), this closes the first rPr early: the link and a bold "site" form one
        // run, and "<a:r><a:rPr i=\"1\"" opens a second run that run() finishes as italic "x".
        const QByteArray link = " b=\"1\"><a:hlinkClick r:id=\"rIdL\"/></a:rPr><a:t>site</a:t></a:r><a:r><a:rPr i=\"1\"";
        QVERIFY(Fixtures::writePptxXml(
            file, {PptxSlide{kTable + pptxShape({"Title"}, 0, 900, "title")
                                 + shapeXml("<a:p><a:pPr lvl=\"1\"><a:buChar char=\"-\"/></a:pPr>" + run("x", link) + "</a:p>", 0, 0),
                             {}, {Fixtures::DocxPart{"hyperlink", "https://example.org/a?b&c", {}, "rIdL"}}}}));
        LinkSink sink;
        read_pptx(file, sink);
        // The title comes first as heading 1. Then comes the list item at y 0, then the table at y
        // 100. Cell events carry the column and row span, "cell 2 1" for Wide and "cell 1 2" for
        // Tall. The merged and empty cells keep their place but get no block.
        QCOMPARE(sink.events,
                 QStringList({"page 1", "heading 1", "text:Title", "/block", "item 1 - ", "text:*site@https://example.org/a?b&c",
                              "text:/x", "/block", "table", "row", "cell 2 1", "block", "text:Wide", "/block", "/cell",
                              "cell 1 1", "/cell", "/row", "row", "cell 1 2", "block", "text:Tall", "/block", "/cell",
                              "cell 1 1", "block", "text:b", "/block", "/cell", "/row", "row", "cell 1 1", "/cell",
                              "cell 1 1", "/cell", "/row", "/table", "/page 1"}));
    }

    // Damaged, hostile and locked presentations.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each reason is only a prefix; the actual message may go on past it.
        QTest::newRow("a slide cut short") << "cut" << "the part ppt/slides/slide1.xml is not well-formed XML";
        QTest::newRow("no presentation part") << "empty" << "the file is damaged: it has no presentation part";
        QTest::newRow("text, not a zip") << "text" << "a text file, not a PPTX document";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("refused.pptx"));
        if (kind == QLatin1String("cut")) {
            // The extra entry puts an unterminated slide1.xml in place of the fixture's own slide.
            QVERIFY(Fixtures::writePptxXml(file, {PptxSlide{}},
                                           {{QStringLiteral("ppt/slides/slide1.xml"), "<p:sld><p:cSld><p:spTree>"}}));
        } else if (kind == QLatin1String("empty")) {
            // The zip holds only a content-types entry, so there is no presentation part.
            QVERIFY(Fixtures::writeZip(file, {{QStringLiteral("[Content_Types].xml"), "<Types/>"}}));
        } else {
            QVERIFY(Fixtures::writeFile(file, "plain text"));
        }
        // Returning at all is a failure. On a mismatch, QVERIFY2 prints the reason actually given.
        try {
            extractDocumentText(file);
            QFAIL("read");
        } catch (const ExtractionError &e) {
            QVERIFY2(e.reason().startsWith(reason), qPrintable(e.reason()));
        }
    }

    // Groups nested past any real slide's: read without following them
    // all the way down, the text around them kept.
    void deepGroups()
    {
        QByteArray nested = pptxShape({"deep inside"}, 0, 0);
        // 5000 nested groups, far deeper than the reader follows, so "deep inside" is not read.
        // Beside, next to the outermost group, must still come out.
        for (int i = 0; i < 5000; ++i)
            nested = group(nested, 0);
        const QString file = path(QStringLiteral("deep.pptx"));
        QVERIFY(Fixtures::writePptxXml(file, {PptxSlide{nested + pptxShape({"Beside"}, 0, 10)}}));
        QCOMPARE(extractDocumentText(file), QStringLiteral("Beside\n\f"));
    }

    // A password-protected Office document is a compound file with an
    // encrypted package: locked, whichever Office extension it has. A
    // compound file without one (an old .ppt renamed) is said to be one.
    void lockedDocuments_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("reason");
        // The same reason is expected for all three extensions.
        for (const char *e : {".pptx", ".xlsx", ".docx"})
            QTest::newRow(e) << e << true << "the document is locked with a password";
        QTest::newRow("compound, not encrypted") << ".pptx" << false << "an Office 97-2003 document, not a PPTX document";
    }
    void lockedDocuments()
    {
        QFETCH(QString, extension);
        QFETCH(bool, encrypted);
        QFETCH(QString, reason);
        // The eight bytes that begin a compound file.
        QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        bytes += QByteArray(70000, '\0'); // the name past the first chunk read
        const QString name = encrypted ? QStringLiteral("EncryptedPackage") : QStringLiteral("WordDocument");
        // The stream name is written as UTF-16 code units, two bytes each, so the reader has to
        // recognise it in that form.
        bytes += QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        bytes += QByteArray(512, '\0');
        const QString file = path(QStringLiteral("locked") + extension);
        QVERIFY(Fixtures::writeFile(file, bytes));
        // convertDocument reports refusal in its result rather than by throwing. Nothing is
        // created, and the reason must match exactly.
        const ConversionResult r = convertDocument(file);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
    }
};

// QTEST_MAIN builds the application and runs every private slot, each _data slot feeding the slot
// that shares its name. The moc include is needed because TestPptx is declared with Q_OBJECT in
// this .cpp file.
QTEST_MAIN(TestPptx)
#include "test_pptx.moc"
