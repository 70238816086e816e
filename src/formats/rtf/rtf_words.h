#pragma once

// The control words the RTF reader acts on, by name.

#include <QByteArray>
#include <QChar>

namespace rtf {

enum class Word {
    Unknown,
    // Destinations read for what they hold, or skipped
    Skip, FontTable, StyleSheet, ListText, Field, FieldInstruction, FieldResult, Footnote, ShapeText,
    Traverse, // a destination whose content is the document's (nested table properties, shapes' text)
    // Document settings
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FootnoteFormat, EndnoteFormat, FootnoteStart,
    EndnoteStart,
    // Font table entries and characters' properties
    Font, AssocFont, Charset, FontCodePage, Bold, Italic, Plain, Deleted, UnicodeSkip, Unicode, Endnote, NoteMark,
    // Paragraphs
    Pard, Par, Sect, Line, Page, Tab, Cell, NestCell, Row, NestRow, InTable, TableLevel, Style,
    OutlineLevel, ListLevel, ListOverride, LeftIndent, FirstIndent,
    // Word 6 and 95's paragraph numbering (\pn), read for the items that give no \pntext
    Numbering, NumberingBullet, NumberingBody, NumberingLevel, NumberingStart, NumberingFormat, NumberingBefore,
    NumberingAfter,
    // Word's list tables: the lists' levels, and the overrides paragraphs name by \ls
    ListTable, List, ListLevelDef, LevelFormat, LevelStart, LevelNoRestart, LevelText, ListId, ListOverrideTable,
    ListOverrideEntry, OverrideLevel,
    // A character of its own (see character())
    Character,
};

struct WordInfo {
    Word word = Word::Unknown;
    char32_t character = 0; // for Word::Character
    int format = 0;         // for the notes' number formats
};

const WordInfo &wordInfo(const QByteArray &name);

// The notes' number formats, as \ftnnXXX and \aftnnXXX name them.
enum NoteFormat { Arabic, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman, Chicago };

QString noteMark(int format, int number);

} // namespace rtf
