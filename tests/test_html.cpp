// The HTML reader: what a web page's elements become as events, how its
// charset is found, and pages built to hurt.
#include <QtTest>
#include <QTextCodec>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "read_html.h"
#include "recording_sink.h"

namespace {

// RecordingSink with the kinds and styles these tests look at: "quote",
// "code", "*" bold, "_" italic, "@target" a link.
class StyledSink : public RecordingSink {
public:
    // Quote and Code blocks are recorded as the bare words "quote" and "code", so rows can tell
    // them apart; every other kind goes to RecordingSink::beginBlock, whose words ("block",
    // "heading 1", "item 0 3. ") the rows expect.
    void beginBlock(const Doc::Block &b) override
    {
        if (b.kind == Doc::BlockKind::Quote)
            events << QStringLiteral("quote");
        else if (b.kind == Doc::BlockKind::Code)
            events << QStringLiteral("code");
        else
            RecordingSink::beginBlock(b);
    }
    void text(const QString &t, const Doc::Style &s = Doc::Style()) override
    {
        events << QStringLiteral("text:") + (s.bold ? QStringLiteral("*") : QString())
                      + (s.italic ? QStringLiteral("_") : QString()) + t
                      + (s.link.isEmpty() ? QString() : QStringLiteral("@") + s.link);
    }
};

} // namespace

// Each slot writes its bytes into tmp and reads them back, either as events through StyledSink or
// as plain text through extractDocumentText. Rows of one slot reuse one file name, so each row
// overwrites the file of the row before.
class TestHtml : public QObject {
    Q_OBJECT

private:
    // Holds every written page; QTemporaryDir removes it and its contents when the test object is
    // destroyed.
    QTemporaryDir tmp;

    // Returns the written path, or an empty string when Fixtures::writeFile reports failure.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString file = tmp.filePath(name);
        return Fixtures::writeFile(file, bytes) ? file : QString();
    }

private slots:
    // QtTest runs initTestCase once, before any other slot, so installHtmlReader has run before
    // the first page is read.
    void initTestCase() { installHtmlReader(); }

    // Each row pairs page bytes with the exact event list StyledSink must record. events() puts a
    // UTF-8 meta in front of every row, so the rows' non-ASCII bytes are read as UTF-8.
    void events_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("events");
        // A whitespace run folds to one space that stays on the run before it. "Hello \n " gives
        // "Hello ", and the tabs after </b> give the space in "*bold ". The spaces at the
        // paragraph's two edges are dropped.
        QTest::newRow("whitespace collapsed, trimmed at the block's edges")
            << QByteArray("<p>\n  Hello \n <b>bold</b>\t\tworld  </p>")
            << QStringList{"block", "text:Hello ", "text:*bold ", "text:world", "/block"};
        // Only the body's paragraph survives: title, style, script, noscript, template content and
        // the comment give no events, and neither does the script after the paragraph.
        QTest::newRow("nothing from the head, scripts, styles, templates, comments")
            << QByteArray("<html><head><title>T</title><style>p{}</style><script>var a;</script></head><body>"
                          "<noscript>no</noscript><template><p>t</p></template><!-- c --><p>text</p>"
                          "<script>b()</script></body></html>")
            << QStringList{"block", "text:text", "/block"};
        // Blocks come out flat, never nested. Each stretch of text between block boundaries gets
        // its own block, so "before", "inner", "deep", "after" and the bare "tail" each make one,
        // in page order.
        QTest::newRow("nested blocks keep their text's order")
            << QByteArray("<div>before<div>inner<section>deep</section></div>after</div>tail")
            << QStringList{"block", "text:before", "/block", "block", "text:inner", "/block", "block", "text:deep",
                           "/block", "block", "text:after", "/block", "block", "text:tail", "/block"};
        QTest::newRow("headings")
            << QByteArray("<h1>One</h1><h3>Three</h3><h6>Six</h6>")
            << QStringList{"heading 1", "text:One", "/block", "heading 3", "text:Three", "/block",
                           "heading 6", "text:Six", "/block"};
        // start="3" numbers the first item 3, and the nested <ul> gives depth 1 and a bullet.
        // value="10" renumbers its item, and the next follows as 11. A second paragraph in one
        // item gets "item 0 " with an empty marker: only an item's first block carries its number.
        QTest::newRow("lists: numbers from start and value, depth by nesting")
            << QByteArray("<ol start=\"3\"><li>three</li><li>four<ul><li>dot</li></ul></li>"
                          "<li value=\"10\">ten</li><li>eleven</li></ol><ul><li><p>para</p><p>more</p></li></ul>")
            << QStringList{"item 0 3. ", "text:three", "/block", "item 0 4. ", "text:four", "/block",
                           "item 1 \u2022 ", "text:dot", "/block", "item 0 10. ", "text:ten", "/block",
                           "item 0 11. ", "text:eleven", "/block", "item 0 \u2022 ", "text:para", "/block",
                           "item 0 ", "text:more", "/block"};
        // value 27 gives "aa", one past z. type="I" with start 4 gives IV and then V. type="i"
        // with start 0 comes out as the digit "0.", since roman numerals have no zero.
        QTest::newRow("lists numbered in letters and roman numerals")
            << QByteArray("<ol type=\"a\"><li>a</li><li value=\"27\">aa</li></ol><ol type=\"I\" start=\"4\"><li>iv</li>"
                          "<li>v</li></ol><ol type=\"i\" start=\"0\"><li>zero</li></ol>")
            << QStringList{"item 0 a. ", "text:a", "/block", "item 0 aa. ", "text:aa", "/block", "item 0 IV. ",
                           "text:iv", "/block", "item 0 V. ", "text:v", "/block", "item 0 0. ", "text:zero", "/block"};
        // The caption comes first, as a plain block. "cell C R" gives the column and row span:
        // colspan 2 is "cell 2 1" and rowspan 2 is "cell 1 2". Trailing cells that are empty or
        // hold only whitespace are left out, and so is the empty last row. An empty cell before a
        // filled one stays, as "cell 1 1" with no block.
        QTest::newRow("a table: spans, trailing empty cells and rows left out")
            << QByteArray("<table><caption>Cap</caption><tr><th colspan=\"2\">h</th><td></td></tr>"
                          "<tr><td></td><td rowspan=\"2\">b</td><td> </td></tr><tr></tr></table>")
            << QStringList{"block", "text:Cap", "/block", "table", "row", "cell 2 1", "block", "text:h", "/block",
                           "/cell", "/row", "row", "cell 1 1", "/cell", "cell 1 2", "block", "text:b", "/block",
                           "/cell", "/row", "/table"};
        // A table whose every cell is whitespace records nothing, not even "table"; reading goes
        // on to the paragraph.
        QTest::newRow("an empty table gives nothing")
            << QByteArray("<table><tr><td> </td></tr></table><p>x</p>")
            << QStringList{"block", "text:x", "/block"};
        QTest::newRow("a table in a cell")
            << QByteArray("<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>")
            << QStringList{"table", "row", "cell 1 1", "table", "row", "cell 1 1", "block", "text:in", "/block",
                           "/cell", "/row", "/table", "/cell", "/row", "/table"};
        // The newline right after <pre> and the one before </pre> give nothing. Inside, spaces
        // stay, a tab becomes a "tab" event and each line end becomes a "br", so the blank line
        // gives two.
        QTest::newRow("pre: spaces, tabs and line ends as they are")
            << QByteArray("<pre>\n  a  b\n\tc\n\nd\n</pre>")
            << QStringList{"code", "text:  a  b", "br", "tab", "text:c", "br", "br", "text:d", "/block"};
        // Every block inside a blockquote is recorded as "quote", so the <p> and the bare "said"
        // after it make two.
        QTest::newRow("blockquote")
            << QByteArray("<blockquote><p>quoted</p>said</blockquote>")
            << QStringList{"quote", "text:quoted", "/block", "quote", "text:said", "/block"};
        // A break becomes "br", and the spaces after it are dropped ("  b" gives "b"). The two
        // breaks at the paragraph's end give no event.
        QTest::newRow("breaks; a block's last one shows nothing")
            << QByteArray("<p>a<br>  b<br/><br></p>")
            << QStringList{"block", "text:a", "br", "text:b", "/block"};
        // strong reads as bold and em as italic, and the space after </em> stays on the italic
        // run. A link's text splits where its style changes, and each part keeps "@" and the href.
        // The img's alt text gives no event.
        QTest::newRow("bold, italic, links; a picture's alt text is not the page's")
            << QByteArray("<p><strong>s</strong><em>e</em> <a href=\"http://x/\">go <i>on</i></a>"
                          "<img alt=\"a picture\" src=\"p.png\"></p>")
            << QStringList{"block", "text:*s", "text:_e ", "text:go @http://x/", "text:_on@http://x/", "/block"};
        // Named, decimal and hexadecimal references are all decoded. &nbsp; stays U+00A0 and is
        // not folded as whitespace. The references 147 and 148 come out as U+201C and U+201D, as
        // the expected text shows.
        QTest::newRow("entities")
            << QByteArray("<p>&amp; &lt;&gt; &eacute;&#233;&#x263A; &hellip;&nbsp;x &#147;q&#148;</p>")
            << QStringList{"block", "text:& <> \u00e9\u00e9\u263a \u2026\u00a0x \u201cq\u201d", "/block"};
        // A new <p> ends the open one, <ul> ends the open paragraph, and each <li> ends the item
        // before it; every word still gets its block.
        QTest::newRow("tag soup: unclosed paragraphs and list items")
            << QByteArray("<p>one<p>two<ul><li>a<li>b</ul>")
            << QStringList{"block", "text:one", "/block", "block", "text:two", "/block", "item 0 \u2022 ",
                           "text:a", "/block", "item 0 \u2022 ", "text:b", "/block"};
        // libxml2 closes the <i> at </b>: every word stays, in order.
        QTest::newRow("tag soup: misnested bold and italic")
            << QByteArray("<p><b>x<i>y</b>z</i> w</p>")
            << QStringList{"block", "text:*x", "text:*_y", "text:z w", "/block"};
        QTest::newRow("text after the end of the page")
            << QByteArray("<html><body><p>in</p></body></html>after")
            << QStringList{"block", "text:in", "/block", "block", "text:after", "/block"};
        // Note references become "ref:N" in place of their marks. The endnotes section moves to
        // the end as "notes", without its <hr>, and each note opens with "ref:N" while its text
        // gains a leading space. Back links are dropped, whether marked by role doc-backlink or by
        // class footnote-back. The second item has no role and still becomes note 2.
        QTest::newRow("notes: DPUB-ARIA's references and endnotes, their back links left out")
            << QByteArray("<p>Claim<a href=\"#fn1\" role=\"doc-noteref\"><sup>1</sup></a> and"
                          " <a href=\"#fn2\" class=\"footnote-ref\">[2]</a>.</p>"
                          "<section role=\"doc-endnotes\"><hr/><ol>"
                          "<li id=\"fn1\" role=\"doc-endnote\"><p>First.<a href=\"#fnref1\" role=\"doc-backlink\">\u21a9</a></p></li>"
                          "<li id=\"fn2\"><p>Second <em>one</em>.<a href=\"#fnref2\" class=\"footnote-back\">\u21a9</a></p></li>"
                          "</ol></section>")
            << QStringList{"block", "text:Claim", "ref:1", "text: and ", "ref:2", "text:.", "/block",
                           "notes", "note:1", "block", "ref:1", "text: First.", "/block", "/note",
                           "note:2", "block", "ref:2", "text: Second ", "text:_one", "text:.", "/block", "/note",
                           "/notes"};
        // The "*" mark becomes "ref:1" just as a number would. The footnote aside moves to the
        // notes. The rearnote, which nothing references, still becomes note 2. The aside without
        // epub:type stays in the body as an ordinary block.
        QTest::newRow("notes: EPUB's asides, a sign for a mark, an unreferenced one")
            << QByteArray("<p>See<a epub:type=\"noteref\" href=\"#n1\">*</a>.</p>"
                          "<aside epub:type=\"footnote\" id=\"n1\"><p>Starred.</p></aside>"
                          "<aside epub:type=\"rearnote\"><p>Alone.</p></aside><aside><p>A sidebar.</p></aside>")
            << QStringList{"block", "text:See", "ref:1", "text:.", "/block", "block", "text:A sidebar.", "/block",
                           "notes", "note:1", "block", "ref:1", "text: Starred.", "/block", "/note",
                           "note:2", "block", "ref:2", "text: Alone.", "/block", "/note", "/notes"};
        // Each mark and its target link to each other, by name or by id, and that alone makes a
        // note. Note 1's second paragraph stays in note 1 without a ref. The brackets around the
        // third mark go with it, and that note's second back link, "its words", joins the text as
        // one plain run. "After." stays in the body.
        QTest::newRow("notes by their links: LibreOffice's and Word's anchors that point at each other")
            << QByteArray("<p>One<a class=\"sdfootnoteanc\" name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup></a>"
                          " two<a href=\"#_ftn2\" name=\"_ftnref2\"><span>[2]</span></a>"
                          " three<a href=\"#fn-3\" id=\"fn-3-back\">[3]</a>.</p>"
                          "<div id=\"sdfootnote1\"><p><a class=\"sdfootnotesym\" name=\"sdfootnote1sym\""
                          " href=\"#sdfootnote1anc\">1</a>First.</p><p>Its second paragraph.</p></div>"
                          "<div id=\"ftn2\"><p><a href=\"#_ftnref2\" name=\"_ftn2\">[2]</a> Second.</p></div>"
                          "<article id=\"fn-3\"><p>[<a href=\"#fn-3-back\">3</a>] Third, <a href=\"#fn-3-back\">its"
                          " words</a>.</p></article><p>After.</p>")
            << QStringList{"block", "text:One", "ref:1", "text: two", "ref:2", "text: three", "ref:3", "text:.", "/block",
                           "block", "text:After.", "/block",
                           "notes", "note:1", "block", "ref:1", "text: First.", "/block", "block",
                           "text:Its second paragraph.", "/block", "/note",
                           "note:2", "block", "ref:2", "text: Second.", "/block", "/note",
                           "note:3", "block", "ref:3", "text: Third, its words.", "/block", "/note", "/notes"};
        // The footnote table becomes note 1 with no table events. Its label cell, which holds the
        // back link, is dropped, and only "The note." remains.
        QTest::newRow("notes by their links: docutils' notes laid out as tables")
            << QByteArray("<p>Text <a class=\"footnote-reference\" href=\"#n1\" id=\"footnote-reference-1\">[1]</a>.</p>"
                          "<table class=\"docutils footnote\" id=\"n1\"><colgroup><col/><col/></colgroup><tbody><tr>"
                          "<td class=\"label\"><a class=\"fn-backref\" href=\"#footnote-reference-1\">[1]</a></td>"
                          "<td>The note.</td></tr></tbody></table>")
            << QStringList{"block", "text:Text ", "ref:1", "text:.", "/block",
                           "notes", "note:1", "block", "ref:1", "text: The note.", "/block", "/note", "/notes"};
        // Contents entry and heading link to each other; "9" points at a heading; "8" points at a
        // paragraph with no link back; "top" points at nothing; and "7" points at the "8" link,
        // which points elsewhere. Each stays an ordinary link, and a following space joins the
        // link's run ("8 @#p8").
        QTest::newRow("links that make no notes: contents, back to top, words, a heading, no link back")
            << QByteArray("<ul><li><a href=\"#s1\" id=\"t1\">Part one</a></li></ul>"
                          "<h2 id=\"s1\"><a href=\"#t1\">Part one</a></h2>"
                          "<p>See <a id=\"r9\" href=\"#h9\">9</a>, <a id=\"r8\" href=\"#p8\">8</a>"
                          " and <a href=\"#top\">top</a>.</p>"
                          "<h3 id=\"h9\"><a href=\"#r9\">9</a> Nine</h3><p id=\"p8\">Eight.</p>"
                          "<p>Text <a name=\"x7\" href=\"#r8\">7</a></p>")
            << QStringList{"item 0 \u2022 ", "text:Part one@#s1", "/block", "heading 2", "text:Part one@#t1",
                           "/block", "block", "text:See ", "text:9@#h9", "text:, ", "text:8 @#p8", "text:and ",
                           "text:top@#top", "text:.", "/block", "heading 3", "text:9 @#r9", "text:Nine", "/block",
                           "block", "text:Eight.", "/block", "block", "text:Text ", "text:7@#r8", "/block"};
        // The rt reading and the rp parentheses give nothing, and the base character joins the "!"
        // in one run.
        QTest::newRow("a ruby's readings are not read")
            << QByteArray("<p><ruby>\u6f22<rp>(</rp><rt>kan</rt><rp>)</rp></ruby>!</p>")
            << QStringList{"block", "text:\u6f22!", "/block"};
    }
    // The meta in front fixes the charset, so these rows check structure only. Comparing whole
    // lists checks the order and count of events, not just their presence.
    void events()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, events);
        const QString file = write(QStringLiteral("events.html"), "<meta charset=\"utf-8\">" + html);
        StyledSink sink;
        read_html(file, sink);
        QCOMPARE(sink.events, events);
    }

    // The name's extension picks HTML or XHTML rules. text is all that extractDocumentText must
    // return for the page.
    void charsets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The three bytes before <p> are the row's UTF-8 mark; they are not part of the text, and
        // the rest reads as UTF-8.
        QTest::newRow("UTF-8 mark") << "a.html" << QByteArray("\xEF\xBB\xBF<p>caf\xC3\xA9</p>") << "caf\u00e9";
        // Each UTF-16 unit goes in as two bytes after its order mark, low byte first in le and
        // high byte first in be. So U+0416 adds 0x16 0x04 to le and 0x04 0x16 to be.
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (const QChar c : QStringLiteral("<p>\u0416x</p>")) {
            le += char(c.unicode() & 0xFF);
            le += char(c.unicode() >> 8);
            be += char(c.unicode() >> 8);
            be += char(c.unicode() & 0xFF);
        }
        QTest::newRow("UTF-16LE mark") << "a.html" << le << "\u0416x";
        QTest::newRow("UTF-16BE mark") << "a.html" << be << "\u0416x";
        // Both the unquoted label and the .htm name count.
        QTest::newRow("meta charset") << "a.htm" << QByteArray("<meta charset=windows-1251><p>\xCF\xF0</p>")
                                      << "\u041f\u0440";
        // The charset comes from the content attribute of an http-equiv meta.
        QTest::newRow("meta http-equiv")
            << "a.html"
            << QByteArray("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-2\">"
                          "</head><p>\xB1</p>")
            << "\u0105";
        // With the UTF-8 mark present, the meta's windows-1251 is ignored, and C3 A9 reads as é.
        QTest::newRow("the mark wins over the meta")
            << "a.html" << QByteArray("\xEF\xBB\xBF<meta charset=\"windows-1251\"><p>\xC3\xA9</p>") << "\u00e9";
        // The meta inside the comment names no charset, so the page falls back to windows-1252,
        // where 0x93 and 0x94 give curly quotes.
        QTest::newRow("a meta in a comment does not count")
            << "a.html" << QByteArray("<!-- <meta charset=\"utf-8\"> --><p>\x93q\x94</p>") << "\u201cq\u201d";
        QTest::newRow("windows-1252 without a charset") << "a.html" << QByteArray("<p>\x93quoted\x94</p>")
                                                        << "\u201cquoted\u201d";
        // A label that names no known charset counts as none, so the page is read as windows-1252.
        QTest::newRow("an unknown label: windows-1252")
            << "a.html" << QByteArray("<meta charset=\"no-such-set\"><p>\x93</p>") << "\u201c";
        // The 1100 spaces push the meta past the first 1024 bytes, where it is not looked for. C3
        // A9 is then read as UTF-8, giving é.
        QTest::newRow("a meta after the first 1024 bytes does not count")
            << "a.html" << QByteArray("<p>" + QByteArray(1100, ' ') + "</p><meta charset=\"windows-1251\"><p>\xC3\xA9</p>")
            << "\u00e9";
        // A late meta naming UTF-8 is not followed either: 0x93 and 0x94 are not UTF-8, so the
        // page is read as windows-1252.
        QTest::newRow("a meta after the first 1024 bytes, bytes not UTF-8")
            << "a.html" << QByteArray("<p>" + QByteArray(1100, ' ') + "</p><meta charset=\"utf-8\"><p>\x93q\x94</p>")
            << "\u201cq\u201d";
        // An early meta wins even over bytes that are valid UTF-8: C3 A9 in windows-1252 is "Ã©".
        QTest::newRow("the meta wins over bytes that are UTF-8")
            << "a.html" << QByteArray("<meta charset=\"windows-1252\"><p>\xC3\xA9</p>") << "\u00c3\u00a9";
        QTest::newRow("a plain ASCII page") << "a.html" << QByteArray("<p>plain &amp; simple</p>") << "plain & simple";
        // The first non-ASCII bytes come after 5000 a's, past 1024 bytes, and are still found to
        // be UTF-8. The two paragraphs are joined by one newline.
        QTest::newRow("UTF-8 first met past 1024 bytes")
            << "a.html" << QByteArray("<p>" + QByteArray(5000, 'a') + "</p><p>\xD0\x96\xD0\xB8</p>")
            << QString(5000, QLatin1Char('a')) + "\n\u0416\u0438";
        // The iso-8859-1 label reads as windows-1252, so 0x80 is the euro sign.
        QTest::newRow("latin-1 means windows-1252") << "a.html" << QByteArray("<meta charset=iso-8859-1><p>\x80</p>")
                                                    << "\u20ac";
        // In .xhtml the XML declaration's encoding decides, so 0xE1 in ISO-8859-7 is U+03B1.
        QTest::newRow("xhtml: the XML declaration")
            << "a.xhtml" << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><html><body><p>\xE1</p></body></html>")
            << "\u03b1";
        // An .xhtml file without a declaration reads as UTF-8, not as windows-1252.
        QTest::newRow("xhtml without a declaration: UTF-8")
            << "a.xhtml" << QByteArray("<html><body><p>\xC3\xA9</p></body></html>") << "\u00e9";
    }
    // Pages that name no charset: the bytes tell, UTF-8 where they are
    // UTF-8, else the detector's guess. text is written in codec, alone or
    // after an XML declaration naming no encoding.
    void undeclaredCharsets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("text");
        const QString chinese = QStringLiteral("\u60a8\u60f3\u8981\u7684\u4e1c\u897f\u90fd\u5728\u8fd9\u91cc\uff0c"
                                               "\u6211\u4eec\u7684\u57ce\u5e02\u6709\u5f88\u591a\u4eba\u559c\u6b22"
                                               "\u5728\u516c\u56ed\u91cc\u6563\u6b65\u548c\u8bfb\u4e66\u3002");
        const QString russian = QStringLiteral("\u0412\u044b \u0445\u043e\u0442\u0438\u0442\u0435 \u0447\u0438\u0442\u0430\u0442\u044c "
                                               "\u044d\u0442\u0443 \u0441\u0442\u0440\u0430\u043d\u0438\u0446\u0443 \u043d\u0430 "
                                               "\u0440\u0443\u0441\u0441\u043a\u043e\u043c \u044f\u0437\u044b\u043a\u0435, "
                                               "\u0438 \u043e\u043d\u0430 \u0434\u043e\u043b\u0436\u043d\u0430 "
                                               "\u0431\u044b\u0442\u044c \u043f\u043e\u043d\u044f\u0442\u043d\u0430.");
        const QString greek = QStringLiteral("\u0397 \u03b3\u03bb\u03ce\u03c3\u03c3\u03b1 \u03bc\u03b1\u03c2 "
                                             "\u03b5\u03af\u03bd\u03b1\u03b9 \u03c0\u03b1\u03bb\u03b9\u03ac.");
        const QString japanese = QStringLiteral("\u3053\u306e\u30da\u30fc\u30b8\u306f\u65e5\u672c\u8a9e\u3067"
                                                "\u66f8\u304b\u308c\u3066\u3044\u307e\u3059\u3002\u79c1\u305f\u3061"
                                                "\u306f\u6771\u4eac\u306b\u4f4f\u3093\u3067\u3044\u307e\u3059\u3002");
        QTest::newRow("UTF-8 Chinese") << "a.html" << QByteArray("UTF-8") << chinese;
        QTest::newRow("UTF-8 Russian") << "a.html" << QByteArray("UTF-8") << russian;
        QTest::newRow("UTF-8 Greek") << "a.html" << QByteArray("UTF-8") << greek;
        // The legacy-codec rows give bytes that are not UTF-8, so their text depends on the
        // detector's guess.
        QTest::newRow("windows-1251 Russian") << "a.html" << QByteArray("windows-1251") << russian;
        QTest::newRow("GBK Chinese") << "a.html" << QByteArray("GBK") << chinese;
        QTest::newRow("Shift_JIS Japanese") << "a.html" << QByteArray("Shift_JIS") << japanese;
        QTest::newRow("xhtml, UTF-8") << "a.xhtml" << QByteArray("UTF-8") << russian;
        QTest::newRow("xhtml, windows-1251") << "a.xhtml" << QByteArray("windows-1251") << russian;
    }
    void undeclaredCharsets()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, codec);
        QFETCH(QString, text);
        // codecForName returns null for a name this Qt build does not know; the row then stops at
        // QVERIFY before fromUnicode is called.
        QTextCodec *c = QTextCodec::codecForName(codec);
        QVERIFY(c);
        // XHTML rows open with an XML declaration that names no encoding, so the bytes still
        // decide.
        const QByteArray start = name.endsWith(QLatin1String(".xhtml")) ? QByteArray("<?xml version=\"1.0\"?>") : QByteArray();
        // The title sits in <head>, and comparing against text alone shows the title is not
        // extracted.
        const QByteArray bytes = start + "<html><head><title>t</title></head><body><p>" + c->fromUnicode(text) + "</p></body></html>";
        QCOMPARE(extractDocumentText(write(name, bytes)), text);
    }

    void charsets()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(extractDocumentText(write(name, bytes)), text);
    }

    // 100,000 nested divs: no recursion, every word kept.
    void deepNesting()
    {
        const int depth = 100000;
        QByteArray html = "<p>top</p>";
        // Here 100,000 nested divs surround "deep", and "after" follows outside all of them.
        html += QByteArray("<div>").repeated(depth) + "deep" + QByteArray("</div>").repeated(depth) + "after";
        // The 100,000 <b><i> pairs are never closed. Inline styles open no block, so "styled"
        // joins "after" with no newline between them.
        html += QByteArray("<b><i>").repeated(depth) + "styled";
        // Blocks are separated by one newline: "top", "deep", and then "after" and "styled" in one
        // block.
        QCOMPARE(extractDocumentText(write(QStringLiteral("deep.html"), html)), QStringLiteral("top\ndeep\nafterstyled"));
        // Past ten thousand levels the elements' blocks are not told apart;
        // past a million the page fails.
        const QByteArray blocks = QByteArray("<div>a").repeated(20000) + "<p>b<br>c";
        // The page nests 20,000 divs, each starting with "a", and then holds a paragraph with a
        // break.
        const QString text = extractDocumentText(write(QStringLiteral("blocks.html"), blocks));
        // Every "a" is kept, even past the depth where blocks are no longer told apart.
        QCOMPARE(text.count(QLatin1Char('a')), 20000);
        // The deepest a's run together and into "b", since no newline separates them past the
        // limit. The break still gives "\n" before "c".
        QVERIFY(text.endsWith(QLatin1String("aab\nc")));
        // There is at most one newline per level up to ten thousand, plus the break's, which makes
        // 10001.
        QVERIFY(text.count(QLatin1Char('\n')) > 9000 && text.count(QLatin1Char('\n')) <= 10001);
        RecordingSink sink;
        try {
            // The page holds 1,000,001 unclosed <b> tags, one past a million levels. read_html
            // must throw ExtractionError; QFAIL marks the test failed if it returns.
            read_html(write(QStringLiteral("deeper.html"), QByteArray("<b>").repeated(1000001)), sink);
            QFAIL("a million levels were read");
        } catch (const ExtractionError &e) {
            QCOMPARE(e.reason(), QStringLiteral("the page nests its elements more than a million deep"));
        }
    }

    void cutShortReadsWhatItHas()
    {
        // The page ends inside the third cell. Everything up to that point is read, "thr"
        // included, with each cell's text on its own line.
        QCOMPARE(extractDocumentText(write(QStringLiteral("cut.html"), "<p>one</p><table><tr><td>two</td><td>thr")),
                 QStringLiteral("one\ntwo\nthr"));
    }

    void tooLargeIsRefused()
    {
        const QString file = tmp.filePath(QStringLiteral("large.html"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 256 << 20 is 268,435,456 bytes, and one more byte puts the file just over the limit.
        QVERIFY(f.resize((qint64(256) << 20) + 1)); // sparse: nothing is written
        f.close();
        RecordingSink sink;
        try {
            read_html(file, sink);
            QFAIL("a page over 256 MiB was read");
        } catch (const ExtractionError &e) {
            QCOMPARE(e.reason(), QStringLiteral("the page is too large (over 256 MiB)"));
        }
        // Nothing was recorded, because the size is refused before any event reaches the sink.
        QVERIFY(sink.events.isEmpty());
    }
};

QTEST_MAIN(TestHtml)
#include "test_html.moc"
