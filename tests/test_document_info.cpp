// What a document says of itself (DocumentInfo), format by format, with the
// fields it does not give left null; the dates made ISO 8601; the YAML
// block's quoting; the language of a text, and none for too little of it;
// and the converter's --json, --front-matter and elements line, across the
// helper's protocol.
#include <QtTest>
#include <QJsonDocument>
#include <QJsonObject>

#include "cliprocess.h"
#include "document_info.h"
#include "fixtures.h"
#include "install_formats.h"
#include "json_lines.h"
#include "language.h"

namespace {

// The title every fixture carries: a colon, quotes, a backslash, non-ASCII.
const QString kTitle = QStringLiteral("Notes: the \"first\" draft \\ Ünïcode — ü");

// Escapes the text with toHtmlEscaped, which turns &, <, > and the double quote into entities,
// then encodes it as UTF-8, so kTitle can be placed inside an XML element and read back intact.
QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A PDF of one page of text with the document information given (raw PDF
// values, "(...)" or "<FEFF...>"), its cross-reference table right.
QByteArray pdfWithInfo(const QByteArray &info, const QByteArray &text)
{
    // Lines of some 60 characters, each on the page.
    QByteArray content = "BT /F1 10 Tf 72 720 Td 14 TL";
    // The current output line is built in line, and the finished page-content stream is built in
    // content.
    QByteArray line;
    // Writes the pending line as one PDF string with the ' operator, which moves to the next text
    // line and then shows it. It does nothing when line is empty, so empty text adds no blank
    // show.
    const auto flush = [&] {
        if (!line.isEmpty())
            content += " (" + line + ") '";
        line.clear();
    };
    // Wraps greedily. A word that would push the line past 60 characters first flushes what is
    // there, so a 55-character line followed by an 8-character word starts a new line with that
    // word.
    for (const QByteArray &word : text.split(' ')) {
        if (line.size() + word.size() > 60)
            flush();
        line += (line.isEmpty() ? QByteArray() : QByteArray(" ")) + word;
    }
    // The last, partly filled line is still pending after the loop and is written here.
    flush();
    // ET closes the text object that content opened with BT.
    content += " ET";
    // Objects are numbered 1 to 6 by their place in this list, and the references inside them are
    // written by hand. Catalog 1 points to pages 2, which points to page 3, whose contents are
    // object 4 and whose font is object 5; the trailer's /Info points to object 6. Reordering the
    // list breaks those references. /Length is the byte count of the stream body alone.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< " + info + " >>",
    };
    // The header comes first, so the first object's offset is its length.
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    // Each offset is taken before the object is appended, so it marks the byte where "N 0 obj"
    // begins, which is what the cross-reference table needs.
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // startxref must give the byte offset of the "xref" keyword itself, so it is captured before
    // the table is written.
    const int xref = pdf.size();
    // The one subsection starts at object 0 and holds objects.size()+1 entries, which is 7 here:
    // the free head entry and then one entry per object.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry is a 10-digit zero-padded offset, the generation 00000, n, and " \n", which keeps
    // every entry at the fixed 20 bytes.
    for (const int at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts object 0 as well, so it matches the entry count written above.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Builds a PDF hex text string in UTF-16BE with the FEFF byte order mark. Each QChar is one UTF-16
// code unit written as four upper-case hex digits, so "Ü" (U+00DC) gives "<FEFF00DC>". A character
// outside the BMP comes out as its two surrogate units.
QByteArray utf16Hex(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// Declares the cp, dc, dcterms and xsi prefixes that the inner core-property elements and the
// xsi:type attribute use.
QByteArray coreXml(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + inner + "</cp:coreProperties>";
}

// The extended-properties namespace is the default namespace here, so inner elements such as
// Application need no prefix.
QByteArray appXml(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Properties "
           "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">" + inner + "</Properties>";
}

// Paragraphs of known languages, each some 60 words of ordinary prose.
const char *kEnglish =
    "The committee met on Tuesday to discuss the budget for the coming year. Most members agreed that the "
    "library needs more money for books and for the repair of its roof, which has leaked since the storm in "
    "the spring. After a long debate they decided to ask the town council for a larger share of the taxes "
    "and to hold a public meeting next month where everyone can speak.";
const char *kGerman =
    "Der Ausschuss traf sich am Dienstag, um über den Haushalt für das kommende Jahr zu sprechen. Die meisten "
    "Mitglieder waren sich einig, dass die Bibliothek mehr Geld für Bücher und für die Reparatur ihres Daches "
    "braucht, das seit dem Sturm im Frühjahr undicht ist. Nach einer langen Debatte beschlossen sie, den "
    "Stadtrat um einen größeren Anteil an den Steuern zu bitten und im nächsten Monat eine öffentliche "
    "Versammlung abzuhalten.";
const char *kFrench =
    "Le comité s'est réuni mardi pour discuter du budget de l'année prochaine. La plupart des membres ont "
    "convenu que la bibliothèque avait besoin de plus d'argent pour les livres et pour la réparation de son "
    "toit, qui fuit depuis la tempête du printemps. Après un long débat, ils ont décidé de demander au "
    "conseil municipal une plus grande part des impôts et d'organiser une réunion publique le mois prochain.";
const char *kSpanish =
    "El comité se reunió el martes para hablar del presupuesto del próximo año. La mayoría de los miembros "
    "estuvo de acuerdo en que la biblioteca necesita más dinero para libros y para reparar su techo, que "
    "tiene goteras desde la tormenta de la primavera. Después de un largo debate decidieron pedir al "
    "ayuntamiento una parte mayor de los impuestos y celebrar una reunión pública el mes que viene.";
const char *kRussian =
    "Комитет собрался во вторник, чтобы обсудить бюджет на следующий год. Большинство членов согласились, "
    "что библиотеке нужно больше денег на книги и на ремонт крыши, которая протекает с весенней бури. После "
    "долгого обсуждения они решили попросить городской совет о большей доле налогов и провести открытое "
    "собрание в следующем месяце, где каждый сможет высказаться о своих планах и надеждах на будущее.";

// This paragraph mixes kana with Han characters, while kChinese below has Han alone, so only the
// kana can separate the two.
const char *kJapanese =
    "委員会は火曜日に集まり、来年の予算について話し合いました。多くの委員は、図書館には本を買うためのお金と、"
    "春の嵐から雨漏りしている屋根を直すためのお金がもっと必要だということに同意しました。";
const char *kChinese =
    "委员会星期二开会讨论明年的预算。大多数成员同意，图书馆需要更多的钱来买书，并修理自春天暴风雨以来一直漏水的屋顶。"
    "经过长时间的辩论，他们决定请求市议会分配更多的税收。";

} // namespace

// Each test slot that has a *_data partner is run once per row that the partner adds, with that
// row's columns fetched by QFETCH.
class TestDocumentInfo : public QObject {
    Q_OBJECT

private:
    // Every fixture and every converter output lives under this one directory, which is removed
    // together with the test object.
    QTemporaryDir tmp;

    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    void initTestCase()
    {
        // initTestCase runs once before any slot. If the directory could not be made, no fixture
        // path can be written.
        QVERIFY(tmp.isValid());
        // Called once here, ahead of every slot that describes or converts a file.
        installFormats();
    }

    // Each format's own properties, as the helper would send them: the
    // odd title intact, what is absent null, dates in ISO 8601.
    void describe_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("expected");
        // The expected members are compared byte for byte with jsonMembers(). The title is
        // therefore spliced in exactly as JsonLines writes it, already quoted and escaped, and the
        // member order in each row must match too.
        const QByteArray t = JsonLines::string(kTitle).toUtf8();

        // The title is given as UTF-16 hex, and the dates take two forms. CreationDate has a
        // quoted zone offset; ModDate has only a year, which is expected back as just "2024".
        // Author, subject and keywords are absent and must come out null.
        QVERIFY(Fixtures::writeFile(path("info.pdf"), pdfWithInfo("/Title " + utf16Hex(kTitle)
            + " /Producer (TestPDF 1.0) /Creator (Writer) /CreationDate (D:20230115083000+01'00') /ModDate (D:2024)",
            "Hello")));
        QTest::newRow("pdf: the document information") << path("info.pdf")
            << "\"kind\":\"pdf\",\"title\":" + t + ",\"author\":null,\"subject\":null,\"keywords\":null,"
               "\"created\":\"2023-01-15T08:30:00+01:00\",\"modified\":\"2024\",\"producer\":\"TestPDF 1.0\","
               "\"creator\":\"Writer\",\"language\":null,\"pages\":1";
        // An empty Producer string must yield null rather than "", while pages still comes from
        // /Count 1.
        QVERIFY(Fixtures::writeFile(path("none.pdf"), pdfWithInfo("/Producer ()", "Hello")));
        QTest::newRow("pdf: nothing given") << path("none.pdf")
            << QByteArray("\"kind\":\"pdf\",\"title\":null,\"author\":null,\"subject\":null,\"keywords\":null,"
                          "\"created\":null,\"modified\":null,\"producer\":null,\"creator\":null,\"language\":null,\"pages\":1");

        Fixtures::DocxOptions docx;
        // core.xml gives title, subject, keywords and created but no creator or modified date, so
        // those are expected null.
        docx.extraEntries << Fixtures::ZipEntry{QStringLiteral("docProps/core.xml"), coreXml(
            "<dc:title>" + xmlEscaped(kTitle) + "</dc:title><dc:subject>Budgets</dc:subject>"
            "<cp:keywords>money, roofs</cp:keywords>"
            "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2021-03-04T05:06:07Z</dcterms:created>")}
            << Fixtures::ZipEntry{QStringLiteral("docProps/app.xml"),
                                  appXml("<Application>Microsoft Office Word</Application><AppVersion>16.0000</AppVersion>")};
        // For DOCX, pages is expected null, unlike the PDF, whose page tree gives a count. The
        // producer is app.xml's Application and AppVersion joined by one space.
        QVERIFY(Fixtures::writeDocxXml(path("info.docx"), Fixtures::wordParagraph(QStringLiteral("Hello")), docx));
        QTest::newRow("docx: core.xml and app.xml") << path("info.docx")
            << "\"kind\":\"docx\",\"title\":" + t + ",\"author\":null,\"subject\":\"Budgets\",\"keywords\":\"money, roofs\","
               "\"created\":\"2021-03-04T05:06:07Z\",\"modified\":null,\"producer\":\"Microsoft Office Word 16.0000\","
               "\"creator\":null,\"language\":null,\"pages\":null";
        // A DOCX named as an OpenDocument: its kind is what it is.
        QVERIFY(QFile::copy(path("info.docx"), path("misnamed.odt")));
        // The expected members are the same as info.docx's, so the .odt extension must not decide
        // the kind.
        QTest::newRow("docx named .odt: kind from the content") << path("misnamed.odt")
            << "\"kind\":\"docx\",\"title\":" + t + ",\"author\":null,\"subject\":\"Budgets\",\"keywords\":\"money, roofs\","
               "\"created\":\"2021-03-04T05:06:07Z\",\"modified\":null,\"producer\":\"Microsoft Office Word 16.0000\","
               "\"creator\":null,\"language\":null,\"pages\":null";
        // With no docProps entries at all, every property is null and no error is expected.
        QVERIFY(Fixtures::writeDocx(path("bare.docx"), {QStringLiteral("Hello")}));
        QTest::newRow("docx: no docProps") << path("bare.docx")
            << QByteArray("\"kind\":\"docx\",\"title\":null,\"author\":null,\"subject\":null,\"keywords\":null,"
                          "\"created\":null,\"modified\":null,\"producer\":null,\"creator\":null,\"language\":null,\"pages\":null");

        // Two sheets give pages 2. core.xml's dc:creator is expected as author, not creator. The
        // positional fields of the options brace list are left as the helper defines them.
        QVERIFY(Fixtures::writeXlsxXml(path("two.xlsx"), {{QStringLiteral("A"), "<sheetData/>"}, {QStringLiteral("B"), "<sheetData/>"}},
                                       {QByteArray(), QByteArray(), false,
                                        {{QStringLiteral("docProps/core.xml"), coreXml("<dc:creator>Ann O'Neil</dc:creator>"
                                          "<dcterms:modified>2020-01-02T03:04:05Z</dcterms:modified>")}}}));
        QTest::newRow("xlsx: its sheets") << path("two.xlsx")
            << QByteArray("\"kind\":\"xlsx\",\"title\":null,\"author\":\"Ann O'Neil\",\"subject\":null,\"keywords\":null,"
                          "\"created\":null,\"modified\":\"2020-01-02T03:04:05Z\",\"producer\":null,\"creator\":null,"
                          "\"language\":null,\"pages\":2");
        // Three default slides must give pages 3. No docProps means all other fields are null.
        QVERIFY(Fixtures::writePptxXml(path("three.pptx"), {Fixtures::PptxSlide(), Fixtures::PptxSlide(), Fixtures::PptxSlide()}));
        QTest::newRow("pptx: its slides") << path("three.pptx")
            << QByteArray("\"kind\":\"pptx\",\"title\":null,\"author\":null,\"subject\":null,\"keywords\":null,"
                          "\"created\":null,\"modified\":null,\"producer\":null,\"creator\":null,\"language\":null,\"pages\":3");

        // In flat ODT, meta:generator becomes the producer and meta:initial-creator the author.
        // The two meta:keyword elements are joined as "one, two", dc:date becomes modified, and
        // the creation date keeps its fractional seconds.
        QVERIFY(Fixtures::writeFile(path("flat.fodt"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\">"
            "<office:meta><meta:generator>LibreOffice/7.4</meta:generator><dc:title>" + xmlEscaped(kTitle) + "</dc:title>"
            "<meta:initial-creator>Bea</meta:initial-creator><meta:keyword>one</meta:keyword><meta:keyword>two</meta:keyword>"
            "<meta:creation-date>2019-05-06T07:08:09.123</meta:creation-date><dc:date>2019-06-01T00:00:00</dc:date>"
            "</office:meta><office:body><office:text><text:p>Hello</text:p></office:text></office:body></office:document>"));
        QTest::newRow("flat odt: office:meta") << path("flat.fodt")
            << "\"kind\":\"odt\",\"title\":" + t + ",\"author\":\"Bea\",\"subject\":null,\"keywords\":\"one, two\","
               "\"created\":\"2019-05-06T07:08:09.123\",\"modified\":\"2019-06-01T00:00:00\",\"producer\":\"LibreOffice/7.4\","
               "\"creator\":null,\"language\":null,\"pages\":null";

        Fixtures::EpubOptions epub;
        epub.title = kTitle;
        // The title set in the options is expected back from the EPUB package's dc:title.
        QVERIFY(Fixtures::writeEpub(path("book.epub"), {Fixtures::xhtmlDocument("<p>Hello</p>")}, epub));
        QTest::newRow("epub: the package's dc:title") << path("book.epub")
            << "\"kind\":\"epub\",\"title\":" + t + ",\"author\":null,\"subject\":null,\"keywords\":null,"
               "\"created\":null,\"modified\":null,\"producer\":null,\"creator\":null,\"language\":null,\"pages\":null";

        // The title mixes named, decimal and hex character references with raw UTF-8 bytes, and it
        // must decode to exactly kTitle. The author is given in a single-quoted attribute with
        // &apos; and a capitalised "Author" name; description maps to subject.
        QVERIFY(Fixtures::writeFile(path("page.html"),
            "<html><head><meta charset=\"utf-8\"><title>Notes: the &quot;first&quot; draft \\ \xc3\x9c" "n\xc3\xaf" "code &#8212; &#xfc;</title>"
            "<meta name=\"Author\" content='Ann O&apos;Neil'><meta name=\"keywords\" content=\"a, b\">"
            "<meta name=\"description\" content=\"What it is\"></head><body><p>Hello</p></body></html>"));
        QTest::newRow("html: <title> and <meta>") << path("page.html")
            << "\"kind\":\"html\",\"title\":" + t + ",\"author\":\"Ann O'Neil\",\"subject\":\"What it is\",\"keywords\":\"a, b\","
               "\"created\":null,\"modified\":null,\"producer\":null,\"creator\":null,\"language\":null,\"pages\":null";

        // RTF: \'hh in the code page of \ansicpg, \u with its fallback, escaped braces.
        QVERIFY(Fixtures::writeFile(path("info.rtf"),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}}{\\*\\generator Riched20 10.0;}"
            "{\\info{\\title Notes: the \"first\" draft \\\\ \\'dcn\\'efcode \\u8212? \\u252\\'fc}"
            "{\\author Ann \\{O'Neil\\}}{\\creatim\\yr2001\\mo2\\dy3\\hr4\\min5}{\\revtim\\yr2002\\mo12\\dy31}}"
            "\\pard Hello\\par}"));
        // The RTF title must decode to kTitle, and the escaped braces in \author become literal
        // braces. \creatim has no seconds, so ":00" is expected; \revtim has only a date, so only
        // the date is expected. The generator text keeps its trailing semicolon.
        QTest::newRow("rtf: its info group") << path("info.rtf")
            << "\"kind\":\"rtf\",\"title\":" + t + ",\"author\":\"Ann {O'Neil}\",\"subject\":null,\"keywords\":null,"
               "\"created\":\"2001-02-03T04:05:00\",\"modified\":\"2002-12-31\",\"producer\":\"Riched20 10.0;\","
               "\"creator\":null,\"language\":null,\"pages\":null";
    }

    void describe()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, expected);
        // Row strings hold no enclosing braces, so jsonMembers() is compared as the members alone.
        QCOMPARE(describeDocument(file, false).jsonMembers(), expected);
    }

    // These rows set out the date rules. PDF dates may drop "D:"; apostrophes in the zone are
    // removed; a date cut short gives an equally short ISO value. Anything invalid or unparseable
    // gives an empty string, and an ISO date with a space gets "T" instead.
    void isoDates_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("iso");
        QTest::newRow("pdf, zone with quotes") << "D:20230115083000+01'00'" << "2023-01-15T08:30:00+01:00";
        QTest::newRow("pdf, Z") << "D:20230115083000Z" << "2023-01-15T08:30:00Z";
        QTest::newRow("pdf, west, no D:") << "20230115083000-05'30" << "2023-01-15T08:30:00-05:30";
        QTest::newRow("pdf, no zone") << "D:20230115083000" << "2023-01-15T08:30:00";
        QTest::newRow("pdf, date alone") << "D:20230115" << "2023-01-15";
        QTest::newRow("pdf, year alone") << "D:2023" << "2023";
        // A month of 13 must give an empty string, not the year alone.
        QTest::newRow("pdf, month 13") << "D:20231315" << "";
        QTest::newRow("iso as it is") << "2021-03-04T05:06:07Z" << "2021-03-04T05:06:07Z";
        QTest::newRow("iso with a space") << "2021-03-04 05:06:07" << "2021-03-04T05:06:07";
        QTest::newRow("words") << "last Tuesday" << "";
        QTest::newRow("empty") << "" << "";
    }

    void isoDates()
    {
        QFETCH(QString, given);
        QFETCH(QString, iso);
        QCOMPARE(isoDate(given), iso);
    }

    // A value that could end the block, start a key or a comment, or break
    // a line stays one double-quoted scalar.
    void yamlQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("yaml");
        QTest::newRow("colon and hash") << "Part 2: the end # not a comment" << "\"Part 2: the end # not a comment\"";
        // The double quote and the backslash are both backslash-escaped inside the double-quoted
        // scalar.
        QTest::newRow("quotes and backslash") << "say \"hi\" \\ bye" << "\"say \\\"hi\\\" \\\\ bye\"";
        // The newline and tab become \n and \t, so a "---" inside the value cannot appear at a
        // line start and end the block.
        QTest::newRow("new line, tab") << "one\n---\ttwo" << "\"one\\n---\\ttwo\"";
        QTest::newRow("control and line separator") << QStringLiteral("a\x01" "b\u2028c") << "\"a\\u0001b\\u2028c\"";
        QTest::newRow("non-ASCII as it is") << QStringLiteral("Ünïcode 中文") << QStringLiteral("\"Ünïcode 中文\"");
        // A value spelling a YAML keyword is still quoted, so it reads back as a string, not as
        // null.
        QTest::newRow("a YAML word") << "null" << "\"null\"";
    }

    void yamlQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, yaml);
        QCOMPARE(yamlString(text), yaml);
    }

    // The block read back by a real YAML parser gives the fields as they were.
    void frontMatterReadsBack()
    {
        // Only kind, title, author and pages are set; every other member keeps its default and
        // should come back null.
        DocumentInfo info;
        info.kind = QStringLiteral("pdf");
        // The title holds a colon, quotes, a newline followed by "---", a hash, a backslash and
        // non-ASCII text, which covers each risk quoted against at once.
        info.title = QStringLiteral("Title: \"quoted\"\n--- # x \\ é");
        info.author = QStringLiteral("null");
        info.pages = 3;
        const QString block = info.frontMatter();
        // The block opens with a "---" line and must end with a closing "---" line plus one blank
        // line, as Markdown front matter.
        QVERIFY(block.startsWith(QLatin1String("---\n")));
        QVERIFY(block.endsWith(QLatin1String("\n---\n\n")));
        // Without the parser the test cannot say; with it, a block it cannot
        // read is a failure.
        if (QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import yaml")}) != 0)
            QSKIP("no python3 with yaml (python3-yaml)");
        QProcess python;
        // The script cuts the text at the first "\n---\n", the closing fence, drops the four
        // characters of the opening fence, safe_loads the rest and prints it as JSON. That only
        // works because the title's newline was escaped.
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
            QStringLiteral("import sys, yaml, json; t = sys.stdin.read(); print(json.dumps(yaml.safe_load(t.split('\\n---\\n')[0][4:])))")});
        // python3 may still fail to start after the import check above, and that is a skip, not a
        // failure.
        if (!python.waitForStarted())
            QSKIP("no python3");
        python.write(block.toUtf8());
        // Closing stdin lets the script's read() reach end of input; without it waitForFinished
        // would time out.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished());
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        QCOMPARE(o.value("title").toString(), info.title);
        QCOMPARE(o.value("author").toString(), QStringLiteral("null"));
        // subject must be a YAML null, unlike author, whose text "null" was quoted.
        QVERIFY(o.value("subject").isNull());
        QCOMPARE(o.value("pages").toInt(), 3);
        QCOMPARE(o.value("kind").toString(), QStringLiteral("pdf"));
        // Eleven keys are expected, one for each member: kind, title, author, subject, keywords,
        // created, modified, producer, creator, language and pages, whether set or null.
        QCOMPARE(o.size(), 11);
    }

    void language_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << QString::fromUtf8(kEnglish) << "en";
        QTest::newRow("German") << QString::fromUtf8(kGerman) << "de";
        QTest::newRow("French") << QString::fromUtf8(kFrench) << "fr";
        QTest::newRow("Spanish") << QString::fromUtf8(kSpanish) << "es";
        QTest::newRow("Russian") << QString::fromUtf8(kRussian) << "ru";
        QTest::newRow("Japanese, by its kana") << QString::fromUtf8(kJapanese) << "ja";
        QTest::newRow("Chinese, by its Han alone") << QString::fromUtf8(kChinese) << "zh";
        // Part numbers and codes between the words tell no language.
        QTest::newRow("English between codes")
            << QString::fromUtf8(kEnglish).replace(QLatin1Char(','), QStringLiteral(" 03-7FA81.03 0x2F9A h1 ")) << "en";
        // One sentence is too few words to name a language, so the expected code is empty.
        QTest::newRow("too little: a sentence") << "The committee met on Tuesday to discuss the budget." << "";
        QTest::newRow("figures are no words") << QString(QStringLiteral("12 34.5 - | # ").repeated(50)) << "";
        // Here one word is followed by 400 figures, and since figures count for nothing, the text
        // is too short.
        QTest::newRow("a sheet's name and its numbers") << QStringLiteral("Feuille1 ") + QString(QStringLiteral("7414 7415 ").repeated(200)) << "";
        QTest::newRow("empty") << "" << "";
    }

    void language()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(Language::detect(text), code);
    }

    void words_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<int>("words");
        // A run of whitespace of any kind (two spaces, a tab, a newline) separates words once.
        QTest::newRow("spaces part them") << QByteArray("one two  three\tfour\nfive") << 5;
        // Tokens made only of punctuation are not words, so only "Title" and "one" count.
        QTest::newRow("punctuation alone is none") << QByteArray("# Title | - -- ** one") << 2;
        // Punctuation inside or around a token keeps it one word, so "3.5" and "**bold**" each
        // count as one, giving 4.
        QTest::newRow("joined by punctuation: one") << QByteArray("don't 3.5 **bold** e-mail") << 4;
        QTest::newRow("non-ASCII letters and spaces") << QByteArray("\xc3\xbc" "ber\xc2\xa0" "caf\xc3\xa9 \xe2\x80\x94 \xe4\xb8\xad") << 3;
        // Empty input gives zero words, both when streamed and when counted in one call.
        QTest::newRow("empty") << QByteArray() << 0;
    }

    // Fed a byte at a time, as pieces cut inside characters come.
    void words()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(int, words);
        Language::WordCounter counter;
        // Adding one byte at a time splits every multi-byte UTF-8 character across calls, so the
        // counter must carry partial sequences from one add to the next.
        for (const char c : utf8)
            counter.add(QByteArray(1, c));
        QCOMPARE(counter.words(), qint64(words));
        // The one-shot count over the decoded string must agree with the streamed count.
        QCOMPARE(Language::wordCount(QString::fromUtf8(utf8)), words);
    }

    // Through the converter and its helper: --json's fields, the Markdown's
    // front matter, the elements' first line.
    void converter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        Fixtures::DocxOptions docx;
        docx.extraEntries << Fixtures::ZipEntry{QStringLiteral("docProps/core.xml"),
                                                coreXml("<dc:title>" + xmlEscaped(kTitle) + "</dc:title>")};
        // The German paragraph in the body must be detected as "de", while core.xml supplies only
        // the title.
        QVERIFY(Fixtures::writeDocxXml(path("german.docx"), Fixtures::wordParagraph(QString::fromUtf8(kGerman)), docx));
        QTest::newRow("docx") << path("german.docx") << "docx" << "de";
        // The English text is wrapped across several PDF text lines, and language and word count
        // must still come through.
        QVERIFY(Fixtures::writeFile(path("english.pdf"), pdfWithInfo("/Title " + utf16Hex(kTitle), kEnglish)));
        QTest::newRow("pdf") << path("english.pdf") << "pdf" << "en";
    }

    void converter()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, language);
        // Runs the converter with three output formats and JSON output, using the temporary
        // directory as its working directory.
        const CliProcess::Outcome out = CliProcess::run(
            {QStringLiteral("--json"), QStringLiteral("--front-matter"), QStringLiteral("--to"),
             QStringLiteral("text,markdown,elements"), file}, tmp.path());
        QCOMPARE(out.exitCode, 0);
        // Each requested format is expected to print one JSON line to stdout, so trimming and
        // splitting gives exactly three.
        const QList<QByteArray> lines = out.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            QCOMPARE(o.value("kind").toString(), kind);
            QCOMPARE(o.value("title").toString(), kTitle);
            QVERIFY(o.contains("author") && o.value("author").isNull());
            QCOMPARE(o.value("language").toString(), language);
            // Each paragraph is some 60 words, so a lower count means text was lost on the way.
            QVERIFY2(o.value("words").toInt() >= 60, line.constData());
            // A missing or null page count reads as 0 through toInt, so DOCX expects 0 while the
            // one-page PDF expects 1.
            QCOMPARE(o.value("pages").toInt(), kind == QLatin1String("pdf") ? 1 : 0);
        }
        const QFileInfo source(file);
        // The Markdown is expected in an md folder beside the source, named after the source
        // without its extension; for example, german.docx gives md/german.md.
        const QByteArray md = Fixtures::readFile(source.path() + "/md/" + source.completeBaseName() + ".md");
        // Title must be the first key, written with yamlString's quoting, and the unset author
        // follows as a bare null.
        QVERIFY2(md.startsWith("---\ntitle: " + yamlString(kTitle).toUtf8() + "\nauthor: null\n"), md.left(200).constData());
        QVERIFY(md.contains("\nlanguage: \"" + language.toUtf8() + "\"\n"));
        // kind is the last key, followed straight by the closing fence and a blank line.
        QVERIFY(md.contains("\nkind: \"" + kind.toUtf8() + "\"\n---\n\n"));
        const QByteArray elements = Fixtures::readFile(source.path() + "/jsonl/" + source.completeBaseName() + ".jsonl");
        // Only the first line of the elements file is parsed; it must be a "document" element
        // carrying the title and language.
        const QJsonObject first = QJsonDocument::fromJson(elements.left(elements.indexOf('\n'))).object();
        QCOMPARE(first.value("type").toString(), QStringLiteral("document"));
        QCOMPARE(first.value("title").toString(), kTitle);
        QCOMPARE(first.value("language").toString(), language);
        // Without the option, no block.
        const CliProcess::Outcome plain = CliProcess::run({QStringLiteral("--to"), QStringLiteral("markdown"), file}, tmp.path());
        QCOMPARE(plain.exitCode, 0);
        QVERIFY(!Fixtures::readFile(source.path() + "/md/" + source.completeBaseName() + ".md").startsWith("---"));
    }
};

// Provides main(), which creates TestDocumentInfo and runs its slots in order, initTestCase first.
QTEST_MAIN(TestDocumentInfo)
#include "test_document_info.moc"
