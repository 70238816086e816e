/*
 * Turns spreadsheet cell numbers into text, following the kind their number format gives them. A
 * format's kind comes from its built-in id (builtInKind) or from a scan of its code (kindOfCode).
 * numberText then writes a percentage, an ISO date or time from serialDate, or the shortest
 * decimal that reads back to the value. That shortest decimal is also the fallback for
 * out-of-range dates. unescapeXString decodes _xHHHH_ escapes in stored strings.
 */
#include "cell_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <QDate>

namespace xlsx {

NumberKind builtInKind(int id)
{
    // Ids 9 and 10 are percent, 14..17 date, 18..21 and 45..47 time, and 22 date and time; any
    // other id is Plain.
    if (id == 9 || id == 10)
        return NumberKind::Percent;
    if (id >= 14 && id <= 17)
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    if (id == 22)
        return NumberKind::DateTime;
    return NumberKind::Plain;
}

NumberKind kindOfCode(const QString &code)
{
    bool date = false, time = false, percent = false, minutes = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Quoted literal text is skipped to its closing quote, or to the end if the quote is never
        // closed, so the letters inside it are not taken as date or time parts.
        if (c == QLatin1Char('"')) {
            const int close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('[')) {
            // [Red], [$-409], but [h] [mm] [ss] are elapsed time
            const int close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1).toLower();
            // A bracket holding a single letter from h, m or s, repeated as in [hh], marks elapsed
            // time; [Red] or [$-409] does not.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size()
                && QStringLiteral("hms").contains(inside.at(0)))
                time = true;
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // an escaped character, a space as wide as one, a fill
        } else if (c == QLatin1Char(';')) {
            break; // the first section is the positive numbers'
        } else {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('y'))
                date = true;
            else if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                time = true;
            else if (l == QLatin1Char('m'))
                minutes = true;
            else if (c == QLatin1Char('%'))
                percent = true;
        }
    }
    // m is minutes beside hours or seconds, else months
    if (minutes && !time)
        date = true;
    // So "mm:ss" is Time, "yyyy-mm" is Date, and "d h" is DateTime.
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    return percent ? NumberKind::Percent : NumberKind::Plain;
}

QString shortestNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    // The shortest digits that read back to value (what trying precisions
    // 1 to 17 in turn finds, at once), and where the point goes.
    char buffer[64];
    // Scientific to_chars with no precision gives the shortest digits that round-trip, such as
    // 1.234e-05; one byte is held back for the terminating null.
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
    *end.ptr = '\0';
    const char *p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QByteArray digits;
    for (; p < end.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits += *p;
    }
    // For 1.234e-05 the scan gives digits "1234" and exponent -5.
    const int exponent = p < end.ptr ? std::atoi(p + 1) : 0;
    // Outside exponents -7..20 the value keeps exponent form, with as many significant digits as
    // the scan found.
    if (exponent < -7 || exponent >= 21)
        return QString::number(value, 'g', digits.size()); // 1e+300
    // Written out in full where it is not too long: 1000000, 0.00001234.
    QByteArray text;
    // Digits "1234" with exponent 2 give 3 whole digits, so "123.4"; with exponent 5, zeros pad
    // the number to "123400".
    if (exponent >= 0) {
        const int whole = exponent + 1;
        text = digits.left(whole);
        if (digits.size() < whole)
            text += QByteArray(whole - digits.size(), '0');
        if (digits.size() > whole)
            text += '.' + digits.mid(whole);
    } else {
        // With exponent -5 this is "0." plus four zeros plus "1234", so "0.00001234".
        text = "0." + QByteArray(-exponent - 1, '0') + digits;
    }
    return QString::fromLatin1((negative ? "-" : "") + text);
}

QString serialDate(double serial, NumberKind kind, bool date1904)
{
    // A negative serial, NaN (which fails the negated comparison) or a serial past 9999-12-31
    // gives an empty string, and numberText then writes the plain number.
    if (!(serial >= 0) || serial >= 2958466) // 9999-12-31 is day 2958465
        return QString();
    // Rounding to whole seconds comes first, so 0.99999999 becomes day 1 at 00:00:00 rather than
    // 23:59:59.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 day = seconds / 86400;
    seconds %= 86400;
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(day).toString(Qt::ISODate);
    } else if (day == 60) {
        date = QStringLiteral("1900-02-29"); // the day Lotus believed in
    } else {
        // Day 1 is 1900-01-01; after the false 29 February one day more.
        date = QDate(1899, 12, day > 60 ? 30 : 31).addDays(day).toString(Qt::ISODate);
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    switch (kind) {
    case NumberKind::Time:
        return time;
    case NumberKind::Date:
        if (seconds == 0)
            return date;
        break;
    default:
        break;
    }
    return date + QLatin1Char('T') + time;
}

// value * 100 with its decimal point moved, not multiplied: 0.07 is "7%",
// not the double nearest 7.000000000000001.
static QString percentText(double value)
{
    // For 0.07, whole "0" plus "07" gives "007", which is trimmed to "7", and the leftover "00" is
    // dropped, giving "7%". For 0.1234 the result is "12.34%".
    QString s = shortestNumber(value);
    // Exponent forms and infinities or NaN are multiplied by 100 instead, because their text has
    // no plain decimal point to move.
    if (s.contains(QLatin1Char('e')) || !std::isfinite(value))
        return shortestNumber(value * 100) + QLatin1Char('%');
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const int point = s.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? s : s.left(point);
    QString fraction = point < 0 ? QString() : s.mid(point + 1);
    fraction += QLatin1String("00");
    whole += fraction.left(2);
    fraction = fraction.mid(2);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out + QLatin1Char('%');
}

QString numberText(double value, NumberKind kind, bool date1904)
{
    switch (kind) {
    case NumberKind::Plain:
        break;
    case NumberKind::Percent:
        return percentText(value);
    default: {
        const QString date = serialDate(value, kind, date1904);
        if (!date.isEmpty())
            return date;
        break;
    }
    }
    return shortestNumber(value);
}

QString unescapeXString(const QString &s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        // "_x0041_" is 'A': four hex digits sit between "_x" and '_'. A group whose digits do not
        // parse is copied unchanged, one character at a time.
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x')
            && s.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = s.midRef(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

} // namespace xlsx
