// Which blocks of a PDF page are headings, on pages made of placed words:
// a face of its own where no font says bold, the people under a paper's
// title, the labels of a drawn figure; and notes marked with symbols.
#include <QtTest>

#include "install_formats.h"
#include "markdown_html.h"
#include "pdf_text_rules.h"

namespace {

using PdfTextRules::Word;

// A line of words from x on, at the baseline base, in type of size points,
// in the font `face` (0: not known).
void placeLine(QVector<Word> &words, const QString &text, qreal x, qreal base, qreal size = 10, int face = 0)
{
    const QStringList tokens = text.split(QLatin1Char(' '));
    for (int i = 0; i < tokens.size(); ++i) {
        Word w;
        w.text = tokens.at(i);
        w.box = QRectF(x, base - size, 0.5 * size * tokens.at(i).size(), size);
        x += 0.5 * size * (tokens.at(i).size() + 1);
        w.spaceAfter = i + 1 < tokens.size();
        w.endsLine = i + 1 == tokens.size();
        w.face = face;
        words << w;
    }
}

// A paragraph of body text (face 1), line by line from base on.
qreal placeParagraph(QVector<Word> &words, qreal base, int lines = 3, int face = 1)
{
    for (int l = 0; l < lines; ++l, base += 12)
        placeLine(words, QStringLiteral("The body of the page runs on in its own face line after line %1 so").arg(l), 72,
                  base, 10, face);
    return base;
}

QString html(const QVector<Word> &words, const QVector<QLineF> &rulings = {})
{
    PdfTextRules::Neighbours neighbours;
    neighbours.rulings = rulings;
    return markdownToHtml(PdfTextRules::pageOutput(words, OutputForm::Id::Markdown, {}, {}, {}, neighbours));
}

// The tags and texts of a page's headings, in order: "h2 Methods".
QStringList headings(const QString &html)
{
    static const QRegularExpression heading(QStringLiteral("<(h[1-6])>(.*?)</h[1-6]>"));
    QStringList found;
    for (auto m = heading.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch h = m.next();
        found << h.captured(1) + QLatin1Char(' ') + h.captured(2);
    }
    return found;
}

// The four sides of a rectangle.
void frame(QVector<QLineF> &rulings, const QRectF &r)
{
    rulings << QLineF(r.topLeft(), r.topRight()) << QLineF(r.bottomLeft(), r.bottomRight())
            << QLineF(r.topLeft(), r.bottomLeft()) << QLineF(r.topRight(), r.bottomRight());
}

} // namespace

class TestPdfHeadings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFormats(); }

    // A publisher's fonts named by number say nothing of bold: a short line
    // in a face other than the body's, over a paragraph that starts in the
    // body's face with no more space than a line's, is a heading; in
    // capitals, over a sub-heading in that face, the section's.
    void headingInAFaceOfItsOwn_data()
    {
        QTest::addColumn<int>("headingFace");
        QTest::addColumn<bool>("capitals"); // a section's line in capitals over it
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("its own face") << 2 << false << QStringList{"h2 Quality assessment"};
        QTest::newRow("capitals over it")
            << 2 << true << QStringList{"h1 METHODS", "h2 Quality assessment"};
        QTest::newRow("the body's face") << 1 << false << QStringList{};
        QTest::newRow("no face known") << 0 << false << QStringList{};
    }
    void headingInAFaceOfItsOwn()
    {
        QFETCH(int, headingFace);
        QFETCH(bool, capitals);
        QFETCH(QStringList, expected);
        QVector<Word> words;
        qreal y = placeParagraph(words, 60, 4, headingFace == 0 ? 0 : 1) + 8;
        if (capitals) {
            placeLine(words, QStringLiteral("METHODS"), 72, y, 10, headingFace);
            y += 12;
        }
        placeLine(words, QStringLiteral("Quality assessment"), 72, y, 10, headingFace);
        placeParagraph(words, y + 12, 5, headingFace == 0 ? 0 : 1);
        const QString page = html(words);
        QVERIFY2(headings(page) == expected, qPrintable(page));
        // The heading's words and the paragraph's are all there.
        QVERIFY2(page.contains(QLatin1String("Quality assessment")), qPrintable(page));
        QVERIFY2(page.contains(QLatin1String("line 4 so")), qPrintable(page));
    }

    // A paper's authors and their places, set larger than the body and
    // centred under its title, are no headings; "Abstract" over its
    // paragraph is, and so is a heading at the text's left edge under a
    // title (a report's first section over its sub-section).
    void titleBlockPeople_data()
    {
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a paper's authors")
            << true << QStringList{"h1 Learning Representations of Documents", "h3 Abstract"};
        QTest::newRow("a report's sections at the left edge")
            << false
            << QStringList{"h1 Learning Representations of Documents", "h2 Analytical Engines", "h3 Abstract"};
    }
    void titleBlockPeople()
    {
        QFETCH(bool, centred);
        QFETCH(QStringList, expected);
        QVector<Word> words;
        placeLine(words, QStringLiteral("Learning Representations of Documents"), 120, 60, 18);
        if (centred) {
            placeLine(words, QStringLiteral("Ada Lovelace Charles Babbage"), 200, 100, 14);
            placeLine(words, QStringLiteral("Analytical Engine Institute"), 205, 140, 12);
        } else {
            placeLine(words, QStringLiteral("Analytical Engines"), 72, 120, 14);
        }
        placeLine(words, QStringLiteral("Abstract"), centred ? 250 : 72, 180, 12);
        placeParagraph(words, 200, 6, 0);
        const QString page = html(words);
        QVERIFY2(headings(page) == expected, qPrintable(page));
    }

    // The names in a diagram's boxes, set larger than the body, are the
    // figure's: inside a drawn frame that holds other shapes they make no
    // heading. A box round a sidebar's text, with nothing else drawn in
    // it, keeps its heading.
    void noHeadingsInsideADrawnFigure_data()
    {
        QTest::addColumn<bool>("shapesInside");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a diagram") << true << QStringList{};
        QTest::newRow("a sidebar's box") << false << QStringList{"h2 Hydro Network"};
    }
    void noHeadingsInsideADrawnFigure()
    {
        QFETCH(bool, shapesInside);
        QFETCH(QStringList, expected);
        QVector<Word> words;
        qreal y = placeParagraph(words, 60, 5, 0);
        QVector<QLineF> rulings;
        frame(rulings, QRectF(70, y, 400, 200));
        placeLine(words, QStringLiteral("Hydro Network"), 200, y + 24, 14);
        placeLine(words, QStringLiteral("The network of rivers and lakes is drawn here in its parts and ways"), 80,
                  y + 44, 10);
        if (shapesInside) {
            frame(rulings, QRectF(90, y + 60, 120, 60));
            frame(rulings, QRectF(300, y + 60, 120, 60));
            rulings << QLineF(210, y + 90, 300, y + 90);
            placeLine(words, QStringLiteral("junction"), 100, y + 80, 6);
            placeLine(words, QStringLiteral("flow"), 310, y + 80, 6);
        } else {
            placeLine(words, QStringLiteral("and the box goes on with more of the sidebar's own words to be read"), 80,
                      y + 56, 10);
            placeLine(words, QStringLiteral("beside the main text of the page as a note on what it shows of it"), 80,
                      y + 68, 10);
        }
        placeParagraph(words, y + 230, 5, 0);
        QCOMPARE(headings(html(words, rulings)), expected);
    }

    // Headings that Poppler reads in pieces or runs into what follows stay
    // whole and apart: a section's number read after its title, a heading in
    // larger type over a sub-heading in another face, a numbered heading
    // over the items of a list.
    void headingsApart_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number read after its title") << "number after" << QStringList{"h2 3.2 Turning gear"};
        QTest::newRow("larger over another face")
            << "faces" << QStringList{"h3 Exercises and Solutions", "h4 Exercise 8"};
        QTest::newRow("numbered over a list") << "list" << QStringList{"h3 2.3.4 Crankcase relief valves"};
        QTest::newRow("set tight under a paragraph")
            << "tight" << QStringList{"h3 Water levels", "h4 Spring floods"};
    }
    void headingsApart()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, expected);
        QVector<Word> words;
        qreal y = placeParagraph(words, 60, 4, layout == "faces" || layout == "tight" ? 1 : 0) + 10;
        if (layout == "number after") {
            placeLine(words, QStringLiteral("Turning gear"), 110, y);
            for (int i = words.size() - 2; i < words.size(); ++i)
                words[i].bold = true;
            placeLine(words, QStringLiteral("3.2"), 72, y);
            words.last().bold = true;
            placeParagraph(words, y + 12, 4, 0);
        } else if (layout == "faces") {
            placeLine(words, QStringLiteral("Exercises and Solutions"), 72, y + 4, 12, 3);
            placeLine(words, QStringLiteral("Exercise 8"), 72, y + 18, 10, 2);
            placeParagraph(words, y + 30, 4, 1);
        } else if (layout == "tight") {
            // A word processor's one-line paragraphs and headings, each a
            // line's space under the other.
            placeLine(words, QStringLiteral("The year saw the network grow in every region it serves."), 72, y, 10, 1);
            placeLine(words, QStringLiteral("Water levels"), 72, y + 14, 12, 2);
            placeLine(words, QStringLiteral("Levels stayed within their usual range for most of the year."), 72, y + 28,
                      10, 1);
            placeLine(words, QStringLiteral("Spring floods"), 72, y + 42, 10, 2);
            for (int i = words.size() - 2; i < words.size(); ++i)
                words[i].bold = true;
            placeLine(words, QStringLiteral("The spring floods came early and left little damage behind them."), 72,
                      y + 56, 10, 1);
            placeLine(words, QStringLiteral("A dry summer lowered the lakes of the north by half a metre again."), 72,
                      y + 70, 10, 1);
        } else {
            placeLine(words, QStringLiteral("2.3.4 Crankcase relief valves"), 72, y);
            for (int i = words.size() - 4; i < words.size(); ++i)
                words[i].bold = true;
            placeLine(words, QStringLiteral("a) Engines of a cylinder diameter of 200 mm and above are to be"), 72, y + 12);
            placeLine(words, QStringLiteral("provided with crankcase explosion relief valves as follows"), 84, y + 24);
            placeLine(words, QStringLiteral("b) The valves are to be type tested in a configuration that"), 72, y + 36);
            placeLine(words, QStringLiteral("represents the installation arrangements that will be used"), 84, y + 48);
        }
        // As the reader hands them on: in reading order.
        const QString page = html(PdfTextRules::readingOrder(words));
        QVERIFY2(headings(page) == expected, qPrintable(page));
    }

    // A first page's number just over the line that names the proceedings
    // at its foot, nothing between them, is the page's: left out of the
    // Markdown. A number with text between it and the foot stays.
    void numberOverTheFootLine_data()
    {
        QTest::addColumn<qreal>("numberAt"); // its baseline; the foot's lines at 760 and 770
        QTest::addColumn<bool>("left");
        QTest::newRow("just over the foot") << qreal(745) << true;
        QTest::newRow("text between") << qreal(700) << false;
    }
    void numberOverTheFootLine()
    {
        QFETCH(qreal, numberAt);
        QFETCH(bool, left);
        QVector<Word> words;
        placeParagraph(words, 60, 40, 0);
        if (!left)
            placeLine(words, QStringLiteral("A last short line of the body under the number here."), 72, 730);
        placeLine(words, QStringLiteral("84"), 290, numberAt);
        placeLine(words, QStringLiteral("Proceedings of the Annual Meeting, pages 84-91"), 150, 760, 8);
        placeLine(words, QStringLiteral("New Orleans, June 2018. Association for Reading"), 150, 770, 8);
        const QString md = PdfTextRules::pageOutput(words, OutputForm::Id::Markdown);
        QVERIFY2(md.contains(QLatin1String("\n84\n")) != left, qPrintable(md));
        QVERIFY2(md.contains(QLatin1String("Proceedings of the Annual Meeting")), qPrintable(md));
    }

    // Notes marked with symbols: the operator asterisk and a dagger after an
    // author's name ("Cohan\u2020\u2217"), the note at the page's foot
    // starting with one of them. The symbol with a note refers to it, the
    // other stays as printed.
    void notesMarkedWithSymbols_data()
    {
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("noteMark");
        QTest::addColumn<QString>("reference"); // as the Markdown writes it after "Cohan"
        QTest::newRow("two side by side") << QStringLiteral("\u2020\u2217") << QStringLiteral("\u2217")
                                          << QStringLiteral("\u2020[^");
        QTest::newRow("a double dagger") << QStringLiteral("\u2021") << QStringLiteral("\u2021") << QStringLiteral("[^");
        QTest::newRow("a section sign") << QStringLiteral("\u00A7") << QStringLiteral("\u00A7") << QStringLiteral("[^");
    }
    void notesMarkedWithSymbols()
    {
        QFETCH(QString, raised);
        QFETCH(QString, noteMark);
        QFETCH(QString, reference);
        QVector<Word> words;
        placeLine(words, QStringLiteral("The study by Arman Cohan"), 72, 60);
        words.last().endsLine = false;
        Word mark;
        mark.text = raised;
        mark.box = QRectF(words.last().box.right() + 0.5, 50, 3.5 * raised.size(), 6);
        mark.endsLine = true;
        words << mark;
        placeParagraph(words, 72, 30, 0);
        placeLine(words, noteMark + QStringLiteral(" Equal contribution to this work"), 72, 740, 8);
        const QString md = PdfTextRules::pageOutput(words, OutputForm::Id::Markdown);
        QVERIFY2(md.contains(QStringLiteral("Cohan") + reference), qPrintable(md));
        QVERIFY2(md.contains(QLatin1String("]: Equal contribution to this work")), qPrintable(md));
    }
};

QTEST_MAIN(TestPdfHeadings)
#include "test_pdf_headings.moc"
