/*
 * Turns WordprocessingML namespaces and attribute values into plain results: flags, integers,
 * symbol characters, and tests for elements and notes whose text is dropped. Every function is
 * stateless and reads only the attributes or current element of a QXmlStreamReader.
 */
#include "word_xml.h"

#include <QStringList>

namespace docx {

bool isWordNs(const QStringRef &ns) { return ns == kWordNs || ns == kWordStrictNs; }

QStringRef wordAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute &a : attributes) {
        // An unprefixed attribute has an empty namespace and is accepted alongside the
        // transitional and strict Word namespaces. The first match wins, and a null reference
        // means the attribute is absent.
        if (a.name() == name && (a.namespaceUri().isEmpty() || isWordNs(a.namespaceUri())))
            return a.value();
    }
    return QStringRef();
}

bool onOff(const QStringRef &value)
{
    // Only the exact spellings "0", "false" and "off" read as off. Any other value, an empty one
    // included, reads as on.
    return value.isNull()
        || !(value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("off"));
}

std::optional<int> intValue(const QStringRef &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // Empty, non-numeric and out-of-range text all fail toInt, so they give nullopt rather than 0.
    if (!ok)
        return std::nullopt;
    return n;
}

QStringRef valueOf(const QXmlStreamReader &xml) { return wordAttribute(xml.attributes(), QLatin1String("val")); }

QString symbolText(const QStringRef &code)
{
    bool ok = false;
    const uint value = code.toUInt(&ok, 16);
    // The hex code must be a printable Unicode scalar. C0 and C1 controls, surrogates, the private
    // use areas (the BMP one and every plane from 0xF0000 up) and the noncharacters are rejected.
    // For example, "F020" falls in the BMP private use area and gives an empty string.
    const bool real = ok && value >= 0x20 && value <= 0x10FFFF
        && !(value >= 0x7F && value <= 0x9F)
        && !(value >= 0xD800 && value <= 0xDFFF)
        && !(value >= 0xE000 && value <= 0xF8FF)
        && value < 0xF0000
        && !(value >= 0xFDD0 && value <= 0xFDEF)
        && (value & 0xFFFE) != 0xFFFE;
    if (!real)
        return QString();
    const char32_t ch = value;
    return QString::fromUcs4(&ch, 1);
}

bool isSkippedWordElement(const QStringRef &name)
{
    static const QStringList skipped = {
        QStringLiteral("del"),       QStringLiteral("moveFrom"),     QStringLiteral("delText"),
        QStringLiteral("instrText"), QStringLiteral("delInstrText"), QStringLiteral("tblPr"),
        QStringLiteral("tblPrEx"),   QStringLiteral("tblGrid"),      QStringLiteral("trPr"),
        QStringLiteral("tcPr"),      QStringLiteral("sdtPr"),        QStringLiteral("sdtEndPr"),
    };
    for (const QString &s : skipped) {
        if (name == s)
            return true;
    }
    return false;
}

bool isSeparatorNote(const QXmlStreamReader &xml)
{
    if (xml.name() != QLatin1String("footnote") && xml.name() != QLatin1String("endnote"))
        return false;
    const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("type"));
    // A missing or empty type means an ordinary note, as does "normal". Any other type counts as a
    // separator.
    return !type.isEmpty() && type != QLatin1String("normal");
}

} // namespace docx
