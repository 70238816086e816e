/*
 * Maps control-word names to what the RTF reader does with them, and turns note numbers into their
 * printed marks. makeTable builds the name table once, and wordInfo looks names up in it. The note
 * formats are stored in WordInfo's format field: for \ftnn and \aftnn, each suffix's index, which
 * follows NoteFormat's order; for \pn, NoteFormat values. noteMark builds decimal, letter, roman
 * and Chicago marks, and caps any repeated mark at 64 characters.
 */
#include "rtf_words.h"

#include <QHash>
#include <QString>

namespace rtf {

namespace {

QHash<QByteArray, WordInfo> makeTable()
{
    QHash<QByteArray, WordInfo> t;
    // Plain entries carry no character and format 0; the format loops and the character lambda
    // further down insert their own WordInfo instead.
    const auto add = [&t](const char *name, Word w) { t.insert(name, WordInfo{w, 0, 0}); };
    // Destinations without text of the document's body. Headers and footers
    // too: the DOCX reader leaves them out, and so does this one.
    for (const char *name :
         {"colortbl", "info", "pict", "objdata", "objclass", "objname", "themedata", "colorschememapping",
          "datastore", "latentstyles", "rsidtbl", "generator", "xmlnstbl",
          "mmathPr", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
          "filetbl", "revtbl", "pgdsctbl", "nonshppict", "sp", "annotation", "atnid", "atnauthor", "atndate",
          "atnref", "bkmkstart", "bkmkend", "xe", "tc", "tcn", "txe", "template",
          "userprops", "docvar", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "background",
          "listpicture", "protusertbl", "levelnumbers", "listname", "falt", "panose", "fname",
          "shprslt", "do", "author", "operator", "title", "subject", "keywords", "comment", "doccomm",
          "company", "hlinkbase", "wgrffmtfilter", "passwordhash", "password", "fchars", "lchars",
          "formfield", "datafield", "blipuid", "pgptbl", "oldcprops", "oldpprops", "oldtprops", "oldsprops", "nonesttables"})
        add(name, Word::Skip);
    add("fonttbl", Word::FontTable);
    add("stylesheet", Word::StyleSheet);
    add("listtext", Word::ListText);
    // \pntext maps to the same Word as \listtext, so the old paragraph-numbering label and the
    // list-table label are read the same way.
    add("pntext", Word::ListText);
    add("field", Word::Field);
    add("fldinst", Word::FieldInstruction);
    add("fldrslt", Word::FieldResult);
    add("footnote", Word::Footnote);
    add("shptxt", Word::ShapeText);
    // \upr holds a destination twice, for old readers and in \*\ud for new ones: the
    // first is read, the second skipped as any \* one is.
    for (const char *name : {"nesttableprops", "shpinst", "shp", "result", "object", "shpgrp", "upr"})
        add(name, Word::Traverse);
    add("ansi", Word::Ansi);
    add("mac", Word::Mac);
    add("pc", Word::Pc);
    add("pca", Word::Pca);
    add("ansicpg", Word::AnsiCodePage);
    add("deff", Word::DefaultFont);
    // The suffix's index becomes the format, so "ar" is 0 (Arabic) and "chi" is 5 (Chicago);
    // \aftnnalc gives EndnoteFormat with format 1 (LowerAlpha).
    const char *formats[] = {"ar", "alc", "auc", "rlc", "ruc", "chi"};
    for (int i = 0; i < 6; ++i) {
        t.insert(QByteArray("ftnn") + formats[i], WordInfo{Word::FootnoteFormat, 0, i});
        t.insert(QByteArray("aftnn") + formats[i], WordInfo{Word::EndnoteFormat, 0, i});
    }
    add("ftnstart", Word::FootnoteStart);
    add("aftnstart", Word::EndnoteStart);
    add("f", Word::Font);
    add("af", Word::AssocFont);
    add("fcharset", Word::Charset);
    add("cpg", Word::FontCodePage);
    add("b", Word::Bold);
    add("i", Word::Italic);
    add("plain", Word::Plain);
    add("deleted", Word::Deleted);
    add("uc", Word::UnicodeSkip);
    add("u", Word::Unicode);
    add("ftnalt", Word::Endnote);
    add("chftn", Word::NoteMark);
    add("pard", Word::Pard);
    add("par", Word::Par);
    add("sect", Word::Sect);
    add("line", Word::Line);
    add("page", Word::Page);
    // \column maps to Page, so a column break is read as a page break.
    add("column", Word::Page);
    add("tab", Word::Tab);
    add("cell", Word::Cell);
    add("nestcell", Word::NestCell);
    add("row", Word::Row);
    add("nestrow", Word::NestRow);
    add("intbl", Word::InTable);
    add("itap", Word::TableLevel);
    add("s", Word::Style);
    add("outlinelevel", Word::OutlineLevel);
    add("ilvl", Word::ListLevel);
    add("ls", Word::ListOverride);
    add("li", Word::LeftIndent);
    add("lin", Word::LeftIndent);
    add("fi", Word::FirstIndent);
    add("pn", Word::Numbering);
    add("pnlvlblt", Word::NumberingBullet);
    add("pnlvlbody", Word::NumberingBody);
    add("pnlvl", Word::NumberingLevel);
    add("pnstart", Word::NumberingStart);
    const char *pnFormats[] = {"pndec", "pnlcltr", "pnucltr", "pnlcrm", "pnucrm"};
    // The two arrays are parallel: each \pn format word is stored with its NoteFormat value, which
    // noteMark later uses to write the label.
    const int pnFormatOf[] = {Arabic, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman};
    for (int i = 0; i < 5; ++i)
        t.insert(pnFormats[i], WordInfo{Word::NumberingFormat, 0, pnFormatOf[i]});
    add("listtable", Word::ListTable);
    add("list", Word::List);
    add("listlevel", Word::ListLevelDef);
    add("levelnfc", Word::LevelFormat);
    add("levelnfcn", Word::LevelFormat);
    add("levelstartat", Word::LevelStart);
    add("levelnorestart", Word::LevelNoRestart);
    add("leveltext", Word::LevelText);
    add("listid", Word::ListId);
    add("listoverridetable", Word::ListOverrideTable);
    add("listoverride", Word::ListOverrideEntry);
    add("lfolevel", Word::OverrideLevel);
    add("pntxtb", Word::NumberingBefore);
    add("pntxta", Word::NumberingAfter);
    const auto character = [&t](const char *name, char32_t c) { t.insert(name, WordInfo{Word::Character, c, 0}); };
    character("emdash", 0x2014);
    character("endash", 0x2013);
    character("bullet", 0x2022);
    character("lquote", 0x2018);
    character("rquote", 0x2019);
    character("ldblquote", 0x201C);
    character("rdblquote", 0x201D);
    character("emspace", 0x2003);
    character("enspace", 0x2002);
    character("qmspace", 0x2005);
    character("zwj", 0x200D);
    character("zwnj", 0x200C);
    character("zwbo", 0x200B);
    character("ltrmark", 0x200E);
    character("rtlmark", 0x200F);
    return t;
}

QString roman(int n, bool upper)
{
    // The loop is greedy over values from largest to smallest, with the subtractive pairs
    // included, so 1994 takes m, cm, xc, iv and gives "mcmxciv". The 64-character cap on s also
    // bounds the loop.
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char *const lower[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    QString s;
    for (int i = 0; i < 13 && n > 0; ++i) {
        while (n >= values[i] && s.size() < 64) {
            s += QLatin1String(lower[i]);
            n -= values[i];
        }
    }
    return upper ? s.toUpper() : s;
}

} // namespace

const WordInfo &wordInfo(const QByteArray &name)
{
    // The table is built on the first call and lives to the program's end, so the returned
    // references stay valid.
    static const QHash<QByteArray, WordInfo> table = makeTable();
    // Names the table lacks come back as this entry, whose word is Unknown.
    static const WordInfo unknown;
    const auto found = table.constFind(name);
    return found == table.constEnd() ? unknown : *found;
}

QString noteMark(int format, int number)
{
    // Zero, negative numbers and the Arabic format all give plain decimal digits.
    if (number < 1 || format == Arabic)
        return QString::number(number);
    switch (format) {
    case LowerAlpha:
    case UpperAlpha: {
        // a .. z, then aa .. zz, as Word counts
        const QChar letter(char16_t((format == UpperAlpha ? 'A' : 'a') + (number - 1) % 26));
        return QString(qMin(1 + (number - 1) / 26, 64), letter);
    }
    // Roman numerals are written only below 4000; larger numbers fall back to digits.
    case LowerRoman: return number < 4000 ? roman(number, false) : QString::number(number);
    case UpperRoman: return number < 4000 ? roman(number, true) : QString::number(number);
    case Chicago: {
        // The four signs cycle, and each round adds one more copy: 4 is "§", 5 is "**", and 6 is
        // two daggers.
        static const char16_t signs[] = {u'*', u'\u2020', u'\u2021', u'\u00A7'};
        return QString(qMin(1 + (number - 1) / 4, 64), QChar(signs[(number - 1) % 4]));
    }
    // Any other format value gives digits.
    default: return QString::number(number);
    }
}

} // namespace rtf
