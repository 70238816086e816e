#include "number_format.h"
#include "number_format_parse.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <QDate>

namespace xlsx {

namespace {

using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char *const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The decimal digits of a non-negative value rounded to decimals places, as
// the sheet rounds: from its first 15 significant digits, halves away from
// zero, so that 1.005 is "1.01" and 2809.7999999999993 is "2809.80".
struct Decimal {
    QByteArray whole;    // no leading zeros: empty for 0
    QByteArray fraction; // exactly decimals digits
};
Decimal roundDecimal(double value, int decimals)
{
    Decimal out;
    if (!(value > 0) || !std::isfinite(value)) {
        out.fraction = QByteArray(decimals, '0');
        return out;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    QByteArray digits;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            digits += *p;
    }
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = 0.digits * 10^(exponent + 1)
    const int keep = exponent + 1 + decimals;
    if (keep < 0) {
        out.fraction = QByteArray(decimals, '0');
        return out;
    }
    if (keep < digits.size()) {
        const bool up = digits.at(keep) >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    digits[i] = char(digits.at(i) + 1);
                    break;
                }
            }
            if (i < 0) {
                digits.prepend('1');
                ++exponent;
            }
        }
    }
    const int wholeDigits = exponent + 1;
    if (wholeDigits > 0) {
        out.whole = digits.left(wholeDigits);
        if (out.whole.size() < wholeDigits)
            out.whole += QByteArray(wholeDigits - out.whole.size(), '0');
        out.fraction = digits.mid(wholeDigits);
    } else {
        out.fraction = QByteArray(-wholeDigits, '0') + digits;
    }
    if (out.fraction.size() < decimals)
        out.fraction += QByteArray(decimals - out.fraction.size(), '0');
    out.fraction.truncate(decimals);
    int lead = 0;
    while (lead < out.whole.size() && out.whole[lead] == '0')
        ++lead;
    out.whole.remove(0, lead);
    return out;
}

// Digits into placeholders from the right, the first placeholder taking
// what is left; zeros pad '0', spaces '?'. grouping: a comma every three.
void fillWhole(const std::vector<const Token *> &holders, const QByteArray &digits, bool grouping,
               std::vector<QString> &out)
{
    int next = digits.size() - 1; // the digit still to place, from the right
    int position = 0;             // its place counted from the units
    const auto digitAt = [&](char d) {
        QString s(QChar::fromLatin1(d));
        if (grouping && position > 0 && position % 3 == 0)
            s += QLatin1Char(',');
        ++position;
        return s;
    };
    out.assign(holders.size(), QString());
    for (int h = int(holders.size()) - 1; h >= 0; --h) {
        QString text;
        if (next >= 0) {
            text = digitAt(digits[next--]);
        } else if (holders[size_t(h)]->width == '0') {
            text = digitAt('0');
        } else if (holders[size_t(h)]->width == '?') {
            text = QStringLiteral(" ");
        }
        if (h == 0) {
            while (next >= 0)
                text.prepend(digitAt(digits[next--]));
        }
        out[size_t(h)] = text;
    }
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString formatDate(const Section &s, double serial, bool date1904, bool *ok)
{
    *ok = false;
    if (!(serial >= 0) || serial >= 2958466)
        return QString();
    int subDigits = 0;
    for (const Token &k : s.tokens) {
        if (k.kind == Token::SubSecond)
            subDigits = std::max(subDigits, std::min(k.width, 3));
    }
    const qint64 unit = subDigits == 0 ? 1 : subDigits == 1 ? 10 : subDigits == 2 ? 100 : 1000;
    const qint64 ticks = qint64(std::llround(serial * 86400.0 * double(unit)));
    const qint64 totalSeconds = ticks / unit;
    const qint64 fraction = ticks % unit;
    const qint64 day = totalSeconds / 86400;
    const qint64 secondsOfDay = totalSeconds % 86400;
    int year = 1900, month = 1, dayOfMonth = 0, weekday = 0; // weekday 0 = Monday
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(day);
    } else if (day == 60) {
        year = 1900, month = 2, dayOfMonth = 29, weekday = 2;
    } else if (day == 0) {
        weekday = 5; // the day before 1900-01-01, which the sheet calls 0 January
    } else {
        date = QDate(1899, 12, day > 60 ? 30 : 31).addDays(day);
    }
    if (date.isValid()) {
        year = date.year();
        month = date.month();
        dayOfMonth = date.day();
        weekday = date.dayOfWeek() - 1;
    }
    const qint64 hour = secondsOfDay / 3600, minute = secondsOfDay / 60 % 60, second = secondsOfDay % 60;
    QString out;
    for (const Token &k : s.tokens) {
        switch (k.kind) {
        case Token::Year:
            out += k.width <= 2 ? twoDigits(year % 100) : QString::number(year);
            break;
        case Token::Month:
            if (k.width == 1)
                out += QString::number(month);
            else if (k.width == 2)
                out += twoDigits(month);
            else if (k.width == 3)
                out += QLatin1String(kMonths[month - 1]).left(3);
            else if (k.width == 5)
                out += QLatin1String(kMonths[month - 1]).left(1);
            else
                out += QLatin1String(kMonths[month - 1]);
            break;
        case Token::Day:
            if (k.width == 1)
                out += QString::number(dayOfMonth);
            else if (k.width == 2)
                out += twoDigits(dayOfMonth);
            else if (k.width == 3)
                out += QLatin1String(kDays[weekday]).left(3);
            else
                out += QLatin1String(kDays[weekday]);
            break;
        case Token::Hour: {
            const qint64 h = s.twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += k.width >= 2 ? twoDigits(h) : QString::number(h);
            break;
        }
        case Token::Minute:
            out += k.width >= 2 ? twoDigits(minute) : QString::number(minute);
            break;
        case Token::Second:
            out += k.width >= 2 ? twoDigits(second) : QString::number(second);
            break;
        case Token::ElapsedHours:
            out += QStringLiteral("%1").arg(totalSeconds / 3600, k.width, 10, QLatin1Char('0'));
            break;
        case Token::ElapsedMinutes:
            out += QStringLiteral("%1").arg(totalSeconds / 60, k.width, 10, QLatin1Char('0'));
            break;
        case Token::ElapsedSeconds:
            out += QStringLiteral("%1").arg(totalSeconds, k.width, 10, QLatin1Char('0'));
            break;
        case Token::SubSecond:
            out += QLatin1Char('.')
                   + QStringLiteral("%1").arg(fraction, subDigits, 10, QLatin1Char('0')).left(k.width).leftJustified(k.width, QLatin1Char('0'));
            break;
        case Token::AmPm: {
            const bool pm = hour >= 12;
            const QString &w = k.text;
            out += k.width == 5 ? (pm ? w.mid(3, 2) : w.left(2)) : (pm ? w.mid(2, 1) : w.left(1));
            break;
        }
        case Token::General:
        case Token::Text:
            break;
        default:
            out += k.text;
            break;
        }
    }
    *ok = true;
    return out;
}

// The best fraction n/d of value with d at most most (the first of the
// nearest, so the smallest denominator).
void nearestFraction(double value, int most, qint64 &numerator, qint64 &denominator)
{
    double bestError = 2;
    numerator = 0;
    denominator = 1;
    for (int d = 1; d <= most; ++d) {
        const double n = std::round(value * d);
        const double error = std::fabs(value - n / d);
        if (error < bestError - 1e-12) {
            bestError = error;
            numerator = qint64(n);
            denominator = d;
            if (error == 0)
                break;
        }
    }
}

QString digitsInto(const std::vector<const Token *> &holders, qint64 value, bool leftAligned)
{
    QByteArray digits = value == 0 ? QByteArray() : QByteArray::number(value);
    QString out;
    if (leftAligned) {
        out = QString::fromLatin1(digits);
        for (size_t h = size_t(digits.size()); h < holders.size(); ++h)
            out += holders[h]->width == '?' ? QStringLiteral(" ") : holders[h]->width == '0' ? QStringLiteral("0") : QString();
        return out;
    }
    std::vector<QString> parts;
    fillWhole(holders, digits, false, parts);
    for (const QString &p : parts)
        out += p;
    return out;
}

QString formatFraction(const Section &s, double a, bool negative)
{
    const std::vector<Token> &t = s.tokens;
    size_t slash = 0;
    while (slash < t.size() && t[slash].kind != Token::Slash)
        ++slash;
    // The numerator: the digits just before the slash; the whole part:
    // digits before those, apart from them.
    size_t numeratorStart = slash;
    while (numeratorStart > 0 && t[numeratorStart - 1].kind == Token::Digit)
        --numeratorStart;
    std::vector<const Token *> whole, numerator, denominator;
    size_t wholeEnd = 0;
    for (size_t i = 0; i < numeratorStart; ++i) {
        if (t[i].kind == Token::Digit) {
            whole.push_back(&t[i]);
            wholeEnd = i + 1;
        }
    }
    for (size_t i = numeratorStart; i < slash; ++i)
        numerator.push_back(&t[i]);
    size_t after = slash + 1;
    qint64 fixed = 0;
    if (after < t.size() && t[after].kind == Token::Denominator) {
        fixed = t[after].text.toLongLong();
        ++after;
    } else {
        while (after < t.size() && t[after].kind == Token::Digit)
            denominator.push_back(&t[after++]);
    }
    qint64 w = 0, n = 0, d = 1;
    double f = a;
    if (!whole.empty()) {
        w = qint64(std::floor(a));
        f = a - double(w);
    }
    if (fixed > 0) {
        d = fixed;
        n = qint64(std::llround(f * double(d)));
    } else {
        const int places = std::max(1, std::min(int(denominator.size()), 4));
        nearestFraction(f, int(std::pow(10, places)) - 1, n, d);
    }
    if (!whole.empty() && n == d) {
        ++w;
        n = 0;
    }
    QString out = negative && (w != 0 || n != 0) ? QStringLiteral("-") : QString();
    if (!whole.empty() && n == 0) {
        // No fraction to show: the whole number, with what stands before it.
        for (size_t i = 0; i < wholeEnd; ++i) {
            if (t[i].kind == Token::Literal)
                out += t[i].text;
        }
        return out + digitsInto(whole, w, false).trimmed().rightJustified(1, QLatin1Char('0'));
    }
    if (whole.empty() && n == 0)
        return out + QStringLiteral("0");
    for (size_t i = 0; i < t.size(); ++i) {
        if (i < wholeEnd) {
            if (t[i].kind == Token::Literal)
                out += t[i].text;
            else if (&t[i] == whole.front())
                out += w == 0 ? QString() : digitsInto(whole, w, false);
            continue;
        }
        if (i < numeratorStart) {
            if (t[i].kind == Token::Literal && w != 0)
                out += t[i].text;
            continue;
        }
        if (i == numeratorStart && !numerator.empty())
            out += digitsInto(numerator, n, false).trimmed();
        if (i < slash)
            continue;
        if (i == slash) {
            out += QLatin1Char('/');
            out += fixed > 0 ? QString::number(d) : digitsInto(denominator, d, true).trimmed();
            continue;
        }
        if (i < after)
            continue;
        if (t[i].kind == Token::Literal || t[i].kind == Token::Percent)
            out += t[i].text;
    }
    return out;
}

QString formatNumber(const Section &s, double value, bool absolute)
{
    const bool negative = value < 0 && !absolute;
    double a = std::fabs(value);
    for (int i = 0; i < s.percent; ++i)
        a *= 100;
    for (int i = 0; i < s.scale; ++i)
        a /= 1000;
    const std::vector<Token> &t = s.tokens;
    bool fraction = false, exponent = false;
    for (const Token &k : t) {
        fraction |= k.kind == Token::Slash;
        exponent |= k.kind == Token::Exponent;
    }
    if (fraction)
        return formatFraction(s, a, negative);
    // The placeholders of the whole part, the decimals and the exponent.
    std::vector<const Token *> whole, decimals, power;
    int part = 0; // 0 whole, 1 decimals, 2 exponent
    for (const Token &k : t) {
        if (k.kind == Token::Point && part == 0)
            part = 1;
        else if (k.kind == Token::Exponent)
            part = 2;
        else if (k.kind == Token::Digit)
            (part == 0 ? whole : part == 1 ? decimals : power).push_back(&k);
    }
    int exponentValue = 0;
    if (exponent && a != 0) {
        const int wholeCount = std::max<int>(1, int(whole.size()));
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.14e", a);
        const int e = std::atoi(std::strchr(buffer, 'e') + 1);
        bool engineering = false;
        for (const Token *k : whole)
            engineering |= k->width == '#';
        if (engineering && wholeCount > 1)
            exponentValue = int(std::floor(double(e) / wholeCount)) * wholeCount;
        else
            exponentValue = e - (wholeCount - 1);
        a = a / std::pow(10.0, exponentValue);
        Decimal probe = roundDecimal(a, int(decimals.size()));
        if (!engineering && probe.whole.size() > wholeCount) {
            ++exponentValue;
            a /= 10;
        }
    }
    const Decimal rounded = roundDecimal(a, int(decimals.size()));
    std::vector<QString> wholeText;
    fillWhole(whole, rounded.whole, s.grouping, wholeText);
    // Decimals: trailing zeros of '#' dropped, of '?' spaces.
    std::vector<QString> decimalText(decimals.size());
    bool trimming = true;
    for (int i = int(decimals.size()) - 1; i >= 0; --i) {
        const char digit = rounded.fraction.at(i);
        const int holder = decimals[size_t(i)]->width;
        if (trimming && digit == '0' && holder == '#')
            decimalText[size_t(i)] = QString();
        else if (trimming && digit == '0' && holder == '?')
            decimalText[size_t(i)] = QStringLiteral(" ");
        else {
            trimming = false;
            decimalText[size_t(i)] = QChar::fromLatin1(digit);
        }
    }
    QString powerText;
    if (exponent) {
        std::vector<QString> parts;
        fillWhole(power, exponentValue == 0 ? QByteArray() : QByteArray::number(std::abs(exponentValue)), false, parts);
        for (const QString &p : parts)
            powerText += p;
    }
    // What rounds to zero shows no sign.
    const bool zero = rounded.whole.isEmpty() && rounded.fraction.count('0') == rounded.fraction.size();
    QString out = negative && !zero ? QStringLiteral("-") : QString();
    size_t w = 0, d = 0;
    part = 0;
    for (const Token &k : t) {
        switch (k.kind) {
        case Token::Digit:
            if (part == 0)
                out += wholeText[w++];
            else if (part == 1)
                out += decimalText[d++];
            break;
        case Token::Point:
            if (part == 0) {
                part = 1;
                out += QLatin1Char('.');
            } else {
                out += QLatin1Char('.');
            }
            break;
        case Token::Exponent:
            part = 2;
            out += QLatin1Char('E');
            out += exponentValue < 0 ? QStringLiteral("-") : k.width ? QStringLiteral("+") : QString();
            out += powerText;
            break;
        case Token::General:
            out += generalNumber(std::fabs(value));
            break;
        case Token::Text:
            break;
        default:
            out += k.text;
            break;
        }
    }
    return out;
}

bool meets(const Section &s, double v)
{
    switch (s.op) {
    case '<': return v < s.operand;
    case '>': return v > s.operand;
    case '=': return v == s.operand;
    case 'l': return v <= s.operand;
    case 'g': return v >= s.operand;
    case 'n': return v != s.operand;
    default: return true;
    }
}

} // namespace

NumberFormat::NumberFormat() : NumberFormat(QStringLiteral("General")) {}

NumberFormat::NumberFormat(const QString &code)
{
    QString current;
    QStringList parts;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < code.size()) {
            current += c;
            current += code.at(++i);
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    for (int i = 0; i < parts.size() && i < 4; ++i)
        sections_.push_back(parseSection(parts.at(i)));
    if (sections_.size() > 1 && (sections_.back().text || sections_.size() == 4))
        textSection_ = int(sections_.size()) - 1;
    else if (sections_.size() == 1 && sections_.front().text)
        textSection_ = 0;
}

QString NumberFormat::builtInCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("$#,##0_);($#,##0)");
    case 6: return QStringLiteral("$#,##0_);[Red]($#,##0)");
    case 7: return QStringLiteral("$#,##0.00_);($#,##0.00)");
    case 8: return QStringLiteral("$#,##0.00_);[Red]($#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ??/??");
    // 14 and 22 follow the system's short date; this is the US English one
    case 14: return QStringLiteral("m/d/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41: return QStringLiteral("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

bool NumberFormat::isGeneral() const
{
    return sections_.size() == 1 && sections_.front().tokens.size() == 1
           && sections_.front().tokens.front().kind == Token::General;
}

bool NumberFormat::showsDate() const
{
    return !sections_.empty() && sections_.front().date;
}

bool NumberFormat::showsTime() const
{
    return !sections_.empty() && sections_.front().time;
}

bool NumberFormat::isPercent() const
{
    return !sections_.empty() && sections_.front().percent > 0 && !sections_.front().date && !sections_.front().time;
}

const NumberFormat::Section *NumberFormat::sectionFor(double value, bool *absolute) const
{
    *absolute = false;
    const int numbers = textSection_ >= 0 ? textSection_ : int(sections_.size());
    if (numbers == 0)
        return nullptr;
    bool conditional = false;
    for (int i = 0; i < numbers && i < 2; ++i)
        conditional |= sections_[size_t(i)].hasCondition;
    if (conditional) {
        for (int i = 0; i < numbers; ++i) {
            const Section &s = sections_[size_t(i)];
            if (!s.hasCondition || meets(s, value)) {
                // a section for values below something writes its own
                // sign, and so does the second when it has no condition
                *absolute = value < 0
                            && (s.hasCondition ? (s.op == '<' || s.op == 'l') && s.operand <= 0 : i == 1);
                return &s;
            }
        }
        return &sections_.front();
    }
    if (numbers == 1 || (value > 0) || (value == 0 && numbers == 2))
        return &sections_.front();
    if (value < 0) {
        *absolute = true;
        return &sections_[1];
    }
    if (value == 0)
        return &sections_[2];
    return &sections_.front();
}

QString NumberFormat::format(double value, bool date1904) const
{
    if (!std::isfinite(value))
        return generalNumber(value);
    bool absolute = false;
    const Section *s = sectionFor(value, &absolute);
    if (!s)
        return generalNumber(value);
    if (s->date || s->time) {
        bool ok = false;
        const QString text = formatDate(*s, value, date1904, &ok);
        return ok ? text : generalNumber(value);
    }
    if (s->tokens.size() == 1 && s->tokens.front().kind == Token::General)
        return generalNumber(absolute ? std::fabs(value) : value);
    return formatNumber(*s, value, absolute);
}

QString NumberFormat::formatText(const QString &text) const
{
    if (textSection_ < 0)
        return text;
    QString out;
    for (const Token &k : sections_[size_t(textSection_)].tokens) {
        if (k.kind == Token::Text)
            out += text;
        else if (k.kind == Token::Literal)
            out += k.text;
    }
    return out;
}

QString generalNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    // 15 significant digits, what the sheet keeps of a number, without the
    // noise of binary fractions: 2809.7999999999993 is 2809.8.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    QString out;
    if (exponent >= 15 || exponent < -9) {
        QString mantissa = QString::fromLatin1(buffer, int(std::strchr(buffer, 'e') - buffer));
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
        out = mantissa + QStringLiteral("E%1%2").arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    } else {
        const Decimal d = roundDecimal(std::fabs(value), std::max(0, 14 - exponent));
        QByteArray fraction = d.fraction;
        while (fraction.endsWith('0'))
            fraction.chop(1);
        out = QString::fromLatin1(d.whole.isEmpty() ? QByteArray("0") : d.whole);
        if (!fraction.isEmpty())
            out += QLatin1Char('.') + QString::fromLatin1(fraction);
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}

} // namespace xlsx
