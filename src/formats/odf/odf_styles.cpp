/*
 * Collects, from style elements given one start and one end at a time, the list styles, the
 * headings' outline style, the names of symbol-charset fonts, the bold and italic of text and
 * paragraph styles, and the parents of presentation styles. start() opens a list, a list level or
 * a text style by pointing openList_, openLevel_ or openText_ into the stored data, and later
 * child elements write into whatever is open. end() clears those pointers, so every start and end
 * must arrive in document order. The lookups walk parent chains, stopping after at most 16 hops,
 * and formatNumber turns a counter into a roman, letter or decimal label.
 */
#include "odf_styles.h"

#include <QStringList>

namespace odf {

namespace ns {
const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString draw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString presentation = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0");
const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString svg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString xlink = QStringLiteral("http://www.w3.org/1999/xlink");
const QString manifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
} // namespace ns

// Tests the element against each known kind in a fixed order, and the first match returns. A
// style:text-properties inside an open text style is therefore handled there and never reaches the
// list-level branches further down.
void Styles::start(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QStringRef name = xml.name();
    if (xml.namespaceUri() == ns::text && name == QLatin1String("list-style")) {
        // A second list style with the same name is reset and read again, so the last one wins.
        // The pointer stays valid while other entries are added, because std::map nodes do not
        // move on insert.
        openList_ = &lists_[a.value(ns::style, QStringLiteral("name")).toString()];
        *openList_ = ListStyle();
        return;
    }
    if (xml.namespaceUri() == ns::text && name == QLatin1String("outline-style")) {
        // Only one outline style is kept, and a later one replaces it. openList_ points into the
        // optional, so the level branches below fill it exactly as they fill a list style.
        outline_ = ListStyle();
        openList_ = &*outline_;
        return;
    }
    if (xml.namespaceUri() == ns::style && name == QLatin1String("font-face")) {
        // No more than 1000 font names are recorded; symbol fonts past that count are not
        // recognised by bullet().
        if (a.value(ns::style, QStringLiteral("font-charset")) == QLatin1String("x-symbol") && symbolFonts_.size() < 1000)
            symbolFonts_.insert(a.value(ns::style, QStringLiteral("name")).toString());
        return;
    }
    if (xml.namespaceUri() == ns::style && name == QLatin1String("style")) {
        const QStringRef family = a.value(ns::style, QStringLiteral("family"));
        if (family == QLatin1String("text") || family == QLatin1String("paragraph")) {
            // The key is "family/name", for example "paragraph/Heading"; resolve() builds the same
            // key to find it.
            openText_ = &texts_[family + QLatin1Char('/') + a.value(ns::style, QStringLiteral("name"))];
            *openText_ = TextStyle();
            openText_->parent = a.value(ns::style, QStringLiteral("parent-style-name")).toString();
        } else if (family == QLatin1String("presentation") && presentationParents_.size() < 100000) {
            presentationParents_[a.value(ns::style, QStringLiteral("name")).toString()] =
                a.value(ns::style, QStringLiteral("parent-style-name")).toString();
        }
        return;
    }
    if (openText_ && xml.namespaceUri() == ns::style && name == QLatin1String("text-properties")) {
        if (a.hasAttribute(ns::fo, QStringLiteral("font-weight"))) {
            const QStringRef w = a.value(ns::fo, QStringLiteral("font-weight"));
            // A numeric weight counts as bold from 600 up, so "700" is bold and "500" is not. A
            // word other than "bold", such as "normal", converts to 0 and so reads as not bold.
            openText_->bold = w == QLatin1String("bold") || w.toInt() >= 600;
        }
        if (a.hasAttribute(ns::fo, QStringLiteral("font-style")))
            openText_->italic = a.value(ns::fo, QStringLiteral("font-style")) != QLatin1String("normal");
        return;
    }
    // Every element handled below this point only means something inside an open list or outline
    // style.
    if (!openList_)
        return;
    const bool bullet = name == QLatin1String("list-level-style-bullet");
    const bool number = name == QLatin1String("list-level-style-number");
    if (xml.namespaceUri() == ns::text
        && (bullet || number || name == QLatin1String("list-level-style-image") || name == QLatin1String("outline-level-style"))) {
        const int level = a.value(ns::text, QStringLiteral("level")).toInt();
        // Levels run from 1 to 10, one per slot of ListStyle. A missing or out-of-range level
        // clears openLevel_, so that level's child properties are dropped instead of being written
        // into another level.
        if (level < 1 || level > int(openList_->levels.size())) {
            openLevel_ = nullptr;
            return;
        }
        openLevel_ = &openList_->levels[size_t(level - 1)];
        *openLevel_ = ListLevel();
        openLevel_->defined = true;
        openLevel_->bullet = bullet || name == QLatin1String("list-level-style-image");
        // An image bullet shows no character; the text form gives it the usual one.
        openLevel_->bulletChar = bullet ? a.value(ns::text, QStringLiteral("bullet-char")).toString()
                                        : QString(QChar(0x2022));
        openLevel_->format = a.value(ns::style, QStringLiteral("num-format")).toString();
        openLevel_->prefix = a.value(ns::style, QStringLiteral("num-prefix")).toString();
        openLevel_->suffix = a.value(ns::style, QStringLiteral("num-suffix")).toString();
        openLevel_->letterSync = a.value(ns::style, QStringLiteral("num-letter-sync")) == QLatin1String("true");
        bool ok = false;
        // start keeps its default of 1 unless the attribute parses as an integer.
        const int start = a.value(ns::text, QStringLiteral("start-value")).toInt(&ok);
        if (ok)
            openLevel_->start = start;
        const int shown = a.value(ns::text, QStringLiteral("display-levels")).toInt(&ok);
        if (ok)
            openLevel_->displayLevels = qBound(1, shown, level);
        return;
    }
    if (openLevel_ && name == QLatin1String("text-properties")) {
        // bullet() checks this font name against symbolFonts_.
        openLevel_->font = a.value(ns::style, QStringLiteral("font-name")).toString();
        return;
    }
    if (openLevel_ && name == QLatin1String("list-level-label-alignment")) {
        const QStringRef followed = a.value(ns::text, QStringLiteral("label-followed-by"));
        // Only "space" and "nothing" change the separator; "listtab" and any other value keep the
        // default single space.
        if (followed == QLatin1String("space"))
            openLevel_->separator = QStringLiteral(" ");
        else if (followed == QLatin1String("nothing"))
            openLevel_->separator.clear();
    }
}

// Matches by local name only, except for style:style. Closing a list also clears any level still
// open, so later elements cannot write into it.
void Styles::end(const QXmlStreamReader &xml)
{
    const QStringRef name = xml.name();
    if (name == QLatin1String("list-style") || name == QLatin1String("outline-style"))
        openList_ = nullptr, openLevel_ = nullptr;
    else if (name.startsWith(QLatin1String("list-level-style-")) || name == QLatin1String("outline-level-style"))
        openLevel_ = nullptr;
    else if (name == QLatin1String("style") && xml.namespaceUri() == ns::style)
        openText_ = nullptr;
}

const ListStyle *Styles::list(const QString &name) const
{
    const auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : &it->second;
}

QString Styles::bullet(const ListLevel &level) const
{
    const QString c = level.bulletChar;
    // A single character in U+F000..U+F0FF, or any character in a font declared with the x-symbol
    // charset, is replaced by the standard bullet, as is an empty bullet character.
    const bool privateUse = c.size() == 1 && c.at(0).unicode() >= 0xF000 && c.at(0).unicode() <= 0xF0FF;
    if (c.isEmpty() || privateUse || symbolFonts_.count(level.font))
        return QString(QChar(0x2022));
    return c;
}

// Follows the named style up its parents within one family and returns the first value that is
// set. An unknown name ends the walk with nothing, and the limit of 16 hops ends a chain that
// loops back on itself. Example: a paragraph style "Quote" with no bold, whose parent "Standard"
// says bold is false, resolves to false.
std::optional<bool> Styles::resolve(const QString &family, const QString &name,
                                    std::optional<bool> TextStyle::*property) const
{
    QString at = name;
    for (int hops = 0; hops < 16 && !at.isEmpty(); ++hops) { // a loop of parents ends
        const auto it = texts_.find(family + QLatin1Char('/') + at);
        if (it == texts_.end())
            return std::nullopt;
        if (it->second.*property)
            return it->second.*property;
        at = it->second.parent;
    }
    return std::nullopt;
}

// At each style in the chain, takes the text after the last dash and strips trailing digits, so
// "Default-outline2" gives "outline". If that text is one of the four classes it is returned;
// otherwise the walk moves to the parent. It stops at an unknown name, an empty parent or after 16
// hops.
QString Styles::presentationClass(const QString &styleName) const
{
    // A master's own styles are named after the class they style, the
    // master's name before a dash.
    static const char *const classes[] = {"title", "subtitle", "outline", "notes"};
    QString at = styleName;
    for (int hops = 0; hops < 16 && !at.isEmpty(); ++hops) {
        const int dash = at.lastIndexOf(QLatin1Char('-'));
        if (dash >= 0) {
            QString suffix = at.mid(dash + 1);
            while (!suffix.isEmpty() && suffix.back().isDigit()) // outline1 .. outline9
                suffix.chop(1);
            for (const char *c : classes) {
                if (suffix == QLatin1String(c))
                    return suffix;
            }
        }
        const auto it = presentationParents_.find(at);
        if (it == presentationParents_.end())
            break;
        at = it->second;
    }
    return QString();
}

namespace {

QString roman(int n)
{
    // Greedy subtraction from the largest value: 1994 becomes m, cm, xc, iv, giving "mcmxciv".
    // formatNumber only calls this for n in 1..3999.
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char *const digits[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    QString out;
    for (int i = 0; i < 13; ++i) {
        while (n >= values[i]) {
            out += QLatin1String(digits[i]);
            n -= values[i];
        }
    }
    return out;
}

// a..z, then aa, ab (or aa, bb when the letters go in step).
QString letters(int n, bool sync)
{
    if (sync)
        return QString((n - 1) / 26 + 1, QChar('a' + (n - 1) % 26));
    QString out;
    // Otherwise this is a base-26 count with no zero digit: n=28 puts 'b' (27%26 = 1) first, then
    // n becomes 27/26 = 1, which prepends 'a', giving "ab".
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar('a' + (n - 1) % 26));
    return out;
}

} // namespace

QString formatNumber(int n, const QString &format, bool letterSync)
{
    if (format.isEmpty())
        return QString();
    // Roman numerals are used only for 1..3999 and letters only for 1..26000. Numbers outside
    // those ranges, and any other format such as "1", become decimal digits.
    if (n >= 1 && n < 4000 && (format == QLatin1String("i") || format == QLatin1String("I")))
        return format == QLatin1String("I") ? roman(n).toUpper() : roman(n);
    if (n >= 1 && n <= 26 * 1000 && (format == QLatin1String("a") || format == QLatin1String("A")))
        return format == QLatin1String("A") ? letters(n, letterSync).toUpper() : letters(n, letterSync);
    return QString::number(n);
}

} // namespace odf
