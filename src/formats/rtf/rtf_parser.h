#pragma once

// One reading of an RTF document from its start: its groups, each with the
// state it was opened in, the font table and the stylesheet, into Output.
// The body is one reading; the footnotes and the endnotes each another, so
// that no note waits in memory for the body's end.

#include <map>
#include <vector>

#include <QIODevice>
#include <QString>

#include "symbol_fonts.h"
#include "rtf_codepages.h"
#include "rtf_lists.h"
#include "rtf_output.h"
#include "rtf_tokenizer.h"
#include "rtf_words.h"

namespace rtf {

enum class Pass { Body, Footnotes, Endnotes };

// Groups deeper than this are counted, their state not copied: a file of
// nothing but braces costs no memory. Word nests a few dozen at most.
constexpr size_t kMostDepth = 512;
constexpr int kMostTableDepth = 32;
constexpr int kMostLabel = 256;
constexpr int kMostInstruction = 4096;
constexpr int kMostName = 256;
constexpr size_t kMostEntries = 1 << 14; // fonts, styles
constexpr int kMostPendingBytes = 1 << 16;

// to with s after it, to at most most characters.
inline void append(QString &to, const QString &s, int most)
{
    if (to.size() < most)
        to += s.left(most - to.size());
}

// What the body's reading found of the notes, for the readings after it.
struct NoteCounts {
    int footnotes = 0;
    int endnotes = 0;
};

class Parser {
public:
    Parser(QIODevice &in, Output &out, Pass pass) : tokens_(in), out_(out), pass_(pass) {}

    // Reads to the end of the data, or to the end of the document's group.
    // Throws ExtractionError when it is no RTF.
    void read();

    const NoteCounts &notes() const { return counted_; }

private:
    enum class Dest { Body, Skip, FontTable, StyleSheet, StyleEntry, ListText, FieldInstruction, Numbering, NumberingText,
                      ListTable, LevelText, ListOverrides };

    struct State {
        Dest dest = Dest::Body;
        int font = -1;
        int assocFont = -1; // \af
        int uc = 1;
        bool bold = false;
        bool italic = false;
        bool deleted = false;
        bool note = false;       // in a note's group
        bool endnote = false;
        bool opensNote = false;  // this group is the note's
        bool opensInstruction = false;
        bool opensListText = false;
        bool opensList = false;     // a \list of the list table
        bool opensOverride = false; // a \listoverride
        bool intbl = false;
        int itap = 0;
        int outline = -1;
        int style = 0;
        int ilvl = 0;
        bool listed = false; // \ls: the paragraph is a list's, \ilvl its level
        int ls = 0;
        int li = 0;          // its left indent and its first line's, in twips
        int fi = 0;
        QString link;      // of a field's result
        QString fieldLink; // of the field this group is
    };

    struct Font {
        int charset = 0;
        int codePage = -1;
        QString name;
        SymbolFont symbol = SymbolFont::None;
    };

    void word(const Token &t);
    void symbol(char c);
    void byte(unsigned char b);
    void open();
    void close();
    void flushBytes();
    void put(const QString &text);
    void putChar(char32_t c);
    // Whether the text read now is this reading's; in a notes' reading, begins its note.
    bool emitting();
    Paragraph paragraph();
    void commitFont();
    void commitStyle();
    void endNoteGroup(const State &note);
    void skipGroup() { state().dest = Dest::Skip; }
    State &state() { return stack_.back(); }
    const State &state() const { return stack_.back(); }
    // The code page and symbol font of the current font, into lookedUp_.
    void lookUpFont();

    Tokenizer tokens_;
    Output &out_;
    const Pass pass_;
    CodePages codePages_;

    std::vector<State> stack_;
    int overflow_ = 0;     // groups past the depth cap, counted only
    int skipNesting_ = 0;  // groups inside a skipped one
    bool ignorable_ = false; // after \*
    int ucSkip_ = 0;       // fallback characters of a \u still to skip

    QByteArray bytes_;     // text bytes not yet decoded
    int bytesCodePage_ = 1252;
    SymbolFont bytesSymbol_ = SymbolFont::None;

    int ansi_ = 1252;
    int defaultFont_ = -1;
    std::map<int, Font> fonts_;
    struct LookedUp {
        int font = -2;
        int ansi = 0;
        size_t fonts = 0;
        int codePage = 1252;
        SymbolFont symbol = SymbolFont::None;
    } lookedUp_;
    int fontEntry_ = -1; // the font table's entry being read
    Font font_;
    std::map<int, int> styleHeadings_; // \sN -> heading level
    int styleEntry_ = -1;
    int styleOutline_ = -1;
    QString styleName_;
    QString instruction_;
    QString label_;

    int footnoteFormat_ = Arabic;
    int endnoteFormat_ = LowerRoman;
    int footnoteStart_ = 1;
    int endnoteStart_ = 1;
    NoteCounts counted_;
    // Word 6 and 95's numbering of the paragraph being read (\pn), and the
    // numbers given so far, a count a level.
    struct Numbering {
        bool on = false;
        bool bullet = false;
        int level = -1; // \pnlvlN's N - 1; -1 for a body's or bullets' numbering
        int format = Arabic;
        int start = 1;
        QString before, after;
    };
    Numbering pn_;
    bool pnTextAfter_ = false;
    bool pnFresh_ = true;          // the next numbered paragraph starts a list
    int pnLastDepth_ = -1;
    int pnCounts_[10] = {};
    mutable bool pnCounted_ = false;
    mutable QString pnLabel_;
    QString numberingLabel(int depth);
    // The list table, and what the paragraph being read has of it: whether
    // a \listtext gave its label (a blank one: the paragraph is no item),
    // and the label made from the table, once a paragraph.
    ListTable lists_;
    bool listTextGiven_ = false;
    bool listTextBlank_ = false;
    mutable bool listCounted_ = false;
    mutable QString listLabel_;
    void endListParagraph() { listTextGiven_ = listTextBlank_ = listCounted_ = false; }
    bool markPending_ = false; // a \chftn in the body, its note not yet seen
    bool noteBegun_ = false;   // in a notes' reading: the current note given to Output
};

} // namespace rtf
