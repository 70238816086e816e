// A document's format read from its content: what a file's first bytes show,
// which of our packages a zip is, and what converting a file whose name and
// content disagree gives (read as its content, or failed saying what it is).
#include <QtTest>

#include "content_detection.h"
#include "conversion.h"
#include "conversionengine.h"
#include "fixtures.h"
#include "package_kind.h"

// Registers these three types with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before they can carry them as columns of data rows.
Q_DECLARE_METATYPE(ContentKind)
Q_DECLARE_METATYPE(InnerKind)
Q_DECLARE_METATYPE(Fixtures::ZipEntry)

namespace {

// The eight bytes that sniffContent reads as ContentKind::Compound; the "compound" row pads them
// to 512 bytes, and the "cut short" row shows that the first five alone are not enough.
const QByteArray kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// A compound file whose directory names the stream, past the first chunk a
// reader of it takes.
QByteArray compoundFile(const QString &stream)
{
    // The 70000 zero bytes push the stream name past the start. With "WordDocument" (12
    // characters, 24 bytes) the file is 8 + 70000 + 24 + 512 = 70544 bytes.
    QByteArray bytes = kCompoundMagic + QByteArray(70000, '\0');
    // Copies the name's UTF-16 code units in the order QString holds them in memory: two bytes per
    // character, with no terminator.
    bytes += QByteArray(reinterpret_cast<const char *>(stream.utf16()), stream.size() * 2);
    return bytes + QByteArray(512, '\0');
}

// Puts the bytes FF FE ahead of the text's raw UTF-16 code units. For example, "Just words" (10
// characters) gives 2 + 20 = 22 bytes.
QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Bytes that are no format and no UTF-8, the same each run.
QByteArray noise(int n)
{
    // The fixed seed makes every call with the same n return the same bytes, so the rows built
    // from it give the same result on every run.
    QByteArray bytes;
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // x >> 24 takes the top 8 bits (0 to 255), and OR-ing in 0x80 keeps each byte between 0x80
        // and 0xFF, so no byte is ASCII or NUL.
        bytes += char(0x80 | (x >> 24));
    }
    return bytes;
}

// kRtf, kHtml and kFlatOdt carry the same two paragraphs as writeDocument's list. This lets
// readAsContent check every kind for "Second paragraph".
const QByteArray kRtf = "{\\rtf1\\ansi\\deff0 First paragraph\\par Second paragraph\\par}";
const QByteArray kHtml = "<!DOCTYPE html><html><head><title>T</title></head>"
                         "<body><p>First paragraph</p><p>Second paragraph</p></body></html>";

// A single-file OpenDocument text whose root is office:document after an XML prolog; the "xml
// prolog, other root" row shows that such a head sniffs as Text.
const QByteArray kFlatOdt = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
                           "<text:p>First paragraph</text:p><text:p>Second paragraph</text:p>"
                           "</office:text></office:body></office:document>";

} // namespace

// One QTemporaryDir serves every test, so a name used by several rows (package.bin, right.odt) is
// overwritten by each row in turn.
class TestDetection : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Every file the tests write or read is resolved through this one call, so all of them land in
    // tmp.
    QString path(const QString &name) const { return tmp.filePath(name); }

    // A document of its own kind written as name, by the fixture its
    // extension calls for; false when the fixture failed.
    bool writeDocument(const QString &kind, const QString &name)
    {
        // Except for the OpenDocument branch, name's extension plays no part here: only kind picks
        // the fixture, which is what lets a document be written under another format's name.
        const QString file = path(name);
        const QStringList paragraphs{QStringLiteral("First paragraph"), QStringLiteral("Second paragraph")};
        if (kind == QLatin1String("rtf"))
            return Fixtures::writeFile(file, kRtf);
        if (kind == QLatin1String("html"))
            return Fixtures::writeFile(file, kHtml);
        if (kind == QLatin1String("pdf"))
            return Fixtures::writePdf(file, paragraphs);
        if (kind == QLatin1String("docx"))
            return Fixtures::writeDocx(file, paragraphs);
        if (kind == QLatin1String("pptx"))
            return Fixtures::writePptx(file, paragraphs);
        if (kind == QLatin1String("xlsx"))
            return Fixtures::writeXlsx(file, paragraphs);
        if (kind == QLatin1String("epub"))
            return Fixtures::writeEpub(file, {Fixtures::xhtmlDocument("<p>First paragraph</p><p>Second paragraph</p>")});
        if (kind == QLatin1String("fodt"))
            return Fixtures::writeFile(file, kFlatOdt);
        if (kind == QLatin1String("odt") || kind == QLatin1String("ods") || kind == QLatin1String("odp")) {
            // The fixture goes by the extension: written under the right one.
            const QString right = path(QStringLiteral("right.") + kind);
            // The ODF fixture is written under right.<kind> and its bytes are then copied to file.
            // Each call reuses that same helper file name.
            return Fixtures::writeOpenDocument(right, paragraphs)
                && Fixtures::writeFile(file, Fixtures::readFile(right));
        }
        // An unknown kind writes nothing and returns false, which makes the caller's QVERIFY fail.
        return false;
    }

private slots:
    // No LibreOffice for these tests, wherever they run (test_legacy has
    // the real one).
    void initTestCase()
    {
        // Every later path() call relies on the directory existing, so this check runs first.
        QVERIFY(tmp.isValid());
        // The refused rows that expect "needs LibreOffice: install libreoffice-writer-nogui" rely
        // on this setting.
        qputenv("QUODEX_LIBREOFFICE", "");
    }

    void sniffing_data()
    {
        // Each row pairs a file head with the ContentKind sniffContent must give it.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<ContentKind>("kind");
        QTest::newRow("empty") << QByteArray() << ContentKind::Empty;
        QTest::newRow("pdf") << QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj") << ContentKind::Pdf;
        // The marker comes at offset 900, inside the first 1024 bytes, so it still counts even
        // though the bytes before it are not text.
        QTest::newRow("pdf after junk") << noise(900) + "%PDF-1.4\n" << ContentKind::Pdf;
        // Here the marker sits at offset 1100, past the 1024 bytes searched; everything is then
        // ASCII, so the result is Text rather than Pdf.
        QTest::newRow("pdf mark past 1024 bytes") << QByteArray(1100, 'x') + "%PDF-1.4" << ContentKind::Text;
        QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << ContentKind::Zip;
        // An archive with no entries is only its 22-byte end record (4 signature bytes and 18
        // zeros), and it must still sniff as Zip.
        QTest::newRow("empty zip") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << ContentKind::Zip;
        QTest::newRow("compound") << kCompoundMagic + QByteArray(504, '\0') << ContentKind::Compound;
        QTest::newRow("rtf") << kRtf << ContentKind::Rtf;
        // A UTF-8 byte-order mark, a space and CR LF are skipped before the RTF opening is looked
        // for.
        QTest::newRow("rtf, bom and white space") << "\xEF\xBB\xBF \r\n" + kRtf << ContentKind::Rtf;
        QTest::newRow("doctype") << kHtml << ContentKind::Html;
        QTest::newRow("doctype, old and upper case")
            << QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">") << ContentKind::Html;
        QTest::newRow("html") << QByteArray("<HTML lang=\"en\">") << ContentKind::Html;
        QTest::newRow("head") << QByteArray("<head><title>x</title>") << ContentKind::Html;
        QTest::newRow("body") << QByteArray("<Body>") << ContentKind::Html;
        // Comments, including the empty one "<!---->", are skipped like white space before the
        // first tag is read.
        QTest::newRow("html, bom, white space and comments")
            << QByteArray("\xEF\xBB\xBF\n\t <!-- saved from url --> <!---->\n<html>") << ContentKind::Html;
        // After an XML prolog, an html root still means Html.
        QTest::newRow("xml prolog, html root")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">")
            << ContentKind::Html;
        QTest::newRow("xml prolog, xhtml doctype")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"><html>")
            << ContentKind::Html;
        // After an XML prolog, a root other than html or FictionBook falls back to Text, and so
        // does a body root (next row).
        QTest::newRow("xml prolog, other root")
            << QByteArray("<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:x\">") << ContentKind::Text;
        QTest::newRow("xml prolog, body is no root") << QByteArray("<?xml version=\"1.0\"?><body>") << ContentKind::Text;
        // The head is decoded from UTF-16 after its byte-order mark, and the leading spaces are
        // skipped before the tag is matched.
        QTest::newRow("html, utf-16") << utf16le(QStringLiteral("  <html><body>Hi")) << ContentKind::Html;
        QTest::newRow("text, utf-16") << utf16le(QStringLiteral("Just words")) << ContentKind::Text;
        // A tag name counts only when it ends where the known name ends, so "htmlish" and
        // "FictionBooks" do not match.
        QTest::newRow("a longer name is no html tag") << QByteArray("<htmlish>") << ContentKind::Text;
        QTest::newRow("fictionbook") << QByteArray("<?xml version=\"1.0\"?>\n<FictionBook xmlns=\"x\">")
                                     << ContentKind::FictionBook;
        // Shows that an fb: prefix on the root, a DOCTYPE with an internal subset, and bytes after
        // the root that are not UTF-8 still give FictionBook.
        QTest::newRow("fictionbook, windows-1251, a prefix, a doctype")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><!DOCTYPE x [<!ENTITY a \"b\">]>"
                          "<fb:FictionBook>\xcf\xf0")
            << ContentKind::FictionBook;
        QTest::newRow("a longer name is no fictionbook") << QByteArray("<FictionBooks>") << ContentKind::Text;
        QTest::newRow("text") << QByteArray("Plain words\nand lines, caf\xC3\xA9\n") << ContentKind::Text;
        // A multibyte character cut off at the end of the head still counts as text, because a
        // head taken at kContentHeadBytes may end mid-character.
        QTest::newRow("text cut inside a character") << QByteArray("caf\xC3") << ContentKind::Text;
        // The byte E9 followed by a space is not valid UTF-8, so the head is Unknown rather than
        // Text.
        QTest::newRow("latin-1 is no utf-8") << QByteArray("caf\xE9 au lait") << ContentKind::Unknown;
        QTest::newRow("a nul") << QByteArray("abc\0def", 7) << ContentKind::Unknown;
        QTest::newRow("noise") << noise(4096) << ContentKind::Unknown;
        // Each "cut short" head that is plain ASCII so far is Text. The compound one's five bytes
        // are not valid UTF-8, so it is Unknown instead.
        QTest::newRow("cut short: pdf") << QByteArray("%PD") << ContentKind::Text;
        QTest::newRow("cut short: zip") << QByteArray("PK\x03", 3) << ContentKind::Text;
        QTest::newRow("cut short: compound") << kCompoundMagic.left(5) << ContentKind::Unknown;
        QTest::newRow("cut short: rtf") << QByteArray("{\\rt") << ContentKind::Text;
        QTest::newRow("cut short: html") << QByteArray("<htm") << ContentKind::Text;
        // A comment with no closing "-->" stops the search, so the later <html> is never reached.
        QTest::newRow("cut short: comment") << QByteArray("<!-- never closed <html>") << ContentKind::Text;
        QTest::newRow("cut short: prolog") << QByteArray("<?xml version=\"1.0\"") << ContentKind::Text;
    }
    void sniffing()
    {
        QFETCH(QByteArray, head);
        QFETCH(ContentKind, kind);
        // sniffContent works only on the bytes it is given; it never looks at a file name.
        QCOMPARE(sniffContent(head), kind);
    }

    // Which package a zip is, from its entries; a compound file's lock.
    void packageKinds_data()
    {
        QTest::addColumn<QString>("kind"); // a document fixture's, or a hand-made file's
        QTest::addColumn<QList<Fixtures::ZipEntry>>("entries");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<InnerKind>("inner");
        const QList<Fixtures::ZipEntry> none;
        // The seven real fixtures, with no entries and no bytes. Each one is written by
        // writeDocument under the name package.bin.
        for (const auto &[kind, inner] : std::initializer_list<std::pair<const char *, InnerKind>>{
                 {"docx", InnerKind::Docx}, {"pptx", InnerKind::Pptx}, {"xlsx", InnerKind::Xlsx},
                 {"odt", InnerKind::Odt}, {"ods", InnerKind::Ods}, {"odp", InnerKind::Odp},
                 {"epub", InnerKind::Epub}})
            QTest::newRow(kind) << kind << none << QByteArray() << inner;
        // With no [Content_Types].xml, the main part's path alone is enough to say Docx.
        QTest::newRow("main part by name alone")
            << "zip" << QList<Fixtures::ZipEntry>{{"word/document.xml", "<w:document/>"}} << QByteArray()
            << InnerKind::Docx;
        // The override names an unusual part path, so it is the content type that must settle
        // Xlsx, macro-enabled variant included.
        QTest::newRow("macro-enabled workbook by its content type")
            << "zip"
            << QList<Fixtures::ZipEntry>{{"[Content_Types].xml",
                                          "<Types><Override PartName=\"/book/main.xml\" ContentType=\"application/"
                                          "vnd.ms-excel.sheet.macroEnabled.main+xml\"/></Types>"}}
            << QByteArray() << InnerKind::Xlsx;
        // Attribute values may be quoted with single quotes as well as double ones.
        QTest::newRow("presentation by its content type, in single quotes")
            << "zip"
            << QList<Fixtures::ZipEntry>{{"[Content_Types].xml",
                                          "<Types><Override PartName='/p/main.xml' ContentType='application/"
                                          "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml'/>"
                                          "</Types>"}}
            << QByteArray() << InnerKind::Pptx;
        // The "-template" form of the ODF mimetype entry still gives Odt.
        QTest::newRow("odf template by its mimetype")
            << "zip" << QList<Fixtures::ZipEntry>{{"mimetype", "application/vnd.oasis.opendocument.text-template"}}
            << QByteArray() << InnerKind::Odt;
        // Package bookkeeping with no main part is Unclear, as distinct from Other, a zip with
        // nothing package-like in it.
        QTest::newRow("package marks, no main part")
            << "zip" << QList<Fixtures::ZipEntry>{{"_rels/.rels", "<Relationships/>"}} << QByteArray()
            << InnerKind::Unclear;
        QTest::newRow("other zip") << "zip" << QList<Fixtures::ZipEntry>{{"notes.txt", "hello"}} << QByteArray()
                                   << InnerKind::Other;
        // Only the local-header signature is real: the head sniffs as Zip, but the archive cannot
        // be read, which gives Unreadable.
        QTest::newRow("damaged zip") << "bytes" << none << QByteArray("PK\x03\x04", 4) + noise(300)
                                     << InnerKind::Unreadable;
        QTest::newRow("encrypted package") << "compound" << none << compoundFile(QStringLiteral("EncryptedPackage"))
                                           << InnerKind::EncryptedPackage;
        QTest::newRow("word 97-2003") << "compound" << none << compoundFile(QStringLiteral("WordDocument"))
                                      << InnerKind::Other;
    }
    void packageKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QList<Fixtures::ZipEntry>, entries);
        QFETCH(QByteArray, bytes);
        QFETCH(InnerKind, inner);
        // Every row writes to the same file name, overwriting the previous row's file.
        const QString file = path(QStringLiteral("package.bin"));
        if (kind == QLatin1String("zip"))
            QVERIFY(Fixtures::writeZip(file, entries));
        else if (kind == QLatin1String("bytes") || kind == QLatin1String("compound"))
            QVERIFY(Fixtures::writeFile(file, bytes));
        else
            QVERIFY(writeDocument(kind, QStringLiteral("package.bin")));
        // The head is cut to kContentHeadBytes before sniffing, and zipKind then takes that
        // ContentKind as its second argument.
        const ContentKind content = sniffContent(Fixtures::readFile(file).left(kContentHeadBytes));
        // Compound rows must sniff as Compound and every other row as Zip, the damaged one
        // included, before zipKind is asked anything.
        QCOMPARE(content, kind == QLatin1String("compound") ? ContentKind::Compound : ContentKind::Zip);
        QCOMPARE(package::zipKind(file, content), inner);
    }

    // A document under another format's name reads as its content: the
    // same text as under its own name, by one thread or several.
    void readAsContent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::newRow("rtf as .doc") << "rtf" << ".doc";
        QTest::newRow("html as .dot") << "html" << ".dot";
        QTest::newRow("docx as .doc") << "docx" << ".doc";
        QTest::newRow("rtf as .pdf") << "rtf" << ".pdf";
        QTest::newRow("docx as .odt") << "docx" << ".odt";
        QTest::newRow("docx as .pdf") << "docx" << ".pdf";
        QTest::newRow("ods as .odt") << "ods" << ".odt";
        QTest::newRow("odt as .fodt") << "odt" << ".fodt";
        QTest::newRow("fodt as .odt") << "fodt" << ".odt";
        QTest::newRow("xlsx as .pptx") << "xlsx" << ".pptx";
        QTest::newRow("epub as .docx") << "epub" << ".docx";
        QTest::newRow("pdf as .docx") << "pdf" << ".docx";
        QTest::newRow("pdf as .doc") << "pdf" << ".doc";
    }
    void readAsContent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        // Spaces in the data tag become underscores. For "rtf as .doc", right is
        // right-rtf_as_.doc.rtf and wrong is wrong-rtf_as_.doc.doc.
        const QString right = QStringLiteral("right-%1.%2").arg(QTest::currentDataTag(), kind).replace(' ', '_');
        const QString wrong = QStringLiteral("wrong-%1%2").arg(QTest::currentDataTag(), extension).replace(' ', '_');
        QVERIFY(writeDocument(kind, right));
        // The wrong-named file is a byte-for-byte copy, so only the name differs between the two
        // files.
        QVERIFY(Fixtures::writeFile(path(wrong), Fixtures::readFile(path(right))));
        // The text read under the document's own name is the baseline that every read of the copy
        // must match.
        const QString expected = extractDocumentText(path(right));
        QVERIFY(expected.contains(QLatin1String("Second paragraph")));

        // readAs returns a reference, so comparing the addresses checks that both names resolve to
        // the very same reader.
        QCOMPARE(&Detection::readAs(path(wrong)), &Detection::readAs(path(right)));
        // The parallel reader must give identical text with one thread and with three.
        QCOMPARE(extractDocumentTextParallel(path(wrong), 1), expected);
        QCOMPARE(extractDocumentTextParallel(path(wrong), 3), expected);
        const ConversionResult r = convertDocument(path(wrong));
        QVERIFY2(r.created, qPrintable(r.reason));
        // The converted output is the extracted text followed by exactly one newline.
        QCOMPARE(QString::fromUtf8(Fixtures::readFile(r.output)), expected + QLatin1Char('\n'));
    }

    // A file that is none of our formats under one of our names fails
    // saying what it is, and leaves nothing behind.
    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The same ASCII line is used under four names, and each extension gives its own wording.
        const QByteArray text("Just some words, no document.\n");
        QTest::newRow("html as .pdf") << "page.pdf" << kHtml << "an HTML page, not a PDF";
        QTest::newRow("html as .docx") << "page.docx" << kHtml << "an HTML page, not a DOCX document";
        QTest::newRow("html as .odt") << "page.odt" << kHtml << "an HTML page, not an ODT document";
        QTest::newRow("text as .pdf") << "notes.pdf" << text << "a text file, not a PDF";
        QTest::newRow("text as .doc") << "notes.doc" << text << "a text file, not a DOC document";
        QTest::newRow("text as .xlsx") << "notes.xlsx" << text << "a text file, not an XLSX document";
        // Even under its own .txt name, plain text is refused, because there is nothing to
        // convert.
        QTest::newRow("text as .txt") << "notes.txt" << text << "a text file: nothing to convert";
        // Noise under a zip-based name is refused as not a zip package, while the same noise under
        // .doc (next row) is handed to LibreOffice.
        QTest::newRow("noise as .pptx") << "noise.pptx" << noise(5000)
                                        << "the file is not a PPTX document (not a zip package)";
        // Word's own, and an older word processor's: LibreOffice's, here
        // where it is not installed.
        QTest::newRow("noise as .doc") << "noise.doc" << noise(5000)
                                       << "needs LibreOffice: install libreoffice-writer-nogui";
        QTest::newRow("empty .doc") << "empty.doc" << QByteArray() << "the file is empty";
        // The same Office 97-2003 bytes go to LibreOffice under .doc, but under .docx they are
        // refused as being the older format.
        QTest::newRow("word 97-2003 as .doc") << "old.doc" << compoundFile(QStringLiteral("WordDocument"))
                                              << "needs LibreOffice: install libreoffice-writer-nogui";
        QTest::newRow("word 97-2003 as .docx") << "old.docx" << compoundFile(QStringLiteral("WordDocument"))
                                               << "an Office 97-2003 document, not a DOCX document";
        // A compound file holding an EncryptedPackage stream gives the password reason whatever
        // its extension, even .pdf.
        QTest::newRow("encrypted as .doc") << "locked.doc" << compoundFile(QStringLiteral("EncryptedPackage"))
                                           << "the document is locked with a password";
        QTest::newRow("encrypted as .pdf") << "locked.pdf" << compoundFile(QStringLiteral("EncryptedPackage"))
                                           << "the document is locked with a password";
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QVERIFY(Fixtures::writeFile(path(name), bytes));
        const ConversionResult r = convertDocument(path(name));
        // A refusal must leave output empty and put no file at the path outputPathFor gives.
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
        QVERIFY(r.output.isEmpty());
        QVERIFY(!QFileInfo::exists(outputPathFor(path(name))));
    }

    // Zips that are no package of ours: under a package's name, and as a PDF.
    void otherZips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow(".docx") << "archive.docx" << "a zip archive, not a DOCX document";
        QTest::newRow(".epub") << "archive.epub" << "a zip archive, not an EPUB document";
        QTest::newRow(".pdf") << "archive.pdf" << "a zip archive, not a PDF";
    }
    void otherZips()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Two entries with no package marks give a zip that is none of our packages, and it is
        // refused the same way under any of the three names.
        QVERIFY(Fixtures::writeZip(path(name), {{"photo.jpg", "\xFF\xD8\xFF"}, {"readme.txt", "hello"}}));
        const ConversionResult r = convertDocument(path(name));
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
        QVERIFY(!QFileInfo::exists(outputPathFor(path(name))));
    }

    // Only a PDF's first bytes make a document paged; a .pdf that is none
    // is not, so that its reason comes from where it is read.
    void pagedByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("paged");
        // PDF bytes make a file paged even under a .docx name.
        QTest::newRow("pdf as .docx") << "x.docx" << QByteArray("%PDF-1.4\n") << true;
        QTest::newRow("html as .pdf") << "x.pdf" << kHtml << false;
        QTest::newRow("damaged .pdf") << "y.pdf" << noise(100) << true; // its reader says what is wrong
        // Under .txt, even PDF bytes are not paged; under .pdf, HTML is not, while unreadable
        // noise is.
        QTest::newRow("pdf as .txt") << "x.txt" << QByteArray("%PDF-1.4\n") << false;
    }
    void pagedByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, paged);
        QVERIFY(Fixtures::writeFile(path(name), bytes));
        // readsAsPaged takes only the path, so each answer above comes from the name and the bytes
        // on disk together.
        QCOMPARE(Detection::readsAsPaged(path(name)), paged);
    }
};

// Generates main(), which runs initTestCase first and then each private slot once for every row of
// its _data function.
QTEST_MAIN(TestDetection)
#include "test_detection.moc"
