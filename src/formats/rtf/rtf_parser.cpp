#include "rtf_parser.h"

#include <QRegularExpression>

#include "ExtractionError.h"

namespace rtf {

namespace {

// Groups deeper than this are counted, their state not copied: a file of
// nothing but braces costs no memory. Word nests a few dozen at most.
constexpr size_t kMostDepth = 512;
constexpr int kMostTableDepth = 32;
constexpr int kMostLabel = 256;
constexpr int kMostInstruction = 4096;
constexpr int kMostName = 256;
constexpr size_t kMostEntries = 1 << 14; // fonts, styles
constexpr int kMostPendingBytes = 1 << 16;

void append(QString &to, const QString &s, int most)
{
    if (to.size() < most)
        to += s.left(most - to.size());
}

// The target of a HYPERLINK field's instruction: its first argument, with
// its \l bookmark after a '#'; empty for another field.
QString linkOf(const QString &instruction)
{
    static const QRegularExpression arg(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QString target, anchor;
    bool first = true, anchorNext = false, skipNext = false;
    auto it = arg.globalMatch(instruction);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool quoted = m.capturedStart(1) >= 0;
        const QString a = quoted ? m.captured(1) : m.captured(2);
        if (first) {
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
    do
        tokens_.next(t);
    while (t.kind == Token::Byte && (t.byte == ' ' || t.byte == '\t'));
    if (t.kind == Token::Open)
        tokens_.next(t);
    else
        t.kind = Token::End;
    if (t.kind != Token::Word || t.word != "rtf")
        throw ExtractionError(QStringLiteral("not an RTF document"));
    stack_.push_back(State());
    bytes_.reserve(256);
    for (;;) {
        tokens_.next(t);
        if (t.kind == Token::End)
            break;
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
    if (stack_.size() >= kMostDepth || overflow_ > 0) {
        ++overflow_;
        return;
    }
    State s = stack_.back();
    s.opensNote = s.opensInstruction = s.opensListText = false;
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
    if (stack_.empty())
        return;
    if (closing.dest == Dest::FontTable)
        commitFont();
    else if (closing.dest == Dest::StyleEntry)
        commitStyle();
    if (closing.opensInstruction)
        state().fieldLink = linkOf(instruction_.trimmed());
    if (closing.opensListText && emitting()) {
        int from = 0;
        while (from < label_.size() && label_.at(from) == QLatin1Char(' '))
            ++from;
        out_.setLabel(label_.mid(from));
    }
    if (closing.opensNote)
        endNoteGroup(closing);
}

void Parser::endNoteGroup(const State &note)
{
    const int n = note.endnote ? ++counted_.endnotes : ++counted_.footnotes;
    const QString mark = note.endnote ? noteMark(endnoteFormat_, endnoteStart_ + n - 1)
                                      : noteMark(footnoteFormat_, footnoteStart_ + n - 1);
    if (pass_ == Pass::Body) {
        if (markPending_ && emitting())
            out_.noteReference(mark, paragraph());
        markPending_ = false;
        return;
    }
    if ((pass_ == Pass::Endnotes) != note.endnote)
        return;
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
    if (!noteBegun_) {
        const int n = (s.endnote ? counted_.endnotes : counted_.footnotes) + 1;
        out_.beginNote(s.endnote ? noteMark(endnoteFormat_, endnoteStart_ + n - 1)
                                 : noteMark(footnoteFormat_, footnoteStart_ + n - 1));
        noteBegun_ = true;
    }
    return true;
}

Paragraph Parser::paragraph() const
{
    const State &s = state();
    Paragraph p;
    p.depth = s.intbl ? qBound(1, s.itap, kMostTableDepth) : 0;
    if (s.outline >= 0 && s.outline < 9) {
        p.heading = s.outline + 1;
    } else if (s.outline < 0) {
        const auto found = styleHeadings_.find(s.style);
        if (found != styleHeadings_.end())
            p.heading = found->second;
    }
    p.listLevel = s.ilvl;
    return p;
}

void Parser::lookUpFont()
{
    const int f = state().font >= 0 ? state().font : defaultFont_;
    if (f == lookedUp_.font && ansi_ == lookedUp_.ansi && lookedUp_.fonts == fonts_.size())
        return;
    lookedUp_ = LookedUp{f, ansi_, fonts_.size(), ansi_, SymbolFont::None};
    const auto found = fonts_.find(f);
    if (found == fonts_.end())
        return;
    lookedUp_.codePage = found->second.codePage > 0 ? found->second.codePage
                                                    : codePageOfCharset(found->second.charset, ansi_);
    lookedUp_.symbol = found->second.symbol;
}

void Parser::commitFont()
{
    if (fontEntry_ < 0)
        return;
    if (fonts_.size() < kMostEntries || fonts_.count(fontEntry_)) {
        font_.name = font_.name.trimmed();
        font_.symbol = symbolFontNamed(font_.name);
        fonts_[fontEntry_] = font_;
        lookedUp_.font = -2; // an entry may be defined again
    }
    fontEntry_ = -1;
    font_ = Font();
}

void Parser::commitStyle()
{
    int level = styleOutline_ >= 0 && styleOutline_ < 9 ? styleOutline_ + 1 : 0;
    if (styleOutline_ < 0) {
        static const QRegularExpression heading(QStringLiteral("^\\s*heading ([1-9])\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = heading.match(styleName_);
        if (m.hasMatch())
            level = m.captured(1).toInt();
    }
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
    if (b == '\t') {
        flushBytes();
        Token tab;
        tab.kind = Token::Word;
        tab.word = QByteArrayLiteral("tab");
        word(tab);
        return;
    }
    if (b < 0x20)
        return;
    lookUpFont();
    const int cp = lookedUp_.codePage;
    const SymbolFont symbol = lookedUp_.symbol;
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
        if (!s.deleted && emitting()) {
            Doc::Style style;
            style.bold = s.bold;
            style.italic = s.italic;
            style.link = s.link;
            out_.text(text, style, paragraph());
        }
        break;
    case Dest::ListText: append(label_, text, kMostLabel); break;
    case Dest::FieldInstruction: append(instruction_, text, kMostInstruction); break;
    case Dest::FontTable:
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


void Parser::symbol(char c)
{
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
    const bool ignorable = ignorable_;
    ignorable_ = false;
    const WordInfo &info = wordInfo(t.word);
    if (ucSkip_ > 0) { // a \u's fallback: any control word counts as one character
        --ucSkip_;
        return;
    }
    State &s = state();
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
        if (t.param > 0)
            ansi_ = t.param;
        break;
    case Word::DefaultFont: defaultFont_ = t.param; break;
    case Word::FootnoteFormat: footnoteFormat_ = info.format; break;
    case Word::EndnoteFormat: endnoteFormat_ = info.format; break;
    case Word::FootnoteStart: footnoteStart_ = qBound(1, t.param, 1 << 20); break;
    case Word::EndnoteStart: endnoteStart_ = qBound(1, t.param, 1 << 20); break;
    case Word::Font:
        if (s.dest == Dest::FontTable) {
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
        break;
    case Word::UnicodeSkip: s.uc = qMax(0, t.param); break;
    case Word::Unicode: {
        int code = t.param;
        if (code < 0)
            code += 65536;
        if (code > 0 && code <= 0xFFFF) {
            lookUpFont();
            const SymbolFont symbol = lookedUp_.symbol;
            if (symbol != SymbolFont::None && code >= 0xF020 && code <= 0xF0FF)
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
        s.intbl = false;
        s.itap = 0;
        s.outline = -1;
        s.style = 0;
        s.ilvl = 0;
        break;
    case Word::InTable: s.intbl = true; break;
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
    case Word::Character: putChar(info.character); break;
    case Word::Tab:
        if (s.dest == Dest::ListText)
            append(label_, QStringLiteral("\t"), kMostLabel);
        else if (body && emitting())
            out_.tab(paragraph());
        break;
    case Word::Par:
    case Word::Sect:
        if (body && emitting())
            out_.endParagraph(paragraph());
        break;
    case Word::Line:
    case Word::Page:
        if (body && emitting())
            out_.lineBreak(paragraph());
        break;
    case Word::Cell:
    case Word::NestCell:
        if (body && emitting())
            out_.endCell(qMax(info.word == Word::Cell ? 1 : 2, paragraph().depth), paragraph());
        break;
    case Word::Row:
    case Word::NestRow:
        if (body && emitting())
            out_.endRow(qMax(info.word == Word::Row ? 1 : 2, paragraph().depth));
        break;
    }
}

} // namespace rtf
