/*
 * Writes a DocumentInfo as JSON members and as YAML front matter, and reads it back from JSON. All
 * three walk one table of keys and member pointers, so every form lists the text fields in the
 * same order. Empty text and a negative page count are written as null. Helpers quote text as a
 * double-quoted YAML scalar and turn PDF or ISO dates into ISO 8601 text, giving empty text for an
 * invalid date.
 */
#include "document_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "json_lines.h"

namespace {

// this->*member reaches this field on the object in hand.
struct Field {
    const char *key;
    QString DocumentInfo::*member;
};

// The text fields, in the order every form writes them.
const Field kFields[] = {
    {"title", &DocumentInfo::title},       {"author", &DocumentInfo::author},
    {"subject", &DocumentInfo::subject},   {"keywords", &DocumentInfo::keywords},
    {"created", &DocumentInfo::created},   {"modified", &DocumentInfo::modified},
    {"producer", &DocumentInfo::producer}, {"creator", &DocumentInfo::creator},
    {"language", &DocumentInfo::language},
};

QByteArray jsonText(const QString &value)
{
    // Empty text is written as null, so an absent field and an empty one read the same.
    return value.isEmpty() ? QByteArray("null") : JsonLines::string(value).toUtf8();
}

} // namespace

QByteArray DocumentInfo::jsonMembers() const
{
    // Members only, without braces, with kind first and pages last: an empty title and 3 pages
    // give ...,"title":null,...,"pages":3.
    QByteArray out = "\"kind\":" + jsonText(kind);
    for (const Field &f : kFields)
        out += QByteArray(",\"") + f.key + "\":" + jsonText(this->*f.member);
    out += ",\"pages\":" + (pages >= 0 ? QByteArray::number(pages) : QByteArray("null"));
    return out;
}

bool DocumentInfo::readJson(const QByteArray &object)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(object, &error);
    // A parse error or a top-level array rejects the input and leaves every field as it was.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    kind = o.value(QLatin1String("kind")).toString();
    // Every field is overwritten: a missing key or a null reads as an empty string, so a null
    // written by jsonMembers comes back empty.
    for (const Field &f : kFields)
        this->*f.member = o.value(QLatin1String(f.key)).toString();
    // A missing, null or non-number pages reads as -1.
    pages = o.value(QLatin1String("pages")).toInt(-1);
    return true;
}

QString yamlString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            // Control characters, and the line and paragraph separators that
            // YAML would read as line breaks, written as escapes.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)
                || c.unicode() == 0x2028 || c.unicode() == 0x2029 || c.unicode() == 0xfeff)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString DocumentInfo::frontMatter() const
{
    QString out = QStringLiteral("---\n");
    const auto line = [&out](const char *key, const QString &value) {
        out += QLatin1String(key) + QLatin1String(": ") + (value.isEmpty() ? QStringLiteral("null") : yamlString(value))
               + QLatin1Char('\n');
    };
    for (const Field &f : kFields)
        line(f.key, this->*f.member);
    // Unknown pages (-1) become null; kind comes last here, after pages, unlike in jsonMembers.
    out += QLatin1String("pages: ") + (pages >= 0 ? QString::number(pages) : QStringLiteral("null")) + QLatin1Char('\n');
    line("kind", kind);
    // The closing marker and a blank line separate the header from the text that follows.
    return out + QStringLiteral("---\n\n");
}

QString isoDate(const QString &given)
{
    QString date = given.trimmed();
    // A PDF date: D:YYYYMMDDHHmmSS with the zone as Z, +HH'mm' or -HH'mm',
    // every part after the year optional.
    static const QRegularExpression pdf(QStringLiteral(
        "^(?:D:)?(\\d{4})(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?\\s*(?:(Z)|([+-])(\\d{2})'?(\\d{2})?'?)?"));
    static const QRegularExpression iso(QStringLiteral(
        "^\\d{4}(-\\d{2}(-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}(:?\\d{2})?)?)?)?)?$"));
    // Text already in ISO form is kept, except that a space between date and time becomes T:
    // "YYYY-MM-DD hh:mm" gives "YYYY-MM-DDThh:mm".
    if (iso.match(date).hasMatch()) {
        if (date.size() > 10 && date.at(10) == QLatin1Char(' '))
            date[10] = QLatin1Char('T');
        return date;
    }
    const QRegularExpressionMatch m = pdf.match(date);
    // The PDF pattern is anchored only at its start, so anything left over after it makes the date
    // invalid.
    if (!m.hasMatch() || m.capturedEnd() != date.size())
        return QString();
    const auto part = [&m](int i, const char *otherwise) {
        return m.captured(i).isEmpty() ? QString::fromLatin1(otherwise) : m.captured(i);
    };
    // Missing parts take their lowest value only for this check. The day is tested against 31
    // whatever the month, and 60 seconds passes.
    const int month = part(2, "01").toInt(), day = part(3, "01").toInt(), hour = part(4, "00").toInt();
    const int minute = part(5, "00").toInt(), second = part(6, "00").toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return QString();
    // The output stops at the first missing part: D:YYYYMM gives YYYY-MM.
    QString out = m.captured(1);
    if (m.captured(2).isEmpty())
        return out;
    out += QLatin1Char('-') + m.captured(2);
    if (m.captured(3).isEmpty())
        return out;
    out += QLatin1Char('-') + m.captured(3);
    if (m.captured(4).isEmpty())
        return out;
    // Once the hour is present, missing minutes and seconds are written as 00, and only then is a
    // zone added, as Z or as sign, hours, colon and minutes: D:YYYYMMDDhh-05 gives
    // YYYY-MM-DDThh:00:00-05:00.
    out += QStringLiteral("T%1:%2:%3").arg(m.captured(4), part(5, "00"), part(6, "00"));
    if (!m.captured(7).isEmpty())
        out += QLatin1Char('Z');
    else if (!m.captured(8).isEmpty())
        out += m.captured(8) + m.captured(9) + QLatin1Char(':') + part(10, "00");
    return out;
}
