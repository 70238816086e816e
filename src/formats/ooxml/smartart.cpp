/*
 * Collects the text of a SmartArt data part as lines. A counter tracks open dgm:t elements, a flag
 * marks DrawingML a:t runs inside them, and each a:p end inside a point turns the gathered runs
 * into one line. readTokens turns namespace processing on, which the namespace comparisons need.
 */
#include "smartart.h"

#include "safe_xml.h"

namespace ooxml {

using namespace package;

const QString kDiagramNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/diagram");
const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// The text of a SmartArt diagram's points (dgm:pt/dgm:t), a line per
// paragraph, empty ones left out.
std::list<QString> readDiagram(Package &package, const QString &partName)
{
    std::list<QString> lines;
    const std::optional<QByteArray> data = package.read(partName);
    if (!data)
        return lines;
    QXmlStreamReader xml(*data);
    // A counter, not a flag, so that nested dgm:t elements close at the right one; it is clamped
    // at zero on a stray end.
    int inPointText = 0; // open dgm:t
    bool inRun = false;
    QString line;
    readTokens(
        xml, partName,
        [&](const QXmlStreamReader &x) {
            if (x.namespaceUri() == kDiagramNs && x.name() == QLatin1String("t"))
                ++inPointText;
            else if (inPointText && x.namespaceUri() == kDrawingNs && x.name() == QLatin1String("t"))
                inRun = true;
            else if (inPointText && x.namespaceUri() == kDrawingNs && x.name() == QLatin1String("br"))
                line += QLatin1Char(' ');
        },
        [&](const QXmlStreamReader &x) {
            if (x.namespaceUri() == kDiagramNs && x.name() == QLatin1String("t")) {
                inPointText = std::max(0, inPointText - 1);
            } else if (x.namespaceUri() == kDrawingNs && x.name() == QLatin1String("t")) {
                inRun = false;
            } else if (inPointText && x.namespaceUri() == kDrawingNs && x.name() == QLatin1String("p")) {
                // A paragraph of only blanks is left out, but a kept line keeps its own spaces
                // untrimmed.
                if (!line.trimmed().isEmpty())
                    lines.push_back(line);
                line.clear();
            }
        },
        [&](const QXmlStreamReader &x) {
            if (inRun)
                line += x.text();
        });
    if (xml.hasError())
        throwXmlError(partName, xml);
    return lines;
}

} // namespace ooxml
