#include <QtTest>

#include "pdf_text_rules.h"

using PdfTextRules::Word;

namespace {

// A line as a layout puts it: its left end, its baseline, the height of its
// type, and its words, spread out from the left end.
struct Line {
    qreal x = 72;
    qreal base = 0;
    qreal height = 12;
    QString text;
};

QVector<Word> wordsOf(const QList<Line> &lines)
{
    QVector<Word> words;
    for (const Line &line : lines) {
        qreal x = line.x;
        const QStringList parts = line.text.split(QLatin1Char(' '));
        for (int i = 0; i < parts.size(); ++i) {
            const qreal width = 6.0 * parts.at(i).size();
            Word word;
            word.text = parts.at(i);
            word.box = QRectF(x, line.base - line.height * 0.8, width, line.height);
            word.spaceAfter = i + 1 < parts.size();
            word.endsLine = i + 1 == parts.size();
            words << word;
            x += width + 3;
        }
    }
    return words;
}

// Lines at these baselines, all alike, named by their number.
QList<Line> stacked(const QList<qreal> &bases, qreal height = 12)
{
    QList<Line> lines;
    for (int i = 0; i < bases.size(); ++i)
        lines << Line{72, bases.at(i), height, QStringLiteral("line %1 of words").arg(i + 1)};
    return lines;
}

// The text the lines of `stacked` give with empty lines after those listed.
QString stackedText(int count, const QList<int> &emptyAfter)
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        text += QStringLiteral("line %1 of words\n").arg(i);
        if (emptyAfter.contains(i))
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Line)

class PdfTextRulesTest : public QObject {
    Q_OBJECT

private slots:
    // A word broken at a line end is joined again, and nothing else is.
    void lineEndHyphens_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hyphen") << "it was imple-" << "mented here" << "it was implemented here\n";
        QTest::newRow("soft hyphen") << QString::fromUtf8("it was imple\u00ad") << "mented here"
                                     << "it was implemented here\n";
        QTest::newRow("accented") << QString::fromUtf8("viele Grü-") << QString::fromUtf8("ße")
                                  << QString::fromUtf8("viele Grüße\n");
        // A compound's own hyphen, which the page writes elsewhere, stays.
        QTest::newRow("compound written so on the page") << "a well-known fact, a (Well-"
                                                         << "known) one" << "a well-known fact, a (Well-known) one\n";
        QTest::newRow("written both ways on the page") << "co-operation or cooperation, co-" << "operation."
                                                       << "co-operation or cooperation, cooperation.\n";
        QTest::newRow("soft hyphen is never a compound's") << QString::fromUtf8("well-known, well\u00ad")
                                                           << "known" << "well-known, wellknown\n";
        QTest::newRow("next starts upper-case") << "Schwarz-" << QString::fromUtf8("Weiß")
                                                << QString::fromUtf8("Schwarz-\nWeiß\n");
        QTest::newRow("digit before it") << "00-" << "07f8a0" << "00-\n07f8a0\n";
        QTest::newRow("next starts with a digit") << "page-" << "2 of it" << "page-\n2 of it\n";
        QTest::newRow("hyphen alone") << "a list -" << "more" << "a list -\nmore\n";
        QTest::newRow("a dash, not a hyphen") << QString::fromUtf8("one \u2013") << "two"
                                              << QString::fromUtf8("one \u2013\ntwo\n");
        QTest::newRow("hyphen inside the line") << "well-known" << "words" << "well-known\nwords\n";
        QTest::newRow("hyphen starts the next") << "word" << "-and more" << "word\n-and more\n";
    }
    void lineEndHyphens()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        const QList<Line> lines{{72, 100, 12, first}, {72, 114, 12, second}};
        QCOMPARE(PdfTextRules::pageText(wordsOf(lines)), expected);
    }

    void hyphenJoinsChainAndCrossColumnsNotGaps()
    {
        // A word broken over three lines.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, "con-"}, {72, 114, 12, "tin-"},
                                                  {72, 128, 12, "ued work"}})),
                 QStringLiteral("continued work\n"));
        // The word goes on at the top of the next column: the column break
        // gives no empty line inside it.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, "left column"}, {72, 700, 12, "ends imple-"},
                                                  {320, 100, 12, "mented here"}})),
                 QStringLiteral("left column\n\nends implemented here\n"));
        // Or in the block beside, as in captions set side by side.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{300, 100, 12, "see the defini-"}, {72, 100, 12, "tion here"}})),
                 QStringLiteral("see the definition here\n"));
        // After a gap comes another block, as often as not: the hyphen stays.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, "a line"}, {72, 114, 12, "der Para-"},
                                                  {72, 160, 12, "b) next item"}})),
                 QStringLiteral("a line\nder Para-\n\nb) next item\n"));
        // The page's last line keeps its hyphen: the next page is read apart.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, "it goes on-"}})),
                 QStringLiteral("it goes on-\n"));
    }

    void ligaturesAndVerticalForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ff fi fl") << QString::fromUtf8("e\uFB00ect \uFB01ne \uFB02ow")
                                  << "effect fine flow";
        QTest::newRow("ffi ffl") << QString::fromUtf8("o\uFB03ce ba\uFB04e") << "office baffle";
        QTest::newRow("long s t, s t") << QString::fromUtf8("Fe\uFB05 Fe\uFB06")
                                       << QString::fromUtf8("Fe\u017Ft Fest");
        QTest::newRow("vertical comma, stops, ellipsis")
            << QString::fromUtf8("a\uFE10b\uFE11c\uFE12d\uFE19")
            << QString::fromUtf8("a,b\u3001c\u3002d\u2026");
        QTest::newRow("vertical brackets") << QString::fromUtf8("\uFE35\u3042\uFE36\uFE41\u3044\uFE42")
                                           << QString::fromUtf8("(\u3042)\u300C\u3044\u300D");
        QTest::newRow("vertical dashes, low lines") << QString::fromUtf8("\uFE31\uFE32\uFE33\uFE4F")
                                                    << QString::fromUtf8("\u2014\u2013__");
        QTest::newRow("sesame dots have no other form") << QString::fromUtf8("\uFE45\uFE46")
                                                        << QString::fromUtf8("\uFE45\uFE46");
        QTest::newRow("other text unchanged") << QString::fromUtf8("Grüße ελληνικά \u3042")
                                              << QString::fromUtf8("Grüße ελληνικά \u3042");
        QTest::newRow("outside the ranges") << QString::fromUtf8("\uFB07\uFE0F\uFE1A\uFE2F\uFE50")
                                            << QString::fromUtf8("\uFB07\uFE0F\uFE1A\uFE2F\uFE50");
    }
    void ligaturesAndVerticalForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PdfTextRules::plainCharacters(text), expected);
        // And in a page's text, where a ligature may stand before a line-end hyphen.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, text}})), expected + QLatin1Char('\n'));
    }

    // Right-to-left text comes from the page in the order it is shown; it is
    // read in the other. Left-to-right text is left exactly as it is.
    void rightToLeftLinesInReadingOrder_data()
    {
        QTest::addColumn<QString>("shown"); // left to right, as Poppler gives the words
        QTest::addColumn<QString>("read");
        const auto reversed = [](QString text) {
            std::reverse(text.begin(), text.end());
            return text;
        };
        const QString arabic = QString::fromUtf8("اللغة العربية جميلة");
        const QString hebrew = QString::fromUtf8("עברית היא שפה");
        QTest::newRow("an Arabic line") << reversed(arabic) << arabic;
        QTest::newRow("a Hebrew line") << reversed(hebrew) << hebrew;
        QTest::newRow("a Hebrew word in an English sentence")
            << QString::fromUtf8("The word םולש means peace.") << QString::fromUtf8("The word שלום means peace.");
        QTest::newRow("a number inside Arabic keeps its digits' order")
            << QString::fromUtf8("ناك 2024 ماع يف") << QString::fromUtf8("في عام 2024 كان");
        QTest::newRow("a Latin name in an Arabic line")
            << QString::fromUtf8("Quodex ليوحت جمانرب") << QString::fromUtf8("برنامج تحويل Quodex");
        QTest::newRow("brackets drawn mirrored")
            << QString::fromUtf8("(םולש) רמא") << QString::fromUtf8("אמר (שלום)");
        QTest::newRow("left-to-right text unchanged")
            << QString::fromUtf8("Plain (text), 12.5% — Grüße ελληνικά") << QString::fromUtf8("Plain (text), 12.5% — Grüße ελληνικά");
        QTest::newRow("digits and signs alone unchanged") << QStringLiteral("(1) 2 - 3 = [4]") << QStringLiteral("(1) 2 - 3 = [4]");
    }
    void rightToLeftLinesInReadingOrder()
    {
        QFETCH(QString, shown);
        QFETCH(QString, read);
        QCOMPARE(PdfTextRules::logicalOrder(shown), read);
        // And on a page, beside a left-to-right line that stays as it was.
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, shown}, {72, 114, 12, "then a plain line"}})),
                 read + QStringLiteral("\nthen a plain line\n"));
    }

    // A glyph that stands for several characters (here a whole word) comes
    // as characters sharing its width, in the order they are read; glyphs
    // of one width side by side, as some fonts have, are still shown order.
    void charactersOfOneGlyphKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qreal>>("widths"); // of the characters, side by side, in a line 13 points high
        QTest::addColumn<QString>("expected");
        const QString word = QString::fromUtf8("حَبيبي");
        const auto shares = [](int n, qreal width) { return QVector<qreal>(n, width).toList(); };
        QTest::newRow("a glyph for a whole word") << word << shares(6, 0.9) << word;
        QTest::newRow("a glyph for a word and its space") << word + QLatin1Char(' ') << shares(7, 0.9)
                                                          << word + QLatin1Char(' ');
        QTest::newRow("a glyph for a word, a space and a Latin letter, then letters")
            << word + QStringLiteral(" habibi") << (shares(8, 0.96) << 7.2 << 7.7 << 3.8 << 7.7 << 3.8)
            << word + QStringLiteral(" habibi");
        QTest::newRow("glyphs of one width")
            << QString::fromUtf8("ﺔﻴﺑﺮﻌﻟا") << QList<qreal>{7.5, 6, 6, 7.5, 6, 4.5, 4.5}
            << QString::fromUtf8("اﻟﻌﺮﺑﻴﺔ");
    }
    void charactersOfOneGlyphKeepTheirOrder()
    {
        QFETCH(QString, text);
        QFETCH(QList<qreal>, widths);
        QFETCH(QString, expected);
        QCOMPARE(widths.size(), text.size());
        Word word;
        word.text = text;
        word.endsLine = true;
        qreal x = 72;
        for (const qreal width : widths) {
            word.characters << QRectF(x, 90, width, 13);
            x += width;
        }
        word.box = QRectF(72, 90, x - 72, 13);
        QCOMPARE(PdfTextRules::pageText({word}), expected + QLatin1Char('\n'));
    }

    void ligatureBeforeAHyphenJoins()
    {
        QCOMPARE(PdfTextRules::pageText(wordsOf({{72, 100, 12, QString::fromUtf8("the \uFB01-")},
                                                  {72, 114, 12, "nal line"}})),
                 QStringLiteral("the final line\n"));
    }

    // Where the lines of one page stand decides the empty lines between them.
    void emptyLinesBetweenBlocks_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("even spacing") << stacked({100, 114, 128, 142}) << stackedText(4, {});
        QTest::newRow("double spacing, even") << stacked({100, 126, 152, 178}) << stackedText(4, {});
        QTest::newRow("a wider gap") << stacked({100, 114, 128, 148, 162}) << stackedText(5, {3});
        QTest::newRow("a one-line paragraph between gaps")
            << stacked({100, 114, 134, 154, 168}) << stackedText(5, {2, 3});
        QTest::newRow("double spacing, wider gap")
            << stacked({100, 126, 152, 190, 216}) << stackedText(5, {3});
        QTest::newRow("two lines, near") << stacked({100, 114}) << stackedText(2, {});
        QTest::newRow("two lines, far apart") << stacked({100, 160}) << stackedText(2, {1});
        QTest::newRow("pieces of one line (subscripts)")
            << QList<Line>{{72, 100, 12, "x"}, {74, 103, 8, "i"}} << "x\ni\n";

        // Its spacing says nothing of the paragraph's.
        QTest::newRow("small mark just under a line")
            << QList<Line>{{72, 100, 12, "first line"}, {72, 114, 12, "second line"}, {72, 123, 9.6, "22"}}
            << "first line\nsecond line\n22\n";

        QList<Line> columns = stacked({100, 114, 128});
        columns << Line{320, 100, 12, "right 1"} << Line{320, 114, 12, "right 2"};
        QTest::newRow("next column, higher up") << columns << stackedText(3, {3}) + "right 1\nright 2\n";

        QTest::newRow("side by side on one row")
            << QList<Line>{{72, 100, 12, "Hello"}, {300, 100, 12, "World"}} << "Hello\n\nWorld\n";
        QTest::newRow("heading in larger type, no gap")
            << QList<Line>{{72, 100, 20, "Heading"}, {72, 118, 12, "body text"}, {72, 132, 12, "more body"}}
            << "Heading\n\nbody text\nmore body\n";
        // A tall symbol among the words does not make its line one of larger type.
        QTest::newRow("tall symbol in a line")
            << QList<Line>{{72, 100, 12, "an equation"}, {72, 114, 12, "a = b"}, {72, 128, 12, "goes on"}}
            << "an equation\na = b\ngoes on\n";
    }
    void emptyLinesBetweenBlocks()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(QString, expected);
        QVector<Word> words = wordsOf(lines);
        if (QByteArray(QTest::currentDataTag()) == "tall symbol in a line")
            words[3].box.setTop(words[3].box.top() - 14); // the "=": twice the height
        QCOMPARE(PdfTextRules::pageText(words), expected);
    }

    // Lines in the order Poppler may give them, and the order a reader
    // takes them in: columns one after the other, what spans them before
    // or after as it stands; lines that no clear gap parts as they came.
    void readingOrderFromWhitespace_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QStringList>("expected");
        const auto left = [](int n, qreal base) { return Line{72, base, 12, QStringLiteral("left column words of line %1").arg(n)}; };
        const auto right = [](int n, qreal base) { return Line{300, base, 12, QStringLiteral("right column words in line %1").arg(n)}; };
        const QString title = QStringLiteral("A title that spans both of the columns under it, and more words");
        const QString caption = QStringLiteral("Figure 1: a caption set across the whole page, under a figure");
        QTest::newRow("columns on one baseline grid") << QList<Line>{left(1, 100), right(1, 100), left(2, 114), right(2, 114), left(3, 128), right(3, 128)}
            << QStringList{"left column words of line 1", "left column words of line 2", "left column words of line 3",
                           "right column words in line 1", "right column words in line 2", "right column words in line 3"};
        QTest::newRow("full-width title, then the columns") << QList<Line>{right(1, 120), Line{72, 80, 12, title}, left(1, 120), left(2, 134), right(2, 134)}
            << QStringList{title, "left column words of line 1", "left column words of line 2", "right column words in line 1",
                           "right column words in line 2"};
        QTest::newRow("caption across the columns parts them")
            << QList<Line>{left(1, 100), right(1, 100), left(2, 114), right(2, 114), Line{72, 200, 12, caption},
                           left(3, 260), right(3, 260), left(4, 274), right(4, 274)}
            << QStringList{"left column words of line 1", "left column words of line 2", "right column words in line 1",
                           "right column words in line 2", caption, "left column words of line 3", "left column words of line 4",
                           "right column words in line 3", "right column words in line 4"};
        QTest::newRow("a sidebar after the main column")
            << QList<Line>{Line{72, 100, 12, "main text of the page line one"}, Line{380, 100, 12, "sidebar note one"},
                           Line{72, 114, 12, "main text of the page line two"}, Line{380, 114, 12, "sidebar note two"}}
            << QStringList{"main text of the page line one", "main text of the page line two", "sidebar note one", "sidebar note two"};
        // A table's columns of figures and a list's marks are not columns of text.
        QTest::newRow("table rows stay rows")
            << QList<Line>{Line{72, 100, 12, "Algeria"}, Line{200, 100, 12, "6.19"}, Line{300, 100, 12, "6.60"},
                           Line{72, 114, 12, "Egypt"}, Line{200, 114, 12, "5.02"}, Line{300, 114, 12, "5.31"},
                           Line{72, 128, 12, "Morocco"}, Line{200, 128, 12, "4.40"}, Line{300, 128, 12, "4.71"}}
            << QStringList{"Algeria", "6.19", "6.60", "Egypt", "5.02", "5.31", "Morocco", "4.40", "4.71"};
        QTest::newRow("marks at a tab stop stay with their items")
            << QList<Line>{Line{72, 100, 12, "1."}, Line{96, 100, 12, "the first item of the list"},
                           Line{72, 114, 12, "2."}, Line{96, 114, 12, "the second item of the list"}}
            << QStringList{"1.", "the first item of the list", "2.", "the second item of the list"};
        QTest::newRow("a broken word goes on under it")
            << QList<Line>{Line{72, 100, 12, "(f) no face, since Eigen-"}, Line{300, 100, 12, "(g) a complex"},
                           Line{72, 114, 12, "schaft b fails"}}
            << QStringList{"(f) no face, since Eigen-", "schaft b fails", "(g) a complex"};
        QTest::newRow("one column as it came") << stacked({100, 114, 128, 160})
            << QStringList{"line 1 of words", "line 2 of words", "line 3 of words", "line 4 of words"};
    }

    void readingOrderFromWhitespace()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(QStringList, expected);
        const QVector<Word> words = wordsOf(lines);
        const QVector<Word> ordered = PdfTextRules::readingOrder(words);
        QCOMPARE(ordered.size(), words.size());
        QStringList got;
        QString line;
        for (const Word &word : ordered) {
            line += word.text;
            if (word.endsLine) {
                got << line;
                line.clear();
            } else {
                line += QLatin1Char(' ');
            }
        }
        QCOMPARE(got, expected);
    }

    // The same words drawn twice, a little apart (a bold look), read once;
    // the same word twice in a line, or a line repeated lower down, stays.
    void overprintCountsOnce()
    {
        QVector<Word> words = wordsOf({{72, 100, 12, "Specifies that the"}, {72.6, 100.4, 12, "Specifies that the"},
                                       {72, 114, 12, "value is the value"}, {72, 128, 12, "value is the value"}});
        const QVector<Word> read = PdfTextRules::readingOrder(words);
        QCOMPARE(PdfTextRules::pageText(read),
                 QStringLiteral("Specifies that the\nvalue is the value\nvalue is the value\n"));
    }

    void noWordsNoText()
    {
        QCOMPARE(PdfTextRules::pageText({}), QString());
    }

    // The last word of a page may lack its line end; the text still ends with one.
    void lastLineEndsWithoutItsMark()
    {
        QVector<Word> words = wordsOf({{72, 100, 12, "only line"}});
        words.last().endsLine = false;
        QCOMPARE(PdfTextRules::pageText(words), QStringLiteral("only line\n"));
    }
};

QTEST_MAIN(PdfTextRulesTest)
#include "test_pdf_text_rules.moc"
