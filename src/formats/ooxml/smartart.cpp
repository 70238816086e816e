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
    prepareReader(xml);
    int inPointText = 0; // open dgm:t
    bool inRun = false;
    QString line;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            throwDtd(partName);
        case QXmlStreamReader::StartElement:
            if (xml.namespaceUri() == kDiagramNs && xml.name() == QLatin1String("t"))
                ++inPointText;
            else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("t"))
                inRun = true;
            else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("br"))
                line += QLatin1Char(' ');
            break;
        case QXmlStreamReader::EndElement:
            if (xml.namespaceUri() == kDiagramNs && xml.name() == QLatin1String("t")) {
                inPointText = std::max(0, inPointText - 1);
            } else if (xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("t")) {
                inRun = false;
            } else if (inPointText && xml.namespaceUri() == kDrawingNs && xml.name() == QLatin1String("p")) {
                if (!line.trimmed().isEmpty())
                    lines.push_back(line);
                line.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (inRun)
                line += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throwXmlError(partName, xml);
    return lines;
}

} // namespace ooxml
