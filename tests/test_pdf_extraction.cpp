#include <QtTest>

#include "ExtractionError.h"
#include "fixtures.h"
#include "helper_PDFtoText.h"

// A PDF whose page tree is empty, written out by hand with a correct xref.
static QByteArray pdfWithoutPages()
{
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

class PdfExtraction : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void pagesInOrderEachEndedByLineFeedAndFormFeed_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("one page") << QStringList{"Hello world"};
        QTest::newRow("three pages") << QStringList{"First page", "Second page", "Third page"};
        QTest::newRow("lines") << QStringList{"Line one\nLine two\nLine three"};
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("Grüße aus Köln – ελληνικά")};
        QTest::newRow("blank page between") << QStringList{"Before", "", "After"};
    }
    void pagesInOrderEachEndedByLineFeedAndFormFeed()
    {
        QFETCH(QStringList, pages);
        const QString file = path(QStringLiteral("doc.pdf"));
        QVERIFY(Fixtures::writePdf(file, pages));

        const QString text = convert_pdf_to_txt(file);
        QVERIFY(text.endsWith(QLatin1Char('\f')));
        const QStringList pieces = text.split(QLatin1Char('\f'));
        QCOMPARE(pieces.size(), pages.size() + 1);
        QVERIFY(pieces.last().isEmpty());
        for (int i = 0; i < pages.size(); ++i) {
            if (pages.at(i).isEmpty()) {
                QCOMPARE(pieces.at(i), QString());
            } else {
                QCOMPARE(pieces.at(i), pages.at(i) + QLatin1Char('\n'));
            }
        }
    }

    // Columns come one after the other, not line by line across the page.
    void readingOrderOfColumns()
    {
        const QStringList left{"The left column starts here and", "it continues on the next line",
                               "with more words about the left."};
        const QStringList right{"Right column text begins and", "goes on with further words that",
                                "belong to the right column only."};
        QList<Fixtures::PlacedText> page;
        for (int i = 0; i < 3; ++i) {
            page << Fixtures::PlacedText{0, 20.0 + 16 * i, left.at(i)};
            page << Fixtures::PlacedText{300, 20.0 + 16 * i, right.at(i)};
        }
        const QString file = path(QStringLiteral("columns.pdf"));
        QVERIFY(Fixtures::writePdfPlaced(file, {page}));
        QCOMPARE(convert_pdf_to_txt(file), (left + right).join(QLatin1Char('\n')) + QStringLiteral("\n\f"));
    }

    void blankPagesGiveEmptyText()
    {
        const QString file = path(QStringLiteral("blank.pdf"));
        QVERIFY(Fixtures::writePdf(file, {QString(), QString()}));
        const QString text = convert_pdf_to_txt(file);
        QCOMPARE(text, QString());
    }

    void failuresCarryAReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("missing file") << "missing" << "cannot open";
        QTest::newRow("folder") << "folder" << "not a regular file";
        QTest::newRow("empty file") << "empty" << "not a readable PDF";
        QTest::newRow("not a PDF") << "text" << "not a readable PDF";
        QTest::newRow("truncated") << "truncated" << "not a readable PDF";
        QTest::newRow("no pages") << "nopages" << "no pages";
        QTest::newRow("needs a password") << "locked" << "password";
        QTest::newRow("forbids copying") << "forbidden" << "forbids copying";
    }
    void failuresCarryAReason()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        const QString file = path(kind + QStringLiteral(".pdf"));
        const QStringList pages{"Some secret text", "More of it"};
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(Fixtures::writeFile(file, QByteArray()));
        } else if (kind == QLatin1String("text")) {
            QVERIFY(Fixtures::writeFile(file, "This is plain text, not a PDF.\n"));
        } else if (kind == QLatin1String("truncated")) {
            const QString whole = path(QStringLiteral("whole.pdf"));
            QVERIFY(Fixtures::writePdf(whole, pages));
            const QByteArray bytes = Fixtures::readFile(whole);
            QVERIFY(Fixtures::writeFile(file, bytes.left(bytes.size() / 3)));
        } else if (kind == QLatin1String("nopages")) {
            QVERIFY(Fixtures::writeFile(file, pdfWithoutPages()));
        } else if (kind == QLatin1String("locked")) {
            QVERIFY(Fixtures::writeLockedPdf(file, pages));
        } else if (kind == QLatin1String("forbidden")) {
            QVERIFY(Fixtures::writeCopyForbiddenPdf(file, pages));
        }

        try {
            const QString text = convert_pdf_to_txt(file);
            QFAIL(qPrintable(QStringLiteral("no error; text: ") + text));
        } catch (const ExtractionError &e) {
            QVERIFY2(e.reason().contains(reasonPart), qPrintable(e.reason()));
        }
    }

    // The same documents once their protection is known to be the only obstacle.
    void protectedCopiesAreReadableWithoutTheirProtection()
    {
        const QString plain = path(QStringLiteral("plain.pdf"));
        const QString reopened = path(QStringLiteral("reopened.pdf"));
        QVERIFY(Fixtures::writePdf(plain, {"Open text"}));
        QVERIFY(Fixtures::qpdfCopy(plain, reopened, {QStringLiteral("--encrypt"), QString(),
                                                     QStringLiteral("owner"), QStringLiteral("256"),
                                                     QStringLiteral("--")}));
        QCOMPARE(convert_pdf_to_txt(reopened), QStringLiteral("Open text\n\f"));
    }
};

QTEST_MAIN(PdfExtraction)
#include "test_pdf_extraction.moc"
