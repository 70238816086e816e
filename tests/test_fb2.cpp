// FictionBook books read as the XML they are: titles and sections as
// headings by depth, epigraphs, cites and poems as quotes, tables, notes
// from the notes' body where a link points into it; books without the
// namespace, in another encoding, as Word's names; broken ones refused.
#include <QtTest>

#include "ExtractionError.h"
#include "content_detection.h"
#include "conversion.h"
#include "fb2_reader.h"
#include "fixtures.h"
#include "install_formats.h"
#include "output_forms.h"
#include "recording_sink.h"

namespace {

// Reads through read_fb2 directly, skipping detection, with the sink's everything flag set before
// reading; returns the recorded events.
QStringList read(const QString &path)
{
    RecordingSink sink;
    sink.everything = true;
    read_fb2(path, sink);
    return sink.events;
}

// A body title, then a section with its own title, spans, a note link to n1, and a table whose
// second row has one cell spanning two columns.
const QByteArray kBook =
    "<title><p>Chapter One</p></title>\n<section>\n<title><p>Part A</p></title>\n"
    "<p>Plain <strong>bold</strong> and <emphasis>italic</emphasis>"
    "<a l:href=\"#n1\" type=\"note\">[1]</a> text.</p>\n"
    "<table><tr><th>A1</th><th>B1</th></tr><tr><td colspan=\"2\">wide</td></tr></table>\n"
    "</section>\n";
// The notes body's content: section n1 with a title and one paragraph; only the paragraph reaches
// the note's text.
const QByteArray kNotes = "<title><p>Notes</p></title><section id=\"n1\"><title><p>1</p></title><p>The note.</p></section>\n";

// Wraps a body in a FictionBook root without namespace or description, so no book title is
// emitted; rows close the body early and open a second one inside it to add a notes or comments
// body.
QByteArray bare(const QByteArray &body, const QByteArray &prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
{
    return prolog + "<FictionBook><body>" + body + "</body></FictionBook>\n";
}

} // namespace

class TestFb2 : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Called once before the first test; detection and conversion below rely on it.
        installFormats();
    }

    void bookAsEvents_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("events");
        // The fixture's title "A Book" comes first, then the body title at level 1 and the
        // section's at 2. Strong shows as a "*" run and emphasis as a "/" run. The note link
        // becomes ref:1, and its note follows the body. The spanning cell reports 2 where the
        // others report 1.
        QTest::newRow("title, body title, a section, spans, a table, a note")
            << Fixtures::fictionBook(kBook, kNotes)
            << QStringList{"heading 1", "text:A Book", "/block", "heading 1", "text:Chapter One", "/block",
                           "heading 2", "text:Part A", "/block",
                           "block", "text:Plain ", "text:*bold ", "text:and ", "text:/italic", "ref:1", "text: text.", "/block",
                           "table", "row", "cell 1 1", "block", "text:A1", "/block", "/cell",
                           "cell 1 1", "block", "text:B1", "/block", "/cell", "/row",
                           "row", "cell 2 1", "block", "text:wide", "/block", "/cell", "/row", "/table",
                           "notes", "note:1", "block", "ref:1", "text: The note.", "/block", "/note", "/notes"};
        // The body title's paragraph that repeats the book's title is dropped; the other, "Ann
        // Writer", stays a level-1 heading.
        QTest::newRow("the body's title page says the book's title again: given once")
            << Fixtures::fictionBook("<title><p>Ann Writer</p><p>A Book</p></title><section><p>Text.</p></section>")
            << QStringList{"heading 1", "text:A Book", "/block", "heading 1", "text:Ann Writer", "/block",
                           "block", "text:Text.", "/block"};
        // Without a body title, the outer section starts at level 2 and each nesting adds one; a
        // title's two paragraphs join with a space.
        QTest::newRow("sections nest: their titles' levels")
            << bare("<section><title><p>One</p></title><section><title><p>Two</p><p>lines</p></title>"
                    "<section><title><p>Three</p></title><p>Deep.</p></section></section></section>")
            << QStringList{"heading 2", "text:One", "/block", "heading 3", "text:Two lines", "/block",
                           "heading 4", "text:Three", "/block", "block", "text:Deep.", "/block"};
        // Each epigraph, cite and poem paragraph is its own block, the author line too; a stanza's
        // verses share one block split by br. The quote marks themselves show only in the Markdown
        // test.
        QTest::newRow("epigraph, cite and poem as quotes, a stanza's verses as lines")
            << bare("<section><epigraph><p>Said once.</p><text-author>Someone</text-author></epigraph>"
                    "<cite><p>Quoted.</p></cite><poem><title><p>A Poem</p></title>"
                    "<stanza><v>First line</v><v><emphasis>Second</emphasis> line</v></stanza>"
                    "<stanza><v>Again</v></stanza></poem><p>After.</p></section>")
            << QStringList{"block", "text:Said once.", "/block", "block", "text:Someone", "/block",
                           "block", "text:Quoted.", "/block", "block", "text:A Poem", "/block",
                           "block", "text:First line", "br", "text:/Second ", "text:line", "/block",
                           "block", "text:Again", "/block", "block", "text:After.", "/block"};
        // Images and the binary give no events; an external link's text is prefixed with its
        // target in angle brackets.
        QTest::newRow("images and binaries are skipped, links kept")
            << QByteArray("<?xml version=\"1.0\"?><FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><body><section>"
                          "<image l:href=\"#i1\"/><p>See <a l:href=\"http://example.com/\">the site</a>"
                          "<image l:href=\"#i2\"/>.</p></section></body>"
                          "<binary id=\"i1\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>")
            << QStringList{"block", "text:See ", "text:<http://example.com/>the site", "text:.", "/block"};
        // The l: prefix is never declared, yet the link is read. A link into the comments body is
        // a note even without type="note", marked by its own text "*". The uncited note c2 is
        // still listed, numbered 1.
        QTest::newRow("no namespace, undeclared prefix, a note without type, an unreferenced note")
            << bare("<section><p>Text<a l:href=\"#c1\">*</a>.</p></section></body>"
                    "<body name=\"comments\"><section id=\"c1\"><p>Starred.</p></section>"
                    "<section id=\"c2\"><p>Never cited.</p></section>")
            << QStringList{"block", "text:Text", "ref:*", "text:.", "/block", "notes",
                           "note:*", "block", "ref:*", "text: Starred.", "/block", "/note",
                           "note:1", "block", "ref:1", "text: Never cited.", "/block", "/note", "/notes"};
        // The bytes are read in the encoding the prolog declares.
        QTest::newRow("windows-1251")
            << bare("<section><p>\xcf\xf0\xe8\xe2\xe5\xf2</p></section>",
                    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n")
            << QStringList{"block", "text:\u041f\u0440\u0438\u0432\u0435\u0442", "/block"};
    }
    void bookAsEvents()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, events);
        QVERIFY(Fixtures::writeFile(path("book.fb2"), content));
        QCOMPARE(read(path("book.fb2")), events);
    }

    // The text form: the note's mark where it stands, the notes after an
    // empty line, each after its mark.
    void textForm()
    {
        // The second body, named notes, holds the linked section.
        QVERIFY(Fixtures::writeFile(path("text.fb2"), bare("<section><p>Note <a l:href=\"#n1\" type=\"note\">1</a>."
                                                           "</p></section></body><body name=\"notes\">"
                                                           "<section id=\"n1\"><title><p>1</p></title>"
                                                           "<p>Its text.</p></section>")));
        // The mark stays inline, an empty line parts text and notes, and each note follows its
        // mark; its section's title is not repeated.
        QCOMPARE(extractDocumentText(path("text.fb2")), QStringLiteral("Note 1.\n\n1 Its text."));
    }

    // The Markdown form: headings, the note as a note, defined once.
    void markdownForm()
    {
        QVERIFY(Fixtures::writeFile(path("md.fb2"), Fixtures::fictionBook(kBook, kNotes)));
        // extractDocumentTexts takes a list of forms and returns one text per form; at(0) is the
        // Markdown text.
        const QString md = extractDocumentTexts(path("md.fb2"), {OutputForm::Id::Markdown}).at(0);
        QVERIFY2(md.startsWith(QStringLiteral("# A Book\n\n# Chapter One\n\n## Part A\n\n")), qPrintable(md));
        QVERIFY2(md.contains(QStringLiteral("*italic*[^1] text.")), qPrintable(md));
        QVERIFY2(md.contains(QStringLiteral("[^1]: The note.")), qPrintable(md));
        // The note text appears once, as a footnote definition, not also as a section after the
        // body.
        QCOMPARE(md.count(QStringLiteral("The note.")), 1);
        QVERIFY(Fixtures::writeFile(path("quotes.fb2"),
                                    bare("<section><epigraph><p>Said once.</p></epigraph><poem><stanza><v>One</v>"
                                         "<v>Two</v></stanza></poem><p>After.</p></section>")));
        const QString quotes = extractDocumentTexts(path("quotes.fb2"), {OutputForm::Id::Markdown}).at(0);
        // The epigraph and the verses come out as "> " quotes; the plain paragraph after them does
        // not.
        QVERIFY2(quotes.startsWith(QStringLiteral("> Said once.\n")), qPrintable(quotes));
        QVERIFY2(quotes.contains(QStringLiteral("> One")), qPrintable(quotes));
        // Either ending is accepted, with or without a final line feed.
        QVERIFY2(quotes.endsWith(QStringLiteral("\n\nAfter.\n")) || quotes.endsWith(QStringLiteral("\n\nAfter.")),
                 qPrintable(quotes));
    }

    // Read by content: a book without the namespace or under Word's name,
    // an AbiWord file under FictionBook's name.
    void readerByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The format is kept as an int, so the column needs no meta-type registration.
        QTest::addColumn<int>("format");
        const QByteArray book = Fixtures::fictionBook("<section><p>Text.</p></section>");
        QTest::newRow("FictionBook") << "a.fb2" << book << int(Format::Id::FictionBook);
        QTest::newRow("no namespace") << "b.fb2" << bare("<p>Text.</p>") << int(Format::Id::FictionBook);
        // The prefix's namespace is an arbitrary "x", yet the file still reads as FictionBook.
        QTest::newRow("a prefix, no prolog")
            << "c.fb2" << QByteArray("<fb:FictionBook xmlns:fb=\"x\"><fb:body/></fb:FictionBook>")
            << int(Format::Id::FictionBook);
        QTest::newRow("windows-1251, no UTF-8")
            << "d.fb2" << bare("<p>\xcf\xf0\xe8</p>", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>")
            << int(Format::Id::FictionBook);
        // FictionBook content under a .doc name and AbiWord under .fb2: the content, not the
        // extension, decides.
        QTest::newRow("as .doc") << "e.doc" << book << int(Format::Id::FictionBook);
        QTest::newRow("AbiWord as .fb2") << "f.fb2" << Fixtures::abiWordDocument("<p>Text.</p>")
                                         << int(Format::Id::AbiWord);
    }
    void readerByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, format);
        QVERIFY(Fixtures::writeFile(path(name), content));
        QCOMPARE(int(Detection::readAs(path(name)).id), format);
        // Detection is checked, then a full conversion must succeed, showing the reason if it does
        // not.
        const ConversionResult r = convertDocument(path(name));
        QVERIFY2(r.created, qPrintable(r.reason));
    }

    void brokenBooksFail_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray book = Fixtures::fictionBook(kBook, kNotes);
        QTest::newRow("cut short") << book.left(book.size() * 2 / 3) << "the book is not well-formed XML";
        // A DTD with an internal entity is refused even though the document is well-formed.
        QTest::newRow("a DTD") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE FictionBook [<!ENTITY a \"b\">]>"
                                             "<FictionBook><body><p>&a;</p></body></FictionBook>")
                               << "the book declares a DTD, which is refused";
        QTest::newRow("text") << QByteArray("just some words\n") << "a text file, not a FictionBook document";
        // Well-formed XML with another root is reported like plain text.
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><book><p>x</p></book>")
                                      << "a text file, not a FictionBook document";
        // 20000 open sections, twice the 10000 bound the reason names; none is ever closed, so the
        // depth is reported before the missing closing tags.
        QByteArray deep = "<FictionBook><body>";
        for (int i = 0; i < 20000; ++i)
            deep += "<section>";
        QTest::newRow("nested past the bound") << deep << "the book nests its elements more than 10000 deep";
    }
    void brokenBooksFail()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QVERIFY(Fixtures::writeFile(path("broken.fb2"), content));
        const ConversionResult r = convertDocument(path("broken.fb2"));
        QVERIFY(!r.created);
        // startsWith: the reasons may carry more detail after the checked words.
        QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason));
    }
};

QTEST_GUILESS_MAIN(TestFb2)
#include "test_fb2.moc"
