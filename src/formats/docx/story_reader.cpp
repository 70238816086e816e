/*
 * Reads one story part's XML token by token into Line records. startElement classifies each
 * element and pushes a Kind onto open_ so that endElement knows what to close; skipDepth_ swallows
 * whole subtrees, and a non-zero propsDepth_ routes elements to propertyElement. Text goes into
 * the innermost open paragraph through target(), while tables, rows, cells and notes become
 * structural lines in that paragraph's after list or, at the top level, in output_. When the
 * outermost paragraph ends, flush hands output_ to the callback given to read. Bold, italic, links
 * and equations are written into the text as C0 marker characters.
 */
#include "story_reader.h"

#include "chart_part.h"

#include "safe_xml.h"
#include "smartart.h"
#include "word_xml.h"

namespace docx {

using namespace package;
using namespace ooxml;

QChar Marker::lastShown(const QString &text)
{
    // Scans back over markers only; tab and newline are not markers, so they count as shown.
    for (int i = text.size() - 1; i >= 0; --i) {
        if (!is(text.at(i)))
            return text.at(i);
    }
    return QChar();
}

int Marker::nextShown(const QString &text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (!is(text.at(i)))
            return i;
    }
    return -1;
}

StoryReader::StoryReader(Document &document, std::vector<Relationship> relationships)
    : document_(document), relationships_(std::move(relationships))
{
}

void StoryReader::read(PartDevice &part, const QString &partName, const std::function<void(Line &&line)> &out)
{
    // out_ points at the caller's callback, which flush calls both during reading and at the end.
    out_ = &out;
    QXmlStreamReader xml(&part);
    readTokens(
        xml, partName, [this](const QXmlStreamReader &x) { startElement(x); },
        [this](const QXmlStreamReader &x) { endElement(x); },
        [this](const QXmlStreamReader &x) {
            // Text inside skipped subtrees or outside w:t and m:t is dropped.
            if (skipDepth_ > 0 || !inText_)
                return;
            if (QString *text = target()) {
                // A run in a symbol font has its characters mapped through symbolFontText.
                const SymbolFont font = runFonts_.empty() ? SymbolFont::None : runFonts_.back();
                if (font == SymbolFont::None)
                    text->append(x.text());
                else
                    text->append(symbolFontText(font, x.text().toString()));
            }
        });
    if (xml.hasError()) {
        part.finish(); // a damaged part says so, rather than its XML
        throwXmlError(partName, xml);
    }
    part.finish();
    // A drop cap with no paragraph after it becomes a line of its own, so its letter is not lost.
    if (!dropCap_.isEmpty()) {
        Line last;
        last.text = std::move(dropCap_);
        output_.push_back(std::move(last));
    }
    // Hands on top-level lines that no paragraph end flushed, such as tables outside paragraphs.
    flush();
}

QString *StoryReader::target()
{
    // Null when no paragraph is open or the text is a field's instruction.
    if (paragraphs_.empty() || !textVisible())
        return nullptr;
    Paragraph &p = paragraphs_.back();
    // A break pending after a display equation is written only once more text arrives, so an
    // equation that ends its paragraph leaves no trailing newline.
    if (p.breakPending) {
        p.breakPending = false;
        p.text += QLatin1Char('\n');
    }
    return &p.text;
}

void StoryReader::mark(ushort marker)
{
    // Writes to the text directly rather than through target(), so a marker does not consume a
    // pending break.
    if (!paragraphs_.empty() && textVisible())
        paragraphs_.back().text += QChar(marker);
}

void StoryReader::structure(Line::Kind kind, const QString &text)
{
    Line line;
    line.kind = kind;
    line.text = text;
    std::list<Line> &into = lines();
    into.push_back(std::move(line));
    // openCell_ points at the CellBegin line just pushed, so that w:tcPr can set its span; any
    // other structure line clears it. A std::list keeps that pointer valid while more lines are
    // pushed.
    openCell_ = kind == Line::Kind::CellBegin ? &into.back() : nullptr;
}

void StoryReader::append(QChar c)
{
    if (QString *text = target())
        *text += c;
}

void StoryReader::append(const QString &s)
{
    if (QString *text = target())
        *text += s;
}

void StoryReader::startElement(const QXmlStreamReader &xml)
{
    // Inside a skipped subtree only the depth is counted; endElement counts back down.
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    const QStringRef ns = xml.namespaceUri();
    const QStringRef name = xml.name();
    if (propsDepth_ > 0)
        return propertyElement(xml, ns, name);
    // Inside a field's begin, children go to formFieldElement, and an Other is pushed so the end
    // stays balanced.
    if (inFieldChar_) {
        formFieldElement(xml, ns, name);
        open_.push_back(Kind::Other);
        return;
    }
    Kind kind = Kind::Other;

    if (ns == kCompatNs) {
        if (name == QLatin1String("AlternateContent")) {
            choiceTaken_.push_back(false);
            kind = Kind::AlternateContent;
        } else if (name == QLatin1String("Choice") || name == QLatin1String("Fallback")) {
            // Only the first branch: the others hold the same content again.
            if (choiceTaken_.empty() || choiceTaken_.back())
                return skip();
            choiceTaken_.back() = true;
        }
    } else if (isWordNs(ns)) {
        // Cell properties are read only right after the cell's CellBegin, while openCell_ is still
        // set.
        if (name == QLatin1String("tcPr") && openCell_)
            return beginProps(Kind::CellProps); // for its span alone
        if (name == QLatin1String("trPr") && !open_.empty() && open_.back() == Kind::Row)
            return beginProps(Kind::RowProps); // for the grid columns it leaves out before its cells
        if (isSkippedWordElement(name) || isSeparatorNote(xml))
            return skip();
        if (name == QLatin1String("p")) {
            beginParagraph();
            kind = Kind::Paragraph;
        } else if (name == QLatin1String("r")) {
            runFonts_.push_back(SymbolFont::None);
            runMarks_.push_back(0);
            kind = Kind::Run;
        } else if (name == QLatin1String("hyperlink")) {
            kind = hyperlink(xml);
        } else if (name == QLatin1String("tbl")) {
            structure(Line::Kind::TableBegin);
            kind = Kind::Table;
        } else if (name == QLatin1String("tr")) {
            structure(Line::Kind::RowBegin);
            kind = Kind::Row;
        } else if (name == QLatin1String("tc")) {
            structure(Line::Kind::CellBegin);
            kind = Kind::Cell;

        } else if (name == QLatin1String("pPr")) {
            // Paragraph properties are skipped without an open paragraph, because propertyElement
            // writes to paragraphs_.back().
            if (paragraphs_.empty())
                return skip();
            return beginProps(Kind::ParagraphProps);
        } else if (name == QLatin1String("rPr")) {
            return beginProps(Kind::RunProps);
        } else if (name == QLatin1String("sectPr")) {
            // section_ collects this section's note formats and is pushed to document_.sections
            // when the properties end.
            section_ = NoteFormats();
            return beginProps(Kind::SectionProps);
        } else if (name == QLatin1String("t")) {
            inText_ = !paragraphs_.empty();
            kind = Kind::Text;
        } else if (name == QLatin1String("tab") || name == QLatin1String("ptab")) {
            append(QLatin1Char('\t'));
        } else if (name == QLatin1String("br")) {
            // Page and column breaks too: the text on either side is not one line.
            append(QLatin1Char('\n'));
        } else if (name == QLatin1String("cr")) {
            append(QLatin1Char('\n'));
        } else if (name == QLatin1String("noBreakHyphen")) {
            append(QLatin1Char('-'));
        } else if (name == QLatin1String("sym")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const SymbolFont font = symbolFontNamed(wordAttribute(attributes, QLatin1String("font")).toString());
            const QStringRef code = wordAttribute(attributes, QLatin1String("char"));
            if (font == SymbolFont::None) {
                const QString symbol = symbolText(code);
                if (symbol.size() != 1 || !Marker::is(symbol.at(0))) // a control is no symbol
                    append(symbol);
            } else {
                bool ok = false;
                // The char attribute is hexadecimal; a value that does not parse adds nothing.
                const uint value = code.toUInt(&ok, 16);
                if (ok)
                    append(symbolFontCharacter(font, value));
            }
        } else if (name == QLatin1String("footnoteReference") || name == QLatin1String("endnoteReference")) {
            noteReference(xml, name == QLatin1String("endnoteReference"));
        } else if (name == QLatin1String("footnoteRef") || name == QLatin1String("endnoteRef")) {
            noteMark(name == QLatin1String("endnoteRef"));
        } else if (name == QLatin1String("footnote") || name == QLatin1String("endnote")) {
            // The note's mark comes from the map of marks by id; an unknown id gives an empty
            // NoteBegin text.
            noteId_ = wordAttribute(xml.attributes(), QLatin1String("id")).toString();
            const std::map<QString, QString> &marks =
                name == QLatin1String("endnote") ? document_.endnoteMarks : document_.footnoteMarks;
            const auto mark = marks.find(noteId_);
            structure(Line::Kind::NoteBegin, mark == marks.end() ? QString() : mark->second);
            kind = Kind::Note;
        } else if (name == QLatin1String("fldChar")) {
            kind = fieldChar(xml);
        }
    } else if (ns == kMathNs) {
        kind = mathElement(xml, name);
    } else if (ns == kDiagramNs && name == QLatin1String("relIds")) {
        diagram(xml);
    } else if (isChartElement(ns, name)) {
        chart(xml);
    }
    // Each element that is neither skipped nor a property block pushes one Kind here, matched by
    // one pop in endElement.
    open_.push_back(kind);
}

void StoryReader::propertyElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name)
{
    if (!isWordNs(ns) || name.endsWith(QLatin1String("Change")))
        return skip(); // tracked changes hold the old properties
    Kind kind = Kind::PropsChild;
    const QStringRef value = valueOf(xml);
    // Paragraph properties, but not a w:sectPr nested in them, which the inSectionProps_ branch
    // handles.
    if (inParagraphProps_ && !inSectionProps_) {
        Paragraph &p = paragraphs_.back();
        if (name == QLatin1String("rPr"))
            return skip(); // the paragraph mark's, not a run's
        if (name == QLatin1String("pStyle")) {
            p.style = value.toString();
        } else if (name == QLatin1String("outlineLvl")) {
            p.outline = intValue(value);
        } else if (name == QLatin1String("numId")) {
            p.numId = intValue(value);
        } else if (name == QLatin1String("ilvl")) {
            p.level = intValue(value);
        } else if (name == QLatin1String("framePr")) {
            const QStringRef dropCap = wordAttribute(xml.attributes(), QLatin1String("dropCap"));
            p.dropCap = dropCap == QLatin1String("drop") || dropCap == QLatin1String("margin");
        } else if (name == QLatin1String("sectPr")) {
            section_ = NoteFormats();
            kind = Kind::SectionProps;
        }
    } else if (inSectionProps_) {
        if (name == QLatin1String("footnotePr") || name == QLatin1String("endnotePr")) {
            noteFormat_ = name == QLatin1String("footnotePr") ? &section_.footnotes : &section_.endnotes;
            kind = Kind::NoteProps;
        } else if (noteFormat_ && name == QLatin1String("numFmt")) {
            noteFormat_->format = value.toString();
        } else if (noteFormat_ && name == QLatin1String("numStart")) {
            noteFormat_->start = intValue(value);
        }
    } else if (inRowProps_) {
        // A row that starts further right in the table's grid: its first
        // cells are no cells, but the columns keep their place.
        if (name == QLatin1String("gridBefore")) {
            // Clamped to 0..64; gridBefore=3 emits one empty cell spanning three columns.
            // structure(CellEnd) then clears openCell_.
            const int columns = std::max(0, std::min(intValue(value).value_or(0), 64));
            if (columns > 0) {
                structure(Line::Kind::CellBegin);
                openCell_->span = columns;
                structure(Line::Kind::CellEnd);
            }
        }
        // Every child of the row properties is skipped, so no Kind is pushed for it and beginProps
        // is not reached.
        return skip();
    } else if (inCellProps_) {
        if (name == QLatin1String("gridSpan") && openCell_)
            openCell_->span = std::max(1, std::min(intValue(value).value_or(1), 64));
        else
            return skip();
    } else if (inRunProps_ && (name == QLatin1String("b") || name == QLatin1String("i")) && !runMarks_.empty()) {
        const uchar bit = name == QLatin1String("b") ? kBold : kItalic;
        // A bare w:b or w:i sets the bit; a false value such as "0" clears one set earlier.
        if (value.isNull() || onOff(value))
            runMarks_.back() |= bit;
        else
            runMarks_.back() &= uchar(~bit);
    } else if (inRunProps_ && name == QLatin1String("rFonts") && !runFonts_.empty()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        // The ascii font is preferred, with hAnsi used when ascii is absent or empty.
        QStringRef font = wordAttribute(attributes, QLatin1String("ascii"));
        if (font.isEmpty())
            font = wordAttribute(attributes, QLatin1String("hAnsi"));
        runFonts_.back() = symbolFontNamed(font.toString());
    }
    // Each property child that is not skipped raises propsDepth_ and pushes a Kind, so its end
    // lowers the depth again.
    beginProps(kind);
}

void StoryReader::beginProps(Kind kind)
{
    switch (kind) {
    case Kind::ParagraphProps: inParagraphProps_ = true; break;
    case Kind::RunProps: inRunProps_ = true; break;
    case Kind::CellProps: inCellProps_ = true; break;
    case Kind::RowProps: inRowProps_ = true; break;
    case Kind::SectionProps: inSectionProps_ = true; break;
    default: break;
    }
    ++propsDepth_;
    open_.push_back(kind);
}

void StoryReader::endElement(const QXmlStreamReader &)
{
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    // Guards against ends with nothing open, as for elements that returned without pushing.
    if (open_.empty())
        return;
    const Kind kind = open_.back();
    open_.pop_back();
    switch (kind) {
    case Kind::Paragraph:
        endParagraph();
        break;
    case Kind::Text:
        inText_ = false;
        break;
    case Kind::AlternateContent:
        choiceTaken_.pop_back();
        break;
    case Kind::Run:
        runFonts_.pop_back();
        // Off markers are written in the reverse of the on markers' order (bold, then italic), so
        // the styles nest.
        if (runMarks_.back() & kItalicShown)
            mark(Marker::ItalicOff);
        if (runMarks_.back() & kBoldShown)
            mark(Marker::BoldOff);
        runMarks_.pop_back();
        break;
    case Kind::Hyperlink:
        // LinkOff is written only when the start wrote LinkOn.
        if (links_.back())
            mark(Marker::LinkOff);
        links_.pop_back();
        break;
    case Kind::MathInline:
        --mathInline_;
        mark(Marker::MathOff);
        break;
    case Kind::Table:
        structure(Line::Kind::TableEnd);
        break;
    case Kind::Row:
        structure(Line::Kind::RowEnd);
        break;
    case Kind::Cell:
        structure(Line::Kind::CellEnd);
        break;
    case Kind::Note:
        structure(Line::Kind::NoteEnd);
        break;
    case Kind::FieldChar:
        endFieldChar();
        break;
    case Kind::ParagraphProps:
        --propsDepth_;
        inParagraphProps_ = false;
        // Numbering when the properties end puts the label in place before the paragraph's text;
        // number() marks the paragraph so its call in endParagraph does nothing.
        number(paragraphs_.back());
        break;
    case Kind::RunProps:
        --propsDepth_;
        inRunProps_ = false;
        // Equations keep their own look: only the text's runs are styled.
        if (!runMarks_.empty() && math_.empty() && mathInline_ == 0 && !paragraphs_.empty() && textVisible()) {
            // The Shown bits tell the run's end which off markers it owes.
            uchar &marks = runMarks_.back();
            if (marks & kBold) {
                mark(Marker::BoldOn);
                marks |= kBoldShown;
            }
            if (marks & kItalic) {
                mark(Marker::ItalicOn);
                marks |= kItalicShown;
            }
        }
        break;
    case Kind::SectionProps:
        --propsDepth_;
        inSectionProps_ = false;
        // A paragraph's section index is the count of sections closed when it began, matching this
        // order.
        document_.sections.push_back(section_);
        break;
    case Kind::CellProps:
        --propsDepth_;
        inCellProps_ = false;
        break;
    case Kind::RowProps:
        --propsDepth_;
        inRowProps_ = false;
        break;
    case Kind::NoteProps:
        --propsDepth_;
        noteFormat_ = nullptr;
        break;
    case Kind::PropsChild:
        --propsDepth_;
        break;
    case Kind::MathPara:
        math_.pop_back();
        mark(Marker::DisplayOff);
        if (!paragraphs_.empty())
            paragraphs_.back().breakPending = true;
        break;
    case Kind::MathParaBlock:
        math_.pop_back();
        endParagraph();
        break;
    case Kind::MathBlock:
        endParagraph();
        break;
    case Kind::MathFrame:
        endMathFrame();
        break;
    case Kind::MathPart:
        endMathPart();
        break;
    case Kind::Other:
        break;
    }
}

void StoryReader::beginParagraph()
{
    paragraphs_.emplace_back();
    Paragraph &p = paragraphs_.back();
    // Section properties close a section after its content, so this count is the index of the
    // section the paragraph belongs to.
    p.section = int(document_.sections.size());
    // A drop cap's letter begins the paragraph it drops into.
    p.text = std::move(dropCap_);
    dropCap_.clear();
}

void StoryReader::endParagraph()
{
    // Numbers paragraphs that had no w:pPr; it does nothing when already numbered.
    number(paragraphs_.back());
    Paragraph done = std::move(paragraphs_.back());
    paragraphs_.pop_back();
    std::list<Line> &target = lines();
    // A note's mark and its text read as "1 The note".
    const int shown = done.markEnd > 0 ? Marker::nextShown(done.text, done.markEnd) : -1;
    // Example: a mark "1" before "The" becomes "1 The"; text already starting with a space is left
    // alone.
    if (shown >= 0 && !done.text.at(shown).isSpace())
        done.text.insert(done.markEnd, QLatin1Char(' '));
    // A drop cap paragraph with shown text is held, label included, and beginParagraph puts it in
    // front of the next paragraph's text; one with nothing shown becomes an ordinary line.
    if (done.dropCap && Marker::lastShown(done.text) != QChar()) {
        dropCap_ = done.label + done.text;
    } else {
        Line line;
        line.block = blockOf(done);
        line.text = std::move(done.text);
        target.push_back(std::move(line));
    }
    // Lines anchored in this paragraph (text boxes, diagrams) follow its own line and move into
    // the parent in one splice.
    target.splice(target.end(), done.after);
    // Only the end of an outermost paragraph flushes, so nested paragraphs' lines stay in their
    // parent's after list.
    if (paragraphs_.empty())
        flush();
}

void StoryReader::flush()
{
    for (Line &line : output_)
        (*out_)(std::move(line));
    output_.clear();
    // The cell line openCell_ pointed at has been handed on, so the pointer is cleared.
    openCell_ = nullptr;
}

StoryReader::Kind StoryReader::hyperlink(const QXmlStreamReader &xml)
{
    QString address;
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        // Only external relationships give an address; when several match the id, the last one
        // wins.
        if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships"))) {
            for (const Relationship &r : relationships_) {
                if (r.external && r.id == a.value())
                    address = r.target;
            }
        }
    }
    // An internal bookmark becomes "#name".
    if (address.isEmpty()) {
        const QStringRef anchor = wordAttribute(xml.attributes(), QLatin1String("anchor"));
        if (!anchor.isEmpty())
            address = QLatin1Char('#') + anchor.toString();
    }
    // An address holds no markers: a control in it ends it there.
    for (int i = 0; i < address.size(); ++i) {
        if (Marker::is(address.at(i))) {
            address.truncate(i);
            break;
        }
    }
    // links_ records whether LinkOn was written, so the hyperlink's end writes LinkOff only then.
    const bool marked = !address.isEmpty() && !paragraphs_.empty() && textVisible();
    if (marked) {
        mark(Marker::LinkOn);
        paragraphs_.back().text += address;
        mark(Marker::LinkAddressEnd);
    }
    links_.push_back(marked);
    return Kind::Hyperlink;
}

std::optional<int> StoryReader::outlineOf(const Paragraph &p) const
{
    // The paragraph's own w:outlineLvl wins over any style.
    if (p.outline)
        return p.outline;
    const Styles &styles = document_.styles;
    QString id = p.style.isEmpty() || styles.byId.count(p.style) == 0 ? styles.defaultParagraph : p.style;
    // Follows basedOn for at most 32 steps, which stops a loop in a damaged file.
    for (int depth = 0; !id.isEmpty() && depth < 32; ++depth) {
        const auto it = styles.byId.find(id);
        if (it == styles.byId.end())
            break;
        const Style &style = it->second;
        if (style.outlineLevel)
            return style.outlineLevel;
        // Word's built-in headings, whose outline level the document may
        // leave to the program.
        const QString name = style.name.toLower();
        if (name == QLatin1String("title"))
            return 0;
        // "heading 3" is 9 characters with the digit at index 8 and gives outline level 2;
        // "heading 10" fails the length test.
        if (name.startsWith(QLatin1String("heading ")) && name.size() == 9 && name.at(8) >= QLatin1Char('1')
            && name.at(8) <= QLatin1Char('9'))
            return name.at(8).unicode() - '1';
        id = style.basedOn;
    }
    return std::nullopt;
}

Doc::Block StoryReader::blockOf(const Paragraph &p) const
{
    Doc::Block block;
    block.label = p.label;
    if (p.equation) {
        block.kind = Doc::BlockKind::Equation;
        return block;
    }
    // Levels 0-8 are headings; 9 is body text.
    const std::optional<int> outline = outlineOf(p);
    // Outline 0 gives a level 1 heading and outline 8 a level 9 heading.
    if (outline && *outline >= 0 && *outline < 9) {
        block.kind = Doc::BlockKind::Heading;
        block.level = *outline + 1;
    } else if (!p.label.isEmpty()) {
        block.kind = Doc::BlockKind::ListItem;
        block.depth = p.listLevel;
        block.ordered = p.ordered;
    }
    return block;
}

void StoryReader::number(Paragraph &p)
{
    if (p.numbered)
        return;
    // Set before the visibility test, so a paragraph in a field instruction never advances a
    // list's counter, even later.
    p.numbered = true;
    if (!textVisible())
        return;
    const Styles &styles = document_.styles;
    std::optional<int> numId = p.numId;
    std::optional<int> level = p.level;
    // A style the document does not define is its default paragraph style.
    QString id = p.style.isEmpty() || styles.byId.count(p.style) == 0 ? styles.defaultParagraph : p.style;
    QStringList chain;
    // A bound on the basedOn chain, which a damaged file can make a loop.
    for (int depth = 0; !id.isEmpty() && depth < 32; ++depth) {
        const auto it = styles.byId.find(id);
        if (it == styles.byId.end())
            break;
        chain << id;
        // The paragraph's own numId and ilvl come first, then the first style in the chain that
        // sets each.
        if (!numId)
            numId = it->second.numId;
        if (!level)
            level = it->second.level;
        id = it->second.basedOn;
    }
    // A missing numId or a numId of 0 leaves the paragraph unnumbered.
    if (!numId || *numId == 0)
        return;
    if (!level) {
        // Without a level, the list's own binding of a level to one of the chain's styles gives
        // it.
        for (const QString &style : chain) {
            if ((level = document_.lists.levelOfStyle(*numId, style)))
                break;
        }
    }
    QString format;
    // Advances the list's counter and returns the label and the level's format; an empty label
    // leaves the paragraph unlabelled.
    const QString label = document_.lists.next(*numId, level.value_or(0), &format);
    if (label.isEmpty())
        return;
    p.label = label;
    p.listLevel = level.value_or(0);
    // Numbered in any format (letters, roman numerals...); a bullet is not.
    p.ordered = format != QLatin1String("bullet") && format != QLatin1String("none");
}

} // namespace docx
