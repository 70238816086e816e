#pragma once

// XML parts read with the same safety rules everywhere: no DTD (the only way
// to declare the entities of an expansion attack), namespaces processed.

#include <QString>
#include <QXmlStreamReader>

namespace package {

// A reader that refuses any DTD: no Office part has one.
void prepareReader(QXmlStreamReader &xml);
[[noreturn]] void throwXmlError(const QString &partName, const QXmlStreamReader &xml);
[[noreturn]] void throwDtd(const QString &partName);

// Hands each start element of xml to `start`, each end element to `end` and
// each piece of text to `text`, refusing a DTD; the caller looks at
// xml.hasError() after.
template <typename Start, typename End, typename Text>
void readTokens(QXmlStreamReader &xml, const QString &partName, Start start, End end, Text text)
{
    prepareReader(xml);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            throwDtd(partName);
        case QXmlStreamReader::StartElement:
            start(xml);
            break;
        case QXmlStreamReader::EndElement:
            end(xml);
            break;
        case QXmlStreamReader::Characters:
            text(xml);
            break;
        default:
            break;
        }
    }
}

// Reads a part with the reader's safety rules, handing each start element to
// `start` and each end element to `end`.
template <typename Start, typename End>
void readPart(const QByteArray &data, const QString &partName, Start start, End end)
{
    QXmlStreamReader xml(data);
    readTokens(xml, partName, start, end, [](const QXmlStreamReader &) {});
    if (xml.hasError())
        throwXmlError(partName, xml);
}

} // namespace package
