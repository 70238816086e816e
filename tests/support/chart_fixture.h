#pragma once

// A DrawingML chart part for the readers that meet charts (PPTX, DOCX, XLSX):
// a title, an axis title that is not the chart's, two series with cached
// names, categories and values (one point missing), and what it shows.

#include <QByteArray>
#include <QString>

namespace ChartFixture {

inline QByteArray chartXml()
{
    const auto pts = [](const QByteArrayList &values) {
        QByteArray out = "<c:ptCount val=\"" + QByteArray::number(values.size()) + "\"/>";
        for (int i = 0; i < values.size(); ++i) {
            if (!values.at(i).isEmpty())
                out += "<c:pt idx=\"" + QByteArray::number(i) + "\"><c:v>" + values.at(i) + "</c:v></c:pt>";
        }
        return out;
    };
    const auto series = [&](const QByteArray &name, const QByteArrayList &values) {
        return "<c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>S!$B$1</c:f><c:strCache>" + pts({name})
               + "</c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:f>S!$A$2:$A$4</c:f><c:strCache>"
               + pts({"North", "South", "East"}) + "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:f>S!$B$2:$B$4</c:f>"
                 "<c:numCache><c:formatCode>General</c:formatCode>" + pts(values) + "</c:numCache></c:numRef></c:val></c:ser>";
    };
    return "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:title><c:tx><c:rich><a:bodyPr/>"
           "<a:p><a:r><a:t>Sales</a:t></a:r><a:r><a:t> by region</a:t></a:r></a:p></c:rich></c:tx></c:title>"
           "<c:plotArea><c:barChart>" + series("2023", {"1.5", "2", "3"}) + series("2024", {"4", "", "6.25"})
           + "</c:barChart><c:valAx><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Units</a:t></a:r></a:p></c:rich></c:tx>"
             "</c:title></c:valAx></c:plotArea></c:chart></c:chartSpace>";
}

// Its table as Markdown, and as the text form's rows.
inline QString chartMarkdown()
{
    return QStringLiteral("|  | 2023 | 2024 |\n| --- | --- | --- |\n| North | 1.5 | 4 |\n| South | 2 |  |\n| East | 3 | 6.25 |");
}
inline QString chartText()
{
    return QStringLiteral("\t2023\t2024\nNorth\t1.5\t4\nSouth\t2\t\nEast\t3\t6.25\n");
}

} // namespace ChartFixture
