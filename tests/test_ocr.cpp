/*
 * Tests the program's OCR support at three levels. Pure helpers are called directly: the page
 * note, default languages by locale, the check of language names, the helper's arguments, the
 * listing of installed data and the check whether a picture draws anything. extractDocumentText
 * converts in this process. runCli starts the command-line converter, whose text file is then
 * split at form feeds into pages. Pages read by OCR are judged by the share of expected words
 * found, with 0.9 as the pass mark, while pages with a text layer must match the bytes an --ocr
 * off run writes. Every slot shares one temporary directory, and initTestCase skips the whole
 * class when no English data is installed.
 */
#include <QtTest>

#include <QTextCodec>

#include "cliprocess.h"
#include "conversion.h"
#include "fixtures.h"
#include "pdf_ocr.h"
#include "ocr_settings.h"
#include "helper_PDFtoText.h"

namespace {

// Words of a text, lower case, without punctuation: OCR is compared by words.
QStringList wordsOf(const QString &text)
{
    // Collects the pieces in order, repeats included, so wordsFound can look each expected word
    // up.
    QStringList words;
    // The pattern splits at every run of characters that are neither letters nor digits in any
    // script, so "March." and "march" both give "march"; SkipEmptyParts drops the empty piece a
    // leading separator would leave.
    for (const QString &w : text.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts))
        words << w;
    return words;
}

// The share of expected's words that text holds.
double wordsFound(const QString &expected, const QString &text)
{
    const QStringList want = wordsOf(expected);
    const QStringList have = wordsOf(text);
    // Counts by presence, not by number: each expected word counts once for each time it stands in
    // expected, and one occurrence in text answers all of them. Example: expected "the cat the"
    // against text "the" gives 2 of 3, about 0.67.
    int found = 0;
    for (const QString &w : want)
        found += have.contains(w) ? 1 : 0;
    // An expected text with no words counts as fully found, which also keeps the division from
    // dividing by zero.
    return want.isEmpty() ? 1.0 : double(found) / want.size();
}

// The letter serves both as the text drawn onto scanned pages and as the words the OCR result is
// checked against.
const QString kLetter = QStringLiteral(
    "Dear customer,\n"
    "the invoice for March is attached to this letter.\n"
    "Please transfer the amount within thirty days.\n"
    "Kind regards from the accounts department");
// A page long enough for its letters' sequences to be judged.
const QString kLongLetter = kLetter + QStringLiteral(
    "\n\nThe goods were delivered to your warehouse on the second of March\n"
    "and signed for by the manager of the northern branch.\n"
    "Should any item be missing or damaged, please write to us before\n"
    "the end of the month, so that we can replace it without charge.\n"
    "Our office is open from nine in the morning until five in the evening,\n"
    "and the telephone line is answered on weekdays by our friendly staff.\n"
    "Thank you for choosing our company for your supplies this year.");
// A second text, used for the other page of two-page fixtures and for pages that carry a real text
// layer.
const QString kReport = QStringLiteral(
    "Quarterly report\n"
    "Sales rose by twelve percent in the northern region\n"
    "while costs stayed level across every branch");

// Swaps the global OCR settings for one scope. The constructor saves the current ones in old
// before installing s, and the destructor puts them back. A test that leaves early through a
// failed QCOMPARE therefore still restores them for the slots after it.
struct OcrScope {
    explicit OcrScope(const Ocr::Settings &s) : old(Ocr::settings()) { Ocr::setSettings(s); }
    ~OcrScope() { Ocr::setSettings(old); }
    Ocr::Settings old;
};

} // namespace

// Each slot builds its own fixture files in dir; the CLI runs use dir as their working directory,
// so outputs land under its txt/ folder, named after the input.
class OcrTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so one slot's files are still there in later slots; a
    // reused name, such as txt/mixed.txt across rows, is overwritten.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs the converter with dir as its working directory and returns its exit code and captured
    // output.
    CliProcess::Outcome runCli(const QStringList &arguments, const QString &tessdata = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A null tessdata leaves the inherited environment alone. Any other value, such as the
        // path of an empty directory, points TESSDATA_PREFIX there, so the child finds other data
        // or none.
        if (!tessdata.isNull())
            env.insert(QStringLiteral("TESSDATA_PREFIX"), tessdata);
        return CliProcess::run(arguments, dir.path(), {}, env);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Every slot that reads a scan needs English data; QSKIP in initTestCase skips all the
        // slots, not only this one.
        if (!Ocr::installedLanguages(Ocr::dataFolder()).contains(QStringLiteral("eng")))
            QSKIP("no English OCR data (tesseract-ocr-eng)");
    }

    // ocrPages holds zero-based page indices, while the note names pages from 1; unread counts
    // pages without text that OCR could not read.
    void noteSaysWhichPages_data()
    {
        QTest::addColumn<QVector<int>>("ocrPages");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("note");
        // No pages read and none unread give an empty note, not a sentence about zero pages.
        QTest::newRow("nothing") << QVector<int>{} << 0 << QString();
        QTest::newRow("one page") << QVector<int>{1} << 0 << QStringLiteral("page 2 read by OCR (eng)");
        // The indices are sorted before ranges are formed: {3, 1, 2} becomes pages 2, 3, 4,
        // written as the one range "2-4".
        QTest::newRow("a range, out of order") << QVector<int>{3, 1, 2} << 0 << QStringLiteral("pages 2-4 read by OCR (eng)");
        // Sorted, {0, 5, 1, 2, 9, 10} is 0, 1, 2, 5, 9, 10, that is pages 1, 2, 3, 6, 10, 11,
        // whose consecutive runs give "1-3, 6, 10-11".
        QTest::newRow("ranges and single pages") << QVector<int>{0, 5, 1, 2, 9, 10}
                                                 << 0 << QStringLiteral("pages 1-3, 6, 10-11 read by OCR (eng)");
        QTest::newRow("unavailable") << QVector<int>{} << 3 << QStringLiteral("3 pages without text; OCR unavailable");
        // One unread page takes the singular "page".
        QTest::newRow("one unavailable") << QVector<int>{} << 1 << QStringLiteral("1 page without text; OCR unavailable");
    }
    void noteSaysWhichPages()
    {
        QFETCH(QVector<int>, ocrPages);
        QFETCH(int, unread);
        QFETCH(QString, note);
        // The language list "eng" is passed through into the parentheses of the note.
        QCOMPARE(Ocr::note(ocrPages, QStringLiteral("eng"), unread), note);
    }

    // The locale's language, when its data is installed, comes first and eng is appended;
    // otherwise eng alone is chosen. The territory picks between the two Chinese scripts.
    void languagesByDefault_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("languages");
        // The C locale names no language, so only eng remains even though deu is installed.
        QTest::newRow("C locale") << "C" << QStringList{"deu", "eng"} << "eng";
        QTest::newRow("German, installed") << "de_DE.UTF-8" << QStringList{"deu", "eng"} << "deu+eng";
        // A German locale of another territory still maps to deu, but deu is not in the installed
        // list, so the result falls back to eng.
        QTest::newRow("German, not installed") << "de_AT" << QStringList{"eng"} << "eng";
        // English is not doubled: en_GB gives "eng", not "eng+eng".
        QTest::newRow("English") << "en_GB" << QStringList{"eng"} << "eng";
        QTest::newRow("Taiwan") << "zh_TW" << QStringList{"chi_sim", "chi_tra", "eng"} << "chi_tra+eng";
        QTest::newRow("China") << "zh_CN" << QStringList{"chi_sim", "chi_tra", "eng"} << "chi_sim+eng";
        // The locale's language code nb maps to the data name nor.
        QTest::newRow("Norwegian Bokmål") << "nb_NO" << QStringList{"eng", "nor"} << "nor+eng";
    }
    void languagesByDefault()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, installed);
        QFETCH(QString, languages);
        QCOMPARE(Ocr::defaultLanguages(locale, installed), languages);
    }

    void missingLanguageNamesItsPackage_data()
    {
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("problem");
        // The message for a list that is not plain names joined by single plus signs; %1 is the
        // list as given.
        const QString format = QStringLiteral("--ocr-lang needs language names joined by +, like deu+eng, not \"%1\"");
        QTest::newRow("installed") << "eng" << QString();
        QTest::newRow("two installed") << "deu+eng" << QString();
        // Only the missing name is reported, with the package that would provide its data.
        QTest::newRow("one missing") << "eng+fra"
                                     << "no OCR data for the language fra: install the package tesseract-ocr-fra";
        // The underscore of the data name becomes a hyphen in the package name.
        QTest::newRow("script variant") << "chi_sim"
                                        << "no OCR data for the language chi_sim: install the package tesseract-ocr-chi-sim";
        // An empty name between two plus signs makes a malformed list, not a missing language.
        QTest::newRow("empty part") << "deu++eng" << format.arg("deu++eng");
        // A name with a path in it is refused as malformed, not reported as a missing language.
        QTest::newRow("a path") << "../eng" << format.arg("../eng");
    }
    void missingLanguageNamesItsPackage()
    {
        QFETCH(QString, languages);
        QFETCH(QString, problem);
        // The installed list is fixed to deu and eng, so the results do not depend on the data of
        // the machine running the test.
        QCOMPARE(Ocr::languageProblem(languages, {"deu", "eng"}), problem);
    }

    // The settings travel to the helper as its arguments.
    void settingsReachTheHelper_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("languages");
        // No arguments at all are valid and mean Auto with no languages set.
        QTest::newRow("none: auto") << QStringList{} << true << int(Ocr::Mode::Auto) << QString();
        QTest::newRow("off") << QStringList{"--ocr", "off"} << true << int(Ocr::Mode::Off) << QString();
        QTest::newRow("always, two languages") << QStringList{"--ocr", "always", "--ocr-lang", "deu+eng"} << true
                                               << int(Ocr::Mode::Always) << "deu+eng";
        // An unknown mode value, a missing value and an option the helper does not take all yield
        // no settings; the mode column is then unused.
        QTest::newRow("unknown mode") << QStringList{"--ocr", "maybe"} << false << 0 << QString();
        QTest::newRow("no value") << QStringList{"--ocr"} << false << 0 << QString();
        QTest::newRow("something else") << QStringList{"--jobs", "2"} << false << 0 << QString();
    }
    void settingsReachTheHelper()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(int, mode);
        QFETCH(QString, languages);
        const std::optional<Ocr::Settings> settings = Ocr::fromHelperArguments(arguments);
        QCOMPARE(bool(settings), valid);
        if (!valid)
            return;
        QCOMPARE(int(settings->mode), mode);
        QCOMPARE(settings->languages, languages);
        // Settings written out by helperArguments must read back equal through
        // fromHelperArguments.
        QCOMPARE(Ocr::fromHelperArguments(Ocr::helperArguments(*settings)), settings);
    }

    void installedLanguagesAreTheDataFiles()
    {
        QTemporaryDir data;
        // Only the file names matter and the content is a placeholder; the osd data and a file of
        // another suffix must not be listed.
        for (const char *name : {"deu.traineddata", "eng.traineddata", "osd.traineddata", "notes.txt"})
            QVERIFY(Fixtures::writeFile(data.filePath(QLatin1String(name)), "x"));
        QCOMPARE(Ocr::installedLanguages(data.path()), (QStringList{"deu", "eng"}));
    }

    void scannedPageIsOneThatDraws_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("draws");
        // A white page of 200 by 280 pixels, one byte per pixel, is the base the other cases are
        // copied from.
        QImage blank(200, 280, QImage::Format_Grayscale8);
        blank.fill(255);
        QImage dot = blank;
        // A single black pixel on white must not make the page count as drawing.
        dot.setPixel(100, 140, 0); // a speck of dust
        QImage photo = blank;
        // A uniform grey with every pixel at 120 counts as drawing even though it holds no marks.
        photo.fill(120);
        const QImage text = Fixtures::scannedPicture(kLetter, 24);
        QTest::newRow("blank") << blank << false;
        QTest::newRow("a speck") << dot << false;
        QTest::newRow("a photograph") << photo << true;
        QTest::newRow("a few lines of text") << text << true;
    }
    void scannedPageIsOneThatDraws()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, draws);
        // Whatever the format of the data row, the picture becomes 8-bit grey, matching the
        // one-byte-per-pixel view.
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        // The view borrows grey's pixel bytes, so grey must outlive the call. The row stride is
        // passed because rows can be padded beyond the width.
        const Ocr::GreyPicture view{grey.width(), grey.height(), int(grey.bytesPerLine()), grey.constBits()};
        QCOMPARE(Ocr::drawsSomething(view), draws);
    }

    // In this process: a PDF of two scanned pages reads as their words.
    void imageOnlyPdfIsReadByOcr()
    {
        const QString file = path(QStringLiteral("scan.pdf"));
        // The true flag makes a page a scan without a text layer, as offLeavesScannedPagesEmpty
        // shows.
        QVERIFY(Fixtures::writeMixedPdf(file, {{kLetter, true}, {kReport, true}}));
        QString note;
        const QString text = extractDocumentText(file, &note);
        // Each page ends with a form feed, so two pages split into three pieces, the last one
        // empty.
        const QStringList pages = text.split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 3);
        // The 0.9 mark leaves room for OCR errors; on failure the page's text is printed.
        QVERIFY2(wordsFound(kLetter, pages.at(0)) >= 0.9, qPrintable(pages.at(0)));
        QVERIFY2(wordsFound(kReport, pages.at(1)) >= 0.9, qPrintable(pages.at(1)));
        // A page read by OCR ends with a newline before its form feed.
        QVERIFY(pages.at(0).endsWith(QLatin1Char('\n')));
        // Both scans read with English give one range.
        QCOMPARE(note, QStringLiteral("pages 1-2 read by OCR (eng)"));
    }

    // Off gives the text layer only: nothing for a scan, no note.
    void offLeavesScannedPagesEmpty()
    {
        // Off with no languages, restored when off leaves the scope.
        const OcrScope off({Ocr::Mode::Off, QString()});
        const QString file = path(QStringLiteral("scan-off.pdf"));
        QVERIFY(Fixtures::writeMixedPdf(file, {{kLetter, true}}));
        // The note starts non-empty so the test shows that the call clears it rather than leaving
        // it.
        QString note = QStringLiteral("stale");
        // With the scan's page empty, the whole result is an empty string, without even a form
        // feed.
        QCOMPARE(extractDocumentText(file, &note), QString());
        QCOMPARE(note, QString());
    }

    // Through the helper process, as the converter reads: the text pages of
    // a PDF with a scan among them are the bytes --ocr off gives, and the
    // scan is read in its place, also when threads share the pages.
    void mixedPdfKeepsItsTextPages_data()
    {
        // -j1 runs on one thread, -j2 on two.
        QTest::addColumn<QString>("jobs");
        QTest::addColumn<int>("pages");
        // Zero-based indices of the pages drawn as scans; all others carry a text layer.
        QTest::addColumn<QList<int>>("scanned");
        QTest::addColumn<QByteArray>("note");
        QTest::newRow("text, scan, text") << "-j1" << 3 << QList<int>{1} << QByteArray("page 2 read by OCR (eng)");
        QTest::newRow("two threads") << "-j2" << 3 << QList<int>{1} << QByteArray("page 2 read by OCR (eng)");
        // Long enough for the pages to be shared out in ranges, among helpers
        // whose shares of the note add up.
        QTest::newRow("shared in ranges") << "-j2" << 9 << QList<int>{6} << QByteArray("page 7 read by OCR (eng)");
        // Scans at indices 1 and 7 are pages 2 and 8, which are not consecutive, so they stay
        // separate in the note.
        QTest::newRow("scans in two ranges") << "-j2" << 9 << QList<int>{1, 7}
                                             << QByteArray("pages 2, 8 read by OCR (eng)");
    }
    void mixedPdfKeepsItsTextPages()
    {
        QFETCH(QString, jobs);
        QFETCH(int, pages);
        QFETCH(QList<int>, scanned);
        QFETCH(QByteArray, note);
        QList<Fixtures::MixedPage> layout;
        // Text pages carry their own page number, so a page shifted out of place would not compare
        // equal.
        for (int p = 0; p < pages; ++p) {
            layout << (scanned.contains(p) ? Fixtures::MixedPage{kLetter, true}
                                    : Fixtures::MixedPage{QStringLiteral("Page %1 of the contract\nsigned in Berlin").arg(p + 1), false});
        }
        const QString file = path(QStringLiteral("mixed.pdf"));
        QVERIFY(Fixtures::writeMixedPdf(file, layout));
        const QString output = path(QStringLiteral("txt/mixed.txt"));

        // The --ocr off run gives the reference bytes; its output is read before the second run
        // overwrites the same file.
        const CliProcess::Outcome off = runCli({jobs, QStringLiteral("--ocr"), QStringLiteral("off"), QStringLiteral("mixed.pdf")});
        QCOMPARE(off.exitCode, 0);
        // The row is input, output and status separated by tabs; with nothing to note there is no
        // fourth field.
        QCOMPARE(off.out, QByteArray("mixed.pdf\ttxt/mixed.txt\tCreated\n"));
        const QList<QByteArray> plain = Fixtures::readFile(output).split('\f');

        const CliProcess::Outcome automatic = runCli({jobs, QStringLiteral("mixed.pdf")});
        QCOMPARE(automatic.exitCode, 0);
        // In auto mode the note follows as a fourth tab-separated field.
        QCOMPARE(automatic.out, "mixed.pdf\ttxt/mixed.txt\tCreated\t" + note + "\n");
        const QList<QByteArray> read = Fixtures::readFile(output).split('\f');

        QCOMPARE(read.size(), pages + 1);
        QCOMPARE(plain.size(), pages + 1);
        // The loop runs to pages inclusive, so the empty piece after the last form feed is
        // compared as well.
        for (int p = 0; p <= pages; ++p) {
            if (!scanned.contains(p))
                QCOMPARE(read.at(p), plain.at(p));
        }
        for (const int p : qAsConst(scanned)) {
            // Without OCR a scan gives an empty page, so the words found below come from OCR.
            QCOMPARE(plain.at(p), QByteArray(""));
            QVERIFY2(wordsFound(kLetter, QString::fromUtf8(read.at(p))) >= 0.9, read.at(p).constData());
        }
    }

    void alwaysReadsEveryPage()
    {
        const QString file = path(QStringLiteral("always.pdf"));
        QVERIFY(Fixtures::writeMixedPdf(file, {{kReport, false}, {kLetter, true}}));
        // The option is given in its --ocr=always form; --json writes the row as a JSON object
        // whose note field is read below.
        const CliProcess::Outcome always = runCli({QStringLiteral("--ocr=always"), QStringLiteral("--json"), QStringLiteral("always.pdf")});
        QCOMPARE(always.exitCode, 0);
        const QJsonObject row = QJsonDocument::fromJson(always.out).object();
        // Always reads the text page too, so both pages are named.
        QCOMPARE(row.value("note").toString(), QStringLiteral("pages 1-2 read by OCR (eng)"));
        const QList<QByteArray> pages = Fixtures::readFile(path(QStringLiteral("txt/always.txt"))).split('\f');
        QCOMPARE(pages.size(), 3);
        QVERIFY(wordsFound(kReport, QString::fromUtf8(pages.at(0))) >= 0.9);
        QVERIFY(wordsFound(kLetter, QString::fromUtf8(pages.at(1))) >= 0.9);
    }

    // Tesseract is loaded only for a page that needs it, from a module
    // beside the programs: a copy of the programs without it still converts
    // a PDF with text and says of a scan that OCR is unavailable.
    void missingModuleGivesTheNote()
    {
#ifndef Q_OS_UNIX
        // Here OCR is linked into the reader and cannot be missing, so the test does not apply.
        QSKIP("Tesseract is linked into the reader on this system");
#endif
        // The two programs are copied alone into a bin folder of the temporary directory, so the
        // module beside the built programs is absent beside the copies.
        const QString bin = path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // QUODEX_CLI_PATH is a path fixed at build time; absolutePath gives the folder the built
        // programs live in.
        const QString built = QFileInfo(QStringLiteral(QUODEX_CLI_PATH)).absolutePath();
        for (const QString &program : {QStringLiteral("quodex-convert"), QStringLiteral("quodex-extract")})
            QVERIFY(QFile::copy(built + QLatin1Char('/') + program, bin + QLatin1Char('/') + program));
        // The module exists beside the built programs, so its absence beside the copies is the
        // test's doing.
        QVERIFY(QFileInfo::exists(built + QStringLiteral("/quodex-ocr.so")));
        QVERIFY(Fixtures::writeMixedPdf(path(QStringLiteral("nomodule.pdf")), {{kLetter, true}, {kReport, false}}));
        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        // QProcess starts the copy by its own path rather than through runCli.
        cli.start(bin + QStringLiteral("/quodex-convert"), {QStringLiteral("nomodule.pdf")});
        // A timeout of -1 waits without limit.
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput(),
                 QByteArray("nomodule.pdf\ttxt/nomodule.txt\tCreated\t1 page without text; OCR unavailable\n"));
        const QList<QByteArray> pages = Fixtures::readFile(path(QStringLiteral("txt/nomodule.txt"))).split('\f');
        QCOMPARE(pages.size(), 3);
        // The scan stays empty while the text page after it is read as usual.
        QCOMPARE(pages.at(0), QByteArray());
        QVERIFY(wordsFound(kReport, QString::fromUtf8(pages.at(1))) >= 0.9);
    }

    // No language data: the scans stay empty and the row says so; the text
    // page is still written.
    void missingDataGivesTheNote()
    {
        // An empty data directory, given to the converter as TESSDATA_PREFIX.
        QTemporaryDir empty;
        const QString file = path(QStringLiteral("nodata.pdf"));
        // A scan, a text page and a scan: two pages that OCR cannot read.
        QVERIFY(Fixtures::writeMixedPdf(file, {{kLetter, true}, {QStringLiteral("Appendix"), false}, {kReport, true}}));
        const CliProcess::Outcome outcome = runCli({QStringLiteral("nodata.pdf")}, empty.path());
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out,
                 QByteArray("nodata.pdf\ttxt/nodata.txt\tCreated\t2 pages without text; OCR unavailable\n"));
        // The exact bytes: the text page keeps its line and both scans are empty pieces between
        // form feeds.
        QCOMPARE(Fixtures::readFile(path(QStringLiteral("txt/nodata.txt"))), QByteArray("\fAppendix\n\f\f\n"));
    }

    // A page whose text layer is not text is read by OCR, and the row says
    // so; with --ocr off it keeps its text layer and the row warns. The
    // sound pages around it are the bytes --ocr off gives.
    void textLayerThatIsNotText_data()
    {
        // A Fixtures::TextLayerPage::Kind value, passed as an int through the data table.
        QTest::addColumn<int>("kind");
        // Bytes for the broken text layer; empty for the row that needs none.
        QTest::addColumn<QByteArray>("layer");
        QTest::addColumn<QStringList>("options");
        // The languages expected inside the note's parentheses.
        QTest::addColumn<QByteArray>("languages");
        // A text layer whose characters map to the wrong Unicode, with no layer bytes of its own.
        QTest::newRow("wrong map to Unicode") << int(Fixtures::TextLayerPage::WrongMap) << QByteArray() << QStringList()
                                              << QByteArray("eng");
        // An OCR layer written as UTF-8 into a font that reads it as WinAnsi.
        QTest::newRow("scan under a wrong OCR layer")
            << int(Fixtures::TextLayerPage::ScanUnderLayer)
            << QStringLiteral("Sehr geehrte Kundin,\nanbei die Rechnung für März – bitte überweisen Sie den Betrag\n"
                              "binnen dreißig Tagen. Mit freundlichen Grüßen – Ihre Buchhaltung")
                   .toUtf8()
            << QStringList() << QByteArray("eng");
        // The bytes of Chinese text in a font that reads them as WinAnsi.
        QTest::newRow("Chinese bytes in a Western font, --ocr-lang")
            << int(Fixtures::TextLayerPage::ScanUnderLayer)
            << QTextCodec::codecForName("GBK")->fromUnicode(
                   QStringLiteral("尊敬的客户，三月份的发票随信附上。请在三十天内转账。财务部敬上。谢谢您的合作。"))
            << QStringList{"--ocr-lang", "eng"} << QByteArray("eng");
    }
    void textLayerThatIsNotText()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, layer);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, languages);
        const QString sound = QStringLiteral("Page %1 of the contract\nsigned in Berlin on the first of May");
        // Sound pages 1 and 3 around the broken page 2, which shows kLongLetter.
        QVERIFY(Fixtures::writeTextLayerPdf(path(QStringLiteral("layer.pdf")),
                                            {{sound.arg(1)},
                                             {kLongLetter, Fixtures::TextLayerPage::Kind(kind), layer},
                                             {sound.arg(3)}}));
        const QString output = path(QStringLiteral("txt/layer.txt"));

        // options is copied, so appending the --ocr off arguments leaves the fetched list as it
        // is.
        const CliProcess::Outcome off = runCli(QStringList(options) << "--ocr" << "off" << "layer.pdf");
        QCOMPARE(off.exitCode, 0);
        // Off keeps the broken layer and says so as a warning in the fourth field.
        QCOMPARE(off.out, QByteArray("layer.pdf\ttxt/layer.txt\tCreated\twarning: page 2 kept as it is: its text layer is not text\n"));
        const QList<QByteArray> kept = Fixtures::readFile(output).split('\f');
        QCOMPARE(kept.size(), 4);
        // Below 0.3 shows the kept layer really is not the letter's text, so the 0.9 found below
        // comes from OCR.
        QVERIFY2(wordsFound(kLongLetter, QString::fromUtf8(kept.at(1))) < 0.3, kept.at(1).constData());

        const CliProcess::Outcome automatic = runCli(QStringList(options) << "layer.pdf");
        QCOMPARE(automatic.exitCode, 0);
        // Auto reads the page, naming the languages and the reason it was read.
        QCOMPARE(automatic.out, "layer.pdf\ttxt/layer.txt\tCreated\tpage 2 read by OCR (" + languages
                                    + "): its text layer is not text\n");
        const QList<QByteArray> read = Fixtures::readFile(output).split('\f');
        QCOMPARE(read.size(), 4);
        QVERIFY2(wordsFound(kLongLetter, QString::fromUtf8(read.at(1))) >= 0.9, read.at(1).constData());
        // Index 3 is the empty piece after the last form feed.
        for (const int p : {0, 2, 3})
            QCOMPARE(read.at(p), kept.at(p));
        // The third page's own words are all there, not merely bytes equal to the off run.
        QVERIFY(wordsFound(sound.arg(3), QString::fromUtf8(read.at(2))) == 1.0);
    }

    void languageOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // True points TESSDATA_PREFIX at an empty directory.
        QTest::addColumn<bool>("emptyData");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("errStart");
        // Help lists the installed languages, one per line, and exits 0.
        QTest::newRow("help lists eng") << QStringList{"--ocr-lang", "help"} << false << 0 << QByteArray("eng\n") << QByteArray();
        // With no data, help still succeeds; the empty out value is contained in any output.
        QTest::newRow("help with no data") << QStringList{"--ocr-lang=help"} << true << 0 << QByteArray() << QByteArray();
        // Usage errors exit with 2, print nothing on standard output and start standard error with
        // the program's name.
        QTest::newRow("missing language") << QStringList{"--ocr-lang", "xyz+eng", "a.pdf"} << false << 2 << QByteArray()
                                          << QByteArray("quodex-convert: no OCR data for the language xyz: install the package tesseract-ocr-xyz\n");
        QTest::newRow("eng without data") << QStringList{"--ocr-lang", "eng", "a.pdf"} << true << 2 << QByteArray()
                                          << QByteArray("quodex-convert: no OCR data for the language eng: install the package tesseract-ocr-eng\n");
        QTest::newRow("unknown mode") << QStringList{"--ocr", "sometimes", "a.pdf"} << false << 2 << QByteArray()
                                      << QByteArray("quodex-convert: --ocr needs auto, off or always, not \"sometimes\"\n");
        // The option placed last, with no value after it, gets a message without a quoted value.
        QTest::newRow("mode missing") << QStringList{"a.pdf", "--ocr"} << false << 2 << QByteArray()
                                      << QByteArray("quodex-convert: --ocr needs auto, off or always\n");
    }
    void languageOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, emptyData);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, errStart);
        QTemporaryDir empty;
        // The empty temporary directory is made for every row but used only where emptyData is
        // set.
        const CliProcess::Outcome outcome = runCli(arguments, emptyData ? empty.path() : QString());
        QCOMPARE(outcome.exitCode, exitCode);
        if (exitCode == 0)
            QVERIFY(outcome.out.contains(out));
        else
            QCOMPARE(outcome.out, QByteArray());
        // An empty errStart matches any standard error, so the success rows put no limit on it.
        QVERIFY2(outcome.err.startsWith(errStart), outcome.err.constData());
    }
};

// Generates main, which runs every private slot of OcrTest.
QTEST_MAIN(OcrTest)
#include "test_ocr.moc"
