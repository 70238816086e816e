/*
 * Reads the XML of a chart embedded in a document in one pass, tracking the depths of the chart
 * element, its own title and its first table. It gathers the title text and the table's cached
 * cells row by row, within caps on rows, columns, repeats and text. The title then becomes a
 * heading or a paragraph, and a table of at least two rows and columns follows, with blank header
 * names and row names filled in.
 */
#include "odf_chart.h"

#include <vector>

#include <QXmlStreamReader>

#include "odf_styles.h"
#include "safe_xml.h"

namespace odf {

namespace {

const QString kChart = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:chart:1.0");
// More than any chart shows; the rest of a larger table is left out.
constexpr int kMostRows = 10000;
constexpr int kMostColumns = 256;
constexpr int kMostRepeat = 256;
constexpr int kMostText = 4096;

} // namespace

// A byte search with no parse: it finds only the office: prefix written as such, with the chart
// element after the body.
bool isChart(const QByteArray &xml)
{
    // The root's first child elements say it; a chart says so early.
    const int body = xml.indexOf("<office:body");
    return body >= 0 && xml.indexOf("<office:chart", body) >= 0;
}

void readChart(const QByteArray &xml, DocumentSink &sink, int titleLevel)
{
    QXmlStreamReader reader(xml);
    package::prepareReader(reader);
    QString title;
    std::vector<std::vector<QString>> rows; // the cached table, the header row first
    int depth = 0;
    // -1 means not seen; chartDepth drops to 0 after the chart ends, so no later chart or table is
    // taken.
    int chartDepth = -1, titleDepth = -1, tableDepth = -1;
    bool inCell = false, inCellText = false;
    int repeat = 1;
    QString cellText, cellValue;
    bool skipTable = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A document type declaration ends reading before anything is given.
        if (token == QXmlStreamReader::DTD)
            return;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringRef uri = reader.namespaceUri();
            const QStringRef name = reader.name();
            if (uri == kChart && name == QLatin1String("chart") && chartDepth < 0) {
                chartDepth = depth;
            } else if (uri == kChart && name == QLatin1String("title") && depth == chartDepth + 1) {
                titleDepth = depth; // the chart's own, not an axis's
            } else if (uri == ns::table && name == QLatin1String("table") && chartDepth > 0 && tableDepth < 0) {
                tableDepth = depth;
            } else if (tableDepth > 0 && uri == ns::table && name == QLatin1String("table-row")) {
                // Past kMostRows rows skipTable stays set and every later cell is dropped.
                skipTable = skipTable || rows.size() >= size_t(kMostRows);
                if (!skipTable)
                    rows.emplace_back();
            } else if (tableDepth > 0 && uri == ns::table
                       && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
                inCell = true;
                cellText.clear();
                cellValue = reader.attributes().value(ns::office, QStringLiteral("value")).toString();
                bool ok = false;
                repeat = reader.attributes().value(ns::table, QStringLiteral("number-columns-repeated")).toInt(&ok);
                // A missing repeat reads as 1; others are kept within 1 to kMostRepeat.
                repeat = ok ? qBound(1, repeat, kMostRepeat) : 1;
            } else if (inCell && uri == ns::text && name == QLatin1String("p")) {
                // A cell's paragraphs join with one space.
                if (!cellText.isEmpty())
                    cellText += QLatin1Char(' ');
                inCellText = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef uri = reader.namespaceUri();
            const QStringRef name = reader.name();
            if (depth == titleDepth)
                titleDepth = -1;
            if (depth == tableDepth)
                tableDepth = -1;
            if (depth == chartDepth)
                chartDepth = 0; // read: its other tables are none of its own
            if (inCell && uri == ns::text && name == QLatin1String("p"))
                inCellText = false;
            if (inCell && uri == ns::table
                && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
                inCell = false;
                if (!skipTable && !rows.empty()) {
                    // The text the chart shows, else the value it holds.
                    QString text = cellText.simplified().isEmpty() ? cellValue : cellText.simplified();
                    if (cellValue == QLatin1String("NaN"))
                        text.clear(); // a point without a value, as LibreOffice caches it
                    // A repeated cell is copied until the row has kMostColumns cells.
                    for (int i = 0; i < repeat && rows.back().size() < size_t(kMostColumns); ++i)
                        rows.back().push_back(text);
                }
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            if (titleDepth > 0 && title.size() < kMostText)
                title += reader.text();
            else if (inCellText && cellText.size() < kMostText)
                cellText += reader.text();
        }
    }
    // A damaged chart gives what was read.
    title = title.simplified();
    if (!title.isEmpty()) {
        Doc::Block heading;
        heading.kind = titleLevel > 0 ? Doc::BlockKind::Heading : Doc::BlockKind::Paragraph;
        heading.level = titleLevel;
        sink.beginBlock(heading);
        sink.text(title);
        sink.endBlock();
    }
    size_t columns = 0;
    for (const auto &row : rows)
        columns = std::max(columns, row.size());
    // A header row and one data row, with a label column and one series, are the least worth a
    // table.
    if (rows.size() < 2 || columns < 2)
        return; // no values cached
    const auto cell = [&sink](const QString &text) { giveCell(sink, text); };
    sink.beginTable(Doc::Table{true});
    for (size_t r = 0; r < rows.size(); ++r) {
        sink.beginRow();
        for (size_t c = 0; c < columns; ++c) {
            QString text = c < rows[r].size() ? rows[r][c] : QString();
            // Blank series names read "Series 1", "Series 2" by column; a blank label in a data
            // row reads as its row number.
            if (r == 0 && c > 0 && text.isEmpty())
                text = QStringLiteral("Series %1").arg(c);
            else if (r > 0 && c == 0 && text.isEmpty())
                text = QString::number(r);
            cell(text);
        }
        sink.endRow();
    }
    sink.endTable();
}

} // namespace odf
