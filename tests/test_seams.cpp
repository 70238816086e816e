// The seams between readers and writers: scripted events give the text
// form's bytes; each reader says what it reads as events; the engine reads
// through whatever reader a format has installed; and every format's reader
// meets the same hostile cases.
#include <QtTest>

#include <atomic>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "fixtures.h"
#include "helper_DOCXtoText.h"
#include "page_reader.h"
#include "pdf_text_rules.h"
#include "text_limit.h"
#include "readers.h"
#include "rtf_reader.h"
#include "event_script.h"
#include "recording_sink.h"
#include "text_writer.h"
#include "zip_package.h"

namespace {

std::atomic<int> fakeReads{0};

// A stand-in for the RTF reader (a text name: any text reaches its reader): "fail" in the file fails it.
void fakeReader(const QString &path, DocumentSink &sink)
{
    ++fakeReads;
    const QByteArray content = Fixtures::readFile(path);
    if (content.contains("fail"))
        throw ExtractionError(QStringLiteral("the fake reader refuses it"));
    sink.beginBlock(Doc::Block());
    sink.text(QStringLiteral("read by the fake: "));
    sink.text(QString::fromUtf8(content.trimmed()));
    sink.endBlock();
}

} // namespace

class TestSeams : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    void cleanup()
    {
        TextLimit::setMaxBytes(TextLimit::kDefaultMaxBytes);
        installDocxReader();
        installRtfReader();
    }

    // Scripted events through the text writer: the bytes of each layout.
    void textWriterBytes_data()
    {
        QTest::addColumn<bool>("paged");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("flowing: a line a block") << false
            << QStringList{"block", "text:One", "/block", "block", "text:Two", "tab", "text:x", "/block"}
            << "One\nTwo\tx";
        QTest::newRow("flowing: breaks inside a block") << false
            << QStringList{"block", "text:a", "br", "text:b", "/block"} << "a\nb";
        QTest::newRow("flowing: an empty block") << false
            << QStringList{"block", "text:a", "/block", "block", "/block", "block", "text:b", "/block"} << "a\n\nb";
        QTest::newRow("flowing: notes after an empty line") << false
            << QStringList{"block", "text:Body", "/block", "notes", "block", "text:1 Note", "/block", "/notes"}
            << "Body\n\n1 Note";
        QTest::newRow("flowing: notes alone") << false
            << QStringList{"notes", "block", "text:1 Note", "/block", "/notes"} << "\n1 Note";
        QTest::newRow("flowing: tables add nothing") << false
            << QStringList{"table", "cell", "block", "text:in a cell", "/block"} << "in a cell";
        QTest::newRow("flowing: nothing") << false << QStringList{} << "";
        QTest::newRow("flowing: a list item's label") << false
            << QStringList{"item:0:2.\t", "text:Two", "/block", "item:0:•\t", "/block"} << "2.\tTwo\n•\t";
        // Slides and sheets: a page ends its last line, a page without
        // text is the form feed alone.
        QTest::newRow("flowing: pages") << false
            << QStringList{"page", "block", "text:Title", "/block", "block", "text:Body", "/block", "/page",
                           "page", "/page", "page", "block", "text:Last", "/block", "/page"}
            << "Title\nBody\n\f\fLast\n\f";
        // A sheet: a row a line, cells tab-separated, what would break a row
        // or a cell a space; an empty cell keeps its place.
        const QStringList sheet{"page", "block", "text:Sheet1", "/block", "grid",
                                "row", "cell", "block", "text:a", "/block", "/cell", "cell", "/cell",
                                "cell", "block", "text:b", "br", "text:c", "tab", "text:d", "/block",
                                "block", "text:e", "/block", "/cell", "/row",
                                "row", "cell", "block", "text:1", "/block", "/cell", "/row", "/table", "/page"};
        QTest::newRow("flowing: a grid") << false << sheet << "Sheet1\na\t\tb c d e\n1\n\f";
        QTest::newRow("paged: a grid") << true << sheet << "Sheet1\n\na\t\tb c d e\n1\n\f";
        QTest::newRow("paged: lines, blocks, pages") << true
            << QStringList{"page", "block", "text:l1", "br", "text:l2", "/block", "block", "text:l3", "/block", "/page",
                           "page", "/page", "page", "block", "text:last", "/block", "/page"}
            << "l1\nl2\n\nl3\n\f\flast\n\f";
        QTest::newRow("paged: blocks without pages") << true
            << QStringList{"block", "text:a", "/block", "block", "text:b", "/block"} << "a\n\nb\n";
    }
    void textWriterBytes()
    {
        QFETCH(bool, paged);
        QFETCH(QStringList, events);
        QFETCH(QString, bytes);
        QString out;
        int pieces = 0;
        {
            TextWriter writer(paged ? Format::Layout::Paged : Format::Layout::Flowing, [&](const QString &piece) {
                out += piece;
                ++pieces;
            });
            play(events, writer);
            writer.finish();
        }
        QCOMPARE(out, bytes);
        QVERIFY(pieces <= 1); // small texts in one piece
    }

    // A long text comes in pieces, not held until the end.
    void textWriterHandsOnPieces()
    {
        QStringList pieces;
        TextWriter writer(Format::Layout::Flowing, [&](const QString &piece) { pieces << piece; });
        const QString line(1000, QLatin1Char('x'));
        for (int i = 0; i < 200; ++i) {
            writer.beginBlock(Doc::Block());
            writer.text(line);
            writer.endBlock();
        }
        QVERIFY(pieces.size() >= 2);
        writer.flush();
        QCOMPARE(pieces.join(QString()).size(), 200 * 1000 + 199);
    }

    // What the DOCX reader says of a document's structure: the events, and
    // the text form's bytes, which must stay what they were.
    void docxReaderEvents_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("text");
        const QByteArray heading1 =
            "<w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>";
        QTest::newRow("break, tab and a note") << QByteArray(
            "<w:p><w:r><w:t>One</w:t><w:br/><w:t>two</w:t><w:tab/><w:t>three</w:t>"
            "<w:footnoteReference w:id=\"4\"/></w:r></w:p><w:p/>")
            << QStringList{"block", "text:One", "br", "text:two", "tab", "text:three", "ref:1", "/block", "block",
                           "/block", "notes", "note:1", "block", "ref:1", "text: The note.", "/block", "/note",
                           "/notes"}
            << "One\ntwo\tthree1\n\n\n1 The note.";
        QTest::newRow("headings: by style name, own outline level, Title") << QByteArray(
            heading1 + "<w:p><w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr><w:r><w:t>Deep</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"T\"/></w:pPr><w:r><w:t>Top</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr><w:r><w:t>Body</w:t></w:r></w:p>")
            << QStringList{"heading 1", "text:Scope", "/block", "heading 3", "text:Deep", "/block", "heading 1",
                           "text:Top", "/block", "block", "text:Body", "/block"}
            << "Scope\nDeep\nTop\nBody";
        QTest::newRow("lists: numbers, bullets, depth, a numbered heading") << QByteArray(
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
            "<w:r><w:t>First</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
            "<w:r><w:t>Inner</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"H1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
            "</w:pPr><w:r><w:t>Scope</w:t></w:r></w:p>")
            << QStringList{"item 0 4.  (ordered)", "text:First", "/block", "item 1 \u2022 ", "text:Inner", "/block",
                           "heading 1 5. ", "text:Scope", "/block"}
            << "4. First\n\u2022 Inner\n5. Scope";
        QTest::newRow("runs: bold, italic, a link") << QByteArray(
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr>"
            "<w:t>it</w:t></w:r><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>site</w:t></w:r></w:hyperlink>"
            "<w:hyperlink w:anchor=\"sec\"><w:r><w:t>here</w:t></w:r></w:hyperlink></w:p>")
            << QStringList{"block", "text:*bold", "text:/it", "text:<https://example.org/a?b=1&c=2>site",
                           "text:<#sec>here", "/block"}
            << "bolditsitehere";
        QTest::newRow("a table, its spans") << QByteArray(
            "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p>"
            "</w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t>"
            "</w:r></w:p><w:p><w:r><w:t>b2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
            << QStringList{"table", "row", "cell 2 1", "block", "text:wide", "/block", "/cell", "/row", "row",
                           "cell 1 1", "block", "text:a", "/block", "/cell", "cell 1 1", "block", "text:b", "/block",
                           "block", "text:b2", "/block", "/cell", "/row", "/table"}
            << "wide\na\nb\nb2";
        QTest::newRow("equations: in a line, shown apart, on their own") << QByteArray(
            "<w:p><w:r><w:t xml:space=\"preserve\">So </w:t></w:r><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>"
            "<m:oMathPara><m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></m:oMathPara><w:r><w:t>end</w:t></w:r></w:p>"
            "<m:oMathPara><m:oMath><m:r><m:t>z</m:t></m:r></m:oMath></m:oMathPara>")
            << QStringList{"block", "text:So ", "text:$x", "br", "text:$$y", "br", "text:end", "/block", "equation",
                           "text:z", "/block"}
            << "So x\ny\nend\nz";
    }
    void docxReaderEvents()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QFETCH(QString, text);
        Fixtures::DocxOptions options = Fixtures::structuredDocxOptions();
        options.parts << Fixtures::DocxPart{QStringLiteral("hyperlink"), QStringLiteral("https://example.org/a?b=1&c=2"),
                                            QByteArray(), QStringLiteral("rIdLink"), true};
        const QString file = path(QStringLiteral("events.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body, options));
        RecordingSink sink;
        sink.everything = true;
        read_docx(file, sink);
        // Only the first row has a note reference; the others' notes part
        // has no reference in the body and gives its note unnumbered.
        if (!body.contains("footnoteReference")) {
            const int notes = sink.events.indexOf(QStringLiteral("notes"));
            QVERIFY(notes > 0);
            sink.events = sink.events.mid(0, notes);
        }
        QCOMPARE(sink.events, events);
        if (!body.contains("footnoteReference"))
            QVERIFY(convert_docx_to_txt(file).startsWith(text + QStringLiteral("\n\n")));
        else
            QCOMPARE(convert_docx_to_txt(file), text);
    }

    // What the PDF rules say of a page: blocks of lines.
    void pdfPageEvents()
    {
        QVector<PdfTextRules::Word> words;
        const auto word = [&](const QString &text, qreal x, qreal base, bool endsLine) {
            PdfTextRules::Word w;
            w.text = text;
            w.box = QRectF(x, base - 10, 6.0 * text.size(), 12);
            w.spaceAfter = !endsLine;
            w.endsLine = endsLine;
            words << w;
        };
        word(QStringLiteral("First"), 72, 100, false);
        word(QStringLiteral("line"), 110, 100, true);
        word(QStringLiteral("second"), 72, 114, true);
        word(QStringLiteral("After"), 72, 200, true); // far below: another block
        RecordingSink sink;
        PdfTextRules::pageEvents(words, sink);
        QCOMPARE(sink.events, QStringList({"block", "text:First line", "br", "text:second", "/block", "block",
                                           "text:After", "/block"}));
        QCOMPARE(PdfTextRules::pageText(words), QStringLiteral("First line\nsecond\n\nAfter\n"));
    }

    // A part whose compressed data is damaged ends at the damage, says it
    // has nothing more to give (the XML reader would otherwise wait for the
    // rest), and names the damage when it is finished.
    void damagedPartEndsThere()
    {
        QStringList paragraphs;
        for (int i = 0; i < 2000; ++i)
            paragraphs << QStringLiteral("Paragraph %1 of a part long enough to be compressed in many blocks.").arg(i);
        const QString file = path(QStringLiteral("part.docx"));
        QVERIFY(Fixtures::writeDocx(file, paragraphs));
        QByteArray bytes = Fixtures::readFile(file);
        const int at = bytes.indexOf("word/document.xml") + 200; // inside its compressed data
        for (int i = at; i < at + 64; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        QVERIFY(Fixtures::writeFile(file, bytes));
        package::Package zip(file);
        const std::unique_ptr<package::PartDevice> part = zip.open(QStringLiteral("word/document.xml"));
        QVERIFY(part);
        char buffer[4096];
        qint64 got = 0, n;
        while ((n = part->read(buffer, sizeof buffer)) > 0)
            got += n;
        QVERIFY(got < part->size());
        QCOMPARE(part->bytesAvailable(), qint64(0));
        QVERIFY(part->atEnd());
        QVERIFY_EXCEPTION_THROWN(part->finish(), ExtractionError);
    }

    // The engine reads a flowing format through the reader its library
    // installed, and reports what that reader does.
    void engineReadsThroughTheInstalledReader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("textOrReason");
        QTest::newRow("read") << QByteArray("hello") << true << "read by the fake: hello\n";
        QTest::newRow("refused") << QByteArray("fail") << false << "the fake reader refuses it";
    }
    void engineReadsThroughTheInstalledReader()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, created);
        QFETCH(QString, textOrReason);
        const QString file = path(QStringLiteral("fake.rtf"));
        QVERIFY(Fixtures::writeFile(file, content));
        QFile::remove(outputPathFor(file));
        Readers::install(Format::Id::Rtf, fakeReader);
        const int before = fakeReads;
        const ConversionResult r = convertDocument(file);
        QCOMPARE(fakeReads, before + 1);
        QCOMPARE(r.created, created);
        if (created)
            QCOMPARE(QString::fromUtf8(Fixtures::readFile(r.output)), textOrReason);
        else
            QCOMPARE(r.reason, textOrReason);
        QCOMPARE(QFileInfo::exists(outputPathFor(file)), created);
    }

    // Every format's reader, on the same hostile cases: its document cut
    // short fails with a reason and writes nothing where the format can tell
    // (an end marker, a zip's directory), else reads as far as it goes; its
    // text past the limit fails with the limit's reason; a whole one reports
    // progress.
    void everyReaderMeetsTheSameCases_data()
    {
        QTest::addColumn<int>("format");
        for (const Format &f : formats())
            QTest::newRow(qPrintable(f.key)) << int(f.id);
    }
    void everyReaderMeetsTheSameCases()
    {
        QFETCH(int, format);
        const Format &f = ::format(Format::Id(format));
        // Each format's files named apart: their outputs would share a stem.
        const QString whole = path(QStringLiteral("whole-") + f.key + f.extensions.first());
        const QStringList paragraphs{QStringLiteral("The first paragraph of the document."),
                                     QStringLiteral("And a second one, a little longer than the first.")};
        // Whether a file cut short can be told from a whole one (by an end
        // marker, a zip's directory): a web page has none, RTF's groups
        // may be left open and a Palm e-book's last record has no length,
        // so what is left of them is read.
        bool cutShortIsDetectable = true;
        QByteArray html = "<html><body>";
        for (const QString &p : paragraphs)
            html += "<p>" + p.toUtf8() + "</p>\n";
        html += "</body></html>\n";
        switch (f.id) {
        case Format::Id::Pdf: QVERIFY(Fixtures::writePdf(whole, {paragraphs.join(QLatin1Char('\n'))})); break;
        case Format::Id::Docx: QVERIFY(Fixtures::writeDocx(whole, paragraphs)); break;
        case Format::Id::Html:
            QVERIFY(Fixtures::writeFile(whole, html));
            cutShortIsDetectable = false;
            break;
        case Format::Id::Epub: QVERIFY(Fixtures::writeEpub(whole, {html})); break;
        case Format::Id::Pptx: QVERIFY(Fixtures::writePptx(whole, paragraphs)); break;
        case Format::Id::Xlsx: QVERIFY(Fixtures::writeXlsx(whole, paragraphs)); break;
        case Format::Id::Rtf:
            QVERIFY(Fixtures::writeFile(whole, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard "
                                               + paragraphs.join(QLatin1String("\\par\n")).toUtf8() + "\\par\n}"));
            cutShortIsDetectable = false; // its groups may be left open
            break;
        case Format::Id::Odt:
        case Format::Id::Ods:
        case Format::Id::Odp: QVERIFY(Fixtures::writeOpenDocument(whole, paragraphs)); break;
        case Format::Id::Doc: { // no reader of its own: a DOCX under Word's older name
            const QString docx = path(QStringLiteral("in-doc.docx"));
            QVERIFY(Fixtures::writeDocx(docx, paragraphs));
            QVERIFY(Fixtures::writeFile(whole, Fixtures::readFile(docx)));
            break;
        }
        // Read by content too: a workbook and a presentation under the older names.
        case Format::Id::Xls: QVERIFY(Fixtures::writeXlsx(whole, paragraphs)); break;
        case Format::Id::Ppt: QVERIFY(Fixtures::writePptx(whole, paragraphs)); break;
        case Format::Id::AbiWord:
        case Format::Id::FictionBook: QVERIFY(Fixtures::writeLiberationDocument(whole, paragraphs)); break;
        case Format::Id::EBook:
            QVERIFY(Fixtures::writeLiberationDocument(whole, paragraphs));
            cutShortIsDetectable = false; // a Palm database's last record runs to the file's end
            break;
        case Format::Id::Works: // a worksheet under the word processor's name: the content says which
            QVERIFY(Fixtures::writeLiberationDocument(whole, paragraphs));
            break;
        case Format::Id::WordPerfect:
        case Format::Id::Mac:
        case Format::Id::Pages:
        case Format::Id::Keynote:
        case Format::Id::Numbers:
            QSKIP("no writer of this format's files here");
        }
        // Progress, for the helper's stall limit.
        static std::atomic<int> ticks{0};
        ticks = 0;
        ReaderProgress::setHook([] { ++ticks; });
        const ConversionResult read = convertDocument(whole);
        ReaderProgress::setHook(nullptr);
        QVERIFY2(read.created, qPrintable(read.reason));
        QVERIFY(ticks > 0);
        // Stop: a run whose caller takes the first document and stops
        // leaves nothing written for the others, though threads read ahead.
        {
            QStringList copies;
            for (int i = 0; i < 4; ++i) {
                copies << path(QStringLiteral("stop-%1-%2%3").arg(f.key).arg(i).arg(f.extensions.first()));
                QFile::remove(copies.last());
                QVERIFY(QFile::copy(whole, copies.last()));
            }
            ConversionEngine::Options options;
            options.threads = 2;
            ConversionEngine engine(copies, options);
            QVERIFY(engine.convertNext().created);
            QTRY_VERIFY(engine.readyAhead() > 0); // read ahead, not written
        }
        for (int i = 1; i < 4; ++i)
            QVERIFY(!QFileInfo::exists(outputPathFor(path(QStringLiteral("stop-%1-%2%3").arg(f.key).arg(i).arg(f.extensions.first())))));
        const QByteArray wholeText = Fixtures::readFile(read.output);
        const qint64 size = wholeText.size() - 1; // its final line end
        // Cut short, at several places.
        const QByteArray bytes = Fixtures::readFile(whole);
        for (const double share : {0.1, 0.5, 0.9}) {
            const QString cut = path(QStringLiteral("cut-%1-%2%3").arg(f.key).arg(int(share * 100)).arg(f.extensions.first()));
            QVERIFY(Fixtures::writeFile(cut, bytes.left(int(bytes.size() * share))));
            const ConversionResult r = convertDocument(cut);
            if (!cutShortIsDetectable) {
                // What is left is read: a beginning of the whole text, or a
                // failure with its reason.
                if (r.created) {
                    const QByteArray text = Fixtures::readFile(r.output);
                    QVERIFY(text.size() <= size + 1);
                    QVERIFY2(f.id == Format::Id::Html || wholeText.startsWith(text.left(text.size() - 1)),
                             text.constData());
                    continue;
                }
                QVERIFY(!r.reason.isEmpty());
                QVERIFY(!QFileInfo::exists(outputPathFor(cut)));
                continue;
            }
            QVERIFY2(!r.created, qPrintable(cut));
            QVERIFY(!r.reason.isEmpty());
            QVERIFY(!QFileInfo::exists(outputPathFor(cut)));
        }
        // Damaged in the middle: bytes changed where the content is (for a
        // DOCX, inside its compressed parts), not only cut short.
        for (const double share : {0.3, 0.5, 0.7}) {
            QByteArray damaged = bytes;
            const int at = int(damaged.size() * share);
            for (int i = at; i < std::min(damaged.size(), at + 64); ++i)
                damaged[i] = char(damaged[i] ^ 0x5A);
            const QString file = path(QStringLiteral("damaged-%1-%2%3").arg(f.key).arg(int(share * 100)).arg(f.extensions.first()));
            QVERIFY(Fixtures::writeFile(file, damaged));
            const ConversionResult r = convertDocument(file);
            // A damage the format shrugs off may still give text; a failure
            // must give its reason and write nothing.
            if (!r.created) {
                QVERIFY(!r.reason.isEmpty());
                QVERIFY(!QFileInfo::exists(outputPathFor(file)));
            }
        }
        // The limit: the text of the document exactly, and a byte less.
        TextLimit::setMaxBytes(size);
        QVERIFY(convertDocument(whole).created);
        TextLimit::setMaxBytes(size - 1);
        const ConversionResult over = convertDocument(whole);
        QVERIFY(!over.created);
        QVERIFY2(over.reason.startsWith(QLatin1String("the text is larger than")), qPrintable(over.reason));
    }
};

QTEST_MAIN(TestSeams)
#include "test_seams.moc"
