#include "rtf_parser.h"

// The control words and symbols, each as the destination it is read in
// makes of it.
namespace rtf {

void Parser::symbol(char c)
{
    // \* marks the next control word as ignorable and is never a fallback character itself.
    if (c == '*') {
        ignorable_ = true;
        return;
    }
    ignorable_ = false;
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c) {
    case '~': putChar(0xA0); break;
    case '_': putChar('-'); break; // as the DOCX reader gives Word's non-breaking hyphen
    default: break;                // \- (an optional hyphen), \| and \: give nothing
    }
}

void Parser::word(const Token &t)
{
    // Read and cleared before anything else, so \* applies only to the word right after it, even
    // when that word is skipped as fallback.
    const bool ignorable = ignorable_;
    ignorable_ = false;
    const WordInfo &info = wordInfo(t.word);
    if (ucSkip_ > 0) { // a \u's fallback: any control word counts as one character
        --ucSkip_;
        return;
    }
    State &s = state();
    // A bare word or a nonzero parameter turns a toggle on: \b and \b1 on, \b0 off.
    const bool on = !t.hasParam || t.param != 0;
    const bool body = s.dest == Dest::Body;
    switch (info.word) {
    case Word::Unknown:
        if (ignorable)
            skipGroup(); // \* before a destination this reader does not know
        break;
    case Word::Skip: skipGroup(); break;
    case Word::FontTable:
        s.dest = Dest::FontTable;
        // No entry has begun yet, so the first \f in the table commits nothing.
        fontEntry_ = -1;
        break;
    case Word::StyleSheet: s.dest = Dest::StyleSheet; break;
    case Word::ListText:
        if (!body)
            return skipGroup();
        s.dest = Dest::ListText;
        s.opensListText = true;
        label_.clear();
        break;
    case Word::Field: s.fieldLink.clear(); break;
    case Word::FieldInstruction:
        if (s.dest == Dest::FieldInstruction)
            break; // a field inside an instruction: its text is the instruction's
        if (!body)
            return skipGroup();
        s.dest = Dest::FieldInstruction;
        s.opensInstruction = true;
        instruction_.clear();
        break;
    case Word::FieldResult:
        if (body)
            s.link = s.fieldLink;
        break;
    case Word::Footnote:
        // Outside the body, or inside a note, the whole group is skipped.
        if (!body || s.note)
            return skipGroup(); // a note in a note is no note of the body's
        s.note = true;
        s.opensNote = true;
        s.endnote = false;
        noteBegun_ = false;
        break;
    case Word::Traverse: break;
    case Word::ShapeText:
        // A text box's paragraphs are their own, not the anchor's.
        if (body && emitting())
            out_.interrupt();
        break;
    case Word::Ansi: ansi_ = 1252; break;
    case Word::Mac: ansi_ = 10000; break;
    case Word::Pc: ansi_ = 437; break;
    case Word::Pca: ansi_ = 850; break;
    case Word::AnsiCodePage:
        // \ansicpg0 or a negative value keeps the current code page.
        if (t.param > 0)
            ansi_ = t.param;
        break;
    case Word::DefaultFont: defaultFont_ = t.param; break;
    case Word::FootnoteFormat: footnoteFormat_ = info.format; break;
    case Word::EndnoteFormat: endnoteFormat_ = info.format; break;
    // Clamped to 1 through 1<<20, so \ftnstart0 starts at 1.
    case Word::FootnoteStart: footnoteStart_ = qBound(1, t.param, 1 << 20); break;
    case Word::EndnoteStart: endnoteStart_ = qBound(1, t.param, 1 << 20); break;
    case Word::Font:
        // \f means a list level's font in the list table, starts a new entry in the font table
        // after committing the last one, and otherwise sets the run's font.
        if (s.dest == Dest::ListTable) {
            const auto found = fonts_.find(t.param);
            lists_.setLevelFont(found == fonts_.end() ? SymbolFont::None : found->second.symbol);
        } else if (s.dest == Dest::FontTable) {
            commitFont();
            fontEntry_ = t.param;
        } else {
            s.font = t.param;
        }
        break;
    case Word::Charset:
        if (s.dest == Dest::FontTable)
            font_.charset = t.param;
        break;
    case Word::FontCodePage:
        if (s.dest == Dest::FontTable)
            font_.codePage = t.param;
        break;
    case Word::Bold: s.bold = on; break;
    case Word::Italic: s.italic = on; break;
    case Word::Deleted: s.deleted = on; break;
    case Word::Plain:
        s.bold = s.italic = s.deleted = false;
        s.font = defaultFont_;
        s.assocFont = -1;
        break;
    case Word::AssocFont: s.assocFont = t.param; break;
    case Word::UnicodeSkip: s.uc = qMax(0, t.param); break;
    case Word::Unicode: {
        int code = t.param;
        if (code < 0)
            code += 65536;
        // A code of 0 puts nothing, but the fallback count below is still set.
        if (code > 0 && code <= 0xFFFF) {
            lookUpFont();
            SymbolFont symbol = lookedUp_.symbol;
            const bool drawn = code >= 0xF020 && code <= 0xF0FF; // a symbol font's code, as Word stores it
            if (drawn && symbol == SymbolFont::None && s.assocFont >= 0) {
                // LibreOffice names a bullet's symbol font as the associated (\af) one only.
                const auto found = fonts_.find(s.assocFont);
                if (found != fonts_.end())
                    symbol = found->second.symbol;
            }
            if (drawn && symbol != SymbolFont::None)
                put(symbolFontCharacter(symbol, uint(code)));
            else
                put(QString(QChar(char16_t(code))));
        }
        ucSkip_ = s.uc;
        break;
    }
    case Word::Endnote:
        if (s.note)
            s.endnote = true;
        break;
    case Word::NoteMark:
        if (body && !s.note)
            markPending_ = true; // its number is known when its note has been read
        break;
    case Word::Pard:
        // \pard returns every paragraph property to its default and drops any Word 95 numbering.
        s.intbl = false;
        s.itap = 0;
        s.outline = -1;
        s.style = 0;
        s.ilvl = 0;
        s.listed = false;
        s.li = s.fi = 0;
        pn_ = Numbering();
        pnCounted_ = false;
        break;
    case Word::InTable: s.intbl = true; break;
    // Clamped to 0 through kMostTableDepth.
    case Word::TableLevel: s.itap = qBound(0, t.param, kMostTableDepth); break;
    case Word::Style:
        if (s.dest == Dest::StyleEntry)
            styleEntry_ = t.param;
        else
            s.style = t.param;
        break;
    case Word::OutlineLevel:
        if (s.dest == Dest::StyleEntry)
            styleOutline_ = t.param;
        else
            s.outline = t.param;
        break;
    case Word::ListLevel: s.ilvl = qBound(0, t.param, 8); break;
    case Word::ListOverride:
        if (body) {
            // \ls0 or a negative list number leaves the paragraph unlisted.
            s.listed = t.param > 0;
            s.ls = t.param;
        } else if (s.dest == Dest::ListOverrides) {
            lists_.setOverrideNumber(t.param);
        }
        break;
    case Word::ListTable:
        s.dest = Dest::ListTable;
        break;
    case Word::List:
        // opensList makes a second \list in the same group add no new list.
        if (s.dest == Dest::ListTable && !s.opensList) {
            s.opensList = true;
            lists_.beginList();
        }
        break;
    case Word::ListLevelDef:
        if (s.dest == Dest::ListTable)
            lists_.beginLevel();
        break;
    case Word::LevelFormat:
        if (s.dest == Dest::ListTable)
            lists_.setFormat(t.param);
        break;
    case Word::LevelStart:
        if (s.dest == Dest::ListTable)
            lists_.setStart(t.param);
        else if (s.dest == Dest::ListOverrides)
            lists_.setOverrideStart(t.param);
        break;
    case Word::LevelNoRestart:
        if (s.dest == Dest::ListTable)
            lists_.setNoRestart();
        break;
    case Word::LevelText:
        if (s.dest != Dest::ListTable)
            return skipGroup();
        s.dest = Dest::LevelText;
        break;
    case Word::ListId:
        if (s.dest == Dest::ListTable)
            lists_.setListId(t.param);
        else if (s.dest == Dest::ListOverrides)
            lists_.setOverrideList(t.param);
        break;
    case Word::ListOverrideTable:
        s.dest = Dest::ListOverrides;
        break;
    case Word::ListOverrideEntry:
        // opensOverride keeps one group from beginning two overrides.
        if (s.dest == Dest::ListOverrides && !s.opensOverride) {
            s.opensOverride = true;
            lists_.beginOverride();
        }
        break;
    case Word::OverrideLevel:
        if (s.dest == Dest::ListOverrides)
            lists_.beginOverrideLevel();
        break;
    case Word::LeftIndent:
        if (body)
            s.li = qBound(-(1 << 20), t.param, 1 << 20);
        break;
    case Word::FirstIndent:
        if (body)
            s.fi = qBound(-(1 << 20), t.param, 1 << 20);
        break;
    case Word::Numbering:
        if (!body)
            return skipGroup();
        s.dest = Dest::Numbering;
        pn_ = Numbering();
        pn_.on = true;
        pnCounted_ = false;
        break;
    case Word::NumberingBullet:
        if (s.dest == Dest::Numbering)
            pn_.bullet = true;
        break;
    case Word::NumberingBody:
        if (s.dest == Dest::Numbering)
            pn_.level = -1;
        break;
    case Word::NumberingLevel:
        if (s.dest == Dest::Numbering)
            pn_.level = qBound(0, t.param - 1, 8);
        break;
    case Word::NumberingStart:
        if (s.dest == Dest::Numbering)
            pn_.start = qBound(0, t.param, 1 << 20);
        break;
    case Word::NumberingFormat:
        if (s.dest == Dest::Numbering)
            pn_.format = info.format;
        break;
    case Word::NumberingBefore:
    case Word::NumberingAfter:
        if (s.dest != Dest::Numbering)
            return skipGroup();
        s.dest = Dest::NumberingText;
        // The one numbering-text destination serves both; this flag records whether text goes
        // before or after the number.
        pnTextAfter_ = info.word == Word::NumberingAfter;
        break;
    case Word::Character: putChar(info.character); break;
    case Word::Tab:
        if (s.dest == Dest::ListText)
            append(label_, QStringLiteral("\t"), kMostLabel);
        else if (s.dest == Dest::LevelText)
            lists_.appendLevelText(QStringLiteral("\t"));
        else if (body && emitting())
            out_.tab(paragraph());
        break;
    case Word::Par:
    case Word::Sect:
        if (body && emitting())
            out_.endParagraph(paragraph());
        if (body) {
            // Set when the paragraph just ended had no numbering, so the next numbered paragraph
            // starts a new list.
            pnFresh_ = pnFresh_ || !pn_.on; // a paragraph without numbering ends Word 95's list
            pnCounted_ = false;
            endListParagraph();
        }
        break;
    case Word::Line:
    case Word::Page:
        if (body && emitting())
            out_.lineBreak(paragraph());
        break;
    case Word::Cell:
    case Word::NestCell:
        // \cell ends at depth 1 or more, \nestcell at 2 or more: \nestcell with depth 0 ends a
        // depth-2 cell.
        if (body && emitting())
            out_.endCell(qMax(info.word == Word::Cell ? 1 : 2, paragraph().depth), paragraph());
        if (body)
            endListParagraph();
        break;
    case Word::Row:
    case Word::NestRow:
        // Rows use the same depth floor as cells.
        if (body && emitting())
            out_.endRow(qMax(info.word == Word::Row ? 1 : 2, paragraph().depth));
        break;
    }
}

} // namespace rtf
