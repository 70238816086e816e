// The EPUB reader: a book's title and its spine's chapters in order, and
// books that are damaged, locked or missing their parts.
#include <QtTest>

#include <atomic>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "page_reader.h"
#include "read_epub.h"
#include "recording_sink.h"

using Fixtures::EpubOptions;
using Fixtures::ZipEntry;
using Fixtures::xhtmlDocument;

namespace {

// Counts calls to the progress hook; kept at namespace scope so the hook can be a lambda that
// captures nothing.
std::atomic<int> ticks{0};

// Builds an encryption.xml body with one EncryptedData entry; algorithm and uri are pasted
// unescaped into its attributes, so neither may hold a double quote.
QByteArray encryptionXml(const QByteArray &algorithm, const QByteArray &uri)
{
    return "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
           "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
           "<enc:EncryptionMethod Algorithm=\"" + algorithm + "\"/><enc:CipherData>"
           "<enc:CipherReference URI=\"" + uri + "\"/></enc:CipherData></enc:EncryptedData></encryption>";
}

} // namespace

// QTest::addColumn needs the list type registered before brokenBooks_data can use it as a column.
Q_DECLARE_METATYPE(QList<Fixtures::ZipEntry>)

class TestEpub : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    // Runs once before the first test; every test below depends on this call having been made.
    void initTestCase() { installEpubReader(); }

    // The title first, then the chapters in the spine's order (not the
    // manifest's); the navigation document is left out wherever it is;
    // a chapter in a folder of its own, named with escapes, is found.
    void readsTheSpineInOrder()
    {
        EpubOptions options;
        // Padded and with a doubled space: the first events expect it trimmed and collapsed to
        // "The Title".
        options.title = QStringLiteral("  The   Title ");
        options.extraManifest =
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
            "<item id=\"notes\" href=\"text/end%20notes.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"pic\" href=\"p.png\" media-type=\"image/png\"/>"
            "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
        // These come after the fixture's two chapters. The navigation document and the picture
        // yield nothing, the linear="no" notes are still read, last, and the idref with no
        // manifest item is passed over.
        options.extraSpine = "<itemref idref=\"nav\"/><itemref idref=\"pic\"/><itemref idref=\"notes\" linear=\"no\"/>"
                             "<itemref idref=\"nowhere\"/>";
        // The entry name holds a real space, so the href must be percent-decoded and resolved
        // under OEBPS to find it.
        options.extraEntries << ZipEntry{QStringLiteral("OEBPS/nav.xhtml"),
                                         xhtmlDocument("<nav epub:type=\"toc\"><ol><li>Contents</li></ol></nav>")}
                             << ZipEntry{QStringLiteral("OEBPS/text/end notes.xhtml"), xhtmlDocument("<p>Notes</p>")};
        const QString file = path(QStringLiteral("book.epub"));
        QVERIFY(Fixtures::writeEpub(file,
                                    {xhtmlDocument("<h1>Chapter One</h1><p>First &amp; <b>bold</b></p>"),
                                     xhtmlDocument("<p>Second</p><ul><li>item</li></ul>")},
                                    options));
        RecordingSink sink;
        // The hook is set only around this read, then removed, so ticks counts this read alone.
        ticks = 0;
        ReaderProgress::setHook([] { ++ticks; });
        read_epub(file, sink);
        ReaderProgress::setHook(nullptr);
        // The title comes first as a level-1 heading; &amp; reads as "&", <b> as a run with a "*"
        // prefix, and the list item opens with its marker event.
        QCOMPARE(sink.events, QStringList({"heading 1", "text:The Title", "/block", "heading 1", "text:Chapter One",
                                           "/block", "block", "text:First & ", "text:*bold", "/block", "block",
                                           "text:Second", "/block", "item 0 \u2022 ", "text:item", "/block", "block",
                                           "text:Notes", "/block"}));
        QCOMPARE(int(ticks), 1 + 3); // the package, then each chapter
    }

    // The title once: a first heading that says it again (a title page)
    // is left out, anything else stays.
    void titleOnce_data()
    {
        // Each row's book has the fixture's default title, which the expected texts show as "A
        // Book"; text is the whole extraction, lines joined by line feeds.
        QTest::addColumn<QList<QByteArray>>("chapters");
        QTest::addColumn<QString>("text");
        // Differs from the title only in case and spacing, yet is dropped.
        QTest::newRow("the title page's heading")
            << QList<QByteArray>{xhtmlDocument("<h1> a  BOOK </h1><p>x</p>")} << "A Book\nx";
        // The first chapter has no text, so the second chapter's h2 still counts as the first
        // heading; its level need not be 1.
        QTest::newRow("after a cover without text")
            << QList<QByteArray>{xhtmlDocument("<img src=\"c.png\" alt=\"cover\"/>"),
                                 xhtmlDocument("<h2>A Book</h2><p>x</p>")}
            << "A Book\nx";
        QTest::newRow("a heading that says more")
            << QList<QByteArray>{xhtmlDocument("<h1>A Book, again</h1>")} << "A Book\nA Book, again";
        // The line break leaves "A" and "Book" on two lines, which no longer match the title.
        QTest::newRow("a heading broken in lines")
            << QList<QByteArray>{xhtmlDocument("<h1>A<br/>Book</h1>")} << "A Book\nA\nBook";
        // Only a heading that is the first text is compared; here the paragraph comes first, so
        // all three lines stay.
        QTest::newRow("a paragraph, not a heading")
            << QList<QByteArray>{xhtmlDocument("<p>A Book</p><h1>A Book</h1>")} << "A Book\nA Book\nA Book";
    }
    // Notes in an endnotes chapter, each chapter numbering its own from 1:
    // each note once, after the book, under a mark of its own.
    void notesAcrossChapters()
    {
        const QString file = path(QStringLiteral("notes.epub"));
        // Both notes have the id n1, one in ch3.xhtml reached from chapter one, one local to
        // chapter two, so notes must be told apart by chapter as well as by id.
        QVERIFY(Fixtures::writeEpub(
            file, {xhtmlDocument("<h1>A Book</h1><p>One<a epub:type=\"noteref\" href=\"ch3.xhtml#n1\">1</a>.</p>"),
                   xhtmlDocument("<p>Two<a epub:type=\"noteref\" href=\"#n1\">1</a>.</p>"
                                 "<aside epub:type=\"footnote\" id=\"n1\"><p>Chapter two's.</p></aside>"),
                   xhtmlDocument("<h2>Notes</h2><aside epub:type=\"endnote\" id=\"n1\"><p>The book's.</p></aside>")}));
        // Marks follow the order of references, 1 then 2; the notes after the empty line follow
        // where they stand in the book, chapter two's first. The notes chapter keeps its heading.
        QCOMPARE(extractDocumentText(file),
                 QStringLiteral("A Book\nOne1.\nTwo2.\nNotes\n\n2 Chapter two's.\n1 The book's."));
    }

    void titleOnce()
    {
        QFETCH(QList<QByteArray>, chapters);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("titled.epub"));
        QVERIFY(Fixtures::writeEpub(file, chapters));
        QCOMPARE(extractDocumentText(file), text);
    }

    void withoutATitle()
    {
        EpubOptions options;
        // With no title, no title heading is emitted; the paragraph is the whole text.
        options.title.clear();
        const QString file = path(QStringLiteral("untitled.epub"));
        QVERIFY(Fixtures::writeEpub(file, {xhtmlDocument("<p>Only text</p>")}, options));
        QCOMPARE(extractDocumentText(file), QStringLiteral("Only text"));
    }

    // Obfuscated fonts do not lock a book; anything else that encrypts a
    // chapter does.
    void encryptedParts_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason"); // empty: read
        // Both font-embedding algorithms leave the book readable, though the entry names one of
        // its parts.
        QTest::newRow("an obfuscated font (IDPF)")
            << encryptionXml("http://www.idpf.org/2008/embedding", "OEBPS/font.otf") << "";
        QTest::newRow("an obfuscated font (Adobe)") << encryptionXml("http://ns.adobe.com/pdf/enc#RC", "OEBPS/font.otf")
                                                   << "";
        // A real cipher on a part that is not a chapter does not lock the book.
        QTest::newRow("an encrypted picture only")
            << encryptionXml("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "OEBPS/p.png") << "";
        QTest::newRow("an encrypted chapter")
            << encryptionXml("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "OEBPS/ch1.xhtml")
            << "the book is locked with DRM";
        // Percent-decoded, the URI names the chapter of the row above, so escapes are undone
        // before matching.
        QTest::newRow("an encrypted chapter, its name escaped")
            << encryptionXml("http://www.w3.org/2001/04/xmlenc#aes256-cbc", "OEBPS/%63h1.xhtml")
            << "the book is locked with DRM";
    }
    void encryptedParts()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        EpubOptions options;
        // The fixture's single chapter is OEBPS/ch1.xhtml, the part the locking rows name.
        options.extraEntries << ZipEntry{QStringLiteral("META-INF/encryption.xml"), xml};
        const QString file = path(QStringLiteral("locked.epub"));
        QVERIFY(Fixtures::writeEpub(file, {xhtmlDocument("<p>Text</p>")}, options));
        const ConversionResult r = convertDocument(file);
        QCOMPARE(r.reason, reason);
        // Created exactly when no reason is given.
        QCOMPARE(r.created, reason.isEmpty());
    }

    // Books that cannot be read say why.
    void brokenBooks_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("reason");
        const QByteArray container =
            "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
            "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
        const ZipEntry containerEntry{QStringLiteral("META-INF/container.xml"), container};
        // Builds a package part from manifest and spine fragments, so rows vary only those.
        const auto opf = [](const QByteArray &manifest, const QByteArray &spine) {
            return ZipEntry{QStringLiteral("content.opf"),
                            "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
                                + manifest + "</manifest><spine>" + spine + "</spine></package>"};
        };
        // Manifest item c points at c.xhtml, which no row supplies; once the spine names c, the
        // chapter is missing.
        const QByteArray item = "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
        QTest::newRow("no container") << QList<ZipEntry>{{QStringLiteral("mimetype"), "application/epub+zip"}}
                                      << "the book is damaged: it has no META-INF/container.xml";
        QTest::newRow("a container naming nothing")
            << QList<ZipEntry>{{QStringLiteral("META-INF/container.xml"), "<container><rootfiles/></container>"}}
            << "the book's container names no package document";
        QTest::newRow("no package document") << QList<ZipEntry>{containerEntry}
                                             << "the book's package document content.opf is missing";
        // Cut inside its manifest; the reason ends with the XML parser's own message.
        QTest::newRow("a package document that is not XML")
            << QList<ZipEntry>{containerEntry, {QStringLiteral("content.opf"), "<package><manifest>"}}
            << "the part content.opf is not well-formed XML: Premature end of document.";
        QTest::newRow("an empty spine") << QList<ZipEntry>{containerEntry, opf(item, "")}
                                        << "the book's spine names no chapter";
        QTest::newRow("a chapter missing")
            << QList<ZipEntry>{containerEntry, opf(item, "<itemref idref=\"c\"/>")}
            << "the book's chapter c.xhtml is missing";
    }
    void brokenBooks()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("broken.epub"));
        // writeZip takes the rows' entries as they are, rather than building a book with
        // writeEpub.
        QVERIFY(Fixtures::writeZip(file, entries));
        const ConversionResult r = convertDocument(file);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
    }

    // Cut short, or not a zip at all: a reason, nothing written.
    void damagedFiles()
    {
        const QString whole = path(QStringLiteral("whole.epub"));
        QList<QByteArray> chapters;
        // Twenty chapters of fifty repeated paragraphs give a zip big enough that halving it
        // leaves a sizeable but incomplete archive.
        for (int i = 0; i < 20; ++i)
            chapters << xhtmlDocument(QByteArray("<p>Chapter text that fills the book's parts.</p>").repeated(50));
        QVERIFY(Fixtures::writeEpub(whole, chapters));
        const QByteArray bytes = Fixtures::readFile(whole);
        const QString cut = path(QStringLiteral("cut.epub"));
        // Only the first half of the bytes is written; just the presence of a reason is checked,
        // not its wording.
        QVERIFY(Fixtures::writeFile(cut, bytes.left(bytes.size() / 2)));
        const ConversionResult r = convertDocument(cut);
        QVERIFY(!r.created);
        QVERIFY(!r.reason.isEmpty());
        const QString text = path(QStringLiteral("text.epub"));
        // A plain-text file under an .epub name is told apart by its content.
        QVERIFY(Fixtures::writeFile(text, "plain text"));
        QCOMPARE(convertDocument(text).reason, QStringLiteral("a text file, not an EPUB document"));
    }
};

QTEST_MAIN(TestEpub)
#include "test_epub.moc"
