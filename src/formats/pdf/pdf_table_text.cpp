#include "pdf_table_parts.h"

#include <algorithm>

#include <QRegularExpression>

#include "pdf_text_rules.h"

namespace PdfTables::parts {

QString joined(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (text.isEmpty())
            text = line;
        else if (PdfTextRules::joinsAcrossHyphen(text, line))
            text = text.chopped(1) + line;
        else
            text += QLatin1Char(' ') + line;
    }
    return text;
}

int filled(const QVector<QStringList> &row)
{
    return int(std::count_if(row.begin(), row.end(), [](const QStringList &c) { return !c.isEmpty(); }));
}

bool isListMark(const QString &text)
{
    return text.size() <= 5 && !text.contains(QLatin1Char(' '))
        && !PdfTextRules::listMark(text + QStringLiteral(" x")).isEmpty();
}

bool isText(const Grid &g)
{
    const int n = g.columns.size();
    static const QRegularExpression leaders(QStringLiteral("(?:\\.\\s?){4,}|\\x{2026}{2,}|(?:\\x{00B7}\\s?){4,}"));
    static const QRegularExpression pageNumber(QStringLiteral("^(?:\\d{1,4}|[ivxlc]{1,7})$"),
                                               QRegularExpression::CaseInsensitiveOption);
    int marks = 0, labels = 0, firsts = 0, numbers = 0, rising = 0, lasts = 0, last = -1;
    QVector<int> hyphens(n, 0);
    QVector<int> ledCells(n, 0); // per column: its cells with leaders
    int led = 0, ledFigures = 0; // rows with dot leaders; of them, those with two figures or more
    for (int r = 0; r < g.cells.size(); ++r) {
        const QVector<QStringList> &row = g.cells.at(r);
        int leads = -1; // the first cell with leaders
        for (int c = 0; c < n; ++c) {
            for (const QString &line : row.at(c)) {
                if (leads < 0 && leaders.match(line).hasMatch()) {
                    leads = c;
                    ++ledCells[c];
                }
            }
            // A word broken from one row to the next: prose, unless among
            // the heads (a head wrapped over the lines of the header).
            if (r >= 2 && r + 1 < g.cells.size() && !row.at(c).isEmpty() && !g.cells.at(r + 1).at(c).isEmpty()
                && PdfTextRules::joinsAcrossHyphen(row.at(c).last(), g.cells.at(r + 1).at(c).first()))
                ++hyphens[c];
        }
        if (leads >= 0) {
            static const QRegularExpression figure(QStringLiteral("^[-+(]?\\d[\\d.,%)]*$"));
            ++led;
            ledFigures += std::count_if(row.begin() + leads + 1, row.end(), [](const QStringList &c) {
                return !c.isEmpty() && figure.match(joined(c)).hasMatch();
            }) >= 2;
        }
        if (!row.first().isEmpty()) {
            const QString first = joined(row.first());
            ++firsts;
            marks += isListMark(first);
            labels += first.endsWith(QLatin1Char(':'));
        }
        if (!row.last().isEmpty()) {
            const QString end = joined(row.last());
            ++lasts;
            if (pageNumber.match(end).hasMatch()) {
                ++numbers;
                const int value = end.toInt();
                rising += value >= last;
                last = std::max(last, value);
            }
        }
    }
    // Leaders run to a page's number in a table of contents or an index;
    // leaders to two figures or more are a table's rows led to their values.
    if (led > 0 && 2 * ledFigures < led)
        return true;
    // Labels of a figure or the pieces of a formula: cells far apart, of a
    // character or two.
    int cells = 0, characters = 0;
    for (const QVector<QStringList> &row : g.cells) {
        for (const QStringList &cell : row) {
            cells += !cell.isEmpty();
            for (const QString &line : cell)
                characters += line.size();
        }
    }
    if (2 * cells < g.cells.size() * n || characters < 3 * cells)
        return true;
    // A formula set out: a cell of an operator alone, one that ends with
    // "=" or starts with a relation ("= b", "⇔ a").
    static const QRegularExpression formula(QStringLiteral(
        "(?:^[=+\\x{00B7}\\x{25E6}\\x{2218}\\x{00D7}\\x{21D2}\\x{2192}{}|]|:?=)$|^[=<>\\x{2264}\\x{2265}\\x{2248}\\x{2261}\\x{21D4}\\x{21D2}\\x{2192}]"));
    // An index's entries: words and the pages they are on.
    static const QRegularExpression indexEntry(QStringLiteral("\\w,\\s*\\d{1,4}(?:[-\\x{2013}]\\d{1,4})?$"));
    int entries = 0;
    for (const QVector<QStringList> &row : g.cells) {
        for (const QStringList &cell : row) {
            if (cell.isEmpty())
                continue;
            const QString text = joined(cell);
            if (formula.match(text).hasMatch())
                return true;
            entries += indexEntry.match(text).hasMatch();
        }
    }
    if (3 * entries >= cells)
        return true;
    // Rows that start past the first column, or hold a sentence alone: the
    // labels of a figure's boxes, a glossary's lines, a paragraph between.
    int indented = 0;
    for (int r = 1; r < g.cells.size(); ++r) {
        const QVector<QStringList> &row = g.cells.at(r);
        indented += row.first().isEmpty();
        if (filled(row) == 1) {
            const QString alone = joined(*std::find_if(row.begin(), row.end(), [](const QStringList &c) { return !c.isEmpty(); }));
            if (alone.count(QLatin1Char(' ')) >= 3 && (alone.endsWith(QLatin1Char('.')) || alone.endsWith(QLatin1Char(':'))))
                return true;
        }
    }
    if (3 * indented > g.cells.size() - 1)
        return true;
    // Two wide columns of many lines with a narrow gap: a page set in two
    // columns (of lists, names) rather than a table.
    const qreal width = g.columns.last().right - g.columns.first().left;
    if (n == 2 && g.cells.size() >= 10 && g.columns.first().right - g.columns.first().left > 0.35 * width
        && g.columns.last().right - g.columns.last().left > 0.35 * width)
        return true;
    if (firsts > 0 && 2 * marks >= firsts)
        return true; // list labels
    if (2 * labels >= firsts)
        return true; // a form's "Label:" column
    if (lasts == g.cells.size() && numbers == lasts && rising == lasts)
        return true; // a table of contents' page numbers
    // Rows set apart with cells wrapped in them, under labels of a few
    // words: the columns after the labels may hold long lines.
    const bool wrapped = std::any_of(g.cells.begin(), g.cells.end(), [](const QVector<QStringList> &row) {
        return std::any_of(row.begin(), row.end(), [](const QStringList &c) { return c.size() > 1; });
    });
    const bool labelled = wrapped && g.segments.first() > 0 && g.words.first() < 4 * g.segments.first();
    for (int c = 0; c < n; ++c) {
        if (hyphens.at(c) > 0 || g.segments.at(c) == 0)
            return true;
        // Lines of many words that fill their column: prose.
        const qreal words = qreal(g.words.at(c)) / g.segments.at(c);
        // Labels led by dots to their figures fill their column.
        if ((c > 0 && labelled) || 2 * ledCells.at(c) >= g.segments.at(c))
            continue;
        if (words >= 8 || (words >= 4 && g.segments.at(c) >= 3 && 2 * g.full.at(c) >= g.segments.at(c)))
            return true;
    }
    return false;
}

} // namespace PdfTables::parts
