// PDF tables in Markdown: grids of drawn rules (spans, a cell's lines
// joined), what rules draw that is no table (a frame round prose, a
// diagram's boxes), rows of a borderless table at the pitch of lines, tables
// in one column of two, under spanning heads or led by dots, and a ruled
// table drawn in a real PDF, level or turned, read through Poppler.
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "helper_PDFtoText.h"
#include "install_formats.h"
#include "markdown_html.h"
#include "output_forms.h"
#include "pdf_text_rules.h"

Q_DECLARE_METATYPE(QVector<PdfTextRules::Word>)
Q_DECLARE_METATYPE(QVector<QLineF>)

namespace {

// A line of words from x on, at the baseline base, in type of size points.
void placeLine(QVector<PdfTextRules::Word> &words, const QString &text, qreal x, qreal base, qreal size = 10)
{
    const QStringList tokens = text.split(QLatin1Char(' '));
    for (int i = 0; i < tokens.size(); ++i) {
        PdfTextRules::Word w;
        w.text = tokens.at(i);
        w.box = QRectF(x, base - size, 0.5 * size * tokens.at(i).size(), size);
        x += 0.5 * size * (tokens.at(i).size() + 1);
        w.spaceAfter = i + 1 < tokens.size();
        w.endsLine = i + 1 == tokens.size();
        words << w;
    }
}

// The tables of HTML, a row's cells parted by "|" and rows by "/", tables by " + ".
QString tablesOf(const QString &html)
{
    static const QRegularExpression table(QStringLiteral("<table>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    QStringList tables;
    for (auto t = table.globalMatch(html); t.hasNext();) {
        QStringList rows;
        for (auto r = row.globalMatch(t.next().captured(1)); r.hasNext();) {
            QStringList cells;
            for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1);
            rows << cells.join(QLatin1Char('|'));
        }
        tables << rows.join(QLatin1Char('/'));
    }
    return tables.join(QStringLiteral(" + "));
}

QString markdownTables(const QVector<PdfTextRules::Word> &words, const QVector<QLineF> &rulings, QString *html = nullptr)
{
    PdfTextRules::Neighbours page;
    page.rulings = rulings;
    const QString md = PdfTextRules::pageOutput(words, OutputForm::Id::Markdown, {}, {}, {}, page);
    const QString out = markdownToHtml(md);
    if (html)
        *html = out;
    return tablesOf(out);
}

// A ruled grid of four columns and six rows: "Region" and "Staff" down the
// two header rows, "Sales" across two columns over "2022" and "2023".
void spannedGrid(QVector<PdfTextRules::Word> &w, QVector<QLineF> &rules)
{
    const QVector<qreal> xs{72, 172, 232, 292, 352}, ys{100, 116, 132, 148, 164, 180};
    for (int r = 0; r < ys.size(); ++r) {
        if (r == 1)
            rules << QLineF(xs[1], ys[r], xs[3], ys[r]); // under "Sales" only
        else
            rules << QLineF(xs.first(), ys[r], xs.last(), ys[r]);
    }
    for (int c = 0; c < xs.size(); ++c) {
        if (c == 2)
            rules << QLineF(xs[c], ys[1], xs[c], ys.last()); // not through "Sales"
        else
            rules << QLineF(xs[c], ys.first(), xs[c], ys.last());
    }
    placeLine(w, QStringLiteral("Region"), 76, 120);
    placeLine(w, QStringLiteral("Sales"), 190, 111);
    placeLine(w, QStringLiteral("Staff"), 296, 120);
    placeLine(w, QStringLiteral("2022"), 176, 127);
    placeLine(w, QStringLiteral("2023"), 236, 127);
    const QList<QStringList> body{{"North", "120", "135", "14"}, {"South", "98", "101", "11"}, {"East", "143", "150", "17"}};
    for (int r = 0; r < body.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            placeLine(w, body[r][c], xs[c] + 4, ys[r + 2] + 12);
    }
}

} // namespace

class TestPdfTables : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFormats(); }

    // A grid of rules: its cells where rules close them, a cell no rule
    // parts from the next spanning both (its text in its first place), a
    // cell's lines one text; rules round prose or between a diagram's boxes
    // are no table.
    void ruledTables_data()
    {
        QTest::addColumn<QVector<PdfTextRules::Word>>("words");
        QTest::addColumn<QVector<QLineF>>("rulings");
        QTest::addColumn<QString>("tables");
        QTest::addColumn<QString>("alsoHas"); // in the HTML beside the tables
        {
            QVector<PdfTextRules::Word> w;
            QVector<QLineF> rules;
            placeLine(w, QStringLiteral("Sales by region, in the two years."), 72, 80);
            spannedGrid(w, rules);
            QTest::newRow("a grid with spans")
                << w << rules
                << QStringLiteral("Region|Sales||Staff/|2022|2023|/North|120|135|14/South|98|101|11/East|143|150|17")
                << QStringLiteral("<p>Sales by region, in the two years.</p>");
        }
        {
            // Rules drawn as thin rectangles of several pieces meet as one.
            QVector<PdfTextRules::Word> w;
            QVector<QLineF> rules;
            spannedGrid(w, rules);
            QVector<QLineF> pieces;
            for (const QLineF &l : rules) {
                pieces << QLineF(l.p1(), l.center()) << QLineF(l.center(), l.p2()).translated(0.3, 0.3);
            }
            QTest::newRow("rules in pieces, a little apart")
                << w << pieces
                << QStringLiteral("Region|Sales||Staff/|2022|2023|/North|120|135|14/South|98|101|11/East|143|150|17")
                << QString();
        }
        {
            // A header cell over two lines, and a word a hyphen broke.
            QVector<PdfTextRules::Word> w;
            QVector<QLineF> rules;
            const QVector<qreal> xs{72, 160, 260}, ys{100, 130, 146, 162};
            for (const qreal y : ys)
                rules << QLineF(xs.first(), y, xs.last(), y);
            for (const qreal x : xs)
                rules << QLineF(x, ys.first(), x, ys.last());
            placeLine(w, QStringLiteral("Part"), 76, 112);
            placeLine(w, QStringLiteral("Quantity in"), 164, 112);
            placeLine(w, QStringLiteral("stock"), 164, 125);
            placeLine(w, QStringLiteral("Bolts"), 76, 142);
            placeLine(w, QStringLiteral("1200"), 164, 142);
            placeLine(w, QStringLiteral("Wash-"), 76, 155);
            placeLine(w, QStringLiteral("ers"), 76, 159.5 + 2);
            placeLine(w, QStringLiteral("3000"), 164, 158);
            QTest::newRow("a cell's lines joined")
                << w << rules << QStringLiteral("Part|Quantity in stock/Bolts|1200/Washers|3000") << QString();
        }
        {
            // A band between rules holding rows of its own, a column of
            // figures on their baselines: parted into those rows.
            QVector<PdfTextRules::Word> w;
            QVector<QLineF> rules;
            const QVector<qreal> xs{72, 200, 260};
            for (const qreal y : {100.0, 116.0, 170.0})
                rules << QLineF(xs.first(), y, xs.last(), y);
            for (const qreal x : xs)
                rules << QLineF(x, 100, x, 170);
            placeLine(w, QStringLiteral("Illness"), 76, 112);
            placeLine(w, QStringLiteral("Share"), 204, 112);
            const QList<QStringList> body{{"Any injury", "1.9"}, {"Acute illness", "4.5"}, {"Chronic illness", "5.1"}};
            for (int r = 0; r < body.size(); ++r) {
                placeLine(w, body[r][0], 76, 130 + 14 * r);
                placeLine(w, body[r][1], 204, 130 + 14 * r);
            }
            QTest::newRow("rows between two rules")
                << w << rules << QStringLiteral("Illness|Share/Any injury|1.9/Acute illness|4.5/Chronic illness|5.1")
                << QString();
        }
        {
            // A frame round a paragraph, a rule under its title: text.
            QVector<PdfTextRules::Word> w;
            const QVector<QLineF> rules{QLineF(60, 90, 400, 90), QLineF(60, 112, 400, 112), QLineF(60, 200, 400, 200),
                                        QLineF(60, 90, 60, 200), QLineF(400, 90, 400, 200), QLineF(230, 90, 230, 112)};
            placeLine(w, QStringLiteral("Note"), 72, 104);
            placeLine(w, QStringLiteral("Keep"), 240, 104);
            const QStringList prose{"The valve is turned a quarter to the left and held there",
                                    "while the gauge settles, which takes a minute or so when",
                                    "the tank is full, and longer when it is nearly empty."};
            for (int l = 0; l < prose.size(); ++l)
                placeLine(w, prose.at(l), 72, 130 + 14 * l);
            QTest::newRow("a frame round prose")
                << w << rules << QString() << QStringLiteral("the gauge settles");
        }
        {
            // Two boxes of a diagram and the line between them.
            QVector<PdfTextRules::Word> w;
            QVector<QLineF> rules;
            for (const qreal x : {72.0, 300.0}) {
                rules << QLineF(x, 100, x + 100, 100) << QLineF(x, 140, x + 100, 140) << QLineF(x, 100, x, 140)
                      << QLineF(x + 100, 100, x + 100, 140);
            }
            rules << QLineF(172, 120, 300, 120);
            placeLine(w, QStringLiteral("Reader"), 90, 124);
            placeLine(w, QStringLiteral("Writer"), 320, 124);
            QTest::newRow("a diagram's boxes") << w << rules << QString() << QStringLiteral("Reader");
        }
        {
            // A plot's axes crossing, with their labels.
            QVector<PdfTextRules::Word> w;
            const QVector<QLineF> rules{QLineF(72, 200, 372, 200), QLineF(222, 60, 222, 260), QLineF(72, 120, 372, 120),
                                        QLineF(100, 60, 100, 260)};
            placeLine(w, QStringLiteral("y"), 226, 70);
            placeLine(w, QStringLiteral("x"), 360, 214);
            placeLine(w, QStringLiteral("0"), 212, 214);
            placeLine(w, QStringLiteral("1"), 300, 214);
            QTest::newRow("a plot's axes") << w << rules << QString() << QStringLiteral("<p>");
        }
    }
    void ruledTables()
    {
        QFETCH(QVector<PdfTextRules::Word>, words);
        QFETCH(QVector<QLineF>, rulings);
        QFETCH(QString, tables);
        QFETCH(QString, alsoHas);
        QString html;
        QCOMPARE(markdownTables(words, rulings, &html), tables);
        QVERIFY2(html.contains(alsoHas), qPrintable(html));
    }

    // Rows set at the pitch of lines, a header and a total a little further
    // apart: each line is a row, not one cell wrapped over them all.
    void borderlessRowsAtLinePitch()
    {
        QVector<PdfTextRules::Word> w;
        const QVector<qreal> xs{72, 260, 340};
        const QList<QStringList> rows{{"State", "1991", "2001"}, {"Assam", "24.24", "18.92"}, {"Bihar", "23.38", "28.62"},
                                      {"Goa", "16.08", "15.21"}, {"Kerala", "14.32", "9.43"}, {"Manipur", "29.29", "24.86"},
                                      {"Odisha", "20.06", "16.25"}, {"Punjab", "20.81", "20.10"}, {"Sikkim", "28.47", "33.06"},
                                      {"Total", "23.87", "21.54"}};
        qreal base = 100;
        for (int r = 0; r < rows.size(); ++r) {
            base += r == 1 || r + 1 == rows.size() ? 20 : 12;
            for (int c = 0; c < 3; ++c)
                placeLine(w, rows[r][c], xs[c], base);
        }
        QStringList expected;
        for (const QStringList &row : rows)
            expected << row.join(QLatin1Char('|'));
        QCOMPARE(markdownTables(w, {}), expected.join(QLatin1Char('/')));
    }

    // Tables set out by alignment alone where the page-wide rows hide them:
    // in one column of a page in two (their rows between the other column's
    // lines), under heads centred over two columns each, and rows led by dots
    // to their figures (no table of contents).
    void alignedTables_data()
    {
        QTest::addColumn<QVector<PdfTextRules::Word>>("words");
        QTest::addColumn<QString>("tables");
        const QString prose = QStringLiteral("we split each document into its pages and read");
        {
            // In reading order: the left column, then the right one.
            QVector<PdfTextRules::Word> w;
            for (int k = 0; k < 24; ++k)
                placeLine(w, prose, 72, 100 + 12 * k);
            const QList<QStringList> rows{{"Field", "Precision", "Recall"}, {"title", "85.5", "85.5"},
                                          {"authors", "92.1", "92.1"}, {"venues", "91.7", "89.7"},
                                          {"years", "98.0", "98.0"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 3; ++c)
                    placeLine(w, rows[r][c], QVector<qreal>{330, 420, 490}[c], 106 + 12 * r);
            }
            placeLine(w, QStringLiteral("Table 1: Results of the parser."), 330, 184);
            for (int k = 9; k < 24; ++k)
                placeLine(w, prose, 330, 100 + 12 * k);
            QStringList expected;
            for (const QStringList &row : rows)
                expected << row.join(QLatin1Char('|'));
            QTest::newRow("a table in one column of two") << w << expected.join(QLatin1Char('/'));
        }
        {
            QVector<PdfTextRules::Word> w;
            placeLine(w, QStringLiteral("Approach"), 72, 100);
            placeLine(w, QStringLiteral("Computer Science"), 212, 100);
            placeLine(w, QStringLiteral("Biology"), 330, 100);
            const QVector<qreal> xs{72, 200, 250, 320, 370};
            const QList<QStringList> rows{{"", "prec.", "yield", "prec.", "yield"}, {"Statistical", "98.4", "712", "94.4", "928"},
                                          {"Hybrid", "91.5", "1990", "92.1", "3126"}, {"Rules", "97.4", "873", "77.5", "1206"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 5; ++c) {
                    if (!rows[r][c].isEmpty())
                        placeLine(w, rows[r][c], xs[c], 112 + 12 * r);
                }
            }
            QTest::newRow("heads over two columns each")
                << w
                << QStringLiteral("Approach|Computer Science||Biology|/|prec.|yield|prec.|yield/Statistical|98.4|712|94.4|928/"
                                  "Hybrid|91.5|1990|92.1|3126/Rules|97.4|873|77.5|1206");
        }
        {
            // Heads a space apart, one over each column, as one run of words;
            // above them the short last line of a paragraph, no head.
            QVector<PdfTextRules::Word> w;
            placeLine(w, QStringLiteral("Most people answered the survey that the town sent out within"), 72, 76);
            placeLine(w, QStringLiteral("a week."), 72, 88);
            placeLine(w, QStringLiteral("Town"), 72, 100);
            placeLine(w, QStringLiteral("Houses Answered Share"), 120, 100);
            const QList<QStringList> rows{{"Ashby", "410", "322", "78.5"}, {"Barton", "1290", "871", "67.5"},
                                          {"Crowle", "233", "1010", "86.3"}, {"Dunham", "760", "444", "58.4"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 4; ++c)
                    placeLine(w, rows[r][c], QVector<qreal>{72, 125, 170, 205}[c], 112 + 12 * r);
            }
            QStringList expected{QStringLiteral("Town|Houses|Answered|Share")};
            for (const QStringList &row : rows)
                expected << row.join(QLatin1Char('|'));
            QTest::newRow("heads a space apart") << w << expected.join(QLatin1Char('/'));
        }
        {
            QVector<PdfTextRules::Word> w;
            const QList<QStringList> rows{{"Indicator", "Total", "Rural"}, {"Any injury ....................", "1.9", "2.1"},
                                          {"Acute illness .................", "4.5", "5.6"},
                                          {"Chronic illness ...............", "5.1", "4.1"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 3; ++c)
                    placeLine(w, rows[r][c], QVector<qreal>{72, 300, 350}[c], 100 + 12 * r);
            }
            QStringList expected;
            for (const QStringList &row : rows)
                expected << row.join(QLatin1Char('|'));
            QTest::newRow("rows led to their figures") << w << expected.join(QLatin1Char('/'));
        }
        {
            // Leaders to one page number: a table of contents, no table.
            QVector<PdfTextRules::Word> w;
            placeLine(w, QStringLiteral("What this report holds, part by part:"), 72, 64);
            const QStringList entries{"Introduction ....................", "Methods .........................",
                                      "Results .........................", "Discussion ......................"};
            for (int r = 0; r < entries.size(); ++r) {
                placeLine(w, entries[r], 72, 100 + 12 * r);
                placeLine(w, QString::number(3 + 4 * r), 300, 100 + 12 * r);
            }
            placeLine(w, QStringLiteral("Each part may be read alone."), 72, 160);
            QTest::newRow("a table of contents") << w << QString();
        }
    }

    void alignedTables()
    {
        QFETCH(QVector<PdfTextRules::Word>, words);
        QFETCH(QString, tables);
        QString html;
        QCOMPARE(markdownTables(words, {}, &html), tables);
        // Every word is still there, in a table or around it.
        for (const PdfTextRules::Word &word : words)
            QVERIFY2(html.contains(word.text.toHtmlEscaped()), qPrintable(word.text + QLatin1Char(' ') + html));
    }

    // A page set sideways (a ruled table drawn turned a quarter turn, as a
    // landscape page in a portrait document): read along its own lines.
    void turnedTableInPdf_data()
    {
        QTest::addColumn<qreal>("angle");
        QTest::newRow("reads up the page") << qreal(-90);
        QTest::newRow("reads down the page") << qreal(90);
    }

    void turnedTableInPdf()
    {
        QFETCH(qreal, angle);
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("turned.pdf"));
        {
            QPdfWriter writer(file);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
            painter.translate(angle < 0 ? QPointF(100, 500) : QPointF(400, 100));
            painter.rotate(angle);
            painter.drawText(QPointF(0, -20), QStringLiteral("Parts counted in May."));
            const QVector<qreal> xs{0, 120, 220}, ys{0, 20, 40, 60};
            painter.setPen(QPen(Qt::black, 0.8));
            for (const qreal y : ys)
                painter.drawLine(QPointF(xs.first(), y), QPointF(xs.last(), y));
            for (const qreal x : xs)
                painter.drawLine(QPointF(x, ys.first()), QPointF(x, ys.last()));
            const QList<QStringList> rows{{"Part", "Count"}, {"Washers", "3000"}, {"Bolts", "1200"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 2; ++c)
                    painter.drawText(QPointF(xs[c] + 6, ys[r] + 14), rows[r][c]);
            }
        }
        setCurrentOutputForm(OutputForm::Id::Markdown);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        PdfPages pdf(file);
        const QString html = markdownToHtml(pdf.pageText(0));
        QCOMPARE(tablesOf(html), QStringLiteral("Part|Count/Washers|3000/Bolts|1200"));
        QVERIFY2(html.contains(QLatin1String("Parts counted in May.")), qPrintable(html));
    }

    // Poppler's reading of a page that draws a table's rules (as lines and
    // as thin filled bars) and one that draws a frame round prose.
    void ruledTableInPdf()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("ruled.pdf"));
        {
            QPdfWriter writer(file);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
            painter.drawText(QPointF(40, 60), QStringLiteral("The stock at the end of May."));
            // Two rows: too few for a table set out by alignment alone.
            const QVector<qreal> xs{40, 160, 260}, ys{80, 100, 120};
            painter.setPen(QPen(Qt::black, 0.8));
            for (const qreal y : ys) {
                if (y == 100)
                    painter.fillRect(QRectF(xs.first(), y - 0.4, xs.last() - xs.first(), 0.8), Qt::black);
                else
                    painter.drawLine(QPointF(xs.first(), y), QPointF(xs.last(), y));
            }
            for (const qreal x : xs)
                painter.drawLine(QPointF(x, ys.first()), QPointF(x, ys.last()));
            const QList<QStringList> rows{{"Part", "Count"}, {"Washers", "3000"}};
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < 2; ++c)
                    painter.drawText(QPointF(xs[c] + 6, ys[r] + 14), rows[r][c]);
            }
            painter.drawText(QPointF(40, 200), QStringLiteral("All of it was counted by hand."));
        }
        setCurrentOutputForm(OutputForm::Id::Markdown);
        const auto restore = qScopeGuard([] { setCurrentOutputForm(OutputForm::Id::Text); });
        PdfPages pdf(file);
        const QString html = markdownToHtml(pdf.pageText(0));
        QCOMPARE(tablesOf(html), QStringLiteral("Part|Count/Washers|3000"));
        QVERIFY2(html.contains(QLatin1String("<p>All of it was counted by hand.</p>")), qPrintable(html));
        // The text form reads the same words, without a table.
        PdfPages text(file);
        const std::vector<QString> both = text.pageTexts(0, {OutputForm::Id::Text, OutputForm::Id::Markdown});
        QVERIFY2(both.at(0).contains(QLatin1String("Washers")) && !both.at(0).contains(QLatin1Char('|')), qPrintable(both.at(0)));
        QVERIFY2(both.at(1).contains(QLatin1String("| Washers | 3000 |")), qPrintable(both.at(1)));
    }
};

QTEST_MAIN(TestPdfTables)
#include "test_pdf_tables.moc"
