// The seams between readers and writers: scripted events give the text
// form's bytes; each reader says what it reads as events; the engine reads
// through whatever reader a format has installed; and every format's reader
// meets the same hostile cases.
#include <QtTest>

#include <atomic>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "helper_DOCXtoText.h"
#include "helper_PageReader.h"
#include "helper_PdfTextRules.h"
#include "helper_TextLimit.h"
#include "readers.h"
#include "recording_sink.h"
#include "text_writer.h"
#include "zip_package.h"

namespace {

// Events, as a test writes them: "block", "item:LABEL", "text:x", "br", "tab", "/block",
// "notes", "/notes", "page", "/page", "table", "grid", "row", "cell" and
// their ends.
void play(const QStringList &events, DocumentSink &sink)
{
    int page = 0;
    for (const QString &e : events) {
        if (e == QLatin1String("block"))
            sink.beginBlock(Doc::Block());
        else if (e.startsWith(QLatin1String("item:"))) {
            Doc::Block item;
            item.kind = Doc::BlockKind::ListItem;
            item.label = e.mid(5);
            sink.beginBlock(item);
        }
        else if (e == QLatin1String("/block"))
            sink.endBlock();
        else if (e.startsWith(QLatin1String("text:")))
            sink.text(e.mid(5));
        else if (e == QLatin1String("br"))
            sink.lineBreak();
        else if (e == QLatin1String("tab"))
            sink.tab();
        else if (e == QLatin1String("notes"))
            sink.beginNotes();
        else if (e == QLatin1String("/notes"))
            sink.endNotes();
        else if (e == QLatin1String("page"))
            sink.beginPage(++page);
        else if (e == QLatin1String("/page"))
            sink.endPage(page);
        else if (e == QLatin1String("table"))
            sink.beginTable();
        else if (e == QLatin1String("grid"))
            sink.beginTable(Doc::Table{true});
        else if (e == QLatin1String("/table"))
            sink.endTable();
        else if (e == QLatin1String("row"))
            sink.beginRow();
        else if (e == QLatin1String("/row"))
            sink.endRow();
        else if (e == QLatin1String("cell"))
            sink.beginCell(1, 1);
        else if (e == QLatin1String("/cell"))
            sink.endCell();
    }
}

std::atomic<int> fakeReads{0};

// A stand-in for the DOCX reader: "fail" in the file fails it.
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
            << QStringList{"item:2.\t", "text:Two", "/block", "item:•\t", "/block"} << "2.\tTwo\n•\t";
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

    // What the DOCX reader says of a paragraph with a break and a tab, and
    // of the notes after the body.
    void docxReaderEvents()
    {
        Fixtures::DocxOptions options;
        options.footnotesXml =
            "<w:footnote w:id=\"4\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> The note.</w:t></w:r></w:p></w:footnote>";
        const QString file = path(QStringLiteral("events.docx"));
        QVERIFY(Fixtures::writeDocxXml(file,
                                       "<w:p><w:r><w:t>One</w:t><w:br/><w:t>two</w:t><w:tab/><w:t>three</w:t>"
                                       "<w:footnoteReference w:id=\"4\"/></w:r></w:p><w:p/>",
                                       options));
        RecordingSink sink;
        read_docx(file, sink);
        QCOMPARE(sink.events, QStringList({"block", "text:One", "br", "text:two", "tab", "text:three1", "/block",
                                           "block", "/block", "notes", "block", "text:1 The note.", "/block", "/notes"}));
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
        const QString file = path(QStringLiteral("fake.docx"));
        QVERIFY(Fixtures::writeFile(file, content));
        QFile::remove(outputPathFor(file));
        Readers::install(Format::Id::Docx, fakeReader);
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
    // short fails with a reason and writes nothing; its text past the limit
    // fails with the limit's reason; a whole one reports progress.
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
        // Each format's files have stems of their own: their outputs
        // (txt/STEM.txt) must not meet another format's.
        const QString whole = path(QStringLiteral("whole-") + f.key + f.extensions.first());
        const QStringList paragraphs{QStringLiteral("The first paragraph of the document."),
                                     QStringLiteral("And a second one, a little longer than the first.")};
        switch (f.id) {
        case Format::Id::Pdf: QVERIFY(Fixtures::writePdf(whole, {paragraphs.join(QLatin1Char('\n'))})); break;
        case Format::Id::Docx: QVERIFY(Fixtures::writeDocx(whole, paragraphs)); break;
        case Format::Id::Odt:
        case Format::Id::Ods:
        case Format::Id::Odp: QVERIFY(Fixtures::writeOpenDocument(whole, paragraphs)); break;
        }
        // Progress, for the helper's stall limit.
        static std::atomic<int> ticks{0};
        ticks = 0;
        ReaderProgress::setHook([] { ++ticks; });
        const ConversionResult read = convertDocument(whole);
        ReaderProgress::setHook(nullptr);
        QVERIFY2(read.created, qPrintable(read.reason));
        QVERIFY(ticks > 0);
        const qint64 size = Fixtures::readFile(read.output).size() - 1; // its final line end
        // Cut short, at several places.
        const QByteArray bytes = Fixtures::readFile(whole);
        for (const double share : {0.1, 0.5, 0.9}) {
            const QString cut = path(QStringLiteral("cut-%1-%2%3").arg(f.key).arg(int(share * 100)).arg(f.extensions.first()));
            QVERIFY(Fixtures::writeFile(cut, bytes.left(int(bytes.size() * share))));
            const ConversionResult r = convertDocument(cut);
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
