/*
 * Turns list and note numbers into text. formatNumber maps a w:numFmt name and a value to text,
 * levelLabel fills a level's %1..%9 template from counters, and bulletText maps symbol-font bullet
 * codes. Lists::next holds the state: it resolves a w:num to its levels with overrides applied,
 * advances counters shared by every instance of the same abstract list, and clears deeper levels
 * by their restart rules. It then builds the label. Calls to next must come in reading order,
 * because counters_ and started_ persist between calls.
 */
#include "numbering.h"

#include "symbol_fonts.h"

#include <limits>

namespace DocxNumbering {

namespace {

QString roman(int n, bool upper)
{
    // Word writes numbers past 3999 in decimal.
    if (n <= 0 || n > 3999)
        return QString::number(n);
    // Greedy subtraction, largest value first. For example 1994 gives m, cm, xc, iv, that is
    // "mcmxciv".
    static const struct { int value; const char *text; } steps[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"},
    };
    QString out;
    for (const auto &s : steps) {
        for (; n >= s.value; n -= s.value)
            out += QLatin1String(s.text);
    }
    return upper ? out.toUpper() : out;
}

// a..z, then aa..zz, aaa..: Word repeats the letter rather than counting in base 26.
QString letters(int n, bool upper)
{
    if (n <= 0)
        return QString::number(n);
    // For example, n = 28 gives repeat 2 and letter index 27 % 26 = 1, so "bb".
    const int repeat = (n - 1) / 26 + 1;
    // Past 2600 the number is written in decimal, which bounds the length of the string.
    if (repeat > 100)
        return QString::number(n);
    const QChar letter = QChar((upper ? 'A' : 'a') + (n - 1) % 26);
    return QString(repeat, letter);
}

QString ordinalSuffix(int n)
{
    // 11, 12 and 13 (also 111, 112 and so on) take "th", while 21, 22 and 23 take st, nd and rd.
    // Callers pass only n >= 0.
    const int lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QStringLiteral("th");
    switch (n % 10) {
    case 1: return QStringLiteral("st");
    case 2: return QStringLiteral("nd");
    case 3: return QStringLiteral("rd");
    default: return QStringLiteral("th");
    }
}

// kOnes is indexed 0..19. kTens is indexed by the tens digit; its first two entries are never
// used, since numbers under 20 come from kOnes.
const char *const kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                             "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                             "seventeen", "eighteen", "nineteen"};
const char *const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// English words for 0..9999, as Word's cardinalText writes them ("twenty-one").
QString cardinalWords(int n)
{
    // Precondition: 0..9999. The thousands digit indexes kOnes directly. For example, 2021 gives
    // "two thousand", then 21 gives "twenty-one", with no "and" between.
    QString out;
    auto add = [&out](const QString &part) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += part;
    };
    if (n >= 1000) {
        add(QLatin1String(kOnes[n / 1000]) + QStringLiteral(" thousand"));
        n %= 1000;
        if (n == 0)
            return out;
    }
    if (n >= 100) {
        add(QLatin1String(kOnes[n / 100]) + QStringLiteral(" hundred"));
        n %= 100;
        if (n == 0)
            return out;
    }
    if (n < 20) {
        add(QLatin1String(kOnes[n]));
    } else {
        QString tens = QLatin1String(kTens[n / 10]);
        if (n % 10)
            tens += QLatin1Char('-') + QLatin1String(kOnes[n % 10]);
        add(tens);
    }
    return out;
}

QString ordinalWords(int n)
{
    // The last word takes the ordinal form: "twenty-first", "one hundredth".
    static const struct { const char *cardinal; const char *ordinal; } irregular[] = {
        {"one", "first"},   {"two", "second"}, {"three", "third"}, {"five", "fifth"},
        {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"},
    };
    QString words = cardinalWords(n);
    int start = words.size();
    // Walks back to the last space or hyphen. "twenty-one" splits into "twenty-" and "one", which
    // becomes "twenty-first".
    while (start > 0 && words.at(start - 1) != QLatin1Char(' ') && words.at(start - 1) != QLatin1Char('-'))
        --start;
    const QString last = words.mid(start);
    words.truncate(start);
    for (const auto &i : irregular) {
        if (last == QLatin1String(i.cardinal))
            return words + QLatin1String(i.ordinal);
    }
    // For example, "twenty" becomes "twentieth". Any other last word, such as "four" or "hundred",
    // just takes "th".
    if (last.endsWith(QLatin1Char('y')))
        return words + last.left(last.size() - 1) + QStringLiteral("ieth");
    return words + last + QStringLiteral("th");
}

QString capitalised(QString s)
{
    // Only the first character is raised, so "twenty-one" becomes "Twenty-one".
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

// *, †, ‡, §, then each doubled, tripled...
QString chicago(int n)
{
    if (n <= 0)
        return QString::number(n);
    static const QChar marks[] = {QChar(0x002A), QChar(0x2020), QChar(0x2021), QChar(0x00A7)};
    // For example, n = 6 gives repeat 2 and mark index 1, so the mark is doubled.
    const int repeat = (n - 1) / 4 + 1;
    if (repeat > 100)
        return QString::number(n);
    return QString(repeat, marks[(n - 1) % 4]);
}

} // namespace

// Names are compared in turn. A known name whose value is out of its range, and any unknown name,
// falls through to plain decimal.
QString formatNumber(const QString &format, int n)
{
    if (format == QLatin1String("none") || format == QLatin1String("bullet"))
        return QString();
    if (format == QLatin1String("lowerLetter"))
        return letters(n, false);
    if (format == QLatin1String("upperLetter"))
        return letters(n, true);
    if (format == QLatin1String("lowerRoman"))
        return roman(n, false);
    if (format == QLatin1String("upperRoman"))
        return roman(n, true);
    if (format == QLatin1String("decimalZero"))
        return n >= 0 && n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
    if (format == QLatin1String("ordinal"))
        return n >= 0 ? QString::number(n) + ordinalSuffix(n) : QString::number(n);
    if (format == QLatin1String("cardinalText"))
        return n >= 0 && n < 10000 ? capitalised(cardinalWords(n)) : QString::number(n);
    if (format == QLatin1String("ordinalText"))
        return n > 0 && n < 10000 ? capitalised(ordinalWords(n)) : QString::number(n);
    if (format == QLatin1String("chicago"))
        return chicago(n);
    // The values 1..20 map to consecutive code points from each base. Outside that range, the
    // enclosed formats fall back to decimal.
    if (format == QLatin1String("decimalEnclosedCircle") && n >= 1 && n <= 20)
        return QChar(0x2460 + n - 1);
    if (format == QLatin1String("decimalEnclosedParen") && n >= 1 && n <= 20)
        return QChar(0x2474 + n - 1);
    if (format == QLatin1String("decimalEnclosedFullstop") && n >= 1 && n <= 20)
        return QChar(0x2488 + n - 1);
    return QString::number(n);
}

QString bulletText(const QString &lvlText, const QString &font)
{
    const SymbolFont symbolFont = symbolFontNamed(font);
    QString out;
    for (const QChar c : lvlText) {
        const uint u = c.unicode();
        const bool privateUse = u >= 0xE000 && u <= 0xF8FF;
        // In a symbol font, both the 8-bit code and its 0xF0xx private-use form are looked up.
        // Anything the font table does not map becomes U+2022.
        if (symbolFont != SymbolFont::None && ((u >= 0x20 && u <= 0xFF) || (u >= 0xF020 && u <= 0xF0FF))) {
            const QString mapped = symbolFontCharacter(symbolFont, u);
            out += mapped.isEmpty() ? QString(QChar(0x2022)) : mapped;
        } else if (privateUse) {
            out += QChar(0x2022); // a bullet all the same
        } else {
            out += c;
        }
    }
    return out;
}

QString levelLabel(const Levels &levels, const std::array<int, kLevels> &counters, int level)
{
    if (level < 0 || level >= kLevels)
        return QString();
    const Level &l = levels[size_t(level)];
    // A bullet level shows its text as mapped, with no number substitution.
    if (l.format == QLatin1String("bullet"))
        return bulletText(l.text, l.font);
    QString out;
    const QString &text = l.text;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1')
            && text.at(i + 1) <= QLatin1Char('9')) {
            // The digit is 1..9, so referenced is 0..8 and always inside levels and counters. A %
            // that is not followed by such a digit is copied as it stands.
            const int referenced = text.at(i + 1).unicode() - '1';
            const Level &r = levels[size_t(referenced)];
            // Legal numbering writes the numbers of every level in decimal,
            // but leaves a level with no number without one.
            const bool decimal = l.legal && r.format != QLatin1String("none");
            out += formatNumber(decimal ? QStringLiteral("decimal") : r.format, counters[size_t(referenced)]);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<int> Lists::levelOfStyle(int numId, const QString &style) const
{
    // Returns the first of the nine levels whose w:pStyle equals style. An empty style matches
    // none.
    const auto instance = instances.find(numId);
    if (instance == instances.end())
        return std::nullopt;
    const auto abstract = abstracts.find(instance->second.abstractId);
    if (abstract == abstracts.end())
        return std::nullopt;
    for (int i = 0; i < kLevels; ++i) {
        if (!style.isEmpty() && abstract->second[size_t(i)].style == style)
            return i;
    }
    return std::nullopt;
}

const Levels *Lists::levelsOf(int numId, Levels &scratch) const
{
    const auto instance = instances.find(numId);
    if (instance == instances.end())
        return nullptr;
    const auto abstract = abstracts.find(instance->second.abstractId);
    if (abstract == abstracts.end())
        return nullptr;
    // Without overrides, the abstract list's own levels are returned, with no copy.
    if (instance->second.levelOverrides.empty() && instance->second.startOverrides.empty())
        return &abstract->second;
    // Whole-level overrides go in first, then start overrides on top of them. The returned pointer
    // may point into scratch, so the caller must keep scratch alive while using it.
    scratch = abstract->second;
    for (const auto &o : instance->second.levelOverrides)
        scratch[size_t(o.first)] = o.second;
    for (const auto &o : instance->second.startOverrides)
        scratch[size_t(o.first)].start = o.second;
    return &scratch;
}

QString Lists::next(int numId, int level, QString *format)
{
    if (level < 0 || level >= kLevels)
        return QString();
    Levels scratch;
    const Levels *levels = levelsOf(numId, scratch);
    if (!levels)
        return QString();
    // at() cannot throw here, since levelsOf has already found numId.
    const Instance &instance = instances.at(numId);

    // The lists of one abstract list share its counters, as in Word and
    // LibreOffice. A list that overrides levels (w:startOverride, or a level
    // whole) restarts at its first paragraph, and only at that paragraph's
    // level: a nested list of its own, first used at level 1, must not reset
    // the outer list's level 0. Its other levels take its own start values
    // whenever they start again (after a higher level), as any list's do.
    Counters &c = counters_[instance.abstractId];
    const size_t l = size_t(level);
    // started_.insert succeeds only on the list's first call, whatever its level. A later
    // paragraph at an overridden level therefore never restarts it.
    if ((!instance.startOverrides.empty() || !instance.levelOverrides.empty()) && started_.insert(numId).second
        && (instance.startOverrides.count(level) || instance.levelOverrides.count(level)))
        c.used[l] = false;

    // A damaged start near the top of int must not overflow.
    c.value[l] = !c.used[l] ? (*levels)[l].start
        : c.value[l] < std::numeric_limits<int>::max() ? c.value[l] + 1 : c.value[l];
    c.used[l] = true;
    for (size_t deeper = l + 1; deeper < size_t(kLevels); ++deeper) {
        const int restart = (*levels)[deeper].restart;
        // By default a level starts again after any higher one; w:lvlRestart
        // names the lowest level (1-based) whose use restarts it, 0 for never.
        if (restart < 0 || (restart > 0 && level < restart))
            c.used[deeper] = false;
    }
    std::array<int, kLevels> shown{};
    // A level not yet used shows its start value. So the first "%1.%2." paragraph at level 1, with
    // no level 0 before it, shows both starts.
    for (size_t i = 0; i < size_t(kLevels); ++i)
        shown[i] = c.used[i] ? c.value[i] : (*levels)[i].start;

    const QString label = levelLabel(*levels, shown, level);
    if (format)
        *format = (*levels)[l].format;
    // The counter has already advanced, but the paragraph shows no label and no suffix.
    if (label.trimmed().isEmpty()) // a blank bullet: a paragraph continuing an item
        return QString();
    switch ((*levels)[l].suffix) {
    case Level::Suffix::Nothing:
        return label;
    case Level::Suffix::Tab: // a tab stop's gap reads as one space
    case Level::Suffix::Space:
        break;
    }
    return label + QLatin1Char(' ');
}

} // namespace DocxNumbering
