// Documents built to exhaust the converter: structures deep or repetitive
// enough that any reader which is quadratic in them never finishes, and text
// past the per-document limit.

#include <QtTest>

#include "ExtractionError.h"
#include "conversion.h"
#include "fixtures.h"
#include "helper_DOCXtoText.h"
#include "text_limit.h"

namespace {

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

class HostileDocuments : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

private slots:
    void cleanup() { TextLimit::setMaxBytes(TextLimit::kDefaultMaxBytes); }

    // Half a million levels: a few megabytes of XML that a reader doing work
    // per level for every level takes hours over (the first two rows once
    // did). The other rows are deep or long enough to show the same.
    void deepAndRepetitiveStructures_data()
    {
        constexpr int n = 500000;
        constexpr int m = 100000;
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paragraphs nested in paragraphs")
            << "<w:p><w:r><w:t>top</w:t></w:r>" + repeated("<w:p>", n - 1) + "<w:r><w:t>deep</w:t></w:r>"
                   + repeated("</w:p>", n)
            << QStringLiteral("top") + QString(n - 1, QLatin1Char('\n')) + QStringLiteral("deep");
        QTest::newRow("fields open past their separators")
            << "<w:p><w:r>"
                   + repeated("<w:fldChar w:fldCharType=\"begin\"/><w:fldChar w:fldCharType=\"separate\"/>", n)
                   + "<w:t>shown</w:t>" + repeated("<w:tab/>", n) + "</w:r></w:p>"
            << QStringLiteral("shown") + QString(n, QLatin1Char('\t'));
        QTest::newRow("fields never separated")
            << "<w:p><w:r>" + repeated("<w:fldChar w:fldCharType=\"begin\"/>", m) + repeated("<w:tab/>", m)
                   + "</w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p>"
            << QStringLiteral("\n"); // a field left open hides the rest of the document
        QTest::newRow("alternate content nested")
            << "<w:p><w:r>" + repeated("<mc:AlternateContent><mc:Choice Requires=\"wps\">", m)
                   + "<w:t>chosen</w:t>" + repeated("</mc:Choice><mc:Fallback><w:t>no</w:t></mc:Fallback></mc:AlternateContent>", m)
                   + "</w:r></w:p>"
            << QStringLiteral("chosen");
        QTest::newRow("math delimiters nested")
            << "<w:p><m:oMath>" + repeated("<m:d><m:e>", m) + "<m:r><m:t>z</m:t></m:r>" + repeated("</m:e></m:d>", m)
                   + "</m:oMath></w:p>"
            << QString(m, QLatin1Char('(')) + QLatin1Char('z') + QString(m, QLatin1Char(')'));
        QTest::newRow("math scripts nested")
            << "<w:p><m:oMath>" + repeated("<m:sSup><m:e>", m) + "<m:r><m:t>x</m:t></m:r>"
                   + repeated("</m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup>", m) + "</m:oMath></w:p>"
            << QStringLiteral("x") + QString::fromLatin1(repeated("^2", m));
        QTest::newRow("many paragraphs")
            << repeated("<w:p><w:r><w:t>x</w:t></w:r></w:p>", m)
            << QStringLiteral("x") + QString::fromLatin1(repeated("\nx", m - 1));
    }
    void deepAndRepetitiveStructures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QString file = path(QStringLiteral("deep.docx"));
        // Stored: these parts compress past the zip-bomb ratio.
        Fixtures::DocxOptions options;
        options.extraEntries = {{QStringLiteral("word/document.xml"), Fixtures::wordDocumentXml(body), 0}};
        QVERIFY(Fixtures::writeDocxXml(file, QByteArray(), options));
        const QString text = convert_docx_to_txt(file);
        QCOMPARE(text.size(), expected.size());
        QVERIFY(text == expected);
    }

    // The limit is checked against the text of the document, here lowered to
    // its exact size: that much passes, one byte less fails, and the older
    // output of the document survives the failure.
    void textOverTheLimitFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PDF") << QStringLiteral("long.pdf");
        QTest::newRow("DOCX") << QStringLiteral("long.docx");
    }
    void textOverTheLimitFails()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        const QStringList pieces = {QStringLiteral("Première page, ünïcödé"), QStringLiteral("Second page"),
                                    QStringLiteral("Third page")};
        QVERIFY(name.endsWith(QLatin1String(".pdf")) ? Fixtures::writePdf(file, pieces)
                                                     : Fixtures::writeDocx(file, pieces));
        const qint64 size = TextLimit::utf8Size(extractDocumentText(file));
        QVERIFY(size > 40);

        TextLimit::setMaxBytes(size);
        QVERIFY(convertDocument(file).created);
        const QString output = outputPathFor(file);
        QVERIFY(Fixtures::writeFile(output, "older\n"));

        TextLimit::setMaxBytes(size - 1);
        const ConversionResult result = convertDocument(file);
        QVERIFY(!result.created);
        QCOMPARE(result.reason, QStringLiteral("the text is larger than %1 bytes").arg(size - 1));
        QCOMPARE(Fixtures::readFile(output), QByteArray("older\n"));
        QCOMPARE(QDir(QFileInfo(output).path()).entryList(QDir::Files), QStringList({QFileInfo(output).fileName()}));
    }

    void limitReasonNamesTheSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << TextLimit::kDefaultMaxBytes << QStringLiteral("1 GiB");
        QTest::newRow("mebibytes") << (qint64(3) << 20) << QStringLiteral("3 MiB");
        QTest::newRow("odd") << qint64(1000) << QStringLiteral("1000 bytes");
    }
    void limitReasonNamesTheSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(TextLimit::sizeText(bytes), text);
    }

    void utf8SizeCountsEncodedBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QStringLiteral("abc\n\f");
        QTest::newRow("two-byte") << QStringLiteral("éü");
        QTest::newRow("three-byte") << QStringLiteral("€中");
        QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600x", 2);
    }
    void utf8SizeCountsEncodedBytes()
    {
        QFETCH(QString, text);
        QCOMPARE(TextLimit::utf8Size(text), qint64(text.toUtf8().size()));
    }
};

QTEST_MAIN(HostileDocuments)
#include "test_hostile_documents.moc"
