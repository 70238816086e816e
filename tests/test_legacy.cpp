// Word 97-2003 documents through LibreOffice: read as the DOCX LibreOffice
// makes of the same document reads, without LibreOffice a reason naming
// the package, and no LibreOffice left running after a conversion.
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "conversion.h"
#include "fixtures.h"
#include "libreoffice.h"
#include "odf_fixtures.h"

namespace {

// Children of this process that are LibreOffice, by /proc.
int libreOfficeChildren()
{
    int n = 0;
    const QString me = QString::number(QCoreApplication::applicationPid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        const QByteArray stat = Fixtures::readFile(dir + QStringLiteral("/stat"));
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == me.toUtf8() && stat.contains("soffice"))
            ++n;
    }
    return n;
}

} // namespace

class TestLegacy : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    // LibreOffice's own converter, as a user would run it, for the test's
    // documents: FILE in FORMAT, in the folder of FILE.
    bool libreOfficeConverts(const QString &file, const QString &format)
    {
        QProcess soffice;
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=")
                                                         + QUrl::fromLocalFile(path(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), tmp.path(), file});
        return soffice.waitForFinished(120000) && soffice.exitCode() == 0;
    }

private slots:
    void cleanup() { qunsetenv("QUODEX_LIBREOFFICE"); }

    void withoutLibreOfficeTheReasonNamesThePackage()
    {
        qputenv("QUODEX_LIBREOFFICE", "");
        const QString file = path(QStringLiteral("old.doc"));
        QVERIFY(Fixtures::writeFile(file, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0')));
        const ConversionResult r = convertDocument(file);
        QVERIFY(!r.created);
        QCOMPARE(r.reason, QStringLiteral("needs LibreOffice: install libreoffice-writer-nogui"));
        QVERIFY(!QFileInfo::exists(outputPathFor(file)));
    }

    // Where soffice is: the program beside it, in its own folder.
    void theProgramBesideTheLauncher()
    {
        QCOMPARE(LibreOffice::binaryBeside(QStringLiteral("/usr/lib/libreoffice/program/soffice")),
                 QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"));
        QCOMPARE(LibreOffice::binaryBeside(QString()), QString());
        const QStringList args = LibreOffice::conversionArguments(QStringLiteral("/w/document.doc"), QStringLiteral("docx"),
                                                                  QStringLiteral("/w/out"), QStringLiteral("/w/profile"));
        QCOMPARE(args.last(), QStringLiteral("/w/document.doc")); // a path of ours, never an option
        QVERIFY(args.contains(QStringLiteral("-env:UserInstallation=file:///w/profile")));
    }

    void readsAsTheDocxOfTheSameDocument()
    {
        if (LibreOffice::program().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            QSKIP("LibreOffice is not installed (scripts/install-deps installs libreoffice-writer-nogui)");
        const QString odt = path(QStringLiteral("letter.fodt"));
        QVERIFY(OdfFixtures::writeOdf(odt, "<text:h text:outline-level=\"1\">Title</text:h><text:p>First, with "
                                           "Grüße.</text:p><text:p>Second paragraph.</text:p>"));
        QVERIFY(libreOfficeConverts(odt, QStringLiteral("doc")));
        QVERIFY(libreOfficeConverts(odt, QStringLiteral("docx")));
        const QString doc = path(QStringLiteral("letter.doc"));
        const QString docx = path(QStringLiteral("letter.docx"));
        QVERIFY(QFileInfo::exists(doc) && QFileInfo::exists(docx));
        const QString expected = extractDocumentText(docx);
        QVERIFY2(expected.contains(QStringLiteral("Grüße")), qPrintable(expected));
        // A name of the user's that would read as an option.
        const QString odd = path(QStringLiteral("-odd name.doc"));
        QVERIFY(QFile::copy(doc, odd));
        QCOMPARE(extractDocumentText(odd), expected);
        QCOMPARE(libreOfficeChildren(), 0);
    }
};

QTEST_MAIN(TestLegacy)
#include "test_legacy.moc"
