/*
 * Checks that PdfTextQuality::measure followed by verdict returns an empty string for readable
 * text in many scripts and layouts, and an exact reason string for each kind of broken text layer.
 * The broken layers are made from sound text by the helpers here: shifted moves each ASCII letter
 * on by one, and misread encodes in one code page and decodes in another. The tests also check
 * that Ocr::languagesForScript picks OCR languages from the installed set. They check that
 * Ocr::Tally::note gives the same line whether the tally is built in one piece or summed from two
 * serialised shares.
 */
#include <QtTest>

#include <QTextCodec>

#include "ocr_settings.h"
#include "pdf_text_quality.h"

// Needed so that Ocr::Tally can be a column type for QTest::addColumn and QFETCH in
// noteSaysWhatWasNotText.
Q_DECLARE_METATYPE(Ocr::Tally)

// The measure that tells a PDF page's text layer that is text from one that
// only looks like it; the pages OCR then reads are tested in test_ocr.
namespace {

// One ordinary passage used both ways: doubled as the sound English row, with private-use symbols
// appended as another sound row, and as the source of the shifted and replacement-character
// garbage rows.
const QString kEnglish = QStringLiteral(
    "The committee met on Tuesday to review the annual budget. After a long discussion of the\n"
    "costs of the new library, the members agreed to postpone the vote until the spring, when the\n"
    "figures from the second quarter will be known and the architects have sent their plans.");

// Each letter as the next one: what a font whose map to Unicode is off by one gives.
QString shifted(const QString &text)
{
    // Works on a copy, changing each QChar in place through the reference.
    QString out = text;
    for (QChar &c : out) {
        // Only ASCII a-z and A-Z move, with z wrapping to a and Z to A. Digits, punctuation,
        // spaces and newlines stay, so word lengths and line breaks survive and only the letter
        // sequences change: "The zoo" becomes "Uif app".
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c == QLatin1Char('z') ? QLatin1Char('a') : QChar(c.unicode() + 1);
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = c == QLatin1Char('Z') ? QLatin1Char('A') : QChar(c.unicode() + 1);
    }
    return out;
}

// Text in one code page read as another.
QString misread(const QString &text, const char *written, const char *read)
{
    // fromUnicode with the `written` codec gives the bytes, and toUnicode with the `read` codec
    // reinterprets them. For example, "é" is C3 A9 in UTF-8, and those two bytes read as
    // windows-1252 come back as "Ã©".
    return QTextCodec::codecForName(read)->toUnicode(QTextCodec::codecForName(written)->fromUnicode(text));
}

// Serves as the sound Chinese row and, passed through misread from GBK to windows-1252, as a
// garbage row.
const QString kChinese = QStringLiteral(
    "第一章 函数与极限。初等数学的研究对象基本上是不变的量，而高等数学的研究对象则是变动的量。"
    "所谓函数关系就是变量之间的依赖关系，极限方法是研究变量的一种基本方法。本章将介绍映射、函数、"
    "极限和函数的连续性等基本概念以及它们的一些性质。");

} // namespace

class TextQualityTest : public QObject {
    Q_OBJECT

private slots:
    // Sound pages of every kind keep their text layer.
    void soundPagesAreText_data()
    {
        // The only column; every row here must get an empty verdict.
        QTest::addColumn<QString>("text");
        // Two copies of the passage joined by a newline.
        QTest::newRow("English") << kEnglish + QLatin1Char('\n') + kEnglish;
        QTest::newRow("German") << QStringLiteral(
            "Die Gemeinde beschloss am Dienstag, die Straßenbeleuchtung im nördlichen Ortsteil zu erneuern. "
            "Die Kosten übernimmt größtenteils das Land; für die Anwohner ändert sich während der Bauzeit wenig.");
        QTest::newRow("French") << QStringLiteral(
            "L'été dernier, nous avons visité la région où mon grand-père était né. Les élèves de l'école "
            "ont préparé une fête très réussie, et même le maire est venu déjeuner avec nous à la fin de juin.");
        QTest::newRow("Czech") << QStringLiteral(
            "Strč prst skrz krk. Čtvrtek byl chladný a vítr foukal přes zmrzlá pole; v městské knihovně "
            "čtenáři vrátili třicet knih, které si půjčili před Vánoci, a knihovnice je zařadila zpět.");
        QTest::newRow("Vietnamese") << QStringLiteral(
            "Tiếng Việt là ngôn ngữ chính thức của Việt Nam. Hầu hết người dân trong nước đều nói tiếng Việt "
            "và chữ Quốc ngữ được dùng trong sách báo, trường học và các văn bản hành chính hằng ngày.");
        QTest::newRow("Icelandic") << QStringLiteral(
            "Þjóðin kaus nýtt þing í haust. Á Íslandi búa um þrjú hundruð og sjötíu þúsund manns, "
            "flestir á höfuðborgarsvæðinu, og þar er veðrið oft óútreiknanlegt yfir vetrarmánuðina.");
        QTest::newRow("Russian") << QStringLiteral(
            "Вчера в городской библиотеке открылась выставка старинных карт. Посетители смогли увидеть "
            "планы улиц девятнадцатого века и сравнить их с современными фотографиями тех же мест.");
        QTest::newRow("Greek") << QStringLiteral(
            "Η βιβλιοθήκη του δήμου θα παραμείνει κλειστή τον Αύγουστο για εργασίες συντήρησης. "
            "Οι αναγνώστες μπορούν να επιστρέψουν τα βιβλία τους στο γραμματοκιβώτιο της εισόδου.");
        QTest::newRow("Chinese") << kChinese;
        QTest::newRow("Japanese") << QStringLiteral(
            "昨日、市立図書館で古い地図の展示会が始まりました。来場者は十九世紀の街の地図を見て、"
            "同じ場所の現在の写真と比べることができます。展示は来月の末まで続きます。カタログも販売中です。");
        QTest::newRow("Korean") << QStringLiteral(
            "어제 시립 도서관에서 옛 지도 전시회가 열렸습니다. 방문객들은 십구 세기의 거리 지도를 보고 "
            "같은 장소의 현재 사진과 비교할 수 있습니다. 전시는 다음 달 말까지 계속됩니다.");
        QTest::newRow("Arabic") << QStringLiteral(
            "افتتح أمس في مكتبة المدينة معرض للخرائط القديمة. ويمكن للزوار مشاهدة مخططات الشوارع من القرن "
            "التاسع عشر ومقارنتها بالصور الحديثة للأماكن نفسها. ويستمر المعرض حتى نهاية الشهر المقبل.");
        QTest::newRow("Hebrew") << QStringLiteral(
            "אתמול נפתחה בספריה העירונית תערוכה של מפות עתיקות. המבקרים יכולים לראות תוכניות של רחובות "
            "מהמאה התשע עשרה ולהשוות אותן לתצלומים עכשוויים של אותם מקומות.");
        // Heavy in symbols, sub- and superscripts and Greek letters, yet it must still count as
        // text.
        QTest::newRow("mathematics") << QStringLiteral(
            "Theorem 2. Let f : Ω → ℝ be continuous and ∫_Ω |f(x)|² dx < ∞. Then\n"
            "‖f‖₂ = (∑_{k=1}^{n} |a_k|²)^{1/2} ≤ C ε⁻¹ sup_{x∈Ω} |∇f(x)|,\n"
            "where α, β, γ ∈ (0, 1) and λ_k = 2πk/L for k = 1, …, n; hence δ(x − y) ≈ 0.");
        // Mostly digits, commas and signs, with few words.
        QTest::newRow("table of figures") << QStringLiteral(
            "Region 2019 2020 2021 Change\n"
            "North 12,408 13,177 14,020 +6.4%\n"
            "South 9,871 9,502 10,115 +6.5%\n"
            "East 7,330 7,812 8,004 +2.5%\n"
            "Total 29,609 30,491 32,139 +5.4%");
        // Source code full of punctuation and escapes, also expected to pass.
        QTest::newRow("code") << QStringLiteral(
            "static int xstrncmp(const char *lhs, const char *rhs, size_t n) {\n"
            "    for (size_t i = 0; i < n && lhs[i]; ++i)\n"
            "        if (lhs[i] != rhs[i]) return (unsigned char)lhs[i] - (unsigned char)rhs[i];\n"
            "    return 0; // fprintf(stderr, \"%zu\\n\", n); qsort(v, n, sizeof *v, cmp);\n"
            "}");
        // A small share of private-use code points after ordinary English must not flip the
        // verdict. In the private-use garbage row, where such characters dominate, it does flip.
        QTest::newRow("a few symbols of a private font") << kEnglish + QStringLiteral(" \uF0B7 \uF0B7 \uF0A7 \uF0B7");
        // Three private-use characters and a number: too little to judge, so no reason is given
        // even though most characters stand for no letter.
        QTest::newRow("too short to judge") << QStringLiteral("\uE000\uE001\uE002 12");
    }
    void soundPagesAreText()
    {
        QFETCH(QString, text);
        // verdict returns an empty QString for text; any reason string makes the row fail and
        // shows up in the failure output.
        QCOMPARE(PdfTextQuality::verdict(PdfTextQuality::measure(text)), QString());
    }

    // Text layers that are not text, as the ways of getting them wrong give them.
    void garbageIsFound_data()
    {
        QTest::addColumn<QString>("text");
        // The exact reason verdict must return, so rewording a reason in verdict means updating
        // these rows.
        QTest::addColumn<QString>("why");
        // Each two-byte GBK character turns into a pair of Western characters.
        QTest::newRow("Chinese in a WinAnsi font") << misread(kChinese, "GBK", "windows-1252")
                                                   << "bytes of another code page read as Western letters";
        // Every accented letter turns into two characters, such as "é" into "Ã©". This is told
        // apart from the generic other-code-page case by its own reason.
        QTest::newRow("UTF-8 read as windows-1252")
            << misread(QStringLiteral("L'été dernier, nous avons visité la région où mon grand-père était né. Les élèves de l'école "
                                      "ont préparé une fête très réussie, et même le maire est venu déjeuner."),
                       "UTF-8", "windows-1252")
            << "UTF-8 read as Latin-1";
        // Same length, spacing and punctuation as real English; only which letters follow which is
        // wrong.
        QTest::newRow("wrong map to Unicode") << shifted(kEnglish + QLatin1Char('\n') + kEnglish) << "letters in sequences no language writes";
        // Builds 300 characters: a space wherever i % 7 == 6, otherwise one of 50 private-use code
        // points starting at U+E000. For example, i = 0..5 give U+E000..U+E005, i = 6 a space, and
        // i = 7 gives U+E007.
        QString privateUse;
        for (int i = 0; i < 300; ++i)
            privateUse += i % 7 == 6 ? QChar(' ') : QChar(0xE000 + i % 50);
        QTest::newRow("private-use code points") << privateUse << "characters that stand for no letter";
        // Every lower-case vowel becomes U+FFFD, which gets the same reason as private-use code
        // points.
        QTest::newRow("replacement characters") << QString(kEnglish).replace(QRegularExpression("[aeiou]"), "\uFFFD")
                                                << "characters that stand for no letter";
        // Plain ASCII, so the reason has to come from recognising the "(cid:N)" pattern and not
        // from the code points alone.
        QTest::newRow("(cid:N) runs") << QStringLiteral("(cid:41)(cid:72)(cid:68)(cid:85) (cid:70)(cid:88)(cid:86) ").repeated(6)
                                      << "characters that stand for no letter";
        QString scattered;
        // Eight letters from eight scripts: Latin, Cyrillic, Greek, Armenian, Hebrew, Arabic,
        // Devanagari and Bengali.
        const QString alphabets = QStringLiteral("aбγաאبकক");
        // i * 7 % 8 steps backwards through all eight letters, because 7 ≡ −1 mod 8: i = 0 gives
        // 'a', i = 1 'ক', i = 2 'क'. With a space wherever i % 6 == 5, each five-letter word mixes
        // five scripts.
        for (int i = 0; i < 200; ++i)
            scattered += i % 6 == 5 ? QChar(' ') : alphabets.at(i * 7 % alphabets.size());
        QTest::newRow("letters of many scripts") << scattered << "letters of too many scripts";
    }
    void garbageIsFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        // The reason is compared verbatim, not just checked for being non-empty.
        QCOMPARE(PdfTextQuality::verdict(PdfTextQuality::measure(text)), why);
    }

    // The OCR languages of a page whose script Tesseract names.
    void languagesForScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("languages");
        // The package the fourth argument must report, empty when nothing needs installing.
        QTest::addColumn<QString>("missing");
        // Matches the default "deu+eng" passed to languagesForScript below, so a row that falls
        // back shows the default.
        const QStringList few{"deu", "eng"};
        QTest::newRow("Latin: the default") << "Latin" << few << "deu+eng" << "";
        // Without chi_sim or chi_tra installed, the default is used and the package holding the
        // Han data is named.
        QTest::newRow("Han without its data") << "Han" << few << "deu+eng" << "tesseract-ocr-chi-sim";
        QTest::newRow("Han") << "Han" << QStringList{"chi_sim", "eng"} << "chi_sim+eng" << "";
        // chi_tra alone is enough for Han when chi_sim is absent.
        QTest::newRow("Han, traditional only") << "Han" << QStringList{"chi_tra", "eng"} << "chi_tra+eng" << "";
        // The script's installed languages come first and eng goes last, even though eng comes
        // first in the installed list.
        QTest::newRow("Cyrillic") << "Cyrillic" << QStringList{"eng", "rus", "ukr"} << "rus+ukr+eng" << "";
        // When eng is not installed, only the script's language is returned.
        QTest::newRow("Arabic without eng") << "Arabic" << QStringList{"ara"} << "ara" << "";
        // An unknown script falls back to the default without naming any package.
        QTest::newRow("a script it does not know") << "Runic" << few << "deu+eng" << "";
    }
    void languagesForScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, installed);
        QFETCH(QString, languages);
        QFETCH(QString, missing);
        QString package;
        // The fourth argument is an out-parameter for the package; the test declares it empty and
        // compares it afterwards.
        QCOMPARE(Ocr::languagesForScript(script, installed, QStringLiteral("deu+eng"), &package), languages);
        QCOMPARE(package, missing);
    }

    // What a document's line says of such pages, also when helpers each read
    // a share of them.
    void noteSaysWhatWasNotText_data()
    {
        QTest::addColumn<Ocr::Tally>("tally");
        QTest::addColumn<QString>("note");
        Ocr::Tally read;
        // Page indices are zero-based: index 3 is printed as page 4.
        read.read = {3};
        read.notText = {3};
        // Languages for pages OCR read because their text layer was not text; languages is the
        // separate value for the other read pages.
        read.notTextLanguages = QStringLiteral("eng");
        QTest::newRow("one read") << read << "page 4 read by OCR (eng): its text layer is not text";
        Ocr::Tally both = read;
        // Indices are appended out of order, and the note still lists them sorted.
        both.read << 0 << 1 << 5;
        both.notText << 5;
        both.languages = QStringLiteral("eng");
        // Read pages not in notText (0 and 1) form the scan clause "pages 1-2". Those in notText
        // (3 and 5) form "pages 4, 6": consecutive pages join with a dash, others with a comma.
        QTest::newRow("with scans") << both
                                    << "pages 1-2 read by OCR (eng); pages 4, 6 read by OCR (eng): their text layer is not text";
        Ocr::Tally off;
        // A page judged not text but not read by OCR is kept and reported as a warning.
        off.kept = {3};
        QTest::newRow("kept") << off << "warning: page 4 kept as it is: its text layer is not text";
        Ocr::Tally missing;
        missing.kept = {0, 1, 2};
        // A missing data package adds the install hint after the kept pages.
        missing.missing = QStringList{QStringLiteral("tesseract-ocr-chi-sim")};
        QTest::newRow("script's data missing")
            << missing
            << "warning: pages 1-3 kept as they are: their text layer is not text; to read them by OCR, install tesseract-ocr-chi-sim";
        Ocr::Tally unavailable;
        unavailable.kept = {1};
        // Adds "OCR unavailable" to the kept clause.
        unavailable.keptUnavailable = true;
        QTest::newRow("OCR unavailable") << unavailable
                                         << "warning: page 2 kept as it is: its text layer is not text; OCR unavailable";
    }
    void noteSaysWhatWasNotText()
    {
        QFETCH(Ocr::Tally, tally);
        QFETCH(QString, note);
        QCOMPARE(tally.note(), note);
        // Through the bytes a helper sends, in two shares.
        Ocr::Tally first = tally;
        first.kept = tally.kept.mid(0, 1);
        Ocr::Tally second = tally;
        // read and notText go only in the first share, so after summing each page appears once.
        // missing, languages and keptUnavailable are in both shares, yet the summed note must
        // still name the package once.
        second.read.clear();
        second.notText.clear();
        second.kept = tally.kept.mid(1);
        // The toBytes/fromBytes round trip as a helper sends it, then add merges the second share
        // into the first.
        Ocr::Tally sum = Ocr::Tally::fromBytes(first.toBytes());
        sum.add(Ocr::Tally::fromBytes(second.toBytes()));
        QCOMPARE(sum.note(), note);
    }
};

// Runs under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TextQualityTest)
#include "test_text_quality.moc"
