// The RTF reader: what it says of a document's groups, code pages, fields,
// notes, lists, headings and tables as events, the text form of a whole
// one, and what it does with hostile files (deep nesting, huge counts, a
// file cut short).
#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "recording_sink.h"
#include "rtf_libreoffice_sample.h"
#include "rtf_reader.h"

namespace {

// RecordingSink with a run's italics ("/") and link ("[target]") too, and
// whether a list item is numbered ("#").
class StyledSink : public RecordingSink {
public:
    // For an ordered list item, "#" is appended to the event the base class has just recorded for
    // the block.
    void beginBlock(const Doc::Block &b) override
    {
        RecordingSink::beginBlock(b);
        if (b.kind == Doc::BlockKind::ListItem && b.ordered)
            events.last() += QLatin1Char('#');
    }
    void text(const QString &t, const Doc::Style &s = Doc::Style()) override
    {
        events << QStringLiteral("text:") + (s.bold ? QStringLiteral("*") : QString())
                      + (s.italic ? QStringLiteral("/") : QString())
                      + (s.link.isEmpty() ? QString() : QLatin1Char('[') + s.link + QLatin1Char(']')) + t;
    }
};

// A document around body: fonts of several charsets, and a stylesheet whose
// style 1 is a heading by its outline level and style 2 by its name.
QByteArray document(const QByteArray &body, const QByteArray &header = "\\ansi\\ansicpg1252")
{
    // Wraps the body after the font table, colour table, stylesheet and info groups, and closes
    // the document's group after it. f2 and f4 are symbol fonts. In the characters rows, f3 gives
    // Cyrillic, f6 gives Greek, f1 gives code page 932 and f5 gives 936. The header defaults to
    // \ansi with code page 1252.
    return "{\\rtf1" + header + "\\deff0"
           "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fnil\\fcharset128 MS Mincho;}"
           "{\\f2\\ftech\\fcharset2 Symbol;}{\\f3\\fswiss\\fcharset204 Arial Cyr;}{\\f4\\fnil\\fcharset2 Wingdings;}"
           "{\\f5\\fnil\\fcharset134 SimSun;}{\\f6\\fnil\\fcharset161 Arial Greek;}}"
           "{\\colortbl;\\red0\\green0\\blue0;}"
           "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 Title One;}{\\s2 heading 2;}{\\*\\cs10 Default Paragraph Font;}}"
           "{\\info{\\title The title}{\\author Someone}}\n"
           + body + "}";
}

// Whether events nest as the sink's rules say: blocks hold no blocks or
// tables, tables rows, rows cells, cells blocks and tables, notes a note
// each time; and everything opened is closed.
bool wellFormed(const QStringList &events)
{
    // A stack of the kinds that are open. Headings and items are pushed as "block", so "/block"
    // closes them.
    QStringList open;
    // The kind is the first word, cut again at ':'. For example, "heading 1" gives "heading",
    // "text:ab" gives "text" and "/cell" gives "/cell".
    const auto kindOf = [](const QString &e) { return e.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0); };
    for (const QString &e : events) {
        const QString kind = kindOf(e);
        const QString in = open.isEmpty() ? QString() : open.last();
        if (kind == QLatin1String("block") || kind == QLatin1String("heading") || kind == QLatin1String("item")) {
            // A block may stand at the top level or in a cell or a note. It may not stand inside
            // another block, a table, a row, or directly in "notes".
            if (in == QLatin1String("block") || in == QLatin1String("table") || in == QLatin1String("row")
                || in == QLatin1String("notes"))
                return false;
            open << QStringLiteral("block");
        } else if (kind == QLatin1String("table")) {
            // A table may stand at the top level, in a cell or in a note.
            if (!in.isEmpty() && in != QLatin1String("cell") && in != QLatin1String("note"))
                return false;
            open << kind;
        } else if (kind == QLatin1String("row")) {
            if (in != QLatin1String("table"))
                return false;
            open << kind;
        } else if (kind == QLatin1String("cell")) {
            if (in != QLatin1String("row"))
                return false;
            open << kind;
        } else if (kind == QLatin1String("notes")) {
            // "notes" may only open with nothing else open.
            if (!open.isEmpty())
                return false;
            open << kind;
        } else if (kind == QLatin1String("note")) {
            if (in != QLatin1String("notes"))
                return false;
            open << kind;
        } else if (kind.startsWith(QLatin1Char('/'))) {
            // A closing event must match the innermost open kind exactly.
            if (open.isEmpty() || open.takeLast() != kind.mid(1))
                return false;
        } else if (in != QLatin1String("block")) {
            return false; // text, breaks and references only in a block
        }
    }
    // Anything still open at the end makes the sequence ill-formed.
    return open.isEmpty();
}

// The events of one plain paragraph holding the given events.
QStringList blockOf(const QStringList &inside)
{
    return QStringList{"block"} + inside + QStringList{"/block"};
}

} // namespace

class TestRtf : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    // Counts the files written, so that each write gets a new name (doc1.rtf, doc2.rtf, …) and
    // never overwrites an earlier file.
    int files = 0;

    QString write(const QByteArray &content)
    {
        const QString file = tmp.filePath(QStringLiteral("doc%1.rtf").arg(++files));
        // If the file cannot be written, the path is returned empty.
        if (!Fixtures::writeFile(file, content))
            return QString();
        return file;
    }

    // Writes the content to a new file and returns the events StyledSink records from it.
    QStringList eventsOf(const QByteArray &content)
    {
        StyledSink sink;
        read_rtf(write(content), sink);
        return sink.events;
    }

private slots:
    // A paragraph's text, in the code page of its document or its font.
    void characters_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // Each row's body is wrapped in document() with a closing \par and the row's own header.
        const auto row = [](const char *name, const QByteArray &body, const QString &text,
                            const QByteArray &header = "\\ansi\\ansicpg1252") {
            QTest::newRow(name) << document(body + "\\par", header) << text;
        };
        row("plain ASCII", "Hello, world.", "Hello, world.");
        // CR and LF in the source are not text. The space before "world" is kept.
        row("line ends are not text", "Hello,\r\n world.", "Hello, world.");
        row("escaped braces and backslash", "a\\{b\\}c\\\\d", "a{b}c\\d");
        // In code page 1252, \'e9 is é, \'93 and \'94 are curly quotes and \'80 is €.
        row("windows-1252 by default", "caf\\'e9 \\'93q\\'94 \\'80", u8"café “q” €");
        row("\\ansicpg1251", "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", u8"Привет", "\\ansi\\ansicpg1251");
        row("\\ansicpg1253", "\\'e1\\'e2", u8"αβ", "\\ansi\\ansicpg1253");
        row("\\mac", "\\'8e", u8"é", "\\mac");
        // Each font's charset applies within its own group. f3 decodes Cyrillic, and then f0
        // decodes \'e9 as é.
        row("font charset 204 then 0", "{\\f3 \\'cf\\'f0}{\\f0 \\'e9}", u8"Пр" "é");
        row("font charset 161", "{\\f6 \\'e1}", u8"α");
        // Two escapes together form one character (82 a0 → あ). A literal "A" can serve as the
        // trail byte after \'83, giving ア.
        row("932: lead and trail bytes together", "{\\f1 \\'82\\'a0\\'83A}", u8"あア");
        row("936: GBK", "{\\f5 \\'c4\\'e3\\'ba\\'c3}", u8"你好");
        // When the group ends, f3 ends with it. The second \'cf is decoded with the default f0 and
        // gives Ï.
        row("the font ends with its group", "{\\f3 \\'cf}\\'cf", u8"П" "Ï");
        // \plain switches back to the default font while still inside the group.
        row("\\plain returns to the default font", "{\\f3 \\'cf\\plain \\'cf}", u8"П" "Ï");
        row("\\u with \\uc1 (the default)", "caf\\u233?s", u8"cafés");
        row("\\u with \\uc0", "\\uc0\\u233 x", u8"éx");
        row("\\u with \\uc2, \\'hh each one", "\\uc2\\u26085\\'93\\'fa!", u8"日!");
        row("\\u negative", "\\u-3913?", QString(QChar(0xF0B7)));
        // -10179 + 65536 = 0xD83D and -8704 + 65536 = 0xDE00. This high and low surrogate pair
        // joins into U+1F600.
        row("\\u surrogate pair", "\\u-10179?\\u-8704?", u8"😀");
        row("\\uc ends with its group", "{\\uc2\\u233 ab}c\\u233 ?d", u8"écéd");
        row("\\u's fallback as \\'hh", "\\u233\\'e9x", u8"éx");
        // A whole control word such as \emdash counts as one skipped fallback unit.
        row("\\u's fallback as a control word", "\\u233\\emdash x", u8"éx");
        // In the Symbol font, a, b and g read as α, β and γ, and \'b7 reads as a bullet.
        row("Symbol font bytes", "{\\f2 abg\\'b7}", u8"αβγ•");
        row("Symbol font private use", "{\\f2 \\u-3913?}", u8"•");
        row("Wingdings", "{\\f4 \\'fc}", u8"✓");
        // \af2 makes Symbol the associated font. 61623 (U+F0B7) is therefore read as a bullet, and
        // \'3f is the skipped fallback.
        row("private use in the associated symbol font", "{\\rtlch\\af2 \\ltrch \\u61623\\'3f}", u8"•");
        // f3 is no symbol font, so U+F0B7 stays as it is.
        row("private use in no symbol font", "{\\af3 \\u61623\\'3f}", QString(QChar(0xF0B7)));
        row("character words", "a\\~b\\-c\\_d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote",
            u8"a\u00A0bc-d—–•‘’“”");
        // Unknown words are consumed along with their parameters and their delimiting space.
        row("unknown words give nothing", "a\\foo12 b\\bar c", "abc");
        // The \deleted group's content is dropped, while the space after the group is kept.
        row("deleted text is left out", "kept{\\deleted gone} too", "kept too");
    }
    void characters()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(convert_rtf_to_txt(write(rtf)), text);
    }

    // Destinations that are not the document's text are left out: the
    // tables of fonts, colours and styles, the information, pictures and
    // objects' data, headers and footers (as the DOCX reader does), any
    // \* destination not known, and \bin data.
    void skippedDestinations_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown \\* destination") << QByteArray("a{\\*\\unknowndest hidden {nested} text}b");
        QTest::newRow("picture") << QByteArray("a{\\pict\\wmetafile8 0a0b0c}b");
        QTest::newRow("shape's picture") << QByteArray("a{\\*\\shppict{\\pict 00}}{\\nonshppict{\\pict 00}}b");
        QTest::newRow("header and footer") << QByteArray("{\\header \\pard Head\\par}{\\footerr \\pard Foot\\par}a{\\headerf x}b");
        QTest::newRow("object's data") << QByteArray("{\\object\\objemb{\\*\\objclass Word}{\\*\\objdata 0102}{\\result a}}b");
        // \bin6 takes the six bytes after its delimiting space as data: "}}{{\}". The following
        // "}" closes \pict, so the braces inside the data never count as structure.
        QTest::newRow("binary data with braces") << QByteArray("a{\\pict\\bin6 }}{{\\}}b");
        QTest::newRow("generator, theme, data store")
            << QByteArray("{\\*\\generator Writer;}{\\*\\themedata 504b}{\\*\\datastore 01}a{\\*\\latentstyles x}b");
        QTest::newRow("bookmarks and index entries")
            << QByteArray("{\\*\\bkmkstart m}a{\\*\\bkmkend m}{\\xe {entry}}{\\*\\rsidtbl \\rsid1}b");
        // A font table appearing in the middle of the text is skipped as well.
        QTest::newRow("a second font table mid-text") << QByteArray("a{\\fonttbl{\\f9 Late;}}b");
    }
    void skippedDestinations()
    {
        QFETCH(QByteArray, body);
        // Every row must come out as one run "ab": the text on both sides of what is skipped
        // merges into one paragraph.
        QCOMPARE(eventsOf(document(body + "\\par")), blockOf({"text:ab"}));
    }

    // The events of paragraphs: runs with their style, breaks, fields,
    // headings, list items and tables.
    void events_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        // \par\par between the two paragraphs gives an empty block.
        QTest::newRow("paragraphs, an empty one")
            << QByteArray("\\pard One\\par\\par Two\\par")
            << blockOf({"text:One"}) + blockOf({}) + blockOf({"text:Two"});
        // The text after the last \par still becomes a paragraph when the document ends.
        QTest::newRow("the last paragraph without \\par") << QByteArray("One\\par Two")
                                                          << blockOf({"text:One"}) + blockOf({"text:Two"});
        // \tab and a literal tab character both give "tab", and \line and \page both give "br".
        QTest::newRow("tab, line, page and a literal tab")
            << QByteArray("a\\tab b\\line c\\page d\te")
            << blockOf({"text:a", "tab", "text:b", "br", "text:c", "br", "text:d", "tab", "text:e"});
        // \b0 and \plain end the bold and italic runs. Of the two spaces after \b0, the first is
        // the word's delimiter, so the run is " off ".
        QTest::newRow("bold and italic")
            << QByteArray("{\\b bold}{\\i it}\\b on\\b0  off \\i1 it\\plain plain\\par")
            << blockOf({"text:*bold", "text:/it", "text:*on", "text: off ", "text:/it", "text:plain"});
        // Adjacent groups with the same style merge into one run, "*ab".
        QTest::newRow("a run of one style across groups") << QByteArray("{\\b a}{\\b b}c\\par")
                                                          << blockOf({"text:*ab", "text:c"});
        // The HYPERLINK target in \fldinst becomes the link of the \fldrslt text. Underline is not
        // recorded by this sink.
        QTest::newRow("hyperlink field")
            << QByteArray("See {\\field{\\*\\fldinst {HYPERLINK \"https://example.com/a\" }}{\\fldrslt {\\ul the site}}}.\\par")
            << blockOf({"text:See ", "text:[https://example.com/a]the site", "text:."});
        // In RTF, "\\l" is a literal backslash followed by l, so the instruction reads HYPERLINK
        // \l "part2" and the link becomes "#part2".
        QTest::newRow("hyperlink to a bookmark")
            << QByteArray("{\\field{\\*\\fldinst HYPERLINK \\\\l \"part2\"}{\\fldrslt there}}\\par")
            << blockOf({"text:[#part2]there"});
        // Other fields give only their result text.
        QTest::newRow("another field's result")
            << QByteArray("Page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {3}}} of it\\par")
            << blockOf({"text:Page 3 of it"});
        // \outlinelevel0 and \outlinelevel2 give headings 1 and 3. \s1 gives heading 1 by its
        // style's outline level, and \s2 gives heading 2 by its name. \outlinelevel9 overrides \s1
        // and makes a body paragraph.
        QTest::newRow("headings by outline level and by style")
            << QByteArray("\\pard\\outlinelevel0 A\\par\\pard\\outlinelevel2 C\\par\\pard\\s1 S\\par"
                          "\\pard\\s2 N\\par\\pard\\s1\\outlinelevel9 Body\\par\\pard Plain\\par")
            << QStringList{"heading 1", "text:A", "/block", "heading 3", "text:C", "/block", "heading 1", "text:S",
                           "/block", "heading 2", "text:N", "/block"}
                   + blockOf({"text:Body"}) + blockOf({"text:Plain"});
        // \listtext supplies the label and \ilvl the level. Number labels are marked "#". The
        // Symbol \'b7 label is a bullet and is not numbered.
        QTest::newRow("list text as labels")
            << QByteArray("{\\listtext\\pard\\plain  1.\\tab}\\pard\\ls1\\ilvl0 One\\par"
                          "{\\listtext\\pard\\plain \\f2 \\'b7\\tab}\\pard\\ls2\\ilvl1 Dot\\par"
                          "\\pard\\ls1{\\listtext a)\\tab}\\ilvl2 Letter\\par\\pard After\\par")
            << QStringList{"item 0 1. #", "text:One", "/block", "item 1 • ", "text:Dot", "/block",
                           "item 2 a) #", "text:Letter", "/block"}
                   + blockOf({"text:After"});
        // A single letter such as "o" counts as a bullet, while "iv." counts as a number.
        QTest::newRow("a letter alone is a bullet")
            << QByteArray("{\\listtext\\f0 o\\tab}\\pard\\ls1 One\\par{\\listtext iv.\\tab}\\pard\\ls2 Four\\par")
            << QStringList{"item 0 o ", "text:One", "/block", "item 0 iv. #", "text:Four", "/block"};
        QTest::newRow("a label's indent is left out")
            << QByteArray("{\\listtext\\tab \\uc0\\u8226 \\tab}\\pard\\ls1 One\\par")
            << QStringList{"item 0 • ", "text:One", "/block"};
        QTest::newRow("older files' \\pntext")
            << QByteArray("{\\pntext\\f0 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}\\pard Two\\par")
            << QStringList{"item 0 2. #", "text:Two", "/block"};
        // Without \pard, "Two" keeps the \pn setting and counts on to 2. \pnlvl2 with \pnlcltr
        // gives "a)" at level 1. After the plain "After", the decimal list starts again at 1.
        QTest::newRow("Word 95's \\pn: levels, and numbers where no \\pntext gives them")
            << QByteArray("\\pard\\fi-360\\li360{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}One\\par Two\\par"
                          "\\pard\\fi-360\\li720{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}Sub\\par"
                          "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}Dot\\par"
                          "\\pard After\\par\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Again\\par")
            << QStringList{"item 0 1. #", "text:One", "/block", "item 0 2. #", "text:Two", "/block",
                           "item 1 a) #", "text:Sub", "/block", "item 0 \u2022 ", "text:Dot", "/block"}
                   + blockOf({"text:After"}) + QStringList{"item 0 1. #", "text:Again", "/block"};
        // A hanging indent (\fi-360) with a label before the tab makes an item, and \li gives the
        // depth: 360, 720 and 1080 give levels 0, 1 and 2. "\fi0" makes a plain block. "Dear Sir,"
        // is no label, so its tab stays as text.
        QTest::newRow("pandoc's lists: a hanging label before a tab, the depth by the indent")
            << QByteArray("{\\pard \\li360 \\fi-360 \\bullet \\tx360\\tab apple\\par}"
                          "{\\pard \\li720 \\fi-360 \\endash \\tx360\\tab cavendish\\par}"
                          "{\\pard \\li1080 \\fi-360 1.\\tx360\\tab green\\par}"
                          "{\\pard \\li360 \\fi0 more of apple\\par}"
                          "{\\pard \\li360 \\fi-360 b)\\tab cherry\\par}"
                          "{\\pard \\li0 \\fi0 After.\\par}"
                          "{\\pard \\li360 \\fi-360 Dear Sir,\\tab hanging\\par}")
            << QStringList{"item 0 \u2022 ", "text:apple", "/block", "item 1 \u2013 ", "text:cavendish", "/block",
                           "item 2 1. #", "text:green", "/block"}
                   + blockOf({"text:more of apple"}) + QStringList{"item 0 b) #", "text:cherry", "/block"}
                   + blockOf({"text:After."}) + blockOf({"text:Dear Sir,", "tab", "text:hanging"});
        // List 1: "1.", then "a)", then a bullet from Symbol; list 2: "A"
        // alone, from IV, and a level without a number. \ls3 is list 1 begun again at 7.
        const QByteArray listTable = "{\\*\\listtable{\\list\\listtemplateid9"
            "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
            "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}}"
            "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f2}{\\listname ;}\\listid11}"
            "{\\list{\\listlevel\\levelnfc3\\levelstartat1{\\leveltext\\'01\\'00;}}"
            "{\\listlevel\\levelnfc1\\levelstartat4{\\leveltext\\'03\\'01.\\tab;}}"
            "{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid22}}"
            "{\\*\\listoverridetable{\\listoverride\\listid11\\listoverridecount0\\ls1}"
            "{\\listoverride\\listid22\\listoverridecount0\\ls2}"
            "{\\listoverride\\listid11\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat7}\\ls3}}";
        // Levels number separately, and a shallower item restarts the deeper count. Sub, Dot and
        // Sub give a), •, b). Then Two gives 2. and Again starts over at a). The empty \listtext
        // makes "More" a plain block, yet "Three" still counts on to 3. \ls3 starts at 7. An
        // unnumbered level and the unknown \ls9 give plain blocks.
        QTest::newRow("Word's list table: labels where no \\listtext gives them")
            << QByteArray(listTable + "\\pard\\ls1\\ilvl0 One\\par\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls1\\ilvl2 Dot\\par"
                          "\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls1\\ilvl0 Two\\par\\pard\\ls1\\ilvl1 Again\\par"
                          "\\pard\\ls1\\ilvl0{\\listtext\\tab}More\\par\\pard\\ls1 Three\\par"
                          "\\pard\\ls2 First\\par\\pard\\ls2\\ilvl1 Fourth\\par\\pard\\ls2\\ilvl2 None\\par"
                          "\\pard\\ls3 Seven\\par\\pard\\ls9 Unknown\\par")
            << QStringList{"item 0 1. #", "text:One", "/block", "item 1 a) #", "text:Sub", "/block",
                           "item 2 \u2022 ", "text:Dot", "/block", "item 1 b) #", "text:Sub", "/block",
                           "item 0 2. #", "text:Two", "/block", "item 1 a) #", "text:Again", "/block"}
                   + blockOf({"text:More"})
                   + QStringList{"item 0 3. #", "text:Three", "/block", "item 0 A #", "text:First", "/block",
                                 "item 1 IV. #", "text:Fourth", "/block"}
                   + blockOf({"text:None"}) + QStringList{"item 0 7. #", "text:Seven", "/block"}
                   + blockOf({"text:Unknown"});
        // The \listtext label wins over the table's label. Whether the item is numbered still
        // comes from the table: ls2's level 0 is numbered, while ls1's level 2 is a bullet.
        QTest::newRow("Word's list table: \\listtext gives the label, the table whether it is numbered")
            << QByteArray(listTable + "{\\listtext B\\tab}\\pard\\ls2 Bee\\par{\\listtext\\f0 o\\tab}\\pard\\ls1\\ilvl2 O\\par")
            << QStringList{"item 0 B #", "text:Bee", "/block", "item 2 o ", "text:O", "/block"};
        // A label that is only a tab is dropped, so the paragraph stays a heading.
        QTest::newRow("a blank label labels nothing")
            << QByteArray("\\pard\\s1{\\listtext\\pard\\plain \\tab}Title\\par")
            << QStringList{"heading 1", "text:Title", "/block"};
        // The box's \shptxt gives its own block between the text before and after it. The \shprslt
        // copy of the same text is skipped.
        QTest::newRow("a text box")
            << QByteArray("Before{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}{\\shptxt \\pard In the box\\par}}"
                          "{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbxtext \\pard In the box\\par}}}} after\\par")
            << blockOf({"text:Before"}) + blockOf({"text:In the box"}) + blockOf({"text: after"});
        QTest::newRow("\\upr: the first version")
            << QByteArray("{\\upr{A}{\\*\\ud{B}}}\\par") << blockOf({"text:A"});
        // A cell with two paragraphs gives two blocks, and an empty cell gives one empty block.
        QTest::newRow("a table")
            << QByteArray("\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B1\\par B2\\cell\\row"
                          "\\trowd\\cellx1000\\cellx2000\\pard\\intbl C\\cell\\cell\\row\\pard After\\par")
            << QStringList{"table", "row", "cell 1 1"} + blockOf({"text:A"})
                   + QStringList{"/cell", "cell 1 1"} + blockOf({"text:B1"}) + blockOf({"text:B2"})
                   + QStringList{"/cell", "/row", "row", "cell 1 1"} + blockOf({"text:C"})
                   + QStringList{"/cell", "cell 1 1"} + blockOf({}) + QStringList{"/cell", "/row", "/table"}
                   + blockOf({"text:After"});
        // A \trowd coming after the cells, inside its own group, still lets \row close the row.
        QTest::newRow("row properties after the cells")
            << QByteArray("\\pard\\intbl A\\cell\\pard\\intbl{\\trowd\\cellx1000\\row}\\pard B\\par")
            << QStringList{"table", "row", "cell 1 1"} + blockOf({"text:A"})
                   + QStringList{"/cell", "/row", "/table"} + blockOf({"text:B"});
        // \itap2 with \nestcell and \nestrow builds a table inside the outer cell. The
        // \nonesttables text is skipped, and the final \row closes the outer row.
        QTest::newRow("a nested table")
            << QByteArray("\\pard\\intbl\\itap1 Out\\cell"
                          "\\pard\\intbl\\itap2 In\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}"
                          "{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell{\\trowd\\cellx1000\\cellx2000\\row}")
            << QStringList{"table", "row", "cell 1 1"} + blockOf({"text:Out"})
                   + QStringList{"/cell", "cell 1 1", "table", "row", "cell 1 1"} + blockOf({"text:In"})
                   + QStringList{"/cell", "/row", "/table", "/cell", "/row", "/table"};
    }
    void events()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        // The expected sequence itself must follow the nesting rules before it is compared.
        QVERIFY(wellFormed(events));
        // The sequences are joined with " | " so that a failure shows both of them whole.
        QCOMPARE(eventsOf(document(body)).join(QLatin1String(" | ")), events.join(QLatin1String(" | ")));
    }

    // Notes: a numbered mark where each stands, their bodies after the
    // body, footnotes before endnotes, each starting with its mark.
    void notes_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        // Two footnotes and an endnote, marked \ftnalt, each with a \chftn mark. The second
        // footnote's body spans two paragraphs.
        const QByteArray two = "A{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}\\tab First note.} "
                               "b{\\super\\chftn}{\\*\\footnote\\ftnalt \\chftn\\pard\\plain  An endnote.}"
                               " c{\\super\\chftn}{\\footnote \\pard\\plain {\\super\\chftn} Second\\par note.}\\par";
        // "%1" stands for the endnote's mark. Each row fills it in through join, arg and split.
        const QStringList body{"block", "text:A", "ref:1", "text: b", "ref:%1", "text: c", "ref:2", "/block",
                               "notes", "note:1", "block", "ref:1", "tab", "text:First note.", "/block", "/note",
                               "note:2", "block", "ref:2", "text: Second", "/block", "block", "text:note.",
                               "/block", "/note", "note:%1", "block", "ref:%1", "text: An endnote.", "/block",
                               "/note", "/notes"};
        // By default the endnotes are counted in lower-case roman, so the first one is "i".
        QTest::newRow("footnotes and an endnote, Word's default marks")
            << QByteArray() << two << body.join('\n').arg("i").split('\n');
        // \aftnnar numbers the endnotes in arabic. They are counted apart from the footnotes, so
        // the first endnote is again "1".
        QTest::newRow("endnotes numbered in arabic")
            << QByteArray("\\aftnnar ") << two << body.join('\n').arg("1").split('\n');
        // An empty footnote still keeps its mark, and its body is a block holding only the mark.
        QTest::newRow("a note without text still has its mark")
            << QByteArray() << QByteArray("x\\chftn{\\footnote}\\par")
            << QStringList{"block", "text:x", "ref:1", "/block", "notes", "note:1", "block", "ref:1", "/block",
                           "/note", "/notes"};
        // With \ftnstart5 and \ftnnalc, the first footnote is the fifth letter, "e". The gap after
        // the mark comes as "text: ".
        QTest::newRow("footnotes from 5, in letters")
            << QByteArray("\\ftnstart5\\ftnnalc ") << QByteArray("x\\chftn{\\footnote n}\\par")
            << QStringList{"block", "text:x", "ref:e", "/block", "notes", "note:e", "block", "ref:e", "text: ",
                           "text:n", "/block", "/note", "/notes"};
    }
    void notes()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QCOMPARE(eventsOf(document(header + body)).join(QLatin1String(" | ")), events.join(QLatin1String(" | ")));
    }

    // The text form of a small whole document, as a DOCX of it reads.
    void textForm()
    {
        const QByteArray rtf = document(
            "\\pard\\s1 Title\\par\\pard Body with a note\\chftn{\\footnote\\pard{\\chftn} The note.}.\\par"
            "{\\listtext 1.\\tab}\\pard\\ls1 Item\\par\\pard\\intbl A\\cell B\\cell\\row\\pard End\\par");
        // The note's mark "1" stands in the text, and the note follows after a blank line. Each
        // table cell is a line of its own.
        QCOMPARE(convert_rtf_to_txt(write(rtf)),
                 QStringLiteral("Title\nBody with a note1.\n1. Item\nA\nB\nEnd\n\n1 The note."));
    }

    // LibreOffice's RTF reads as the DOCX LibreOffice makes of the same
    // document but for a list label's tab (which the DOCX reader gives as a
    // space) and the gap after a note's mark (a tab in LibreOffice's notes,
    // the event rules' space here).
    void asLibreOfficeWritesIt()
    {
        // kLibreOffice is a complete RTF file that LibreOffice wrote.
        const QString file = write(kLibreOffice);
        QCOMPARE(convert_rtf_to_txt(file),
                 QStringLiteral(u"The Title Heading\n"
                                u"A plain paragraph with bold and italic words, and a note1 here.\n"
                                u"Second level: Grüße, Ελληνικά, Русский, 日本語テキスト\n"
                                u"Café crème — “quoted” ‘single’ – dash… and a link to the example site.\n"
                                u"1. First numbered\n2. Second numbered\na) Nested lettered\n3. Third numbered\n"
                                u"• A bullet\n• Another bullet\n"
                                u"Cell A1\nCell B1\nCell A2\nCell B2 second line\nand more\n"
                                u"After the table, an endnotei and a second footnote2.\n"
                                u"Symbol font: αβγ end. Tab\there\nline break.\n"
                                u"Last paragraph.\n\n"
                                u"1\tThe first footnote.\n2\tSecond footnote.\ni\tThe endnote text."));
        // The same file's events must nest properly, contain both heading levels, the lettered
        // sub-item and the link, and hold one table of two rows.
        const QStringList events = eventsOf(kLibreOffice);
        QVERIFY(wellFormed(events));
        QVERIFY(events.contains(QStringLiteral("heading 1")));
        QVERIFY(events.contains(QStringLiteral("heading 2")));
        QVERIFY(events.contains(QStringLiteral("item 1 a) #")));
        QVERIFY(events.contains(QStringLiteral("text:[https://example.com/page]the example site")));
        QCOMPARE(events.count(QStringLiteral("table")), 1);
        QCOMPARE(events.count(QStringLiteral("row")), 2);
    }

    // What is no RTF fails with a reason: the reader's own, or, converted,
    // what the file is when its first bytes show it.
    void notRtf_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("converted");
        QTest::newRow("empty") << QByteArray() << "not an RTF document" << "not an RTF document";
        QTest::newRow("text") << QByteArray("Hello, world.") << "not an RTF document" << "not an RTF document";
        QTest::newRow("another group") << QByteArray("{\\foo1 x}") << "not an RTF document" << "not an RTF document";
        QTest::newRow("no brace") << QByteArray("\\rtf1 x") << "not an RTF document" << "not an RTF document";
        // The explicit length keeps the NUL bytes. The reader only says "not an RTF document",
        // while convertDocument names a zip archive from the first bytes.
        QTest::newRow("a zip") << QByteArray("PK\x03\x04\x14\x00", 6) << "not an RTF document"
                               << "a zip archive, not an RTF document";
    }
    void notRtf()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(QString, converted);
        const QString file = write(content);
        // Reading must throw, so a normal return fails the test.
        try {
            convert_rtf_to_txt(file);
            QFAIL("read");
        } catch (const ExtractionError &e) {
            QCOMPARE(e.reason(), reason);
        }
        // convertDocument gives the reason in its result instead of throwing.
        const ConversionResult r = convertDocument(file);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, converted);
    }

    // Hostile files: deep nesting costs neither the stack nor the memory,
    // huge counts skip no more than there is, a file cut short reads as far
    // as it goes.
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // 100,000 opening braces and 100,000 closing braces, used below to nest groups deeply.
        const QByteArray deep(100000, '{');
        const QByteArray shut(100000, '}');
        // With every group left open, the text still reads to the end of the file.
        QTest::newRow("100,000 groups left open") << "{\\rtf1 a" + deep + "b" << "ab";
        QTest::newRow("100,000 groups closed, text after")
            << "{\\rtf1 a" + deep + "{\\b b}" + shut + "c\\par}" << "abc";
        // Deep nesting inside a skipped destination is skipped as a whole.
        QTest::newRow("100,000 groups in a skipped one") << "{\\rtf1 a{\\*\\x" + deep + shut + "}b}" << "ab";
        // 2,000 groups, each claiming 9999 levels of table nesting. The only text to come out is
        // "x", and the events must stay well formed.
        QTest::newRow("tables 9999 deep in 2,000 groups")
            << "{\\rtf1 " + QByteArray("{\\intbl\\itap9999 ").repeated(2000) + "x" << "x";
        // A \bin count past the end swallows the rest of the file, leaving only "a".
        QTest::newRow("\\bin past the end") << QByteArray("{\\rtf1 a\\bin2147483647 bcd}") << "a";
        // A count too large for the number type is treated like one past the end.
        QTest::newRow("\\bin of an overflowing count") << QByteArray("{\\rtf1 a\\bin99999999999999 bcd}") << "a";
        // A negative \bin count takes no bytes, so "b" is still text.
        QTest::newRow("\\bin negative") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
        QTest::newRow("\\uc huge") << QByteArray("{\\rtf1 {\\uc2000000000\\u233 skipped to the group's end}b}")
                                   << u8"éb";
        QTest::newRow("a word of a thousand letters")
            << "{\\rtf1 a\\" + QByteArray(1000, 'x') + " b}" << "ab";
        QTest::newRow("a parameter of a thousand digits")
            << "{\\rtf1 a\\f" + QByteArray(1000, '9') + " b}" << "ab";
        // A file cut off inside a note gives only "a": neither the mark nor the unfinished note is
        // written.
        QTest::newRow("cut inside a note") << QByteArray("{\\rtf1 a\\chftn{\\footnote the no") << "a";
        // A file cut off inside a table still gives the cells read so far, one per line.
        QTest::newRow("cut inside a table") << QByteArray("{\\rtf1 \\pard\\intbl A\\cell B") << "A\nB";
        // A half-written escape at the end is dropped.
        QTest::newRow("cut inside an escape") << QByteArray("{\\rtf1 caf\\'e") << "caf";
        // An escape cut off by a brace yields no character, and the braces still close their
        // groups.
        QTest::newRow("an escape broken by a brace")
            << QByteArray("{\\rtf1 a{\\pict\\'}b{\\*\\x\\'4}c}") << "abc";
        // Text after the document's closing brace is ignored.
        QTest::newRow("text after the document's group") << QByteArray("{\\rtf1 a}b{c}") << "a";
        // \cell and \row still build a table without \intbl, giving one line per cell.
        QTest::newRow("cells without \\intbl") << QByteArray("{\\rtf1 \\pard A\\cell B\\cell\\row C\\par}")
                                                 << "A\nB\nC";
        // The extra \row, \nestrow, \nestcell and \cell after the first row give the empty line
        // between A and B. The events must still nest properly.
        QTest::newRow("rows and cells ended twice")
            << QByteArray("{\\rtf1 \\pard\\intbl A\\cell\\row\\row\\nestrow\\nestcell\\cell\\pard B\\par}") << "A\n\nB";
        // The inner footnote's text "y" is lost, and the outer note keeps "xz".
        QTest::newRow("a note inside a note")
            << QByteArray("{\\rtf1 a\\chftn{\\footnote x{\\footnote y}z}\\par}") << "a1\n\n1 xz";
    }
    void hostile()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(convert_rtf_to_txt(write(rtf)), text);
        const QStringList events = eventsOf(rtf);
        // Only the first 2,000 characters of the events are printed on failure, since hostile rows
        // can produce long sequences.
        QVERIFY2(wellFormed(events), qPrintable(events.join(QLatin1String(" | ")).left(2000)));
    }

    // A document cut short anywhere reads a beginning of its text, or
    // fails as no RTF when its header is cut.
    void cutShortAnywhere()
    {
        const QByteArray rtf = document(
            "\\pard\\s1 Title\\par\\pard Body {\\b bold} {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}\\par"
            "{\\listtext 1.\\tab}\\pard\\ls1 Item\\par\\pard\\intbl A\\cell B\\cell\\row\\pard End\\par");
        // The text of the whole file, against which every cut must be a prefix.
        const QString whole = convert_rtf_to_txt(write(rtf));
        // The file is cut every seven bytes, from 0 up to just before its full length.
        for (int at = 0; at < rtf.size(); at += 7) {
            const QString file = write(rtf.left(at));
            try {
                const QString text = convert_rtf_to_txt(file);
                // The text of a cut file must be a beginning of the whole text.
                QVERIFY2(whole.startsWith(text), qPrintable(QStringLiteral("%1: %2").arg(at).arg(text)));
                QVERIFY(wellFormed(eventsOf(rtf.left(at))));
            } catch (const ExtractionError &e) {
                // The only failure allowed is no RTF at all. "{\rtf1" is six bytes, so with a step
                // of 7 only the empty cut (at = 0) can lack it.
                QCOMPARE(e.reason(), QStringLiteral("not an RTF document"));
                QVERIFY(at < 6);
            }
        }
    }
};

// QTEST_MAIN supplies main, which runs every private slot of TestRtf in order.
QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
