#pragma once

// Word's list tables (\listtable, \listoverridetable): each list's levels
// with their number format, start and level text, and the overrides that
// paragraphs name by \lsN. A list paragraph's label is made from them where
// the file gives no \listtext, and whether it is numbered where it does.

#include <map>
#include <vector>

#include <QString>

#include "symbol_fonts.h"

namespace rtf {

class ListTable {
public:
    static constexpr int kLevels = 9;

    // What \levelnfc says: a level's number format.
    enum Format { Decimal = 0, UpperRoman = 1, LowerRoman = 2, UpperLetter = 3, LowerLetter = 4, Ordinal = 5,
                  DecimalZero = 22, Bullet = 23, NoNumber = 255 };

    // Reading \listtable: a \list's levels, in order, then its \listid.
    void beginList();
    void beginLevel();
    void setFormat(int nfc);
    void setStart(int start);
    void setNoRestart();
    void appendLevelText(const QString &text);
    // The level's font, for a bullet drawn from Symbol or Wingdings.
    void setLevelFont(SymbolFont font);
    void setListId(int id) { listId_ = id; }
    void endList();

    // Reading \listoverridetable: an override's \listid, \ls and its levels' new starts.
    void beginOverride();
    void setOverrideList(int id) { overrideList_ = id; }
    void setOverrideNumber(int ls) { overrideNumber_ = ls; }
    void beginOverrideLevel() { ++overrideLevel_; }
    void setOverrideStart(int start);
    void endOverride();

    bool knows(int ls) const { return overrides_.count(ls) != 0; }
    // 1 for a numbered level, 0 for a bullet or an unnumbered one, -1 when no list is known.
    int ordered(int ls, int level) const;
    // The next item's label at level of the list that ls names ("3. ",
    // "b) ", "• "), its counters advanced; empty for a level without a label.
    QString next(int ls, int level);

private:
    struct Level {
        int format = Decimal;
        int start = 1;
        bool restart = true; // \levelnorestart: deeper items do not begin again
        QString text;        // \leveltext: its length, then characters; \'00..\'08 stand for levels' numbers
        SymbolFont font = SymbolFont::None;
    };
    struct List {
        std::vector<Level> levels;
        int counts[kLevels] = {};
        bool counted[kLevels] = {};
    };
    struct Override {
        int list = 0;
        std::map<int, int> starts; // level -> start, for the override's first item
        bool started = false;
    };

    const Level *level(int ls, int level) const;

    std::map<int, List> lists_; // by \listid
    std::map<int, Override> overrides_; // by \ls
    List reading_;
    int listId_ = 0;
    bool inLevel_ = false;
    Override override_;
    int overrideList_ = 0, overrideNumber_ = 0, overrideLevel_ = -1;
};

} // namespace rtf
