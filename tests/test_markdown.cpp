// The Markdown form: scripted events -> bytes, and what GitHub's parser
// makes of them; DOCX documents -> the elements their structure gives.
#include <QTemporaryDir>
#include <QtTest>

#include "event_script.h"
#include "fixtures.h"
#include "frame_tables.h"
#include "helper_DOCXtoText.h"
#include "helper_PDFtoText.h"
#include "pdf_text_rules.h"
#include "markdown_html.h"
#include "markdown_writer.h"
#include "recording_sink.h"
#include "text_writer.h"

// Checks the Markdown output form from its inputs to what a GitHub-flavoured parser renders.
// Scripted event lists are played into MarkdownWriter, alone or through FrameTables, and the exact
// bytes are compared; markdownToHtml then shows the structure those bytes carry. PDF pages are
// built word by word with placeLine and placeCells and handed to PdfTextRules, which decides
// headings, lists, notes, running headers, page numbers, tables and paragraphs cut by a page
// break. DOCX bodies are written by Fixtures and read with read_docx. The metatype declaration
// lets a vector of words be a QtTest data column, and every file a test writes goes into the test
// object's one temporary directory.
Q_DECLARE_METATYPE(QVector<PdfTextRules::Word>)

namespace {

// Joins every piece the writer emits into one string. finish runs after play so that anything the
// writer still holds back, such as a table whose rows are not all written, reaches the string
// before it is returned. Layout defaults to Flowing, and only the paged test asks for Paged.
QString markdownOf(const QStringList &events, Format::Layout layout = Format::Layout::Flowing)
{
    QString out;
    // The lambda appends to out by reference, and the writer lives only inside this function, so
    // out outlives it.
    MarkdownWriter writer(layout, [&out](const QString &piece) { out += piece; });
    play(events, writer);
    writer.finish();
    return out;
}

// Collects the writer's pieces in the same way as markdownOf, but the events come from read_docx
// reading the file, and the layout is always Flowing.
QString docxMarkdown(const QString &file)
{
    QString out;
    MarkdownWriter writer(Format::Layout::Flowing, [&out](const QString &piece) { out += piece; });
    read_docx(file, writer);
    writer.finish();
    return out;
}

// A line of a page as the PDF reader hands it to the rules: its words
// from x on, at the baseline base, in type of size points.
void placeLine(QVector<PdfTextRules::Word> &words, const QString &text, qreal x, qreal base, qreal size = 10)
{
    // Splitting on single spaces means an empty text, or two spaces together, gives an empty
    // token, and that token still becomes a word with a box of zero width.
    const QStringList tokens = text.split(QLatin1Char(' '));
    for (int i = 0; i < tokens.size(); ++i) {
        PdfTextRules::Word w;
        w.text = tokens.at(i);
        // A word's box is size tall with its bottom on the baseline, and it is half the size wide
        // per character. For "Ann" at x 72, baseline 100 and size 10, the box is (72, 90, 15, 10).
        w.box = QRectF(x, base - size, 0.5 * size * tokens.at(i).size(), size);
        // The next word starts one character's width after this one, which stands for the space.
        // After "Ann" x moves to 72 + 5 × 4 = 92, so "Lee" gets the box (92, 90, 15, 10).
        x += 0.5 * size * (tokens.at(i).size() + 1);
        // Only the last token ends the line, and every token except the last has a space after it.
        w.spaceAfter = i + 1 < tokens.size();
        w.endsLine = i + 1 == tokens.size();
        words << w;
    }
}

// A row of cells, each a line of its own at its x (as Poppler reads a
// table's cells), or, with oneLine, all of them one line with wide gaps.
void placeCells(QVector<PdfTextRules::Word> &words, const QStringList &cells, const QVector<qreal> &xs, qreal base,
                bool oneLine = false)
{
    // Each cell is placed as its own line at xs[c] on the shared baseline, so xs needs at least as
    // many entries as cells has.
    for (int c = 0; c < cells.size(); ++c) {
        // An empty cell places no word, which leaves its column bare in that row.
        if (cells.at(c).isEmpty())
            continue;
        placeLine(words, cells.at(c), xs.at(c), base);
        // With oneLine, the last word of every cell except the last is turned into a word followed
        // by a space. The whole row then reads as one line, with wide x gaps (for example 72, 200,
        // 330) where the cells meet.
        if (oneLine && c + 1 < cells.size()) {
            words.last().endsLine = false;
            words.last().spaceAfter = true;
        }
    }
}

// The tables of HTML, a row's cells parted by "|" and rows by "/", tables by
// " + "; block elements outside tables as their tags.
QString tablesOf(const QString &html)
{
    // The patterns are non-greedy, and table and row match across newlines, because the parser
    // writes each tag on its own line. For "<table><tr><th>a</th><td>b</td></tr></table>" the
    // result is "a|b", and two tables give "x + y".
    static const QRegularExpression table(QStringLiteral("<table>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    // One pattern takes both header and data cells, with or without attributes, so a header row
    // reads like any other row.
    static const QRegularExpression cell(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    QStringList tables;
    for (auto t = table.globalMatch(html); t.hasNext();) {
        QStringList rows;
        for (auto r = row.globalMatch(t.next().captured(1)); r.hasNext();) {
            QStringList cells;
            for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            rows << cells.join(QLatin1Char('|'));
        }
        tables << rows.join(QLatin1Char('/'));
    }
    // HTML without any table gives an empty string, which is what the data rows expect when they
    // pass QString() for the tables.
    return tables.join(QStringLiteral(" + "));
}

} // namespace

// Each private slot is a QtTest test, and a slot ending in _data supplies rows for the slot of the
// same name without it. tmp is created with the object and holds the PDF and DOCX files that the
// tests write.
class TestMarkdown : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;

private slots:
    // Each row gives an event script, the exact Markdown expected, and the HTML the parser should
    // make of it. An event is a kind, optionally followed by ":" and an argument, and it is closed
    // by a matching "/" event. An empty html skips the HTML check.
    void writerBytes_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        // Level 8 comes out as six marks, the most a Markdown heading has, and the parser renders
        // it as h6.
        QTest::newRow("headings, capped at six, a numbered one")
            << QStringList{"heading:1", "text:Title", "/block", "heading:8", "text:Deep", "/block",
                           "heading:2", "text:Scope", "/block"}
            << "# Title\n\n###### Deep\n\n## Scope"
            << "<h1>Title</h1>\n<h6>Deep</h6>\n<h2>Scope</h2>\n";
        // Inside a heading, bold runs lose their double asterisks, while a bold-italic run keeps a
        // single pair for its italic.
        QTest::newRow("a heading's bold runs: bold already, its italic kept")
            << QStringList{"heading:2", "bold:Results ", "bolditalic:in vitro", "/block"}
            << "## Results *in vitro*" << "<h2>Results <em>in vitro</em></h2>\n";
        // A "br" inside a block becomes a backslash before the newline, which the parser turns
        // into a hard break.
        QTest::newRow("paragraphs, a hard line break")
            << QStringList{"block", "text:One", "br", "text:two", "/block", "block", "text:Three", "/block"}
            << "One\\\ntwo\n\nThree" << "<p>One<br />\ntwo</p>\n<p>Three</p>\n";
        // Item events read "item:level:mark". A numbered mark such as "4." keeps its number, so
        // the list starts at 4. The nested bullet is indented three spaces, the width of "4. ", so
        // the parser puts it inside the item above.
        QTest::newRow("an ordered list keeps its start, nests, bullets")
            << QStringList{"item:0:4.\t", "text:Four", "/block", "item:1:\u2022\t", "text:Inner", "/block",
                           "item:0:5.\t", "text:Five", "/block", "block", "text:After", "/block"}
            << "4. Four\n   - Inner\n5. Five\n\nAfter"
            << "<ol start=\"4\">\n<li>Four\n<ul>\n<li>Inner</li>\n</ul>\n</li>\n<li>Five</li>\n</ol>\n<p>After</p>\n";
        // A nested item numbered 6 cannot join the outer list, so it gets a blank line and a list
        // of its own. That blank line makes the outer list loose, and the parser then wraps each
        // outer item's text in a paragraph.
        QTest::newRow("a sub-list that goes on counting starts a list of its own")
            << QStringList{"item:0:1.\t", "text:One", "/block", "item:1:6.\t", "text:Sixth", "/block",
                           "item:0:2.\t", "text:Two", "/block"}
            << "1. One\n\n   6. Sixth\n2. Two"
            << "<ol>\n<li>\n<p>One</p>\n<ol start=\"6\">\n<li>Sixth</li>\n</ol>\n</li>\n<li>\n<p>Two</p>\n</li>\n</ol>\n";
        // Letter and roman marks have no list syntax, so they stay in the text of a "-" item. Any
        // mark that is not a number becomes "-", and the nested item is indented two spaces to
        // match.
        QTest::newRow("numbers Markdown has no mark for stay as text; any bullet is -")
            << QStringList{"item:0:a)\t", "text:first", "/block", "item:0:iv. ", "text:fourth", "/block",
                           "item:1:o\t", "text:Word's bullet", "/block"}
            << "- a) first\n- iv. fourth\n  - Word's bullet"
            << "<ul>\n<li>a) first</li>\n<li>iv. fourth\n<ul>\n<li>Word's bullet</li>\n</ul>\n</li>\n</ul>\n";
        // A link target containing a space is wrapped in angle brackets, and the parser writes the
        // space as %20 in the href.
        QTest::newRow("styles and links")
            << QStringList{"block", "bold:strong ", "text:and ", "italic:slanted", "text: ",
                           "link:https://example.org/a b|a site", "text: ", "bolditalic:both", "/block"}
            << "**strong** and *slanted* [a site](<https://example.org/a b>) ***both***"
            << "<p><strong>strong</strong> and <em>slanted</em> <a href=\"https://example.org/a%20b\">a site</a> "
               "<em><strong>both</strong></em></p>\n";
        // Each mark that could start a heading, list, emphasis, HTML tag, link, table cell, entity
        // or strikethrough is escaped with a backslash, and the parser renders the text as it was.
        QTest::newRow("text that would read as marks is escaped")
            << QStringList{"block", "text:# not a heading", "/block", "block", "text:1. not a list", "/block",
                           "block", "text:- nor this; a*b*c, _x_, <b>, [l](u), a|b, &amp; ~~s~~", "/block"}
            << "\\# not a heading\n\n1\\. not a list\n\n\\- nor this; a\\*b\\*c, \\_x\\_, \\<b\\>, \\[l\\](u), "
               "a\\|b, \\&amp; \\~\\~s\\~\\~"
            << "<p># not a heading</p>\n<p>1. not a list</p>\n<p>- nor this; a*b*c, _x_, &lt;b&gt;, [l](u), a|b, "
               "&amp;amp; ~~s~~</p>\n";
        // "cell:2" spans two columns, so an empty cell follows it to keep the row two wide. A pipe
        // inside a cell is escaped, the cell's paragraphs are joined with <br>, and the nested
        // table's text fills its cell. The first row always becomes the header.
        QTest::newRow("a table: header row, spans, pipes, a cell's paragraphs, a nested table")
            << QStringList{"table", "row", "cell:2", "block", "text:Wide", "/block", "/cell", "/row",
                           "row", "cell", "block", "text:a|b", "/block", "block", "text:second", "/block", "/cell",
                           "cell", "table", "row", "cell", "block", "text:inner", "/block", "/cell", "/row", "/table",
                           "/cell", "/row", "/table"}
            << "| Wide |  |\n| --- | --- |\n| a\\|b<br>second | inner |"
            << "<table>\n<thead>\n<tr>\n<th>Wide</th>\n<th></th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td>a|b<br>second</td>\n<td>inner</td>\n</tr>\n</tbody>\n</table>\n";
        // "ref:*" has no number of its own and gets the next one with an "a" appended, here [^2a].
        // The note's own "ref:1" at its start is not repeated in its text, and its second
        // paragraph is indented four spaces so it stays inside the note.
        QTest::newRow("notes: references and definitions, the note's own mark once")
            << QStringList{"block", "text:Body", "ref:1", "text: and", "ref:*", "/block", "notes", "note:1", "block",
                           "ref:1", "text: The note.", "/block", "block", "text:Its second paragraph.", "/block",
                           "/note", "note:*", "block", "text:Starred.", "/block", "/note", "/notes"}
            << "Body[^1] and[^2a]\n\n[^1]: The note.\n\n    Its second paragraph.\n\n[^2a]: Starred."
            << "<p>Body<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a></sup> "
               "and<sup class=\"footnote-ref\"><a href=\"#fn-2a\" id=\"fnref-2a\" data-footnote-ref>2</a></sup></p>\n"
               "<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-1\">\n<p>The note.</p>\n"
               "<p>Its second paragraph.</p>\n</li>\n"
               "<li id=\"fn-2a\">\n<p>Starred.</p>\n"
               "</li>\n</ol>\n</section>\n";
        // Math text keeps its underscores and asterisks unescaped. No HTML is given, so only the
        // bytes are checked.
        QTest::newRow("equations in a line and apart, unescaped")
            << QStringList{"block", "text:So ", "math:a_1*b", "text: holds", "/block", "equation", "text:x^2_i",
                           "/block"}
            << "So $a_1*b$ holds\n\n$$\nx^2_i\n$$" << QString();
        // A block with nothing in it, or only spaces, writes nothing, not even a blank line.
        QTest::newRow("empty blocks give nothing")
            << QStringList{"block", "/block", "block", "text:  ", "/block", "block", "text:x", "/block"} << "x"
            << "<p>x</p>\n";
    }
    // markdownOf plays the row's events into a Flowing writer, and the HTML comparison runs only
    // for rows that supply one.
    void writerBytes()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        const QString out = markdownOf(events);
        QCOMPARE(out, markdown);
        if (!html.isEmpty())
            QCOMPARE(markdownToHtml(out), html);
    }

    // A table of one cell holding a table, a heading or a list is a frame:
    // its blocks come out as the document's own, whatever nests inside.
    void framesGiveTheirBlocks_data()
    {
        // Rows pair an event script with the Markdown expected when FrameTables sits between the
        // events and the writer.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("markdown");
        // A two-by-two table, with k1 and k2 over v1 and v2, that the rows nest in different ways.
        // innerMd is its Markdown when it comes out as a table of its own.
        const QStringList inner{"table", "row", "cell", "block", "text:k1", "/block", "/cell", "cell", "block",
                                "text:k2", "/block", "/cell", "/row", "row", "cell", "block", "text:v1", "/block",
                                "/cell", "cell", "block", "text:v2", "/block", "/cell", "/row", "/table"};
        const QString innerMd = "| k1 | k2 |\n| --- | --- |\n| v1 | v2 |";
        // The one cell holding a caption, the inner table and a note is a frame, so all three come
        // out as top-level blocks.
        QTest::newRow("a frame round a caption, a table and a note")
            << (QStringList{"block", "text:Before", "/block", "table", "row", "cell", "block", "text:Caption",
                            "/block"} + inner + QStringList{"block", "text:Note", "/block", "/cell", "/row", "/table"})
            << "Before\n\nCaption\n\n" + innerMd + "\n\nNote";
        QTest::newRow("a frame in a frame")
            << (QStringList{"table", "row", "cell", "table", "row", "cell"} + inner
                + QStringList{"/cell", "/row", "/table", "/cell", "/row", "/table"})
            << innerMd;
        QTest::newRow("a frame round a heading and a list")
            << QStringList{"table", "row", "cell", "heading:2", "text:Box", "/block", "item:0:1.", "text:one",
                           "/block", "/cell", "/row", "/table"}
            << "## Box\n\n1. one";
        // The frame sits in the second cell of a two-cell table, so the outer table stays a table,
        // and the frame's table is flattened into that cell with <br>.
        QTest::newRow("a frame inside a real table's cell: its table's text in the cell")
            << (QStringList{"table", "row", "cell", "block", "text:A", "/block", "/cell", "cell", "table", "row",
                            "cell"} + inner + QStringList{"/cell", "/row", "/table", "/cell", "/row", "/table"})
            << "| A | k1<br>k2<br>v1<br>v2 |\n| --- | --- |";
        QTest::newRow("one cell of paragraphs stays a table")
            << QStringList{"table", "row", "cell", "block", "text:p1", "/block", "block", "text:p2", "/block",
                           "/cell", "/row", "/table"}
            << "| p1<br>p2 |\n| --- |";
        QTest::newRow("two cells, one holding a table, stay a table")
            << (QStringList{"table", "row", "cell", "block", "text:A", "/block", "/cell", "cell"} + inner
                + QStringList{"/cell", "/row", "/table"})
            << "| A | k1<br>k2<br>v1<br>v2 |\n| --- | --- |";
        QTest::newRow("two rows of one cell stay a table")
            << (QStringList{"table", "row", "cell"} + inner
                + QStringList{"/cell", "/row", "row", "cell", "block", "text:B", "/block", "/cell", "/row", "/table"})
            << "| k1<br>k2<br>v1<br>v2 |\n| --- |\n| B |";
        // A "grid" starts a sheet's table, and even a single cell holding a list stays a table
        // there.
        QTest::newRow("a sheet's grid of one cell is never a frame")
            << QStringList{"grid", "row", "cell", "item:0:1.", "text:x", "/block", "/cell", "/row", "/table"}
            << "| x |\n| --- |";
        // No closing events come, yet finishing still writes the table that was begun.
        QTest::newRow("a table the reader left open is given as it came")
            << QStringList{"table", "row", "cell", "block", "text:open", "/block"} << "| open |\n| --- |";
    }
    // FrameTables receives the events and passes them on to the writer. Its finish runs before the
    // writer's, so anything it still holds reaches the writer before the writer flushes.
    void framesGiveTheirBlocks()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, markdown);
        QString out;
        MarkdownWriter writer(Format::Layout::Flowing, [&out](const QString &piece) { out += piece; });
        FrameTables frames(writer);
        play(events, frames);
        frames.finish();
        writer.finish();
        QCOMPARE(out, markdown);
        // The text form's lines are the blocks either way.
        QString plain, framed;
        TextWriter direct(Format::Layout::Flowing, [&plain](const QString &piece) { plain += piece; });
        play(events, direct);
        direct.finish();
        TextWriter through(Format::Layout::Flowing, [&framed](const QString &piece) { framed += piece; });
        FrameTables textFrames(through);
        play(events, textFrames);
        textFrames.finish();
        through.finish();
        QCOMPARE(framed, plain);
    }

    // A page's lines are one paragraph; a word broken at a line's end joins.
    void pagedLinesJoin()
    {
        // In the Paged layout a "br" within a block joins lines with a space. After a trailing
        // hyphen it joins them with nothing, keeping the hyphen, so "para-" and "graph" become
        // "para-graph".
        const QString out = markdownOf({"page", "block", "text:A para-", "br", "text:graph that", "br", "text:wraps.",
                                        "/block", "block", "text:Next", "/block", "/page"},
                                       Format::Layout::Paged);
        QCOMPARE(out, QStringLiteral("A para-graph that wraps.\n\nNext"));
    }

    // A sheet of many rows streams: the header row is written once the
    // first rows are known, and every later row follows as it comes.
    void longTableStreams()
    {
        // A single-column grid of 3000 rows, each row holding the text "N of a sheet's long rows".
        QStringList events{"grid"};
        for (int r = 0; r < 3000; ++r)
            events << "row" << "cell" << "block" << QStringLiteral("text:%1 of a sheet's long rows").arg(r) << "/block"
                   << "/cell" << "/row";
        events << "/table";
        QStringList pieces;
        MarkdownWriter writer(Format::Layout::Flowing, [&pieces](const QString &piece) { pieces << piece; });
        play(events, writer);
        // The count of pieces taken before finish shows whether any rows were written while the
        // events were still coming in.
        const int beforeFinish = pieces.size();
        writer.finish();
        const QString out = pieces.join(QString());
        QVERIFY(out.startsWith(QLatin1String("| 0 of a sheet's long rows |\n| --- |\n| 1 of")));
        QVERIFY(out.endsWith(QLatin1String("| 2999 of a sheet's long rows |")));
        QVERIFY(beforeFinish >= 1); // written before the end came
        // The header row plus 2999 body rows make 3000 table rows in the HTML.
        QCOMPARE(markdownToHtml(out).count(QLatin1String("<tr>")), 3000);
    }

    // A PDF page's structure from its type and place: a heading larger than
    // the body, one the outline names, list items by their marks and
    // indent, the page number at the foot left out; the text form unchanged.
    void pdfPageStructure()
    {
        // Words are laid down top to bottom. y starts at 60 and moves by size × gapAfter after
        // each line: the 24-point title takes it to 120, the body lines to 132 and 157, the
        // heading line to 182, the items to 194 and 206, and the gap of 40 puts the "12" at 606,
        // far below.
        QVector<PdfTextRules::Word> words;
        qreal y = 60;
        const auto line = [&](const QString &text, qreal x, qreal size, qreal gapAfter = 1.2) {
            placeLine(words, text, x, y, size);
            y += size * gapAfter;
        };
        line(QStringLiteral("Results and Methods"), 72, 24, 2.5);
        line(QStringLiteral("The measured values were taken at noon on"), 72, 10);
        line(QStringLiteral("every day of the month, and again at night."), 72, 10, 2.5);
        line(QStringLiteral("Data Sources"), 72, 10, 2.5);
        line(QStringLiteral("• first item of a list"), 72, 10);
        line(QStringLiteral("• a nested item"), 90, 10);
        line(QStringLiteral("2. a numbered one"), 72, 10, 40);
        line(QStringLiteral("12"), 300, 10);
        RecordingSink sink;
        sink.everything = true;
        // The outline entry differs in case from the line "Data Sources" and still marks it as a
        // heading, level 2 in the events. The 24-point title, larger than the 10-point body,
        // becomes level 1, and the "12" at the foot gives no event.
        PdfTextRules::structuredPageEvents(words, {{QStringLiteral("Data sources"), 1}}, sink);
        QCOMPARE(sink.events, QStringList({"heading 1", "text:Results and Methods", "/block", "block",
                                           "text:The measured values were taken at noon on", "br",
                                           "text:every day of the month, and again at night.", "/block",
                                           "heading 2", "text:Data Sources", "/block", "item 0 • ",
                                           "text:first item of a list", "/block", "item 1 • ",
                                           "text:a nested item", "/block", "item 0 2.  (ordered)",
                                           "text:a numbered one", "/block"}));
        // The same words go to a Paged Markdown writer, so the paragraph's "br" becomes a space in
        // the HTML, and the lone "2." item starts an ordered list at 2.
        QString md;
        MarkdownWriter writer(Format::Layout::Paged, [&md](const QString &piece) { md += piece; });
        PdfTextRules::structuredPageEvents(words, {{QStringLiteral("Data sources"), 1}}, writer);
        writer.finish();
        QCOMPARE(markdownToHtml(md), QStringLiteral(
            "<h1>Results and Methods</h1>\n<p>The measured values were taken at noon on every day of the month, "
            "and again at night.</p>\n<h2>Data Sources</h2>\n<ul>\n<li>first item of a list\n<ul>\n"
            "<li>a nested item</li>\n</ul>\n</li>\n</ul>\n<ol start=\"2\">\n<li>a numbered one</li>\n</ol>\n"));
        // The text form keeps every line, the page number too.
        QVERIFY(PdfTextRules::pageText(words).endsWith(QLatin1String("2. a numbered one\n\n12\n")));
    }

    // A bullet set apart at its tab stop marks the text beside it; a line
    // back at the mark's place after an item is a paragraph again.
    void pdfMarksApartAndHangingIndents()
    {
        // Each bullet is a word by itself at x 72, with its text starting at x 90 on the same
        // baseline.
        QVector<PdfTextRules::Word> words;
        placeLine(words, QStringLiteral("\u2022"), 72, 100);
        placeLine(words, QStringLiteral("Apples and"), 90, 100);
        placeLine(words, QStringLiteral("pears"), 90, 112); // the item's second line, indented
        placeLine(words, QStringLiteral("\u2022"), 72, 124);
        placeLine(words, QStringLiteral("Plums"), 90, 124);
        placeLine(words, QStringLiteral("After the list."), 72, 136); // back at the mark: a paragraph
        RecordingSink sink;
        PdfTextRules::structuredPageEvents(words, {}, sink);
        QCOMPARE(sink.events, QStringList({"item 0 \u2022 ", "text:Apples and", "br", "text:pears", "/block",
                                           "item 0 \u2022 ", "text:Plums", "/block", "block", "text:After the list.",
                                           "/block"}));
    }

    // LibreOffice sets a nested item's mark ("o" in Courier, as Word's
    // second level) on a line of its own under the item before, and
    // Poppler reads it with that item: it marks the text beside it.
    void pdfNestedMarkUnderTheItemBefore()
    {
        // The "o" marks stand at x 90, where the text of the bullet item above starts, and their
        // own text stands at x 108. That extra step of indent makes them level-1 items under it.
        QVector<PdfTextRules::Word> words;
        placeLine(words, QStringLiteral("\u2022"), 72, 100);
        placeLine(words, QStringLiteral("Violet through"), 90, 100);
        placeLine(words, QStringLiteral("o"), 90, 114);
        placeLine(words, QStringLiteral("Pocket near"), 108, 114);
        placeLine(words, QStringLiteral("o"), 90, 128);
        placeLine(words, QStringLiteral("Valley near"), 108, 128);
        RecordingSink sink;
        PdfTextRules::structuredPageEvents(words, {}, sink);
        QCOMPARE(sink.events, QStringList({"item 0 \u2022 ", "text:Violet through", "/block", "item 1 o ",
                                           "text:Pocket near", "/block", "item 1 o ", "text:Valley near", "/block"}));
        // A lone "o" that stands beside nothing is a word.
        QVector<PdfTextRules::Word> prose;
        placeLine(prose, QStringLiteral("Say it"), 72, 100);
        placeLine(prose, QStringLiteral("o"), 72, 114);
        RecordingSink plain;
        PdfTextRules::structuredPageEvents(prose, {}, plain);
        QCOMPARE(plain.events, QStringList({"block", "text:Say it", "br", "text:o", "/block"}));
    }

    // A note's number set apart in small type at the page's foot, read by
    // Poppler before the text above it, goes back before its note.
    void pdfNoteMarkReadApart()
    {
        // The words are given out of reading order: the small "1" at the page's foot comes before
        // "More of the body text.", as a reader might hand them over.
        QVector<PdfTextRules::Word> words;
        placeLine(words, QStringLiteral("The body text of the page, with a note."), 72, 100);
        placeLine(words, QStringLiteral("1"), 72, 697, 6); // its top at the note line's
        placeLine(words, QStringLiteral("More of the body text."), 72, 130);
        placeLine(words, QStringLiteral("The note itself."), 76, 700, 8);
        // Markdown must end with the number followed by its note's text, and must not contain a
        // "1" left on a line by itself.
        const QString md = PdfTextRules::pageOutput(words, OutputForm::Id::Markdown);
        QVERIFY2(md.endsWith(QLatin1String("\n\n1 The note itself.")), qPrintable(md));
        QVERIFY2(!md.contains(QLatin1String("\n1\n")), qPrintable(md));
    }

    // A paragraph that a page break cuts goes on with the next page's first
    // one where nothing says it ended: no sentence's end, a lower-case start.
    void pdfParagraphsAcrossPages_data()
    {
        // Each row gives the last line of one page, the first line of the next, whether a
        // small-type note lies between them, and the paragraph expected when the two pages join.
        QTest::addColumn<QString>("end");   // the page's last line
        QTest::addColumn<QString>("start"); // the next page's first line
        QTest::addColumn<bool>("footnote"); // a note in small type under the page's last line
        QTest::addColumn<QString>("joined"); // empty: not joined
        QTest::newRow("cut mid-sentence") << "the river runs" << "over the stones" << false
                                          << "Opening words of it, the river runs over the stones and so it ends.";
        QTest::newRow("a note between") << "the river runs" << "over the stones" << true
                                        << "Opening words of it, the river runs over the stones and so it ends.";
        QTest::newRow("a word broken at a hyphen") << "the river ru-" << "ns over the stones" << false
                                                   << "Opening words of it, the river runs over the stones and so it ends.";
        QTest::newRow("a sentence ended") << "the river runs." << "over the stones" << false << "";
        QTest::newRow("ended inside quotes") << "the river \u201Cruns.\u201D" << "over the stones" << false << "";
        QTest::newRow("next starts a sentence") << "the river runs" << "Over the stones" << false << "";
        QTest::newRow("next is a list item") << "the river runs" << "\u2022 over the stones" << false << "";
    }
    // Each page has a header at 40 and a page number at 760. The cut paragraph's lines are 12
    // apart, at 130 and 142 on the first page and at 100 and 112 on the next, and the gap of 30
    // before 142 on the next page starts a new paragraph.
    void pdfParagraphsAcrossPages()
    {
        QFETCH(QString, end);
        QFETCH(QString, start);
        QFETCH(bool, footnote);
        QFETCH(QString, joined);
        QVector<PdfTextRules::Word> page, next;
        placeLine(page, QStringLiteral("Page Header Line"), 72, 40);
        placeLine(page, QStringLiteral("A paragraph that ends here."), 72, 100);
        placeLine(page, QStringLiteral("Opening words of it,"), 72, 130);
        placeLine(page, end, 72, 142);
        if (footnote)
            placeLine(page, QStringLiteral("1 A note in small type."), 72, 700, 7);
        placeLine(page, QStringLiteral("7"), 300, 760);
        placeLine(next, QStringLiteral("Page Header Line"), 72, 40);
        placeLine(next, start, 72, 100);
        placeLine(next, QStringLiteral("and so it ends."), 72, 112);
        placeLine(next, QStringLiteral("Another paragraph follows"), 72, 142);
        placeLine(next, QStringLiteral("on two lines."), 72, 154);
        placeLine(next, QStringLiteral("8"), 300, 760);
        // pageJoin alone decides whether the cut paragraph goes on across the break, and the row's
        // expected paragraph says what it should decide.
        const PdfTextRules::PageJoin join = PdfTextRules::pageJoin(page, next);
        QCOMPARE(join.joins(), !joined.isEmpty());
        // Each page as the reader writes it: the first with the next one's
        // lines carried, the next without them.
        PdfTextRules::PageFlow first, second;
        // When the pages join, the first page gets the line it ends with and the lines it carries,
        // and the second gets the range of its own lines to leave out, so those lines are written
        // only once.
        if (join.joins()) {
            first.joinedLine = join.lastLine;
            first.carried = join.carried;
            second.carriedFrom = join.firstFrom;
            second.carriedTo = join.firstTo;
        }
        // The header key is the header line in lower case, and it takes the line away from both
        // pages.
        const QSet<QString> header = {QStringLiteral("page header line")};
        // The two pages are joined with a blank line, as separate page outputs would be.
        const QString md = PdfTextRules::pageOutput(page, OutputForm::Id::Markdown, {}, header, first) + "\n\n"
            + PdfTextRules::pageOutput(next, OutputForm::Id::Markdown, {}, header, second);
        const QString html = markdownToHtml(md);
        if (!joined.isEmpty())
            QVERIFY2(html.contains(QStringLiteral("<p>") + joined + QStringLiteral("</p>")), qPrintable(html));
        else
            QVERIFY2(html.contains(QStringLiteral("<p>Opening words of it, ") + end.toHtmlEscaped().replace("&quot;", "\"")
                                   + QStringLiteral("</p>")), qPrintable(html));
        // Nothing is lost or said twice.
        for (const QString &word : {QStringLiteral("stones"), QStringLiteral("Another"), QStringLiteral("follows")})
            QCOMPARE(md.count(word), 1);
        // The note is kept whenever it is set, while the header line is never written.
        QCOMPARE(md.contains(QLatin1String("small type")), footnote);
        QVERIFY(!md.contains(QLatin1String("Header")));
    }

    // Poppler reads a footer with the line above it (a note's last line)
    // as one block, and a header with a chapter's first line: only the
    // furniture goes.
    void pdfFurnitureReadWithALine()
    {
        // The header at 40 and the chapter line at 52 stand 12 apart, as do the note at 740 and
        // "Page 3 of 9" at 752, so each pair sits like the lines of one block.
        QVector<PdfTextRules::Word> words;
        placeLine(words, QStringLiteral("Annual Report 2023"), 72, 40);
        placeLine(words, QStringLiteral("Chapter one begins"), 72, 52);
        placeLine(words, QStringLiteral("The body of the page, in a paragraph."), 72, 120);
        placeLine(words, QStringLiteral("A note that ends the page."), 72, 740);
        placeLine(words, QStringLiteral("Page 3 of 9"), 72, 752);
        // The key for the line beside has its digits written as #, as edgeLines writes them, so it
        // matches this page's header. The footer goes as a page number.
        const QSet<QString> beside = {QStringLiteral("annual report ####")};
        const QString md = PdfTextRules::pageOutput(words, OutputForm::Id::Markdown, {}, beside);
        QCOMPARE(md, QStringLiteral("Chapter one begins\n\nThe body of the page, in a paragraph.\n\n"
                                    "A note that ends the page."));
    }

    // A page of nothing but its running header and number has a text layer:
    // Markdown leaves it empty rather than reading it again by OCR.
    void pdfPageOfFurnitureOnly()
    {
        // Three pages, each with the same top line and a "Page i of 3" line. Only pages 1 and 3
        // have a body line.
        QList<QList<Fixtures::PlacedText>> pages;
        for (int i = 1; i <= 3; ++i) {
            QList<Fixtures::PlacedText> page = {{0, 10, QStringLiteral("Quodex memo draft")},
                                                {200, 700, QStringLiteral("Page %1 of 3").arg(i)}};
            if (i != 2)
                page.append({0, 100, QStringLiteral("Body text of page %1.").arg(i)});
            pages << page;
        }
        const QString file = tmp.filePath(QStringLiteral("furniture.pdf"));
        QVERIFY(Fixtures::writePdfPlaced(file, pages));
        // The output form is set for the whole program while the test runs. The scope guard sets
        // it back to text when the test returns, including when a failing check returns early.
        setCurrentOutputForm(OutputForm::Id::Markdown);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        PdfPages pdf(file);
        QString md;
        for (int i = 0; i < pdf.count(); ++i)
            md += pdf.pageText(i);
        // Page 2 gives an empty string, so only two bodies appear, each followed by a blank line.
        QCOMPARE(md, QStringLiteral("Body text of page 1.\n\nBody text of page 3.\n\n"));
        // No note is left about the document when the furniture-only page is read.
        QCOMPARE(pdf.note(), QString());
    }

    // Weight as well as size: a short block all in bold at the body's size
    // over a paragraph is a heading a level under the largest before it;
    // bold labels and figures (a form's, an invoice's) are not.
    void pdfBoldHeadings_data()
    {
        // Each row gives a block set in bold, what follows it, and whether that block should
        // become a heading.
        QTest::addColumn<QString>("bold");      // the block set in bold
        QTest::addColumn<QString>("after");     // what follows it
        QTest::addColumn<bool>("heading");
        const QString paragraph = QStringLiteral("The paragraph under it runs on for a while,\nas the body of a page does.");
        QTest::newRow("over a paragraph") << "Background" << paragraph << true;
        QTest::newRow("a label ending with a colon") << "Keywords:" << paragraph << false;
        QTest::newRow("figures") << "148,83 PLN" << paragraph << false;
        QTest::newRow("over a short value") << "Currency" << "Euro" << false;
    }
    // A 20-point title at 60 gives the largest type on the page and becomes h1. The bold block's
    // line stands at baseline 120.
    void pdfBoldHeadings()
    {
        QFETCH(QString, bold);
        QFETCH(QString, after);
        QFETCH(bool, heading);
        QVector<PdfTextRules::Word> words;
        placeLine(words, QStringLiteral("Big Title Here"), 72, 60, 20);
        placeLine(words, bold, 72, 120);
        // Only the bold block's words are made bold: a block with n spaces has n + 1 words at the
        // vector's end. For "148,83 PLN" the loop starts two words from the end.
        for (int i = words.size() - bold.count(QLatin1Char(' ')) - 1; i < words.size(); ++i)
            words[i].bold = true;
        qreal y = 140;
        // The following lines stand 12 apart from 140, so the two-line paragraph sits at 140 and
        // 152.
        for (const QString &line : after.split(QLatin1Char('\n'))) {
            placeLine(words, line, 72, y);
            y += 12;
        }
        placeLine(words, QStringLiteral("More of the page's body further down, so that its type is the body's."), 72, 300);
        const QString html = markdownToHtml(PdfTextRules::pageOutput(words, OutputForm::Id::Markdown));
        QVERIFY2(html.startsWith(QLatin1String("<h1>Big Title Here</h1>")), qPrintable(html));
        // A bold heading is expected one level under the 20-point title, at h2. A block that is
        // not a heading must still come out as strong text.
        QVERIFY2(html.contains(QStringLiteral("<h2>") + bold.toHtmlEscaped() + QStringLiteral("</h2>")) == heading,
                 qPrintable(html));
        if (!heading)
            QVERIFY2(html.contains(QStringLiteral("<strong>") + bold.toHtmlEscaped() + QStringLiteral("</strong>")), qPrintable(html));
    }

    // A running header: the line the pages beside have at their top, a
    // changing number and all, gives nothing in Markdown.
    void pdfRunningHeaders()
    {
        // Each page has three lines: a header at 40 and two body lines at 120 and 132.
        const auto page = [](const QString &header, const QString &body, const QString &last) {
            QVector<PdfTextRules::Word> words;
            placeLine(words, header, 72, 40);
            placeLine(words, body, 72, 120);
            placeLine(words, last, 72, 132);
            return words;
        };
        const QVector<PdfTextRules::Word> before = page(QStringLiteral("Annual Report 2023, page 4"),
                                                        QStringLiteral("Earlier text"), QStringLiteral("on page 4."));
        const QVector<PdfTextRules::Word> here = page(QStringLiteral("Annual Report 2023, page 5"),
                                                      QStringLiteral("The report for 2023"), QStringLiteral("goes on."));
        // edgeLines gives each line in lower case with every digit turned into #, one # per digit.
        // "Annual Report 2023, page 4" becomes "annual report ####, page #".
        QCOMPARE(PdfTextRules::edgeLines(before),
                 QStringList({"annual report ####, page #", "earlier text", "on page #."}));
        QSet<QString> beside;
        for (const QString &key : PdfTextRules::edgeLines(before))
            beside.insert(key);
        // The header on this page has page 5 rather than 4, yet its key is the same, so it is left
        // out. The two body lines join into one paragraph.
        const QString md = PdfTextRules::pageOutput(here, OutputForm::Id::Markdown, {}, beside);
        QCOMPARE(md, QStringLiteral("The report for 2023 goes on."));
        // The text form keeps every line.
        QCOMPARE(PdfTextRules::pageOutput(here, OutputForm::Id::Text, {}, beside),
                 QStringLiteral("Annual Report 2023, page 5\n\nThe report for 2023\ngoes on.\n"));
    }

    // Text set in columns over three rows or more is a table, its first row
    // the header; text set out in other ways (prose in two columns, a list
    // with its labels apart, a table of contents, a form) is not.
    void pdfTables_data()
    {
        // Rows give a page's words, the tables expected in tablesOf's form, and a fragment the
        // HTML must also contain. An empty fragment is contained in any HTML, so it checks
        // nothing.
        QTest::addColumn<QVector<PdfTextRules::Word>>("words");
        QTest::addColumn<QString>("tables");
        QTest::addColumn<QString>("alsoHas"); // in the HTML beside the tables
        // Three column edges and a header row over three rows, with rows 14 apart from baseline
        // 100. grid is what tablesOf gives for that table.
        const QVector<qreal> xs{72, 200, 330};
        const QList<QStringList> rows{{"Name", "Age", "Town"}, {"Ann Lee", "31", "Leeds"},
                                      {"Bo Chan", "47", "Hull"}, {"Cy Dale", "25", "York"}};
        const QString grid = QStringLiteral("Name|Age|Town/Ann Lee|31|Leeds/Bo Chan|47|Hull/Cy Dale|25|York");
        // The same table is placed both ways, one line per cell and one line per row, and both
        // must give the same grid.
        for (const bool oneLine : {false, true}) {
            QVector<PdfTextRules::Word> w;
            for (int r = 0; r < rows.size(); ++r)
                placeCells(w, rows.at(r), xs, 100 + 14 * r, oneLine);
            QTest::newRow(oneLine ? "3 columns, a row one line" : "3 columns, a cell a line") << w << grid << QString();
        }
        {
            // A cell wrapped onto a second line within its row, rows spaced wider than lines.
            QVector<PdfTextRules::Word> w;
            // Rows stand 18 apart, while the wrapped "frame" sits 11 under its row at the Use
            // column's x. It must join "holds the" in one cell rather than start a row.
            placeCells(w, {"Part", "Use", "Stock"}, xs, 100);
            placeCells(w, {"Bolt", "holds the", "40"}, xs, 118);
            placeLine(w, QStringLiteral("frame"), 200, 129);
            placeCells(w, {"Nut", "ends it", "12"}, xs, 147);
            placeCells(w, {"Washer", "spreads load", "8"}, xs, 165);
            QTest::newRow("a cell on two lines")
                << w << QStringLiteral("Part|Use|Stock/Bolt|holds the frame|40/Nut|ends it|12/Washer|spreads load|8")
                << QString();
        }
        {
            // Labels a narrow gap from their text, which starts at one x in
            // every row: a row is one line, its long cell wrapped under it.
            QVector<PdfTextRules::Word> w;
            const QList<QStringList> terms{{"Term", "Meaning"},
                                           {"Gauge", "the dial on the left of the panel that shows", "the pressure in the tank in bar while it runs"},
                                           {"Valve", "the red handle under the tank that lets the", "water out when it is turned to the left"},
                                           {"Relief", "a small valve at the top that opens by itself", "when the pressure in the tank is too high"}};
            for (int r = 0; r < terms.size(); ++r) {
                placeCells(w, terms.at(r).mid(0, 2), {72, 112}, 100 + 24 * r, true);
                if (terms.at(r).size() > 2)
                    placeLine(w, terms.at(r).at(2), 112, 111 + 24 * r);
            }
            QTest::newRow("a narrow gap at a column's edge")
                << w
                << QStringLiteral("Term|Meaning/Gauge|the dial on the left of the panel that shows the pressure in the tank "
                                  "in bar while it runs/Valve|the red handle under the tank that lets the water out when "
                                  "it is turned to the left/Relief|a small valve at the top that opens by itself when the "
                                  "pressure in the tank is too high")
                << QString();
        }
        {
            // The table ends at 142, and two lines of prose follow from 170, 28 lower. They must
            // become a paragraph after the table.
            QVector<PdfTextRules::Word> w;
            for (int r = 0; r < rows.size(); ++r)
                placeCells(w, rows.at(r), xs, 100 + 14 * r);
            placeLine(w, QStringLiteral("The table lists the people who answered and where they live now."), 72, 170);
            placeLine(w, QStringLiteral("All of them were asked in the same week."), 72, 182);
            QTest::newRow("a table, then prose")
                << w << grid
                << QStringLiteral("<p>The table lists the people who answered and where they live now. "
                                  "All of them were asked in the same week.</p>");
        }
        {
            // Five lines at x 72 and five at x 300 on the same baselines. The rows line up, but
            // the result must be paragraphs, not a table.
            const QStringList left{"the survey asked every house in the town", "about the water it used and",
                                   "what it paid for it over the year", "and most of them answered all of",
                                   "the questions that were put to them"};
            const QStringList right{"so that the results could be set", "beside those of the last survey",
                                    "made ten years before in the same", "town by the same office for the",
                                    "same purpose and in the same way"};
            QVector<PdfTextRules::Word> w;
            for (int r = 0; r < left.size(); ++r)
                placeLine(w, left.at(r), 72, 100 + 12 * r);
            for (int r = 0; r < right.size(); ++r)
                placeLine(w, right.at(r), 300, 100 + 12 * r);
            QTest::newRow("two columns of prose") << w << QString() << QStringLiteral("<p>the survey asked");
        }
        {
            // Ragged lines of many words, and narrow columns with a word
            // broken from one line to the next.
            const QStringList left{"the survey asked every house in the whole town about",
                                   "the water it used and what it paid for", "all of it over the last year and most",
                                   "of them answered all of the questions put"};
            const QStringList right{"so that the results could be set beside those of the last",
                                    "survey made ten years before in the same", "town by the same office for the same",
                                    "purpose and in much the same way as now"};
            QVector<PdfTextRules::Word> w;
            for (int r = 0; r < left.size(); ++r) {
                placeLine(w, left.at(r), 72, 100 + 12 * r);
                placeLine(w, right.at(r), 360, 100 + 12 * r);
            }
            QTest::newRow("two columns of ragged prose") << w << QString() << QStringLiteral("<p>the survey asked");
            // Two narrow columns at 72 and 200 have one word broken with a hyphen across lines,
            // and the result must be prose.
            QVector<PdfTextRules::Word> narrow;
            const QStringList a{"water was taken", "from wells in the", "north-", "ern hills all year"};
            const QStringList b{"and kept in tanks", "under the old", "mill by the", "river for the town"};
            for (int r = 0; r < a.size(); ++r)
                placeCells(narrow, {a.at(r), b.at(r)}, {72, 200}, 100 + 12 * r);
            QTest::newRow("narrow columns of prose") << narrow << QString() << QStringLiteral("<p>water was taken</p>");
        }
        {
            // Index entries in two columns, one of them with no page number. They are not a table.
            QVector<PdfTextRules::Word> w;
            const QList<QStringList> entries{{"Atlas, 24", "Homotopie, 44"}, {"Axiom, 64", "Inneres, 3"},
                                             {"Dimension, 34", "Lot, 86"}, {"Ebene", "Rand, 5"}};
            for (int r = 0; r < entries.size(); ++r)
                placeCells(w, entries.at(r), {72, 300}, 100 + 12 * r);
            QTest::newRow("an index in two columns") << w << QString() << QStringLiteral("Atlas, 24");
        }
        {
            // Titles at 72 and pages at 400, with leader dots in the first case, one page given as
            // "A-1", and bare numbers in the second case. Neither is a table.
            QVector<PdfTextRules::Word> w;
            const QStringList titles{"Introduction", "Methods", "Results", "Discussion"};
            const QStringList pages{"3", "7", "11", "A-1"}; // an appendix's pages
            for (int r = 0; r < titles.size(); ++r)
                placeCells(w, {titles.at(r) + " ..........", pages.at(r)}, {72, 400}, 100 + 14 * r);
            QTest::newRow("contents, leader dots") << w << QString() << QStringLiteral("<p>Introduction ..........");
            QVector<PdfTextRules::Word> bare;
            for (int r = 0; r < titles.size(); ++r)
                placeCells(bare, {titles.at(r), QString::number(3 + 4 * r)}, {72, 400}, 100 + 14 * r);
            QTest::newRow("contents, no leaders") << bare << QString() << QStringLiteral("<p>Introduction");
        }
        {
            // The labels "1." to "3." stand at 72 and the text at 108, each row one line. The rows
            // must become list items.
            QVector<PdfTextRules::Word> w;
            const QStringList items{"Open the valve slowly", "Wait for the gauge", "Close it again"};
            for (int r = 0; r < items.size(); ++r)
                placeCells(w, {QString::number(r + 1) + ".", items.at(r)}, {72, 108}, 100 + 14 * r, true);
            QTest::newRow("a list, a tab after its labels") << w << QString() << QStringLiteral("<li>");
        }
        {
            // Three label-and-value rows, each label ending with a colon. They are not a table.
            QVector<PdfTextRules::Word> w;
            placeCells(w, {"Name:", "Ann Lee"}, {72, 200}, 100);
            placeCells(w, {"Town:", "Leeds"}, {72, 200}, 114);
            placeCells(w, {"Phone:", "0113 496 0000"}, {72, 200}, 128);
            QTest::newRow("a form's labels and values") << w << QString() << QStringLiteral("Name:");
        }
        {
            // Two rows only, fewer than the three a table needs.
            QVector<PdfTextRules::Word> w;
            placeCells(w, rows.at(0), xs, 100);
            placeCells(w, rows.at(1), xs, 114);
            QTest::newRow("two rows") << w << QString() << QStringLiteral("Ann Lee");
        }
        {
            // A damaged file's box that is not a number places nothing.
            QVector<PdfTextRules::Word> w;
            // Word 4 is "Lee": the header row takes words 0 to 2, "Ann" is 3, and "Lee" is 4. With
            // its left edge NaN the rows are not taken as a table, and the names still reach the
            // HTML.
            for (int r = 0; r < rows.size(); ++r)
                placeCells(w, rows.at(r), xs, 100 + 14 * r);
            w[4].box.setLeft(qQNaN());
            QTest::newRow("a box not a number") << w << QString() << QStringLiteral("Ann Lee");
        }
        {
            // Many rows: one table, every row in it.
            QVector<PdfTextRules::Word> w;
            // Row 0 is the header and rows 1 to 1999 give a part name and r mod 7. Rows are 12
            // apart, so the last baseline is 100 + 12 × 1999.
            QStringList expected{"Item|Count"};
            for (int r = 0; r < 2000; ++r) {
                const QStringList row = r == 0 ? QStringList{"Item", "Count"}
                                               : QStringList{QStringLiteral("part%1").arg(r), QString::number(r % 7)};
                placeCells(w, row, {72, 300}, 100 + 12 * r);
                if (r > 0)
                    expected << row.join(QLatin1Char('|'));
            }
            QTest::newRow("2000 rows") << w << expected.join(QLatin1Char('/')) << QString();
        }
    }
    // The page is rendered through Markdown to HTML, and its tables and the extra fragment are
    // compared.
    void pdfTables()
    {
        QFETCH(QVector<PdfTextRules::Word>, words);
        QFETCH(QString, tables);
        QFETCH(QString, alsoHas);
        const QString html = markdownToHtml(PdfTextRules::pageOutput(words, OutputForm::Id::Markdown));
        QCOMPARE(tablesOf(html), tables);
        QVERIFY2(html.contains(alsoHas), qPrintable(html));
    }

    // A table cut by a page's end: the page takes the rows the next page
    // starts with (below its running header), and that page leaves them
    // out; rows in other columns are a table of their own.
    void pdfTableAcrossPages_data()
    {
        // Each row gives the x positions of the next page's rows and the tables expected on each
        // page. An empty string means no table there.
        QTest::addColumn<QVector<qreal>>("nextColumns");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("the same columns") << QVector<qreal>{72, 200, 330}
                                          << QStringLiteral("Name|Age|Town/Ann Lee|31|Leeds/Bo Chan|47|Hull/Cy Dale|25|York")
                                          << QString();
        QTest::newRow("other columns") << QVector<qreal>{72, 260, 420} << QString()
                                       << QStringLiteral("Bo Chan|47|Hull/Cy Dale|25|York/Di Eve|52|Bath");
    }
    // The first page has prose at 600, a header row and one row at 700 and 714, then a footnote at
    // 760 and "Page 1" at 790. The next page has a top line at 40, rows from 80, 14 apart, and a
    // closing paragraph at 140.
    void pdfTableAcrossPages()
    {
        QFETCH(QVector<qreal>, nextColumns);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QVector<qreal> xs{72, 200, 330};
        QVector<PdfTextRules::Word> above, below;
        placeLine(above, QStringLiteral("The people who answered the survey are these, by name and town."), 72, 600);
        placeCells(above, {"Name", "Age", "Town"}, xs, 700);
        placeCells(above, {"Ann Lee", "31", "Leeds"}, xs, 714);
        placeLine(above, QStringLiteral("1 Asked in May, in the town and round it."), 72, 760, 7); // a footnote
        placeLine(above, QStringLiteral("Page 1"), 300, 790);
        placeLine(below, QStringLiteral("Survey notes"), 72, 40);
        const QList<QStringList> rows{{"Bo Chan", "47", "Hull"}, {"Cy Dale", "25", "York"}, {"Di Eve", "52", "Bath"}};
        // When the columns match, two rows are placed and both are expected to move to the first
        // page. Otherwise all three stay on the next page and form its own table.
        for (int r = 0; r < (first.isEmpty() ? 3 : 2); ++r)
            placeCells(below, rows.at(r), nextColumns, 80 + 14 * r);
        placeLine(below, QStringLiteral("The answers were counted by hand."), 72, 140);
        // Neighbours hands over the page on either side through callbacks. The first page sees the
        // next one as after, and the next page sees the first one as before.
        PdfTextRules::Neighbours next, before;
        next.after = [&] { return &below; };
        before.before = [&] { return &above; };
        const QString top = markdownToHtml(PdfTextRules::pageOutput(above, OutputForm::Id::Markdown, {}, {}, {}, next));
        const QString foot = markdownToHtml(PdfTextRules::pageOutput(below, OutputForm::Id::Markdown, {}, {}, {}, before));
        QCOMPARE(tablesOf(top), first);
        QCOMPARE(tablesOf(foot), second);
        QVERIFY2(foot.contains(QLatin1String("<p>The answers were counted by hand.</p>")), qPrintable(foot));
        // Cy Dale stays on the next page only when that page keeps its own table.
        QCOMPARE(foot.contains(QLatin1String("Cy Dale")), !second.isEmpty());
        QCOMPARE(top.contains(QLatin1String("Ann Lee")), true);
    }

    // Each text is its own row name, listed first among those that count as page numbers and then
    // among those that do not.
    void pageNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        for (const char *yes : {"12", "Page 3", "page 3 of 9", "3 / 9", "- 4 -", "xii", "– 7 –", "Page - IV", "Page: 12"})
            QTest::newRow(yes) << QString::fromUtf8(yes) << true;
        for (const char *no : {"12 Monkeys", "Chapter 3", "2023 results", "mix", "1.5", "Page views"})
            QTest::newRow(no) << QString::fromUtf8(no) << false;
    }
    // Only isPageNumber's verdict on the bare text is compared.
    void pageNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(PdfTextRules::isPageNumber(text), number);
    }

    // A DOCX document's structure, as GitHub's parser reads the Markdown.
    void docxStructure_data()
    {
        // Each row gives the XML of a DOCX body and the HTML expected. The styles T and H2, the
        // numbering of numId 1 (which yields 4) and the note's text come from the options written
        // with it, not from the body.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("html");
        QTest::newRow("headings and a numbered heading")
            << QByteArray("<w:p><w:pPr><w:pStyle w:val=\"T\"/></w:pPr><w:r><w:t>Report</w:t></w:r></w:p>"
                          "<w:p><w:pPr><w:pStyle w:val=\"H2\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
                          "</w:numPr></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>")
            << "<h1>Report</h1>\n<h2>4. Scope</h2>\n";
        QTest::newRow("a list starting at 4 with a bullet inside")
            << QByteArray("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                          "<w:r><w:t>Four</w:t></w:r></w:p>"
                          "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                          "<w:r><w:t>Inner</w:t></w:r></w:p>")
            << "<ol start=\"4\">\n<li>Four\n<ul>\n<li>Inner</li>\n</ul>\n</li>\n</ol>\n";
        QTest::newRow("a table, bold and a note")
            << QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Name</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
                          "<w:t>Value</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:rPr><w:b/></w:rPr>"
                          "<w:t>x</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>1</w:t>"
                          "<w:footnoteReference w:id=\"4\"/></w:r></w:p></w:tc></w:tr></w:tbl>")
            << "<table>\n<thead>\n<tr>\n<th>Name</th>\n<th>Value</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
               "<td><strong>x</strong></td>\n<td>1<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" "
               "data-footnote-ref>1</a></sup></td>\n</tr>\n</tbody>\n</table>\n<section class=\"footnotes\" "
               "data-footnotes>\n<ol>\n<li id=\"fn-1\">\n<p>The note.</p>\n"
               "</li>\n</ol>\n</section>\n";
    }
    // The body is written into a DOCX with the structured options, and its Markdown is rendered to
    // HTML.
    void docxStructure()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, html);
        const Fixtures::DocxOptions options = Fixtures::structuredDocxOptions();
        const QString file = tmp.filePath(QStringLiteral("structure.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body, options));
        QString rendered = markdownToHtml(docxMarkdown(file));
        // When nothing references the note it is still written, at the end, so the HTML is cut
        // before it. If "<p>The note." is absent, indexOf gives -1, and left keeps the whole
        // string.
        if (!body.contains("footnoteReference")) // the unreferenced note comes last
            rendered = rendered.left(rendered.indexOf(QLatin1String("<p>The note.")));
        QCOMPARE(rendered, html);
    }
};

// Builds the application object and runs every private slot. The moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(TestMarkdown)
#include "test_markdown.moc"
