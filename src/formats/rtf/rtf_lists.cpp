/*
 * Builds Word's list tables as the parser reads them, then turns them into item labels. The parser
 * fills one List through beginList, beginLevel, the setters and endList, and one Override through
 * beginOverride and endOverride. Each end call stores the finished entry, a List by \listid and an
 * Override by \ls. For a paragraph, ordered() and next() go through level(): the \ls finds its
 * override, and the override finds its list. Counters live in the stored List, so every override
 * that names the same list advances the same numbers.
 */
#include "rtf_lists.h"

#include <algorithm>

#include "rtf_words.h"

namespace rtf {

namespace {

// At most 4096 lists and overrides each: past that, new ids are dropped, but ids already stored
// can still be redefined. Level text is capped at 64 characters.
constexpr size_t kMostLists = 1 << 12;
constexpr int kMostLevelText = 64;

// Formats a counter in a level's format. DecimalZero pads below 10, so 7 gives "07". Ordinal and
// unknown formats fall to plain decimal.
QString number(int format, int n)
{
    switch (format) {
    case ListTable::UpperRoman: return noteMark(UpperRoman, n);
    case ListTable::LowerRoman: return noteMark(LowerRoman, n);
    case ListTable::UpperLetter: return noteMark(UpperAlpha, n);
    case ListTable::LowerLetter: return noteMark(LowerAlpha, n);
    case ListTable::DecimalZero: return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    default: return QString::number(n);
    }
}

} // namespace

void ListTable::beginList()
{
    // A list without \listid is stored under 0.
    reading_ = List();
    listId_ = 0;
    inLevel_ = false;
}

void ListTable::beginLevel()
{
    // While inLevel_ is false, every level setter does nothing until the next beginLevel.
    if (reading_.levels.size() < size_t(kLevels)) {
        reading_.levels.emplace_back();
        inLevel_ = true;
    } else {
        inLevel_ = false; // a tenth level is no level of Word's
    }
}

void ListTable::setFormat(int nfc)
{
    if (inLevel_)
        reading_.levels.back().format = nfc;
}

void ListTable::setStart(int start)
{
    if (inLevel_)
        reading_.levels.back().start = qBound(0, start, 1 << 20);
}

void ListTable::setNoRestart()
{
    if (inLevel_)
        reading_.levels.back().restart = false;
}

void ListTable::appendLevelText(const QString &text)
{
    if (inLevel_) {
        QString &t = reading_.levels.back().text;
        // Appends only what still fits, so a level text never passes 64 characters.
        t += text.left(kMostLevelText - t.size());
    }
}

void ListTable::setLevelFont(SymbolFont font)
{
    if (inLevel_)
        reading_.levels.back().font = font;
}

void ListTable::endList()
{
    // When the same id is stored again, the later definition replaces the earlier.
    if (lists_.size() < kMostLists || lists_.count(listId_))
        lists_[listId_] = reading_;
    reading_ = List();
    inLevel_ = false;
}

void ListTable::beginOverride()
{
    // overrideLevel_ starts at -1, so the first \lfolevel brings it to 0.
    override_ = Override();
    overrideList_ = overrideNumber_ = 0;
    overrideLevel_ = -1;
}

void ListTable::setOverrideStart(int start)
{
    // Starts for override levels past the ninth are ignored.
    if (overrideLevel_ >= 0 && overrideLevel_ < kLevels)
        override_.starts[overrideLevel_] = qBound(0, start, 1 << 20);
}

void ListTable::endOverride()
{
    override_.list = overrideList_;
    // An override without a positive \ls is dropped.
    if (overrideNumber_ > 0 && (overrides_.size() < kMostLists || overrides_.count(overrideNumber_)))
        overrides_[overrideNumber_] = override_;
    override_ = Override();
}

const ListTable::Level *ListTable::level(int ls, int lvl) const
{
    // Returns null at any missing link: an unknown \ls, an unknown list, or a level outside the
    // list's levels.
    const auto o = overrides_.find(ls);
    if (o == overrides_.end())
        return nullptr;
    const auto l = lists_.find(o->second.list);
    if (l == lists_.end() || lvl < 0 || lvl >= int(l->second.levels.size()))
        return nullptr;
    return &l->second.levels[size_t(lvl)];
}

int ListTable::ordered(int ls, int lvl) const
{
    const Level *l = level(ls, lvl);
    if (!l)
        return -1;
    return l->format == Bullet || l->format == NoNumber ? 0 : 1;
}

QString ListTable::next(int ls, int lvl)
{
    const Level *at = level(ls, lvl);
    if (!at)
        return QString();
    // level() found both entries, so these lookups insert nothing. The references are non-const
    // because the counters are advanced through them.
    Override &o = overrides_[ls];
    List &list = lists_[o.list];
    if (!o.started) {
        // An override that sets a level's start begins the list again there.
        o.started = true;
        // Each start s sets the count to s-1 and marks it counted, so the next increment shows s:
        // a start of 5 gives a count of 4, and the item shows 5. This happens once per override.
        for (const auto &s : o.starts) {
            list.counts[s.first] = s.second - 1;
            list.counted[s.first] = true;
        }
    }
    if (at->format != Bullet && at->format != NoNumber) {
        // A level's first item shows its start; every later item adds one.
        list.counts[lvl] = list.counted[lvl] ? list.counts[lvl] + 1 : at->start;
        list.counted[lvl] = true;
    }
    // Deeper levels marked uncounted begin again at their start. Levels with \levelnorestart keep
    // counting.
    for (int d = lvl + 1; d < int(list.levels.size()); ++d) {
        if (list.levels[size_t(d)].restart)
            list.counted[d] = false;
    }
    // The level text: its first character is its length; a character
    // below 9 stands for that level's number.
    QString text;
    if (!at->text.isEmpty()) {
        // The length is clamped to the characters present: "\x02\x00." gives "\x00.".
        const int length = qMin(int(at->text.at(0).unicode()), at->text.size() - 1);
        text = at->text.mid(1, length);
    } else if (at->format != Bullet && at->format != NoNumber) {
        // A numbered level with no level text shows its own number and a stop, so level 0 with
        // count 3 gives "3.".
        text = QString(QChar(char16_t(lvl))) + QLatin1Char('.');
    }
    QString label;
    for (const QChar c : qAsConst(text)) {
        const ushort u = c.unicode();
        // A placeholder naming a level the list lacks uses the current level's format and start. A
        // bullet or unnumbered level adds nothing.
        if (u < ListTable::kLevels) {
            const Level &of = u < list.levels.size() ? list.levels[u] : *at;
            if (of.format == NoNumber || of.format == Bullet)
                continue;
            label += number(of.format, list.counted[u] ? list.counts[u] : of.start);
        } else if (u < 0x20) {
            continue;
        } else if (at->font != SymbolFont::None && (u <= 0xFF || (u >= 0xF020 && u <= 0xF0FF))) {
            label += symbolFontCharacter(at->font, u);
        } else if (u >= 0xF020 && u <= 0xF0FF) {
            // A symbol font's code without its font: Symbol's, as Word's bullets are.
            label += symbolFontCharacter(SymbolFont::Symbol, u);
        } else {
            label += c;
        }
    }
    label = label.trimmed();
    // An empty label gives "• " for a bullet level, and nothing otherwise.
    if (label.isEmpty())
        return at->format == Bullet ? QStringLiteral("\u2022 ") : QString();
    if (label == QStringLiteral("\u00B7"))
        label = QStringLiteral("\u2022"); // Symbol's bullet read as the code page's middle dot
    // Every label ends with one space, as in "3. ".
    return label + QLatin1Char(' ');
}

} // namespace rtf
