/*
 * Reads an RTF document token by token. read() checks the {\rtf header, then hands each token to
 * open, close, word, symbol or byte, which keep a stack of group States copied from parent to
 * child. Text bytes are gathered per code page and symbol font, decoded in flushBytes, and routed
 * by put to the current destination. The body's text goes to the Output; other destinations fill
 * labels, field instructions, the font and style tables, and the ListTable. Closing a group
 * commits what it held. pass_ and emitting() decide whether the body's text or one kind of note's
 * text is emitted.
 */
#include "rtf_parser.h"

#include <algorithm>
#include <iterator>

#include <QRegularExpression>

#include "ExtractionError.h"

namespace rtf {

namespace {

// The target of a HYPERLINK field's instruction: its first argument, with
// its \l bookmark after a '#'; empty for another field.
QString linkOf(const QString &instruction)
{
    // An argument is either quoted (capture 1, which may be empty) or a run of non-space
    // characters (capture 2).
    static const QRegularExpression arg(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QString target, anchor;
    bool first = true, anchorNext = false, skipNext = false;
    auto it = arg.globalMatch(instruction);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool quoted = m.capturedStart(1) >= 0;
        const QString a = quoted ? m.captured(1) : m.captured(2);
        if (first) {
            // The first argument must be HYPERLINK, in any case.
            if (a.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
                return QString();
            first = false;
        } else if (!quoted && a.startsWith(QLatin1Char('\\'))) {
            anchorNext = a == QLatin1String("\\l");
            skipNext = a == QLatin1String("\\o") || a == QLatin1String("\\t") || a == QLatin1String("\\m");
        } else if (anchorNext) {
            anchor = a;
            anchorNext = false;
        } else if (skipNext) {
            skipNext = false;
        } else if (target.isEmpty()) {
            target = a;
        }
    }
    if (!anchor.isEmpty())
        target += QLatin1Char('#') + anchor;
    return target;
}

} // namespace

void Parser::read()
{
    Token t;
    // Spaces and tabs before the opening brace are skipped.
    do
        tokens_.next(t);
    while (t.kind == Token::Byte && (t.byte == ' ' || t.byte == '\t'));
    if (t.kind == Token::Open)
        tokens_.next(t);
    else
        t.kind = Token::End;
    if (t.kind != Token::Word || t.word != "rtf")
        throw ExtractionError(QStringLiteral("not an RTF document"));
    // The State of the document's own group.
    stack_.push_back(State());
    bytes_.reserve(256);
    for (;;) {
        tokens_.next(t);
        if (t.kind == Token::End)
            break;
        // In a skipped destination only braces count. skipNesting_ tracks nested groups, so the
        // skip ends at the skipped group's own brace.
        if (state().dest == Dest::Skip) {
            if (t.kind == Token::Open) {
                ++skipNesting_;
            } else if (t.kind == Token::Close) {
                if (skipNesting_ > 0)
                    --skipNesting_;
                else
                    close();
            }
            if (stack_.empty())
                break;
            continue;
        }
        // A token other than a byte ends the byte run, so bytes are decoded under the font and
        // destination they were read with.
        if (t.kind != Token::Byte)
            flushBytes();
        switch (t.kind) {
        case Token::Open: open(); break;
        case Token::Close: close(); break;
        case Token::Word: word(t); break;
        case Token::Symbol: symbol(t.symbol); break;
        case Token::Byte: byte(t.byte); break;
        case Token::End: break;
        }
        if (stack_.empty())
            break; // the document's group has ended: what follows is no RTF
    }
    // A document cut short reads as far as it goes.
    flushBytes();
}

void Parser::open()
{
    ignorable_ = false;
    ucSkip_ = 0;
    // Groups past kMostDepth are only counted in overflow_. Text in them keeps the deepest pushed
    // state, and close() unwinds the count first.
    if (stack_.size() >= kMostDepth || overflow_ > 0) {
        ++overflow_;
        return;
    }
    State s = stack_.back();
    // The opens* flags mark the group that set them, so a child does not inherit them.
    s.opensNote = s.opensInstruction = s.opensListText = s.opensList = s.opensOverride = false;
    // Each group inside the style sheet is one style entry, and its fields are reset here.
    if (s.dest == Dest::StyleSheet) {
        s.dest = Dest::StyleEntry;
        styleEntry_ = 0;
        styleOutline_ = -1;
        styleName_.clear();
    }
    stack_.push_back(std::move(s));
}

void Parser::close()
{
    ignorable_ = false;
    ucSkip_ = 0;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    const State closing = std::move(stack_.back());
    stack_.pop_back();
    // The document's group has closed; read() stops because the stack is empty.
    if (stack_.empty())
        return;
    if (closing.dest == Dest::FontTable)
        commitFont();
    else if (closing.dest == Dest::StyleEntry)
        commitStyle();
    // The link is stored in the enclosing group's state.
    if (closing.opensInstruction)
        state().fieldLink = linkOf(instruction_.trimmed());
    if (closing.opensListText && emitting()) {
        int from = 0;
        while (from < label_.size() && label_.at(from).isSpace()) // the label's indent, not its separator
            ++from;
        // A tab after the label reads as one space, as in a Word
        // document's text.
        QString label = label_.mid(from);
        int end = label.size();
        while (end > 0 && label.at(end - 1).isSpace())
            --end;
        // For example, "  1.\t" becomes "1. ".
        if (end < label.size())
            label = label.left(end) + QLatin1Char(' ');
        out_.setLabel(label);
        // These flags let paragraph() tell a blank \listtext from a missing one.
        listTextGiven_ = true;
        listTextBlank_ = label.trimmed().isEmpty();
    }
    if (closing.opensList)
        lists_.endList();
    if (closing.opensOverride)
        lists_.endOverride();
    if (closing.opensNote)
        endNoteGroup(closing);
}

void Parser::endNoteGroup(const State &note)
{
    // Notes are counted in document order. The mark is the counter's format applied to start + n -
    // 1, so with a start of 1 the third footnote gets the mark for 3.
    const int n = note.endnote ? ++counted_.endnotes : ++counted_.footnotes;
    const QString mark = note.endnote ? noteMark(endnoteFormat_, endnoteStart_ + n - 1)
                                      : noteMark(footnoteFormat_, footnoteStart_ + n - 1);
    // In the body pass, the note's mark goes where the note stood; the note's text is not emitted.
    if (pass_ == Pass::Body) {
        if (markPending_ && emitting())
            out_.noteReference(mark, paragraph());
        markPending_ = false;
        return;
    }
    // In a notes pass, only notes of that pass's kind are written.
    if ((pass_ == Pass::Endnotes) != note.endnote)
        return;
    // A note that emitted no text is still begun, so its mark shows.
    if (!noteBegun_)
        out_.beginNote(mark);
    out_.endNote();
    noteBegun_ = false;
}

bool Parser::emitting()
{
    const State &s = state();
    if (pass_ == Pass::Body)
        return !s.note;
    if (!s.note || (pass_ == Pass::Endnotes) != s.endnote)
        return false;
    // The note begins at its first content. The counter advances only when the note's group
    // closes, hence the + 1.
    if (!noteBegun_) {
        const int n = (s.endnote ? counted_.endnotes : counted_.footnotes) + 1;
        out_.beginNote(s.endnote ? noteMark(endnoteFormat_, endnoteStart_ + n - 1)
                                 : noteMark(footnoteFormat_, footnoteStart_ + n - 1));
        noteBegun_ = true;
    }
    return true;
}

QString Parser::numberingLabel(int depth)
{
    // A Word 95 bullet is its before and after text. A middle dot or an empty bullet becomes "•".
    if (pn_.bullet) {
        QString bullet = pn_.before + pn_.after;
        // Symbol's bullet, read as the code page's middle dot
        if (bullet.trimmed() == QStringLiteral("\u00B7") || bullet.trimmed().isEmpty())
            bullet = QStringLiteral("\u2022");
        return bullet.trimmed() + QLatin1Char(' ');
    }
    if (pnFresh_) {
        std::fill(std::begin(pnCounts_), std::end(pnCounts_), 0);
        pnLastDepth_ = -1;
    }
    pnFresh_ = false;
    int &n = pnCounts_[depth];
    // The counter takes pn_.start when it is unset or its depth is deeper than the last, and
    // otherwise adds one; deeper counters reset. With start 1, depths 0, 0, 1, 0 give 1, 2, 1, 3.
    n = n == 0 || depth > pnLastDepth_ ? pn_.start : n + 1;
    for (int d = depth + 1; d < 10; ++d)
        pnCounts_[d] = 0;
    pnLastDepth_ = depth;
    // Without before or after text, a stop follows the number: "3. ".
    const QString after = pn_.before.isEmpty() && pn_.after.isEmpty() ? QStringLiteral(".") : pn_.after;
    return (pn_.before + noteMark(pn_.format, n) + after).trimmed() + QLatin1Char(' ');
}

Paragraph Parser::paragraph()
{
    const State &s = state();
    Paragraph p;
    // Inside a table, the depth is clamped to 1..kMostTableDepth.
    p.depth = s.intbl ? qBound(1, s.itap, kMostTableDepth) : 0;
    // \outlinelevel 0–8 gives headings 1–9. An unset level falls back to the style's heading, and
    // level 9 or more gives no heading.
    if (s.outline >= 0 && s.outline < 9) {
        p.heading = s.outline + 1;
    } else if (s.outline < 0) {
        const auto found = styleHeadings_.find(s.style);
        if (found != styleHeadings_.end())
            p.heading = found->second;
    }
    p.listLevel = s.ilvl;
    p.listed = s.listed;
    p.indent = s.li;
    p.firstIndent = s.fi;
    // Word 95 numbering wins over the list table. Each label is computed once per paragraph,
    // because paragraph() runs for every piece of text.
    if (pn_.on) {
        p.numberingDepth = pn_.level;
        if (!pnCounted_) {
            pnLabel_ = numberingLabel(qMax(0, pn_.level));
            pnCounted_ = true;
        }
        p.numbering = pnLabel_;
    } else if (s.listed && lists_.knows(s.ls)) {
        p.listOrdered = lists_.ordered(s.ls, s.ilvl);
        if (!listCounted_) {
            // A blank \listtext is a paragraph of an item that is not numbered.
            listLabel_ = listTextGiven_ && listTextBlank_ ? QString() : lists_.next(s.ls, s.ilvl);
            listCounted_ = true;
        }
        p.listLabel = listLabel_;
    }
    return p;
}

void Parser::lookUpFont()
{
    const int f = state().font >= 0 ? state().font : defaultFont_;
    // The result is cached by font, ANSI code page and font-table size, so bytes do not search the
    // table each time.
    if (f == lookedUp_.font && ansi_ == lookedUp_.ansi && lookedUp_.fonts == fonts_.size())
        return;
    // An unknown font decodes with the document's ANSI code page and no symbol font.
    lookedUp_ = LookedUp{f, ansi_, fonts_.size(), ansi_, SymbolFont::None};
    const auto found = fonts_.find(f);
    if (found == fonts_.end())
        return;
    // A font's own code page wins; otherwise one comes from its charset.
    lookedUp_.codePage = found->second.codePage > 0 ? found->second.codePage
                                                    : codePageOfCharset(found->second.charset, ansi_);
    lookedUp_.symbol = found->second.symbol;
}

void Parser::commitFont()
{
    if (fontEntry_ < 0)
        return;
    // This is the same cap as the list tables. The symbol font is recognized from the trimmed
    // name.
    if (fonts_.size() < kMostEntries || fonts_.count(fontEntry_)) {
        font_.name = font_.name.trimmed();
        font_.symbol = symbolFontNamed(font_.name);
        fonts_[fontEntry_] = font_;
        // -2 forces the next lookUpFont to look up again.
        lookedUp_.font = -2; // an entry may be defined again
    }
    fontEntry_ = -1;
    font_ = Font();
}

void Parser::commitStyle()
{
    // An explicit outline level is used first. Otherwise a name such as "Heading 2;" gives level
    // 2, in any case.
    int level = styleOutline_ >= 0 && styleOutline_ < 9 ? styleOutline_ + 1 : 0;
    if (styleOutline_ < 0) {
        static const QRegularExpression heading(QStringLiteral("^\\s*heading ([1-9])\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = heading.match(styleName_);
        if (m.hasMatch())
            level = m.captured(1).toInt();
    }
    // Only styles with a heading level are kept.
    if (level > 0 && styleHeadings_.size() < kMostEntries)
        styleHeadings_[styleEntry_] = level;
    styleEntry_ = -1;
}

void Parser::byte(unsigned char b)
{
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    // A literal tab byte acts as \tab, except in level text.
    if (b == '\t' && state().dest != Dest::LevelText) {
        flushBytes();
        Token tab;
        tab.kind = Token::Word;
        tab.word = QByteArrayLiteral("tab");
        word(tab);
        return;
    }
    // Control bytes are dropped, except in level text, where they hold the length and the levels'
    // places.
    if (b < 0x20) {
        if (state().dest == Dest::LevelText) { // a level text's length, and its levels' places
            flushBytes();
            lists_.appendLevelText(QString(QChar(char16_t(b))));
        }
        return;
    }
    lookUpFont();
    const int cp = lookedUp_.codePage;
    const SymbolFont symbol = lookedUp_.symbol;
    // A run is split when its code page or symbol font changes, or when it reaches
    // kMostPendingBytes.
    if (!bytes_.isEmpty() && (cp != bytesCodePage_ || symbol != bytesSymbol_ || bytes_.size() >= kMostPendingBytes))
        flushBytes();
    bytes_ += char(b);
    bytesCodePage_ = cp;
    bytesSymbol_ = symbol;
}

void Parser::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    QString text;
    if (bytesSymbol_ != SymbolFont::None) {
        for (const char c : qAsConst(bytes_))
            text += symbolFontCharacter(bytesSymbol_, static_cast<unsigned char>(c));
    } else {
        text = codePages_.decode(bytesCodePage_, bytes_);
    }
    bytes_.resize(0); // keeps its reserved capacity
    put(text);
}

void Parser::putChar(char32_t c)
{
    put(QString::fromUcs4(&c, 1));
}

void Parser::put(const QString &text)
{
    if (text.isEmpty())
        return;
    State &s = state();
    switch (s.dest) {
    case Dest::Body:
        // Text marked deleted is dropped.
        if (!s.deleted && emitting()) {
            Doc::Style style;
            style.bold = s.bold;
            style.italic = s.italic;
            style.link = s.link;
            out_.text(text, style, paragraph());
        }
        break;
    case Dest::ListText: append(label_, text, kMostLabel); break;
    case Dest::LevelText: lists_.appendLevelText(text); break;
    case Dest::ListTable:
    case Dest::ListOverrides: break;
    // pnTextAfter_ chooses whether the text goes to the after part or the before part.
    case Dest::NumberingText: append(pnTextAfter_ ? pn_.after : pn_.before, text, kMostLabel); break;
    case Dest::Numbering: break;
    case Dest::FieldInstruction: append(instruction_, text, kMostInstruction); break;
    case Dest::FontTable:
        // In the font table, ';' ends an entry; the name's length is capped at kMostName.
        for (const QChar c : text) {
            if (c == QLatin1Char(';'))
                commitFont();
            else if (fontEntry_ >= 0 && font_.name.size() < kMostName)
                font_.name += c;
        }
        break;
    case Dest::StyleSheet:
    case Dest::StyleEntry: append(styleName_, text, kMostName); break;
    case Dest::Skip: break;
    }
}

} // namespace rtf
