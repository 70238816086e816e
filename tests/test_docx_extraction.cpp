#include <QtTest>

#include "ExtractionError.h"
#include "fixtures.h"
#include "helper_DOCXtoText.h"

namespace {

QByteArray run(const QByteArray &text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

QByteArray para(const QByteArray &content)
{
    return "<w:p>" + content + "</w:p>";
}

QByteArray cell(const QByteArray &content)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}

QByteArray table(const QList<QByteArray> &rows)
{
    QByteArray xml = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                     "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>";
    for (const QByteArray &row : rows)
        xml += "<w:tr>" + row + "</w:tr>";
    return xml + "</w:tbl>";
}

// A text box the way Word writes it: a DrawingML shape, and the same box
// again as VML for older readers.
QByteArray textBox(const QByteArray &paragraphs)
{
    return "<w:r><mc:AlternateContent>"
           "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
           "<wps:wsp><wps:txbx><w:txbxContent>" + paragraphs + "</w:txbxContent></wps:txbx></wps:wsp>"
           "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + paragraphs +
           "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
           "</mc:AlternateContent></w:r>";
}

QByteArray fieldBegin() { return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"; }
QByteArray fieldSeparate() { return "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"; }
QByteArray fieldEnd() { return "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"; }
QByteArray instruction(const QByteArray &text)
{
    return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}

const QByteArray kSeparatorNotes =
    "<w:%1 w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:%1>"
    "<w:%1 w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
    "<w:r><w:t>SEPARATOR TEXT</w:t></w:r></w:p></w:%1>";

QByteArray note(const char *kind, int id, const QList<QByteArray> &paragraphs)
{
    QByteArray xml = QByteArray("<w:") + kind + " w:id=\"" + QByteArray::number(id) + "\">";
    for (const QByteArray &p : paragraphs)
        xml += p;
    return xml + "</w:" + kind + ">";
}

QByteArray separators(const char *kind)
{
    return QString::fromLatin1(kSeparatorNotes).arg(QLatin1String(kind)).toLatin1();
}

QByteArray relationshipsXml(const QByteArray &relationships)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + relationships + "</Relationships>";
}

QByteArray relationship(const QByteArray &type, const QByteArray &target)
{
    return "<Relationship Id=\"r" + type + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/" + type + "\" Target=\"" + target + "\"/>";
}

} // namespace

class DocxExtraction : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    void expectFailure(const QString &file, const QString &reasonPart)
    {
        try {
            const QString text = convert_docx_to_txt(file);
            QFAIL(qPrintable(QStringLiteral("no error; text: ") + text));
        } catch (const ExtractionError &e) {
            QVERIFY2(e.reason().contains(reasonPart), qPrintable(e.reason()));
        }
    }

private slots:
    void bodyText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        QTest::newRow("A, empty, B") << para(run("A")) + "<w:p/>" + para(run("B")) << "A\n\nB";
        QTest::newRow("no paragraph") << QByteArray("<w:sectPr/>") << "";
        QTest::newRow("one empty paragraph") << QByteArray("<w:p/>") << "";
        QTest::newRow("two empty paragraphs") << QByteArray("<w:p/><w:p></w:p>") << "\n";
        QTest::newRow("runs joined, spaces kept")
            << para(run("  two ") + run("runs  ")) << "  two runs  ";
        QTest::newRow("escaped characters") << para(run("a &amp; b &lt;c&gt; &#x263A;"))
                                            << QString::fromUtf8("a & b <c> ☺");
        QTest::newRow("paragraph properties hold no text")
            << para("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                    "<w:rPr><w:ins w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" + run("x"))
            << "x";
        QTest::newRow("table, row by row, nested table in place")
            << para(run("before"))
                   + table({cell(para(run("A1"))) + cell(para(run("A2")) + table({cell(para(run("N1"))) + cell(para(run("N2")))}) + "<w:p/>"),
                            cell(para(run("B1"))) + cell(para(run("B2")))})
                   + para(run("after"))
            << "before\nA1\nA2\nN1\nN2\n\nB1\nB2\nafter";
        QTest::newRow("content controls and custom XML")
            << "<w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:placeholder><w:docPart w:val=\"x\"/></w:placeholder></w:sdtPr>"
               "<w:sdtContent>" + para(run("block control")) + "</w:sdtContent></w:sdt>"
               "<w:customXml w:element=\"item\">" + para(run("custom block")) + "</w:customXml>"
               + para(run("run ") + "<w:sdt><w:sdtContent>" + run("control") + "</w:sdtContent></w:sdt>")
            << "block control\ncustom block\nrun control";
        QTest::newRow("hyperlink, smart tag, simple field, insertions")
            << para(run("a") + "<w:hyperlink r:id=\"rId9\">" + run("b") + "</w:hyperlink>"
                    "<w:smartTag w:uri=\"u\" w:element=\"place\">" + run("c") + "</w:smartTag>"
                    "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>"
                    "<w:ins w:id=\"1\" w:author=\"x\">" + run("d") + "</w:ins>"
                    "<w:moveTo w:id=\"2\" w:author=\"x\">" + run("e") + "</w:moveTo>")
            << "abc7de";
        QTest::newRow("deletions left out")
            << para(run("kept") + "<w:del w:id=\"1\" w:author=\"x\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                    "<w:moveFrom w:id=\"2\" w:author=\"x\">" + run("moved away") + "</w:moveFrom>" + run(" too"))
            << "kept too";
        QTest::newRow("complex field: result only")
            << para(run("Page ") + fieldBegin() + instruction(" PAGE ") + fieldSeparate() + run("3") + fieldEnd()
                    + run(" of 9"))
            << "Page 3 of 9";
        QTest::newRow("complex field nested in an instruction")
            << para(fieldBegin() + instruction(" IF ") + fieldBegin() + instruction(" MERGEFIELD x ")
                    + fieldSeparate() + run("inner") + fieldEnd() + instruction(" = 1 ") + fieldSeparate()
                    + run("outer") + fieldEnd())
            << "outer";
        QTest::newRow("complex field without a result")
            << para(run("a") + fieldBegin() + instruction(" XE \"entry\" ") + run("hidden") + fieldEnd() + run("b"))
            << "ab";
        QTest::newRow("complex field over two paragraphs")
            << para(run("one ") + fieldBegin() + instruction(" TOC ") + fieldSeparate() + run("toc line"))
                   + para(run("toc end") + fieldEnd() + run(" two"))
            << "one toc line\ntoc end two";
        QTest::newRow("breaks")
            << para(run("a") + "<w:r><w:br/></w:r>" + run("b") + "<w:r><w:br w:type=\"textWrapping\"/></w:r>"
                    + run("c") + "<w:r><w:br w:type=\"page\"/></w:r>" + run("d")
                    + "<w:r><w:br w:type=\"column\"/></w:r>" + run("e") + "<w:r><w:cr/></w:r>" + run("f"))
            << "a\nb\nc\nd\ne\nf";
        QTest::newRow("tabs")
            << para(run("a") + "<w:r><w:tab/></w:r>" + run("b")
                    + "<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/></w:r>" + run("c"))
            << "a\tb\tc";
        QTest::newRow("hyphens")
            << para(run("non") + "<w:r><w:noBreakHyphen/></w:r>" + run("breaking hy") + "<w:r><w:softHyphen/></w:r>"
                    + run("phen"))
            << "non-breaking hyphen";
        QTest::newRow("symbols in ordinary fonts")
            << para("<w:r><w:sym w:font=\"Arial\" w:char=\"0041\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"F0E0\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"2192\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"zz\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"0007\"/></w:r>"
                    "<w:r><w:sym w:font=\"Arial\" w:char=\"1F600\"/></w:r>")
            << QString::fromUtf8("A→😀");
        QTest::newRow("note reference marks")
            << para(run("claim") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                    "<w:r><w:endnoteReference w:id=\"1\"/></w:r>" + run("."))
            << "claim1i.";
        QTest::newRow("comments left out")
            << para("<w:commentRangeStart w:id=\"0\"/>" + run("noted") + "<w:commentRangeEnd w:id=\"0\"/>"
                    "<w:r><w:commentReference w:id=\"0\"/></w:r>")
            << "noted";
        QTest::newRow("text box after its anchor, choice only")
            << para(run("anchor") + textBox(para(run("box one")) + para(run("box two"))) + run(" text"))
                   + para(run("next"))
            << "anchor text\nbox one\nbox two\nnext";
        QTest::newRow("two text boxes and a nested one")
            << para(run("p") + textBox(para(run("b1") + textBox(para(run("inner"))))) + textBox(para(run("b2"))))
            << "p\nb1\ninner\nb2";
        QTest::newRow("text box in a table cell")
            << table({cell(para(run("cell") + textBox(para(run("box"))))) + cell(para(run("right")))})
            << "cell\nbox\nright";
        QTest::newRow("old VML text box alone")
            << para(run("anchor") + "<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + para(run("vml box"))
                    + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>")
            << "anchor\nvml box";
    }
    void bodyText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("body.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    void plainParagraphs()
    {
        const QString file = path(QStringLiteral("plain.docx"));
        QVERIFY(Fixtures::writeDocx(file, {"First", "", "Third <&> line"}));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("First\n\nThird <&> line"));
    }

    void notesFollowTheBody_data()
    {
        QTest::addColumn<QByteArray>("footnotes");
        QTest::addColumn<QByteArray>("endnotes");
        QTest::addColumn<QString>("expected");

        const QByteArray mark = "<w:r><w:footnoteRef/></w:r>";
        QTest::newRow("footnotes then endnotes, separators skipped")
            << separators("footnote") + note("footnote", 1, {para(mark + run(" Note one"))})
                   + note("footnote", 2, {para(run("Two a")), para(run("Two b"))})
            << separators("endnote") + note("endnote", 1, {para("<w:r><w:endnoteRef/></w:r>" + run("End one"))})
            << "Body1\n\n1 Note one\nTwo a\nTwo b\nEnd one";
        QTest::newRow("only separators") << separators("footnote") << separators("endnote") << "Body1";
        QTest::newRow("endnotes only") << QByteArray() << note("endnote", 1, {para(run("E"))}) << "Body1\n\nE";
    }
    void notesFollowTheBody()
    {
        QFETCH(QByteArray, footnotes);
        QFETCH(QByteArray, endnotes);
        QFETCH(QString, expected);
        Fixtures::DocxOptions options;
        options.footnotesXml = footnotes;
        options.endnotesXml = endnotes;
        const QString file = path(QStringLiteral("notes.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Body") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"), options));
        QCOMPARE(convert_docx_to_txt(file), expected);
    }

    void headersFootersAndCommentsLeftOut()
    {
        const QByteArray wordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
        Fixtures::DocxOptions options;
        options.extraEntries = {
            {QStringLiteral("word/_rels/document.xml.rels"),
             relationshipsXml(relationship("header", "header1.xml") + relationship("footer", "footer1.xml")
                              + relationship("comments", "comments.xml"))},
            {QStringLiteral("word/header1.xml"), "<w:hdr " + wordNs + ">" + para(run("HEADER")) + "</w:hdr>"},
            {QStringLiteral("word/footer1.xml"), "<w:ftr " + wordNs + ">" + para(run("FOOTER")) + "</w:ftr>"},
            {QStringLiteral("word/comments.xml"),
             "<w:comments " + wordNs + "><w:comment w:id=\"0\">" + para(run("COMMENT")) + "</w:comment></w:comments>"},
        };
        const QString file = path(QStringLiteral("parts.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Only this")), options));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("Only this"));
    }

    // The main part is wherever the package relationships say it is.
    void mainPartFoundThroughRelationships_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("entry");
        QTest::newRow("other folder") << QByteArray("content/body.xml") << "content/body.xml";
        QTest::newRow("absolute") << QByteArray("/content/body.xml") << "content/body.xml";
        QTest::newRow("dot segments") << QByteArray("./content/x/../body.xml") << "content/body.xml";
        QTest::newRow("percent-encoded") << QByteArray("content/my%20body.xml") << "content/my body.xml";
        QTest::newRow("other case") << QByteArray("Content/Body.XML") << "content/body.xml";
    }
    void mainPartFoundThroughRelationships()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, entry);
        Fixtures::DocxOptions options;
        options.mainPart = entry;
        options.footnotesXml = note("footnote", 1, {para(run("Note beside it"))});
        options.extraEntries = {
            {QStringLiteral("_rels/.rels"), relationshipsXml(relationship("officeDocument", target))},
            // a decoy where a careless reader would look
            {QStringLiteral("word/document.xml"), Fixtures::wordDocumentXml(para(run("WRONG PART")))},
        };
        const QString file = path(QStringLiteral("moved.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, para(run("Right part")), options));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("Right part\n\nNote beside it"));
    }

    void strictNamespace()
    {
        const QByteArray document =
            "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body>"
            "<w:p><w:r><w:t>strict</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>text</w:t></w:r></w:p>"
            "</w:body></w:document>";
        Fixtures::DocxOptions options;
        options.extraEntries = {
            {QStringLiteral("_rels/.rels"),
             relationshipsXml("<Relationship Id=\"r1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/"
                              "relationships/officeDocument\" Target=\"word/document.xml\"/>")},
            {QStringLiteral("word/document.xml"), document},
        };
        const QString file = path(QStringLiteral("strict.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        QCOMPARE(convert_docx_to_txt(file), QStringLiteral("strict\ttext"));
    }

    void failuresCarryAReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing file") << "missing" << "cannot open";
        QTest::newRow("not a zip") << "text" << "not a DOCX";
        QTest::newRow("empty file") << "empty" << "not a DOCX";
        QTest::newRow("zip without relationships") << "norels" << "no main document part";
        QTest::newRow("relationship to a missing part") << "dangling" << "missing";
        QTest::newRow("damaged XML") << "badxml" << "not well-formed";
        QTest::newRow("unknown entity") << "entity" << "not well-formed";
        QTest::newRow("entity expansion") << "billion" << "DTD";
        QTest::newRow("compression over 1000:1") << "bomb" << "1000:1";
        QTest::newRow("headers claim over 1000:1") << "ratio" << "1000:1";
        QTest::newRow("headers claim over 256 MiB") << "huge" << "256 MiB";
        QTest::newRow("headers claim less than the data") << "short" << "damaged";
    }
    void failuresCarryAReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        const QString file = path(kind + QStringLiteral(".docx"));
        Fixtures::DocxOptions options;
        const QString documentPart = QStringLiteral("word/document.xml");
        if (kind == QLatin1String("text")) {
            QVERIFY(Fixtures::writeFile(file, "Just some text in a file named .docx\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(Fixtures::writeFile(file, QByteArray()));
        } else if (kind == QLatin1String("norels")) {
            options.withPackageRelationships = false;
            QVERIFY(Fixtures::writeDocxXml(file, para(run("x")), options));
        } else if (kind == QLatin1String("dangling")) {
            options.extraEntries = {{QStringLiteral("_rels/.rels"),
                                     relationshipsXml(relationship("officeDocument", "word/elsewhere.xml"))}};
            QVERIFY(Fixtures::writeDocxXml(file, para(run("x")), options));
        } else if (kind == QLatin1String("badxml")) {
            options.extraEntries = {{documentPart, Fixtures::wordDocumentXml("<w:p><w:r><w:t>open")}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("entity")) {
            QVERIFY(Fixtures::writeDocxXml(file, para(run("&undeclared;")), options));
        } else if (kind == QLatin1String("billion")) {
            QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY e0 \"lol\">";
            for (int i = 1; i < 10; ++i) {
                dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
                for (int j = 0; j < 10; ++j)
                    dtd += "&e" + QByteArray::number(i - 1) + ";";
                dtd += "\">";
            }
            dtd += "]>";
            QByteArray document = Fixtures::wordDocumentXml(para(run("&e9;")));
            document.replace(document.indexOf("<?xml"), document.indexOf("?>") + 2, dtd);
            options.extraEntries = {{documentPart, document}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("bomb")) {
            const QByteArray padding(8 << 20, ' ');
            options.extraEntries = {{documentPart, Fixtures::wordDocumentXml(para(run("x"))) + padding, 9, true}};
            QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        } else if (kind == QLatin1String("ratio")) {
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"), QByteArray(1024, ' '),
                                                   2u << 20));
        } else if (kind == QLatin1String("huge")) {
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"),
                                                   relationshipsXml(QByteArray()), 300u << 20));
        } else if (kind == QLatin1String("short")) {
            QVERIFY(Fixtures::writeZipClaimingSize(file, QStringLiteral("_rels/.rels"),
                                                   relationshipsXml(relationship("officeDocument", "a.xml")), 10));
        }
        expectFailure(file, reasonPart);
    }

    // Just under the ratio limit, a large part is read normally.
    void largeButOrdinaryPartIsRead()
    {
        QByteArray body;
        for (int i = 0; i < 20000; ++i)
            body += para(run("Paragraph " + QByteArray::number(i) + " with some ordinary words in it."));
        const QString file = path(QStringLiteral("large.docx"));
        QVERIFY(Fixtures::writeDocxXml(file, body));
        const QString text = convert_docx_to_txt(file);
        QVERIFY(text.startsWith(QStringLiteral("Paragraph 0 with")));
        QVERIFY(text.endsWith(QStringLiteral("Paragraph 19999 with some ordinary words in it.")));
        QCOMPARE(text.count(QLatin1Char('\n')), 19999);
    }
};

QTEST_MAIN(DocxExtraction)
#include "test_docx_extraction.moc"
