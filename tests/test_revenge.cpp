// The Document Liberation Project's formats: AbiWord
// documents written here, read to events and to text; which reader a file
// goes to by its content; damaged and cut-short files; and the adapter's own
// rules (sheets, slides, what is left out, its bounds) driven through the
// librevenge callbacks that Works, Numbers and Keynote files would give.
#include <QtTest>

#include <zlib.h>

#include "ExtractionError.h"
#include "content_detection.h"
#include "conversion.h"
#include "event_store.h"
#include "fixtures.h"
#include "install_formats.h"
#include "output_forms.h"
#include "recording_sink.h"
#include "revenge_adapter.h"
#include "revenge_reader.h"

namespace {

using librevenge::RVNGPropertyList;

// Reads the file with the chosen librevenge format and returns every event the sink records. The
// sink's everything flag is set first so that the comparisons in documentsAsEvents see the full
// recorded sequence.
QStringList read(Format::Id format, const QString &path)
{
    RecordingSink sink;
    sink.everything = true;
    read_revenge(format, path, sink);
    return sink.events;
}

// An AbiWord body fragment that Fixtures::abiWordDocument wraps into a whole document. It holds a
// styled heading, bold and italic spans given through props, a footnote and a link. The footnote's
// ref field marks where the note stands. Its foot element carries the note's body, and the anchor
// field inside that body repeats the mark. In the expected events the body moves to the end under
// "notes".
const QByteArray kAbiWord =
    "<p style=\"Heading 1\">The Title</p>\n"
    "<p>Plain <c props=\"font-weight:bold\">bold</c> and <c props=\"font-style:italic\">italic</c>"
    "<field type=\"footnote_ref\" footnote-id=\"1\"/><foot footnote-id=\"1\"><p>"
    "<field type=\"footnote_anchor\" footnote-id=\"1\"/>The note.</p></foot> text.</p>\n"
    "<p>See <a xlink:href=\"http://example.com/\">the site</a>.</p>\n"
    "<p style=\"Heading 2\">Lists</p>\n";

// Two paragraphs in list 1 with the bullet style. AbiWord's level 1 reads as item level 0, and
// each item is labelled with a bullet and a tab.
const QByteArray kBullets =
    "<p level=\"1\" listid=\"1\" props=\"list-style:Bullet List\"><field type=\"list_label\"/>one</p>\n"
    "<p level=\"1\" listid=\"1\" props=\"list-style:Bullet List\"><field type=\"list_label\"/>two</p>\n";

// Two paragraphs in list 2 with the numbered style. Their labels count 1., 2. in the order the
// paragraphs come.
const QByteArray kNumbers =
    "<p level=\"1\" listid=\"2\" props=\"list-style:Numbered List\"><field type=\"list_label\"/>first</p>\n"
    "<p level=\"1\" listid=\"2\" props=\"list-style:Numbered List\"><field type=\"list_label\"/>second</p>\n";

// A two-column table whose cells are placed by their attach properties. The third cell runs from
// left-attach 0 to right-attach 2 on the second row. In the expected events it is still listed as
// "cell 1 1", like every other cell.
const QByteArray kTable =
    "<table props=\"table-column-props:1in/1in/\">"
    "<cell props=\"left-attach:0; right-attach:1; top-attach:0; bot-attach:1\"><p>A1</p></cell>"
    "<cell props=\"left-attach:1; right-attach:2; top-attach:0; bot-attach:1\"><p>B1</p></cell>"
    "<cell props=\"left-attach:0; right-attach:2; top-attach:1; bot-attach:2\"><p>wide</p></cell>"
    "</table>\n<p>After.</p>\n";


// data in gzip's format, as AbiWord writes .zabw.
QByteArray gzipped(const QByteArray &data)
{
    // The zero initialisation leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocators.
    z_stream z{};
    // A windowBits of 15 + 16 asks zlib for a gzip header and trailer instead of a zlib wrapper.
    // If setup fails, the result is an empty array.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the most bytes the compressed data can take after this setup, and 32 more
    // bytes are added for room. This lets the single deflate call below finish the whole stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // A single call with Z_FINISH has to consume all the input. Z_STREAM_END is the only return
    // that counts as success.
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // Trims the buffer down to the bytes deflate actually wrote.
    out.resize(int(z.total_out));
    deflateEnd(&z);
    // Any failure returns an empty array rather than a partial stream.
    return done ? out : QByteArray();
}

// Builds a property list from name/value pairs. Every value is inserted as a string.
RVNGPropertyList props(std::initializer_list<std::pair<const char *, const char *>> values)
{
    RVNGPropertyList list;
    for (const auto &v : values)
        list.insert(v.first, v.second);
    return list;
}

// A cell's only property in these tests is the integer librevenge:column, and it counts from zero.
// In sheetsAreGrids, column 0 holds "Name" and column 2 holds "Total", with one empty cell kept
// between them.
RVNGPropertyList cellAt(int column)
{
    RVNGPropertyList list;
    list.insert("librevenge:column", column);
    return list;
}

// Opens and closes one sheet cell. A null text makes an empty cell that gets no insertText call at
// all.
void cell(revenge::Adapter &a, int column, const char *text)
{
    a.openSheetCell(cellAt(column));
    if (text)
        a.insertText(librevenge::RVNGString(text));
    a.closeSheetCell();
}

// One paragraph holding a single run of text, opened with the given properties, which may be
// empty.
void paragraph(revenge::Adapter &a, const char *text, const RVNGPropertyList &p = RVNGPropertyList())
{
    a.openParagraph(p);
    a.insertText(librevenge::RVNGString(text));
    a.closeParagraph();
}

} // namespace

// Each test writes its files into dir_. QTemporaryDir removes that directory and its files when
// the test object is destroyed.
class TestRevenge : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }

private slots:
    // Runs once before the first test. It fails at once if the temporary directory could not be
    // made, and calls installFormats before any file is read.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        installFormats();
    }

    // AbiWord's structure as events.
    void documentsAsEvents_data()
    {
        // The format is kept as an int and cast back to Format::Id when fetched.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("events");
        // The heading's text arrives marked "*" like the bold span. The footnote gives "ref:1" at
        // its place in the paragraph. Its body is replayed after the document inside
        // "notes"/"note:1", starting with the mark again and a single space.
        QTest::newRow("AbiWord: headings, spans, a link, a note")
            << int(Format::Id::AbiWord) << "a.abw" << Fixtures::abiWordDocument(kAbiWord)
            << QStringList{"heading 1", "text:*The Title", "/block",
                           "block", "text:Plain ", "text:*bold", "text: and ", "text:/italic", "ref:1", "text: text.", "/block",
                           "block", "text:See ", "text:<http://example.com/>the site", "text:.", "/block",
                           "heading 2", "text:*Lists", "/block",
                           "notes", "note:1", "block", "ref:1", "text: ", "text:The note.", "/block", "/note", "/notes"};
        // Footnote ids 0 and 7 become marks 1 and 2 because they are numbered by their order in
        // the document. The endnote is counted on its own, so its id 0 becomes "i". The endnote's
        // body follows the footnotes inside "notes".
        QTest::newRow("AbiWord: notes numbered by their order, not their ids")
            << int(Format::Id::AbiWord) << "ids.abw"
            << Fixtures::abiWordDocument(
                   "<p>a<field type=\"footnote_ref\" footnote-id=\"0\"/><foot footnote-id=\"0\"><p>A.</p></foot>"
                   "b<field type=\"footnote_ref\" footnote-id=\"7\"/><foot footnote-id=\"7\"><p>B.</p></foot>"
                   "c<field type=\"endnote_ref\" endnote-id=\"0\"/><endnote endnote-id=\"0\"><p>C.</p></endnote></p>\n")
            << QStringList{"block", "text:a", "ref:1", "text:b", "ref:2", "text:c", "ref:i", "/block",
                           "notes", "note:1", "block", "ref:1", "text: ", "text:A.", "/block", "/note",
                           "note:2", "block", "ref:2", "text: ", "text:B.", "/block", "/note",
                           "note:i", "block", "ref:i", "text: ", "text:C.", "/block", "/note", "/notes"};
        // Each bulleted paragraph opens an "item 0" block whose label is a bullet and a tab. The
        // list_label field adds no text of its own.
        QTest::newRow("AbiWord: a bulleted list")
            << int(Format::Id::AbiWord) << "b.abw" << Fixtures::abiWordDocument(kBullets)
            << QStringList{"item 0 \u2022\t", "text:one", "/block", "item 0 \u2022\t", "text:two", "/block"};
        // The numbered items carry "(ordered)", and their labels count 1., 2.
        QTest::newRow("AbiWord: a numbered list")
            << int(Format::Id::AbiWord) << "n.abw" << Fixtures::abiWordDocument(kNumbers)
            << QStringList{"item 0 1.\t (ordered)", "text:first", "/block", "item 0 2.\t (ordered)", "text:second", "/block"};
        // Rows come from top-attach: A1 and B1 share row 0, and the wide cell makes the second
        // row. The paragraph after the table is a plain block outside it.
        QTest::newRow("AbiWord: a table with a merged cell")
            << int(Format::Id::AbiWord) << "t.abw" << Fixtures::abiWordDocument(kTable)
            << QStringList{"table", "row", "cell 1 1", "block", "text:A1", "/block", "/cell",
                           "cell 1 1", "block", "text:B1", "/block", "/cell", "/row",
                           "row", "cell 2 1", "block", "text:wide", "/block", "/cell", "/row", "/table",
                           "block", "text:After.", "/block"};
        // The gzip-wrapped copy of kBullets must give exactly the events of the plain file, so it
        // is read after decompression.
        QTest::newRow("AbiWord gzipped (.zabw)")
            << int(Format::Id::AbiWord) << "z.zabw" << gzipped(Fixtures::abiWordDocument(kBullets))
            << QStringList{"item 0 \u2022\t", "text:one", "/block", "item 0 \u2022\t", "text:two", "/block"};
        // A worksheet becomes page 1 with a block holding the sheet name, then a grid. The empty
        // middle cell gives "cell 1 1" with no block inside. The empty middle row gives a bare
        // "row"/"/row". The number 42 reads as its text.
        QTest::newRow("Works/1-2-3 worksheet: a grid on a page, numbers from their values")
            << int(Format::Id::Works) << "w.wks"
            << Fixtures::lotusWorksheet({{"Name", "", "Total"}, {}, {"Apples", "", "42"}})
            << QStringList{"page 1", "block", "text:Sheet1", "/block", "grid",
                           "row", "cell 1 1", "block", "text:Name", "/block", "/cell", "cell 1 1", "/cell",
                           "cell 1 1", "block", "text:Total", "/block", "/cell", "/row", "row", "/row",
                           "row", "cell 1 1", "block", "text:Apples", "/block", "/cell", "cell 1 1", "/cell",
                           "cell 1 1", "block", "text:42", "/block", "/cell", "/row", "/table", "/page 1"};
        // PalmDoc goes through the EBook format, and each line of text becomes its own block.
        QTest::newRow("PalmDoc: a paragraph a line")
            << int(Format::Id::EBook) << "p.pdb" << Fixtures::palmDoc({"One line.", "Another."})
            << QStringList{"block", "text:One line.", "/block", "block", "text:Another.", "/block"};
    }
    // Writes the content under the row's file name, then compares the recorded events with the
    // expected list in order.
    void documentsAsEvents()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, events);
        QVERIFY(Fixtures::writeFile(path(name), content));
        QCOMPARE(read(Format::Id(format), path(name)), events);
    }

    // The text form of a whole document: a line per block, list labels, the
    // note's mark where it stands and the notes after an empty line.
    void textForm()
    {
        // Joins three fragments into one document: headings and paragraphs with a note, a bulleted
        // list, then the table.
        QVERIFY(Fixtures::writeFile(path("whole.abw"), Fixtures::abiWordDocument(kAbiWord + kBullets + kTable)));
        // There is one line per block, and each table cell becomes a line of its own. The note's
        // mark "1" stands inside the text. After a blank line comes the note itself, as "1 The
        // note.".
        QCOMPARE(QString::fromUtf8(extractDocumentText(path("whole.abw")).toUtf8()),
                 QStringLiteral("The Title\nPlain bold and italic1 text.\nSee the site.\nLists\n"
                                "\u2022\tone\n\u2022\ttwo\nA1\nB1\nwide\nAfter.\n\n1 The note."));
    }

    // The content chooses the reader: these formats under Word's names or
    // each other's, and our own formats under these formats' names.
    void readerByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("format");
        // The same AbiWord bytes appear under several file names. The reader chosen must not
        // depend on the extension.
        const QByteArray abw = Fixtures::abiWordDocument("<p>Text.</p>");
        QTest::newRow("AbiWord as .doc") << "abw.doc" << abw << int(Format::Id::AbiWord);
        QTest::newRow("AbiWord as .abw") << "abw.abw" << abw << int(Format::Id::AbiWord);
        QTest::newRow("AbiWord as .fb2") << "abw.fb2" << abw << int(Format::Id::AbiWord);
        QTest::newRow("gzipped AbiWord as .doc") << "zabw.doc" << gzipped(abw) << int(Format::Id::AbiWord);
        QTest::newRow("PalmDoc as .wpd") << "palm.wpd" << Fixtures::palmDoc({"Text."}) << int(Format::Id::EBook);
        QTest::newRow("RTF as .abw") << "rtf.abw" << QByteArray("{\\rtf1 Text.\\par}") << int(Format::Id::Rtf);
        QTest::newRow("PDF as .wps") << "pdf.wps" << QByteArray("%PDF-1.4\n") << int(Format::Id::Pdf);
        // Bytes no reader recognises fall to the reader of the extension, WordPerfect for .wpd, so
        // that reader can give its own reason for refusing them.
        QTest::newRow("unknown bytes as .wpd: its reader says why")
            << "junk.wpd" << QByteArray("\x00\x01\x02 not a document", 20) << int(Format::Id::WordPerfect);
    }
    void readerByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, format);
        QVERIFY(Fixtures::writeFile(path(name), content));
        // readAs must name the format given by the content.
        QCOMPARE(int(Detection::readAs(path(name)).id), format);
        // Of all these rows, only the PDF one may read as paged.
        QVERIFY(!Detection::readsAsPaged(path(name)) || Format::Id(format) == Format::Id::Pdf);
    }

    // Damaged, cut short or not the format at all: a failure with a reason,
    // no text.
    void brokenFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray abw = Fixtures::abiWordDocument(kAbiWord + kTable);
        // Keeps the first two thirds of a document that holds both the notes and the table, so the
        // file ends in the middle of its markup.
        QTest::newRow("AbiWord cut short") << "cut.abw" << abw.left(abw.size() * 2 / 3)
                                           << "the AbiWord reader could not read the document";
        // The explicit length is needed because the data starts with a NUL byte, which would end a
        // C-string constructor at once.
        QTest::newRow("binary named .abw") << "junk.abw" << QByteArray("\x00\x01\x02junk", 7) << "not an AbiWord document";
        // Plain words under .abw are reported as a text file rather than as damaged AbiWord.
        QTest::newRow("text named .abw") << "text.abw" << QByteArray("just some words\n")
                                         << "a text file, not an AbiWord document";
        QTest::newRow("binary named .wpd") << "junk.wpd" << QByteArray("\x00\x01\x02junk", 7) << "not a WordPerfect document";
        // An empty file gets the refusal of the format its name gives.
        QTest::newRow("empty .wps") << "empty.wps" << QByteArray() << "not a Works document";
    }
    void brokenFilesFail()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QVERIFY(Fixtures::writeFile(path(name), content));
        // convertDocument reports failure through the result's created flag and reason, not by
        // throwing.
        const ConversionResult r = convertDocument(path(name));
        QVERIFY(!r.created);
        QCOMPARE(r.reason, reason);
    }

    // A sheet is a page with a grid: cells in their columns, empty cells
    // before a cell kept, trailing ones and trailing rows left out, a cell
    // far to the right dropped rather than a row of empties made.
    void sheetsAreGrids()
    {
        RecordingSink sink;
        revenge::Adapter a(sink);
        // In this adapter, each sheet becomes a page holding a grid.
        a.startDocument(RVNGPropertyList());
        a.openSheet(RVNGPropertyList());
        a.openSheetRow(RVNGPropertyList());
        // Row 1 holds "Name" at column 0, then "Total" at column 2, with one empty cell made for
        // column 1. The trailing empty cell at column 3 is left out.
        cell(a, 0, "Name");
        cell(a, 2, "Total");
        cell(a, 3, nullptr);
        a.closeSheetRow();
        a.openSheetRow(RVNGPropertyList());
        // Row 2 holds only an empty cell, so it reads as a bare "row"/"/row" with no cells.
        cell(a, 1, nullptr);
        a.closeSheetRow();
        a.openSheetRow(RVNGPropertyList());
        // Row 3 keeps an empty cell before "x" at column 1. The cell at column 1 << 20 (1048576)
        // is dropped rather than padded with about a million empty cells.
        cell(a, 1, "x");
        cell(a, 1 << 20, "far away");
        a.closeSheetRow();
        // A fourth, empty row comes last, so it is left out and the grid ends after row 3.
        a.openSheetRow(RVNGPropertyList());
        a.closeSheetRow();
        a.openParagraph(RVNGPropertyList()); // outside any cell: no place in a grid
        a.insertText(librevenge::RVNGString("stray"));
        a.closeParagraph();
        a.closeSheet();
        // A second sheet, even an empty one, gives page 2 with an empty grid. With no name in the
        // sheet's properties, no title block comes before "grid", unlike the Works worksheet row.
        a.openSheet(RVNGPropertyList());
        a.closeSheet();
        a.endDocument();
        QCOMPARE(sink.events, (QStringList{"page 1", "grid",
                                           "row", "cell 1 1", "block", "text:Name", "/block", "/cell", "cell 1 1", "/cell",
                                           "cell 1 1", "block", "text:Total", "/block", "/cell", "/row",
                                           "row", "/row",
                                           "row", "cell 1 1", "/cell", "cell 1 1", "block", "text:x", "/block", "/cell", "/row",
                                           "/table", "/page 1", "page 2", "grid", "/table", "/page 2"}));
    }

    // Values a cell gives without text, as Numbers' reader gives them: a
    // date or a duration as its fields, numbers with their decimal places
    // or currency; raw: the stored number.
    void sheetValues_data()
    {
        QTest::addColumn<QStringList>("properties"); // name=value, an int where it parses as one
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("raw");
        // With every time field at zero, the shown form is the date alone. The raw form is also
        // just the date.
        QTest::newRow("a date") << QStringList{"librevenge:value-type=date", "librevenge:year=2024", "librevenge:month=3",
                                               "librevenge:day=5", "librevenge:hours=0", "librevenge:minutes=0",
                                               "librevenge:seconds=0"}
                                << "2024-03-05" << "2024-03-05";
        // With a time set, the shown form joins date and time with a space, while the raw form
        // uses an ISO "T" between them.
        QTest::newRow("a date and time") << QStringList{"librevenge:value-type=date", "librevenge:year=2024", "librevenge:month=3",
                                                        "librevenge:day=5", "librevenge:hours=14", "librevenge:minutes=7",
                                                        "librevenge:seconds=9"}
                                         << "2024-03-05 14:07:09" << "2024-03-05T14:07:09";
        // The hours are not wrapped into days: 36 hours and 5 minutes show as 36:05:00 in both
        // forms.
        QTest::newRow("a duration") << QStringList{"librevenge:value-type=time", "librevenge:hours=36", "librevenge:minutes=5",
                                                   "librevenge:seconds=0"}
                                    << "36:05:00" << "36:05:00";
        // Two decimal places round 2809.7999999999993 to 2809.80. The raw form keeps the stored
        // text as it is.
        QTest::newRow("decimal places") << QStringList{"librevenge:value-type=double", "librevenge:value=2809.7999999999993",
                                                       "number:decimal-places=2"}
                                        << "2809.80" << "2809.7999999999993";
        // With no decimal places given, 15 significant digits are shown, which turns
        // 0.30000000000000004 into 0.3.
        QTest::newRow("no places: 15 digits") << QStringList{"librevenge:value-type=double", "librevenge:value=0.30000000000000004"}
                                              << "0.3" << "0.30000000000000004";
        // The USD currency style adds "$", thousands separators and two places, so
        // 384734.513318289 shows as $384,734.51.
        QTest::newRow("currency") << QStringList{"librevenge:value-type=currency", "librevenge:value=384734.513318289",
                                                 "number:currency-style=USD"}
                                  << "$384,734.51" << "384734.513318289";
        // 0.075 × 100 = 7.5, shown with one place and "%". Here the raw form is the same
        // percentage, not the stored 0.075.
        QTest::newRow("percentage") << QStringList{"librevenge:value-type=percentage", "librevenge:value=0.075",
                                                   "number:decimal-places=1"}
                                    << "7.5%" << "7.5%";
        // A bool value of 1 reads as TRUE in both forms.
        QTest::newRow("a truth value") << QStringList{"librevenge:value-type=bool", "librevenge:value=1"} << "TRUE" << "TRUE";
    }
    void sheetValues()
    {
        QFETCH(QStringList, properties);
        QFETCH(QString, shown);
        QFETCH(QString, raw);
        // Runs each row twice, first with rawSheetValues off and then on, and checks the matching
        // expected text each time.
        for (const bool rawValues : {false, true}) {
            WriterOptions options;
            options.rawSheetValues = rawValues;
            // setWriterOptions applies to every adapter built afterwards. That is why the options
            // are set before the adapter is made and reset to the defaults after each run.
            setWriterOptions(options);
            RecordingSink sink;
            revenge::Adapter a(sink);
            a.startDocument(RVNGPropertyList());
            a.openSheet(RVNGPropertyList());
            a.openSheetRow(RVNGPropertyList());
            RVNGPropertyList p = cellAt(0);
            // Each "name=value" becomes a property. Values that parse as integers are inserted as
            // ints, except under names ending ":value". So "librevenge:value=1" and the long
            // decimals keep their exact text as strings.
            for (const QString &property : properties) {
                const QStringList parts = property.split(QLatin1Char('='));
                bool isInt = false;
                const int n = parts.at(1).toInt(&isInt);
                if (isInt && !parts.at(0).endsWith(QLatin1String(":value")))
                    p.insert(parts.at(0).toUtf8().constData(), n);
                else
                    p.insert(parts.at(0).toUtf8().constData(), parts.at(1).toUtf8().constData());
            }
            // The cell is opened with its properties and given no text. Whatever text it shows
            // must therefore come from the value properties.
            a.openSheetCell(p);
            a.closeSheetCell();
            a.closeSheetRow();
            a.closeSheet();
            a.endDocument();
            setWriterOptions(WriterOptions());
            // Only one "text:" event with the expected form has to appear anywhere. On failure,
            // the whole recorded sequence is printed.
            QVERIFY2(sink.events.contains(QStringLiteral("text:") + (rawValues ? raw : shown)), qPrintable(sink.events.join(QLatin1Char(' '))));
        }
    }

    // A slide is a page; master slides, speaker notes, headers, footers and
    // comments are left out; a note inside a note gives no second note.
    void slidesAndWhatIsLeftOut()
    {
        RecordingSink sink;
        revenge::Adapter a(sink);
        // The master slide's paragraph must not appear in the events at all.
        a.startMasterSlide(RVNGPropertyList());
        paragraph(a, "master");
        a.endMasterSlide();
        // The slide becomes page 1. A paragraph whose display-name is "Heading 2" reads as a
        // level-2 heading.
        a.startSlide(RVNGPropertyList());
        a.startTextObject(RVNGPropertyList());
        paragraph(a, "Title", props({{"style:display-name", "Heading 2"}}));
        a.endTextObject();
        // The speaker notes inside the slide give nothing.
        a.startNotes(RVNGPropertyList());
        paragraph(a, "speaker");
        a.endNotes();
        a.endSlide();
        // A header opened outside any slide gives nothing either.
        a.openHeader(RVNGPropertyList());
        paragraph(a, "header");
        a.closeHeader();
        // The paragraph shows only the note's mark "*", taken from its label. The outer note's
        // body goes to "notes".
        a.openParagraph(RVNGPropertyList());
        a.openFootnote(props({{"text:label", "*"}}));
        paragraph(a, "outer");
        // A footnote opened inside a footnote gives neither a mark nor a second note, and its text
        // "inner" is lost.
        a.openFootnote(RVNGPropertyList());
        paragraph(a, "inner");
        a.closeFootnote();
        a.closeFootnote();
        // The comment's paragraph gives nothing, so the paragraph ends right after the mark.
        a.openComment(RVNGPropertyList());
        paragraph(a, "comment");
        a.closeComment();
        a.closeParagraph();
        a.endDocument();
        QCOMPARE(sink.events, (QStringList{"page 1", "heading 2", "text:Title", "/block", "/page 1",
                                           "block", "ref:*", "/block",
                                           "notes", "note:*", "block", "ref:*", "text: ", "text:outer", "/block", "/note",
                                           "/notes"}));
    }

    // Lists nested past the limit read as the deepest kept; numbers in the
    // list's format with its prefix and suffix, counted per level.
    void listLabelsAndDepth()
    {
        RecordingSink sink;
        revenge::Adapter a(sink);
        // Letters with start 26 give "z)" for the first item. Lines further down show that the
        // 27th item becomes "aa)".
        a.openOrderedListLevel(props({{"style:num-format", "a"}, {"style:num-suffix", ")"}, {"text:start-value", "26"}}));
        a.openListElement(RVNGPropertyList());
        a.insertText(librevenge::RVNGString("z"));
        // This level opens while the "z" item is still open. The outer block is closed first, as
        // "/block" comes before "item 1". The four items count (I) to (IV) at level 1 with this
        // level's own prefix and suffix.
        a.openOrderedListLevel(props({{"style:num-format", "I"}, {"style:num-prefix", "("}, {"style:num-suffix", ")"}}));
        for (int i = 0; i < 4; ++i) {
            a.openListElement(RVNGPropertyList());
            a.closeListElement();
        }
        a.closeOrderedListLevel();
        a.closeListElement();
        // Back at level 0 the count goes on from 26 to 27, which in letters is "aa)".
        a.openListElement(RVNGPropertyList());
        a.closeListElement();
        a.closeOrderedListLevel();
        // With 200 unordered levels open, the item reads at depth 63, the deepest level kept, and
        // is labelled with a bullet.
        for (int i = 0; i < 200; ++i)
            a.openUnorderedListLevel(RVNGPropertyList());
        a.openListElement(RVNGPropertyList());
        a.closeListElement();
        for (int i = 0; i < 200; ++i)
            a.closeUnorderedListLevel();
        // A start value of 0 still gives "1.", the default arabic format with a "." suffix.
        a.openOrderedListLevel(props({{"text:start-value", "0"}})); // AbiWord's first number
        a.openListElement(RVNGPropertyList());
        a.closeListElement();
        a.closeOrderedListLevel();
        a.openListElement(RVNGPropertyList()); // no list open: a paragraph
        a.closeListElement();
        a.endDocument();
        QCOMPARE(sink.events, (QStringList{"item 0 z)\t", "text:z", "/block", "item 1 (I)\t", "/block",
                                           "item 1 (II)\t", "/block", "item 1 (III)\t", "/block", "item 1 (IV)\t", "/block",
                                           "item 0 aa)\t", "/block", "item 63 \u2022\t", "/block", "item 0 1.\t", "/block",
                                           "block", "/block"}));
    }

    // A store past its limit keeps what it holds nested and drops the rest,
    // so that a book of huge notes cannot fill the memory.
    void storeIsBounded()
    {
        // A store with a limit of 8. The expected replay keeps the note and its first block whole.
        // The second block, its table and "dropped" all disappear, and the note is still closed.
        revenge::EventStore store(8);
        store.beginNote("1");
        store.beginBlock(Doc::Block());
        store.text("0123456789");
        store.endBlock();
        store.beginBlock(Doc::Block());
        store.beginTable();
        store.text("dropped");
        store.endTable();
        store.endBlock();
        store.endNote();
        RecordingSink sink;
        // Replays what was kept into the sink, nested as it was stored.
        store.replay(sink);
        QCOMPARE(sink.events, (QStringList{"note:1", "block", "text:0123456789", "/block", "/note"}));
    }

    // What the sink throws (the text limit) is carried past the library and
    // thrown once it returns; nothing is written.
    void sinkErrorsPassTheLibrary()
    {
        QVERIFY(Fixtures::writeFile(path("limit.abw"), Fixtures::abiWordDocument(kAbiWord)));
        // The sink throws on the first text event, which the heading's text reaches first.
        struct Throwing : RecordingSink {
            void text(const QString &, const Doc::Style &) override { throw ExtractionError("the sink is full"); }
        } sink;
        try {
            // The error has to come out of read_revenge itself, after the library returns. A
            // normal return fails the test.
            read_revenge(Format::Id::AbiWord, path("limit.abw"), sink);
            QFAIL("no error");
        } catch (const ExtractionError &e) {
            // The reason must arrive unchanged.
            QCOMPARE(e.reason(), QStringLiteral("the sink is full"));
        }
    }
};

QTEST_MAIN(TestRevenge)
#include "test_revenge.moc"
