// quodex-write-fixtures FOLDER: writes a set of sample documents made by the
// test fixture builders into FOLDER. They are the seeds of the fuzzers
// (scripts/fuzz) and the originals that the mutation run breaks
// (tests/mutation/run), so both start from documents the tests trust.

#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "fixtures.h"
#include "../rtf_libreoffice_sample.h"

namespace {

// Every rule of the DOCX reader once: a table with a nested table, a text box
// in AlternateContent, tracked changes, both kinds of field, breaks, symbols
// and a footnote reference.
const char kRichBody[] = R"(
<w:p><w:r><w:t xml:space="preserve">Title &amp; intro </w:t></w:r><w:r><w:tab/><w:t>after tab</w:t></w:r></w:p>
<w:p/>
<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/></w:tblGrid>
 <w:tr><w:tc><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc>
  <w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>
</w:tbl>
<w:p><w:r><w:t>anchor</w:t></w:r><w:r><mc:AlternateContent>
 <mc:Choice Requires="wps"><w:drawing><wp:inline><a:graphic><a:graphicData><wps:wsp><wps:txbx>
  <w:txbxContent><w:p><w:r><w:t>in the box</w:t></w:r></w:p></w:txbxContent>
 </wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice>
 <mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>in the box</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict></mc:Fallback>
</mc:AlternateContent></w:r></w:p>
<w:p><w:ins><w:r><w:t>inserted</w:t></w:r></w:ins><w:del><w:r><w:delText>deleted</w:delText></w:r></w:del>
 <w:moveTo><w:r><w:t> moved</w:t></w:r></w:moveTo><w:moveFrom><w:r><w:t>gone</w:t></w:r></w:moveFrom></w:p>
<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>
 <w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>
 <w:fldSimple w:instr="NUMPAGES"><w:r><w:t> of 9</w:t></w:r></w:fldSimple></w:p>
<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type="page"/><w:cr/><w:t>c</w:t><w:noBreakHyphen/><w:softHyphen/>
 <w:sym w:font="Symbol" w:char="00E9"/><w:sym w:font="Wingdings" w:char="F04A"/></w:r>
 <w:hyperlink><w:r><w:t> link</w:t></w:r></w:hyperlink><w:smartTag><w:r><w:t> tag</w:t></w:r></w:smartTag>
 <w:r><w:footnoteReference w:id="1"/></w:r></w:p>
<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:r><w:t>content control</w:t></w:r></w:p></w:sdtContent></w:sdt>
<w:customXml><w:p><w:r><w:t>custom xml</w:t></w:r></w:p></w:customXml>
<w:sectPr/>
)";

// The footnotes part for rich.docx holds two entries. One is a separator entry with the negative
// id -1. The other is note 1, the id that the footnoteReference at the end of kRichBody names.
const char kFootnotes[] = R"(
<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
<w:footnote w:id="1"><w:p><w:r><w:t>the footnote</w:t></w:r></w:p></w:footnote>
)";

// The endnotes part for rich.docx, passed through rich.endnotesXml. It holds one endnote with id 1
// and a single paragraph of text.
const char kEndnotes[] = R"(
<w:endnote w:id="1"><w:p><w:r><w:t>the endnote</w:t></w:r></w:p></w:endnote>
)";

// Every rule of the HTML walker once: skipped elements, nested blocks,
// lists, a table with spans, preformatted text, styles, entities, soup.
const char kRichHtml[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>T</title>
<style>p{}</style><script>var a = "<p>";</script></head><body>
<h1>Heading &amp; more</h1><div>before<div>inner</div>after</div>
<ol start="3" type="i"><li>three<ul><li>dot</li></ul><li value="9">nine</ol>
<table><caption>cap</caption><tr><th colspan="2">h</th><td></td></tr><tr><td rowspan="2">a<td>b</table>
<pre>
  pre	tab
line</pre><blockquote><p>quoted</blockquote><p><b>bold<i>both</b>it</i> <a href="x">link</a><br>next
&eacute;&#147;&#x263A;<img alt="pic"><ruby>kan<rt>reading</rt></ruby><p>unclosed
</body></html>)";
// The RTF reader's other rules: code pages by the document and by fonts, a
// double-byte one, \u with its fallbacks, skipped destinations, \bin, a
// nested table and a field.
const char kCodePagesRtf[] =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial Cyr;}{\\f1\\fcharset128 MS Mincho;}"
    "{\\f2\\fcharset2 Symbol;}}{\\stylesheet{\\s1\\outlinelevel0 heading 1;}}{\\info{\\title t}}\n"
    "\\pard\\s1 \\'cf\\'f0\\'e8\\par\\pard {\\f1 \\'82\\'a0\\'83A}{\\f2 abg}\\uc2\\u26085\\'93\\'fa\\uc1\\u233?\\par"
    "{\\pict\\bin4 }}}}}{\\*\\unknown x}{\\header h}"
    "\\pard\\intbl\\itap1 out\\cell\\pard\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd\\cellx1\\nestrow}"
    "{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell{\\trowd\\cellx2\\row}"
    "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt link}}\\chftn{\\footnote n}\\par}";

// An AbiWord document and a FictionBook: headings, spans, a list, a table,
// a note and a link, for librevenge's readers.
const char kRichAbiWord[] = R"(<p style="Heading 1">A Title</p>
<p>Plain <c props="font-weight:bold">bold</c> and <c props="font-style:italic">italic</c><field type="footnote_ref" footnote-id="1"/><foot footnote-id="1"><p><field type="footnote_anchor" footnote-id="1"/>The note.</p></foot>.</p>
<p>See <a xlink:href="http://example.com/">the site</a>.</p>
<p level="1" listid="1" props="list-style:Bullet List"><field type="list_label"/>one</p>
<p level="1" listid="1" props="list-style:Bullet List"><field type="list_label"/>two</p>
<table props="table-column-props:1in/1in/"><cell props="left-attach:0; right-attach:1; top-attach:0; bot-attach:1"><p>A1</p></cell><cell props="left-attach:1; right-attach:2; top-attach:0; bot-attach:1"><p>B1</p></cell></table>
)";
// The FictionBook body has a top-level title and a section with its own title. It adds bold and
// italic runs, a note link to "#n1", and a table whose second row has one cell spanning both
// columns. Fixtures::fictionBook joins it with kBookNotes.
const char kBookBody[] = R"(<title><p>Chapter One</p></title>
<section><title><p>Part A</p></title>
<p>Plain <strong>bold</strong> and <emphasis>italic</emphasis><a l:href="#n1" type="note">1</a>.</p>
<table><tr><th>A1</th><th>B1</th></tr><tr><td colspan="2">wide</td></tr></table>
</section>
)";
// The notes body holds the section with id n1. It is the target of the l:href="#n1" link in
// kBookBody, so the note link resolves inside the same book.
const char kBookNotes[] = R"(<section id="n1"><title><p>1</p></title><p>The note.</p></section>
)";

} // namespace

// Exits with status 2 on a wrong argument count and 1 when the folder cannot be made or any
// fixture fails. It exits with 0 only after every writer in the chain has succeeded.
int main(int argc, char **argv)
{
    // QPdfWriter needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is built only after QT_QPA_PLATFORM is set, because the platform plugin is
    // chosen when QGuiApplication is constructed. A value already in the environment is left as it
    // is, so a caller can still pick another platform. The application must exist before the PDF
    // writers run.
    QGuiApplication app(argc, argv);
    // Exactly one argument, the output folder, is accepted. No argument or extra arguments print
    // the usage line and exit with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: quodex-write-fixtures FOLDER\n");
        return 2;
    }
    // The folder argument is decoded with the local 8-bit encoding, the same encoding the error
    // message below prints back with %s.
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates any missing parent folders and returns true when the folder already
    // exists. Running the tool again into the same folder therefore gets past this check.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "quodex-write-fixtures: cannot create %s\n", argv[1]);
        return 1;
    }
    // Turns a fixture's file name into its path inside the output folder. For example,
    // "one-page.pdf" becomes FOLDER/one-page.pdf. The lambda captures dir by reference, and dir
    // outlives every call.
    const auto at = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };

    // Each string becomes one page of three-pages.pdf. The first page carries an embedded newline,
    // so that page holds two lines of text.
    const QStringList threePages = {
        QStringLiteral("First page\nwith two lines"),
        QStringLiteral("Second page: numbers 1 2 3, punctuation ;:!?"),
        QStringLiteral("Third and last page"),
    };
    QStringList longPage;
    for (int i = 0; i < 40; ++i)
        longPage << QStringLiteral("Line %1 of a full page of running text, long enough to wrap.").arg(i);

    // These options carry the footnotes and endnotes parts. They are used only for rich.docx,
    // whose body references footnote 1.
    Fixtures::DocxOptions rich;
    rich.footnotesXml = kFootnotes;
    rich.endnotesXml = kEndnotes;
    // The main document part is moved to "content/main body.xml", a path with a folder and a space
    // in its name. Only elsewhere.docx uses these options, with a single paragraph as its body.
    Fixtures::DocxOptions elsewhere;
    elsewhere.mainPart = QStringLiteral("content/main body.xml");

    // The writers are joined with &&, so the chain stops at the first one that returns false.
    // Fixtures after that point are not written, and ok is true only when every file was written.
    const bool ok =
        Fixtures::writePdf(at("one-page.pdf"), {QStringLiteral("Hello, world.")})
        && Fixtures::writePdf(at("three-pages.pdf"), threePages)
        && Fixtures::writePdf(at("blank-and-text.pdf"), {QString(), QStringLiteral("after a blank page")})
        && Fixtures::writePdf(at("letters.pdf"), {QStringLiteral("Grüße, café, naïve, Ελληνικά, Кириллица")})
        && Fixtures::writePdf(at("long-page.pdf"), {longPage.join(QLatin1Char('\n'))})
        && Fixtures::writeLockedPdf(at("locked.pdf"), {QStringLiteral("secret")})
        && Fixtures::writeCopyForbiddenPdf(at("copy-forbidden.pdf"), {QStringLiteral("no copying")})
        && Fixtures::writeMixedPdf(at("scanned.pdf"), {{QStringLiteral("Hello, world."), true}})
        && Fixtures::writeDocx(at("paragraphs.docx"),
                               {QStringLiteral("A"), QString(), QStringLiteral("B"), QStringLiteral("Grüße & <tags>")})
        && Fixtures::writeDocxXml(at("rich.docx"), kRichBody, rich)
        && Fixtures::writeFile(at("libreoffice.rtf"), kLibreOffice)
        && Fixtures::writeFile(at("codepages.rtf"), kCodePagesRtf)
        && Fixtures::writeDocxXml(at("elsewhere.docx"), Fixtures::wordParagraph(QStringLiteral("main part elsewhere")),
                                  elsewhere)
        && Fixtures::writeFile(at("rich.html"), kRichHtml)
        && Fixtures::writeFile(at("latin.htm"), "<p>\x93windows-1252\x94 caf\xe9</p>")
        && Fixtures::writeEpub(at("book.epub"), {Fixtures::xhtmlDocument("<h1>A Book</h1><p>First</p>"),
                                                 Fixtures::xhtmlDocument(kRichHtml)})
        && Fixtures::writeOpenDocument(at("paragraphs.odt"), {QStringLiteral("A"), QStringLiteral("Grüße & <tags>")})
        && Fixtures::writeOpenDocument(at("cells.ods"), {QStringLiteral("1"), QStringLiteral("two")})
        && Fixtures::writeOpenDocument(at("slide.odp"), {QStringLiteral("Title"), QStringLiteral("Body")})
        && Fixtures::writeFile(at("rich.abw"), Fixtures::abiWordDocument(kRichAbiWord))
        && Fixtures::writeFile(at("book.fb2"), Fixtures::fictionBook(kBookBody, kBookNotes))
        && Fixtures::writeFile(at("sheet.wks"), Fixtures::lotusWorksheet({{QStringLiteral("Name"), QString(), QStringLiteral("Total")},
                                                                          {QStringLiteral("Apples"), QString(), QStringLiteral("42")}}))
        && Fixtures::writeFile(at("palm.pdb"), Fixtures::palmDoc({QStringLiteral("A Palm book."), QStringLiteral("Its end.")}));
    // Any failed writer gives status 1, the same status as a folder that cannot be created. Only
    // the usage error exits with 2.
    if (!ok) {
        std::fprintf(stderr, "quodex-write-fixtures: a fixture could not be written\n");
        return 1;
    }
    // Reached only when the folder exists and every fixture in the chain has been written.
    return 0;
}
