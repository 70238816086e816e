#pragma once

// List and note numbers of a Word document as Word shows them: the number
// formats, the label of a list level, and the counters of the lists. Pure
// logic over values the DOCX reader has parsed; no XML here.

#include <array>
#include <map>
#include <optional>
#include <set>

#include <QString>

namespace DocxNumbering {

// n in a w:numFmt ("decimal", "lowerRoman", "ordinal", "chicago", ...).
// Formats we do not know fall back to decimal; "none" gives nothing.
QString formatNumber(const QString &format, int n);

constexpr int kLevels = 9;

struct Level {
    int start = 1;
    QString format = QStringLiteral("decimal");
    QString text;          // w:lvlText, with %1..%9
    QString font;          // of the label (w:rPr/w:rFonts), for bullets in symbol fonts
    QString style;         // w:pStyle: the paragraph style this level belongs to
    int restart = -1;      // w:lvlRestart: -1 none given, 0 never, n after level n (1-based)
    bool legal = false;    // w:isLgl: every number in decimal
    enum class Suffix { Tab, Space, Nothing } suffix = Suffix::Tab;
};

using Levels = std::array<Level, kLevels>;

// The label of level `level` given the current counter of every level, without
// the suffix: "%1.%2." with counters 1, 3 gives "1.3.".
QString levelLabel(const Levels &levels, const std::array<int, kLevels> &counters, int level);

// The text a bullet level shows, its private-use symbol-font code mapped to
// Unicode ("•" for codes we do not know).
QString bulletText(const QString &lvlText, const QString &font);

// One w:num: its abstract list and the levels it overrides.
struct Instance {
    int abstractId = -1;
    std::map<int, int> startOverrides;  // level -> w:startOverride
    std::map<int, Level> levelOverrides; // level -> a whole w:lvl inside w:lvlOverride
};

// The lists of one document and their counters, advanced paragraph by
// paragraph in reading order.
class Lists {
public:
    std::map<int, Levels> abstracts;  // w:abstractNumId ->
    std::map<int, Instance> instances; // w:numId ->

    // The level of abstract list `abstractId` linked to a paragraph style, if any.
    std::optional<int> levelOfStyle(int numId, const QString &style) const;

    // The label, followed by its suffix, of the next paragraph numbered with
    // (numId, level); empty for no number. Advances the counters. *format,
    // when given, gets the level's w:numFmt ("decimal", "bullet", ...).
    QString next(int numId, int level, QString *format = nullptr);

private:
    struct Counters {
        std::array<int, kLevels> value{};
        std::array<bool, kLevels> used{};
    };
    const Levels *levelsOf(int numId, Levels &scratch) const;
    std::map<int, Counters> counters_; // per abstract list
    std::set<int> started_;            // lists with overrides, once used
};

} // namespace DocxNumbering
