/*
 * Reads a chart part in a single streaming pass. Element depth tells the reader whether text
 * belongs to the chart's own title or to a series' name, categories or values, and each point is
 * stored by its idx. Afterwards it merges all series' point indices into one ordered set of rows
 * and gives the title as a block. Then, if any series has values, it gives a table with a header
 * row of series names and one row per index. isChartElement only tests the namespace and name.
 */
#include "chart_part.h"

#include <map>
#include <vector>

#include "safe_xml.h"

namespace ooxml {

namespace {

const QString kChartNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/chart");
const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// Points past these are left out: a cache may say a million.
constexpr int kMostPoints = 100000;
// At most this many c:ser elements start a new series.
constexpr int kMostSeries = 1000;

struct Series {
    QString name;
    std::map<int, QString> categories; // by point index
    std::map<int, QString> values;
};

} // namespace

bool isChartElement(const QStringRef &namespaceUri, const QStringRef &name)
{
    return namespaceUri == kChartNs && name == QLatin1String("chart");
}

void readChart(package::Package &package, const QString &partName, DocumentSink &sink, int titleLevel)
{
    const std::optional<QByteArray> data = package.read(partName);
    // A part that cannot be read gives nothing and raises no error.
    if (!data)
        return;
    QXmlStreamReader xml(*data);
    QString title;
    std::vector<Series> series;
    // Where the reader stands: in the chart's own title (not an axis's),
    // in a series' name, categories or values, in a point's value.
    int titleDepth = 0, depth = 0;
    enum class In { None, Name, Categories, Values } in = In::None;
    int inDepth = 0;
    int point = -1;
    bool inValue = false, inTitleText = false;
    QString value;
    int chartDepth = 0; // c:chart's, whose c:title is the chart's
    package::readTokens(
        xml, partName,
        [&](const QXmlStreamReader &x) {
            ++depth;
            const QStringRef name = x.name();
            if (x.namespaceUri() == kChartNs) {
                // Only the first c:chart sets chartDepth. A c:title counts only as its direct
                // child, so axis titles, which sit deeper, are ignored.
                if (name == QLatin1String("chart") && !chartDepth) {
                    chartDepth = depth;
                } else if (name == QLatin1String("title") && chartDepth && depth == chartDepth + 1) {
                    titleDepth = depth;
                } else if (name == QLatin1String("ser") && series.size() < size_t(kMostSeries)) {
                    series.emplace_back();
                } else if (!series.empty() && in == In::None
                           && (name == QLatin1String("tx") || name == QLatin1String("cat") || name == QLatin1String("xVal")
                               || name == QLatin1String("val") || name == QLatin1String("yVal"))) {
                    in = name == QLatin1String("tx") ? In::Name
                        : (name == QLatin1String("cat") || name == QLatin1String("xVal")) ? In::Categories : In::Values;
                    inDepth = depth;
                } else if (in != In::None && name == QLatin1String("pt")) {
                    // A missing or non-numeric idx reads as 0.
                    point = x.attributes().value(QLatin1String("idx")).toInt();
                } else if (in != In::None && name == QLatin1String("v")) {
                    inValue = true;
                    value.clear();
                }
            } else if (titleDepth && x.namespaceUri() == kDrawingNs && name == QLatin1String("t")) {
                inTitleText = true;
            } else if (titleDepth && x.namespaceUri() == kDrawingNs && name == QLatin1String("p") && !title.isEmpty()) {
                // Each further a:p in the title adds a space, so a title of two paragraphs reads
                // as one line.
                title += QLatin1Char(' ');
            }
        },
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            if (inValue && name == QLatin1String("v")) {
                inValue = false;
                Series &s = series.back();
                // Only the first v inside tx names the series. Other text is stored at the current
                // point index, and a v outside any pt (point -1) or at an index of kMostPoints or
                // more is dropped.
                if (in == In::Name && s.name.isEmpty())
                    s.name = value.trimmed();
                else if (point >= 0 && point < kMostPoints)
                    (in == In::Categories ? s.categories : s.values)[point] = value.trimmed();
            } else if (name == QLatin1String("pt")) {
                point = -1;
            } else if (in != In::None && depth == inDepth) {
                in = In::None;
            } else if (titleDepth && depth == titleDepth) {
                titleDepth = 0;
            } else if (name == QLatin1String("t")) {
                inTitleText = false;
            }
            // The decrement comes last because the comparisons above need the closing element's
            // own depth.
            --depth;
        },
        [&](const QXmlStreamReader &x) {
            if (inValue)
                value += x.text();
            else if (inTitleText)
                title += x.text();
        });
    // A parse error throws after the pass, so nothing from this chart reaches the sink.
    if (xml.hasError())
        package::throwXmlError(partName, xml);

    // The rows: every point index any series has, in order.
    std::map<int, QString> categories;
    bool anyValue = false;
    for (const Series &s : series) {
        // emplace keeps the first label found for an index, so a later series cannot overwrite it.
        // An index that has only values gets an empty label, which the row loop replaces with the
        // 1-based number: index 0 is shown as "1".
        for (const auto &c : s.categories)
            categories.emplace(c.first, c.second);
        for (const auto &v : s.values)
            categories.emplace(v.first, QString());
        anyValue = anyValue || !s.values.empty();
    }
    title = title.simplified();
    if (!title.isEmpty()) {
        Doc::Block heading;
        // A titleLevel of 0 or less makes the title a plain paragraph.
        heading.kind = titleLevel > 0 ? Doc::BlockKind::Heading : Doc::BlockKind::Paragraph;
        heading.level = titleLevel;
        sink.beginBlock(heading);
        sink.text(title);
        sink.endBlock();
    }
    if (!anyValue)
        return;
    const auto cell = [&sink](const QString &text) { giveCell(sink, text); };
    sink.beginTable(Doc::Table{true});
    sink.beginRow();
    cell(QString());
    for (size_t i = 0; i < series.size(); ++i)
        cell(series[i].name.isEmpty() ? QStringLiteral("Series %1").arg(i + 1) : series[i].name);
    sink.endRow();
    for (const auto &c : categories) {
        sink.beginRow();
        cell(c.second.isEmpty() ? QString::number(c.first + 1) : c.second);
        for (const Series &s : series) {
            const auto v = s.values.find(c.first);
            // A series with no value at this index gets an empty cell, which keeps the columns
            // aligned.
            cell(v == s.values.end() ? QString() : v->second);
        }
        sink.endRow();
    }
    sink.endTable();
}

} // namespace ooxml
