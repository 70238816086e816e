/*
 * Turns one section of a spreadsheet number format code into a token list plus flags on the
 * Section. parseSection first scans the code one character at a time, handling quoted text,
 * escapes, bracketed currency, elapsed time and conditions, digit placeholders, date and time
 * letters, and literal characters. A second pass depends on whether any date or time token was
 * found. Date and time sections turn some m tokens into minutes and a point followed by zeros into
 * fractions of a second. Number sections settle each comma into grouping, scaling or a literal.
 * During the scan a pending comma is a Literal with width -1, and a token to be dropped is a
 * General with width -2.
 */
#include "number_format_parse.h"

namespace xlsx {

namespace {

using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

} // namespace

bool isDatePart(Token::Kind k)
{
    // True for any kind whose enumerator lies from Year to AmPm inclusive, so the answer follows
    // the declaration order of Token::Kind.
    return k >= Token::Year && k <= Token::AmPm;
}

Section parseSection(const QString &code)
{
    Section s;
    std::vector<Token> &t = s.tokens;
    // Extends the previous literal instead of adding a token, so that "ab" becomes one Literal
    // "ab". A pending comma (width -1) is never extended, which keeps each comma its own token
    // until the comma pass decides what it is.
    const auto literal = [&](const QString &text) {
        if (!t.empty() && t.back().kind == Token::Literal && t.back().width != -1)
            t.back().text += text;
        else
            t.push_back({Token::Literal, text, 0});
    };
    const int n = code.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        const QChar l = c.toLower();
        // Counts the consecutive characters from i that equal letter, ignoring case, and moves i
        // to the last of them so the loop's ++i continues after the run; "yyyy" gives width 4.
        const auto run = [&](QChar letter) {
            int j = i;
            while (j < n && code.at(j).toLower() == letter)
                ++j;
            const int width = j - i;
            i = j - 1;
            return width;
        };
        if (c == QLatin1Char('"')) {
            const int close = code.indexOf(QLatin1Char('"'), i + 1);
            // The quoted text becomes a literal without its quotes; an unclosed quote takes the
            // rest of the code and ends the scan.
            literal(code.mid(i + 1, (close < 0 ? n : close) - i - 1));
            i = close < 0 ? n : close;
        } else if (c == QLatin1Char('\\')) {
            // A backslash shows the next character as it is; a trailing backslash adds nothing.
            if (i + 1 < n)
                literal(code.at(++i));
        } else if (c == QLatin1Char('_')) {
            // The character after _ is skipped and shown as one space, so "_)" leaves " ".
            ++i;
            literal(QStringLiteral(" "));
        } else if (c == QLatin1Char('*')) {
            ++i; // a fill: as wide as the column, nothing of its own
        } else if (c == QLatin1Char('[')) {
            const int close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, (close < 0 ? n : close) - i - 1);
            // An unclosed bracket takes the rest of the code as its contents and ends the scan.
            i = close < 0 ? n : close;
            const QString lower = inside.toLower();
            if (inside.startsWith(QLatin1Char('$'))) {
                // [$€-407]: a currency symbol, then a locale
                const int dash = inside.indexOf(QLatin1Char('-'));
                // Keeps the text between the $ and the first dash, or everything after the $ when
                // there is no dash: "$abc-1" and "$abc" both give "abc".
                literal(inside.mid(1, dash < 0 ? -1 : dash - 1));
            } else if (!lower.isEmpty() && lower.count(lower.at(0)) == lower.size()
                       && QStringLiteral("hms").contains(lower.at(0))) {
                // A bracket holding one letter h, m or s, repeated any number of times, is an
                // elapsed-time token whose width is the letter count: "[hh]" gives ElapsedHours
                // with width 2.
                const Token::Kind k = lower.at(0) == QLatin1Char('h')   ? Token::ElapsedHours
                                      : lower.at(0) == QLatin1Char('m') ? Token::ElapsedMinutes
                                                                        : Token::ElapsedSeconds;
                t.push_back({k, QString(), int(lower.size())});
            } else if (lower.size() > 1 && QStringLiteral("<>=").contains(lower.at(0))) {
                // The condition is coded as one character: '<', '>' or '=' as written, 'l' for <=,
                // 'g' for >=, 'n' for <>. For example, "[>=100]" gives op 'g' with operand 100.
                int at = 1;
                char op = lower.at(0).toLatin1();
                if (lower.at(1) == QLatin1Char('=') && op != '=') {
                    op = op == '<' ? 'l' : 'g';
                    at = 2;
                } else if (op == '<' && lower.at(1) == QLatin1Char('>')) {
                    op = 'n';
                    at = 2;
                }
                bool ok = false;
                const double v = lower.mid(at).trimmed().toDouble(&ok);
                // If the rest does not parse as a number, the section keeps no condition, and the
                // bracket adds nothing.
                if (ok) {
                    s.hasCondition = true;
                    s.op = op;
                    s.operand = v;
                }
            }
            // colours ([Red], [Color 10]) and the rest show nothing
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            // The width holds the placeholder character itself ('0', '#' or '?'); later passes
            // compare it with '0' and turn it back into a character.
            t.push_back({Token::Digit, QString(), int(c.toLatin1())});
        } else if (c == QLatin1Char('.')) {
            t.push_back({Token::Point, QString(), 0});
        } else if (c == QLatin1Char('%')) {
            // Counts each % sign, so "0%%" gives 2.
            ++s.percent;
            t.push_back({Token::Percent, QStringLiteral("%"), 0});
        } else if (c == QLatin1Char(',')) {
            t.push_back({Token::Literal, QStringLiteral(","), -1}); // settled below
        } else if (c == QLatin1Char('@')) {
            s.text = true;
            t.push_back({Token::Text, QString(), 0});
        } else if (l == QLatin1Char('e') && i + 1 < n
                   && (code.at(i + 1) == QLatin1Char('+') || code.at(i + 1) == QLatin1Char('-'))) {
            // The sign is consumed with the E; the width is 1 for E+ and 0 for E-.
            t.push_back({Token::Exponent, QString(), code.at(i + 1) == QLatin1Char('+') ? 1 : 0});
            ++i;
        } else if (c == QLatin1Char('/')) {
            t.push_back({Token::Slash, QStringLiteral("/"), 0});
            // A slash followed by a digit from 1 to 9 takes the digits after it as a fixed
            // denominator: "?/16" gives Slash then Denominator "16", while "?/?" gives Slash only.
            if (i + 1 < n && code.at(i + 1) >= QLatin1Char('1') && code.at(i + 1) <= QLatin1Char('9')) {
                int j = i + 1;
                while (j < n && code.at(j).isDigit())
                    ++j;
                t.push_back({Token::Denominator, code.mid(i + 1, j - i - 1), 0});
                i = j - 1;
            }
        } else if (code.midRef(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            s.hasGeneral = true;
            t.push_back({Token::General, QString(), 0});
            // Skips the six letters after the G, because the match ignores case.
            i += 6;
        } else if (code.midRef(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // Keeps the text as written so its case can be reproduced; the width is the marker's
            // length.
            t.push_back({Token::AmPm, code.mid(i, 5), 5});
            s.twelveHour = true;
            i += 4;
        } else if (code.midRef(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            t.push_back({Token::AmPm, code.mid(i, 3), 3});
            s.twelveHour = true;
            i += 2;
        } else if (l == QLatin1Char('y')) {
            t.push_back({Token::Year, QString(), run(l)});
        } else if (l == QLatin1Char('m')) {
            t.push_back({Token::Month, QString(), run(l)});
        } else if (l == QLatin1Char('d')) {
            t.push_back({Token::Day, QString(), run(l)});
        } else if (l == QLatin1Char('h')) {
            t.push_back({Token::Hour, QString(), run(l)});
        } else if (l == QLatin1Char('s')) {
            t.push_back({Token::Second, QString(), run(l)});
        } else {
            // Any other character shows as itself, including letters without a meaning here,
            // spaces and signs.
            literal(QString(c));
        }
    }
    // The first classification: year, day or month marks a date, and any other date part marks a
    // time. Whether m means a month is settled below.
    for (const Token &k : t) {
        if (k.kind == Token::Year || k.kind == Token::Day || k.kind == Token::Month)
            s.date = true;
        else if (isDatePart(k.kind))
            s.time = true;
    }
    if (s.date || s.time) {
        // m beside hours or seconds is minutes; digits after the seconds'
        // point are its fractions.
        for (size_t i = 0; i < t.size(); ++i) {
            // Only m or mm can be minutes; mmm and longer always stay months.
            if (t[i].kind != Token::Month || t[i].width > 2)
                continue;
            Token::Kind before = Token::Literal, after = Token::Literal;
            // Walks back to the nearest date part; the j-- > 0 test lets an unsigned index reach 0
            // without wrapping.
            for (size_t j = i; j-- > 0;) {
                if (isDatePart(t[j].kind)) {
                    before = t[j].kind;
                    break;
                }
            }
            for (size_t j = i + 1; j < t.size(); ++j) {
                if (isDatePart(t[j].kind)) {
                    after = t[j].kind;
                    break;
                }
            }
            // "hh:mm" has Hour before, and "mm:ss" has Second after, so both become minutes;
            // "dd/mm" stays a month.
            if (before == Token::Hour || before == Token::ElapsedHours || after == Token::Second
                || after == Token::ElapsedSeconds) {
                t[i].kind = Token::Minute;
                s.time = true;
            }
        }
        // Recomputed because a section whose only month became minutes is no longer a date:
        // "mm:ss" ends with date false and time true.
        s.date = false;
        for (const Token &k : t) {
            if (k.kind == Token::Year || k.kind == Token::Day || k.kind == Token::Month)
                s.date = true;
        }
        std::vector<Token> merged;
        for (size_t i = 0; i < t.size(); ++i) {
            // A point followed by '0' placeholders becomes SubSecond, counting the zeros: "ss.00"
            // gives width 2. Other points and digits become literal characters, because there is
            // no number to place them in.
            if (t[i].kind == Token::Point && i + 1 < t.size() && t[i + 1].kind == Token::Digit
                && t[i + 1].width == '0') {
                int count = 0;
                while (i + 1 < t.size() && t[i + 1].kind == Token::Digit && t[i + 1].width == '0') {
                    ++count;
                    ++i;
                }
                merged.push_back({Token::SubSecond, QString(), count});
            } else if (t[i].kind == Token::Point) {
                merged.push_back({Token::Literal, QStringLiteral("."), 0});
            } else if (t[i].kind == Token::Digit) {
                merged.push_back({Token::Literal, QString(QChar(t[i].width)), 0});
            } else {
                merged.push_back(t[i]);
            }
        }
        t = std::move(merged);
        for (Token &k : t) {
            // Pending commas in a date section are plain literals; these are not merged with their
            // neighbours.
            if (k.kind == Token::Literal && k.width == -1)
                k.width = 0;
        }
        return s;
    }
    // A comma between digits groups thousands; after the last digit (of
    // the whole part) it divides by a thousand; elsewhere it is itself.
    bool pastPoint = false;
    // Commas are settled as runs: i is the first comma and j is the last in a row of consecutive
    // pending commas.
    for (size_t i = 0; i < t.size(); ++i) {
        // Once a point, exponent or slash has been seen, a comma between digits no longer groups.
        if (t[i].kind == Token::Point || t[i].kind == Token::Exponent || t[i].kind == Token::Slash)
            pastPoint = true;
        if (t[i].kind != Token::Literal || t[i].width != -1)
            continue;
        t[i].width = 0;
        size_t j = i;
        while (j + 1 < t.size() && t[j + 1].kind == Token::Literal && t[j + 1].width == -1)
            ++j;
        const bool digitBefore = i > 0 && t[i - 1].kind == Token::Digit;
        const bool digitAfter = j + 1 < t.size() && t[j + 1].kind == Token::Digit;
        // In "#,##0" the comma is between digits before the point, so it sets grouping. Only the
        // first comma of the run is dropped, and any others stay as literals.
        if (digitBefore && digitAfter && !pastPoint) {
            s.grouping = true;
            t[i].kind = Token::General; // removed below
            t[i].width = -2;
        } else if (digitBefore) {
            for (size_t k = i; k <= j; ++k) {
                ++s.scale;
                t[k].kind = Token::General;
                t[k].width = -2;
            }
        }
        // The rest of the run becomes plain literals. A run with no digit before it is left as
        // literal commas, because t[i] was already given width 0.
        for (size_t k = i + 1; k <= j; ++k) {
            if (t[k].width == -1)
                t[k].width = 0;
        }
        i = j;
    }
    std::vector<Token> kept;
    for (Token &k : t) {
        // Only the markers are dropped; a real General token has width 0 and stays.
        if (!(k.kind == Token::General && k.width == -2))
            kept.push_back(std::move(k));
    }
    t = std::move(kept);
    for (size_t i = 1; i < t.size(); ++i) {
        // Joins neighbouring literals now that the commas are settled, so "," followed by "x"
        // becomes ",x". The index steps back so that a third literal is also joined.
        if (t[i].kind == Token::Literal && t[i - 1].kind == Token::Literal) {
            t[i - 1].text += t[i].text;
            t.erase(t.begin() + long(i));
            --i;
        }
    }
    return s;
}

} // namespace xlsx
