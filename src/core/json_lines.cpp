/*
 * Writes JSON text by hand into a growing QString. appendString quotes and escapes one string, and
 * string does the same into a fresh result. appendValue walks any QJsonValue recursively and hands
 * strings and object keys to appendString, so every string in the output is escaped the same way.
 * Objects keep the key order that QJsonObject iterates in.
 */
#include "json_lines.h"

namespace JsonLines {

void appendString(QString &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    // Reserves room for the text and its two quotes; each escape makes the result longer than
    // this.
    out.reserve(out.size() + text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\b': out += QLatin1String("\\b"); break;
        default:
            // Below the space, and the line and paragraph separators some
            // readers of JSON lines split at.
            if (u < 0x20 || u == 0x2028 || u == 0x2029) {
                out += QLatin1String("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QLatin1Char(hex[(u >> shift) & 0xf]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

QString string(const QString &text)
{
    QString out;
    appendString(out, text);
    return out;
}

void appendValue(QString &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined is written as null as well, so the output stays valid JSON.
    case QJsonValue::Undefined:
        out += QLatin1String("null");
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // A value that survives the round trip through qint64 is written as an integer (42.0 as
        // 42). Any other value gets 17 significant digits, which read back as the same double.
        if (d == double(qint64(d)))
            out += QString::number(qint64(d));
        else
            out += QString::number(d, 'g', 17);
        break;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QJsonValue &v : value.toArray()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendValue(out, v);
        }
        out += QLatin1Char(']');
        break;
    }
    case QJsonValue::Object: {
        out += QLatin1Char('{');
        const QJsonObject o = value.toObject();
        bool first = true;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            appendString(out, it.key());
            out += QLatin1Char(':');
            appendValue(out, it.value());
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace JsonLines
