#include "rtf_output.h"

#include <QRegularExpression>

namespace rtf {

namespace {

// What a hanging paragraph's words before its first tab must be to be its
// label: a bullet, or a number or letter before a stop or parenthesis.
bool isLabel(const QString &words)
{
    const QString t = words.trimmed();
    if (t.isEmpty() || t.size() > 10)
        return false;
    if (t.size() == 1)
        return !t.at(0).isLetterOrNumber();
    static const QRegularExpression numbered(QStringLiteral(
        "^\\(?([0-9]{1,4}|[a-zA-Z]|[ivxlcdm]{1,8}|[IVXLCDM]{1,8})[.)]$|^[0-9]{1,3}(\\.[0-9]{1,3})+\\.?$"));
    return numbered.match(t).hasMatch();
}

bool isBlank(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

void Output::toDepth(int depth, bool openCell)
{
    if (int(tables_.size()) != depth)
        closeBlock(); // a paragraph is in one table's cell or none
    while (int(tables_.size()) > depth) {
        closeBlock();
        Level &l = tables_.back();
        if (l.cell)
            sink_.endCell();
        if (l.row)
            sink_.endRow();
        sink_.endTable();
        tables_.pop_back();
    }
    while (int(tables_.size()) < depth) {
        if (!tables_.empty()) {
            // A table inside a cell: the cell's paragraph so far stays its own.
            closeBlock();
            Level &outer = tables_.back();
            if (!outer.row) {
                sink_.beginRow();
                outer.row = true;
            }
            if (!outer.cell) {
                sink_.beginCell();
                outer.cell = true;
            }
            outer.cellHasBlock = true;
        }
        sink_.beginTable();
        tables_.push_back(Level());
    }
    if (openCell && !tables_.empty()) {
        Level &l = tables_.back();
        if (!l.row) {
            sink_.beginRow();
            l.row = true;
        }
        if (!l.cell) {
            sink_.beginCell();
            l.cell = true;
            l.cellHasBlock = false;
        }
    }
}

bool Output::holdsLabel(const Paragraph &p) const
{
    return label_.isEmpty() && p.numbering.isEmpty() && p.listLabel.isEmpty() && p.firstIndent < 0 && p.heading == 0 && p.depth == 0;
}

void Output::content(const Paragraph &p)
{
    if (block_ || holding_)
        return;
    if (holdsLabel(p)) {
        holding_ = true;
        held_.clear();
        heldParagraph_ = p;
        return;
    }
    open(p);
}

void Output::release()
{
    if (!holding_)
        return;
    holding_ = false;
    const QString held = held_;
    held_.clear();
    open(heldParagraph_);
    if (!held.isEmpty())
        text(held, heldStyle_, heldParagraph_);
}

// A list item's depth: its list level where the paragraph names its list
// (\ls, \pnlvlN); else by its indent among the open lists' indents. -1 for
// an unlabelled paragraph that continues no item.
int Output::listDepth(const Paragraph &p, bool labelled)
{
    if (p.listed)
        return p.listLevel;
    if (p.numberingDepth >= 0)
        return p.numberingDepth;
    while (!listIndents_.empty() && listIndents_.back() > p.indent)
        listIndents_.pop_back();
    if (labelled && (listIndents_.empty() || listIndents_.back() < p.indent))
        listIndents_.push_back(p.indent);
    if (!labelled && (listIndents_.empty() || listIndents_.back() != p.indent || p.indent <= 0)) {
        listIndents_.clear();
        return -1;
    }
    return int(listIndents_.size()) - 1;
}

void Output::open(const Paragraph &p)
{
    toDepth(p.depth);
    Doc::Block b;
    if (label_.isEmpty() && !p.numbering.isEmpty())
        label_ = p.numbering;
    else if (!labelGiven_ && label_.isEmpty() && !p.listLabel.isEmpty())
        label_ = p.listLabel;
    // A blank label (an outline's unnumbered level) labels nothing.
    const bool labelled = !label_.isEmpty() && !isBlank(label_);
    if (p.heading > 0) {
        b.kind = Doc::BlockKind::Heading;
        b.level = p.heading;
        if (labelled)
            b.label = label_; // a numbered heading reads with its number
    } else if (labelled) {
        b.kind = Doc::BlockKind::ListItem;
        b.depth = qMax(0, listDepth(p, true));
        b.label = label_;
        // A number, or letters before a stop or a parenthesis ("a)", "iv."):
        // a lone letter is a bullet drawn from a font ("o", Wingdings' "§").
        bool digit = false, letter = false, stop = false;
        for (const QChar c : label_) {
            digit = digit || c.isDigit();
            letter = letter || c.isLetter();
            stop = stop || c == QLatin1Char('.') || c == QLatin1Char(')');
        }
        b.ordered = p.listOrdered >= 0 ? p.listOrdered == 1 : digit || (letter && stop);
    } else if (p.depth == 0 && !note_) {
        // An item's further paragraph (pandoc's: the item's indent, unhung)
        // keeps its list open for the items after it; any other ends them.
        listDepth(p, false);
    }
    sink_.beginBlock(b);
    block_ = true;
    if (!tables_.empty())
        tables_.back().cellHasBlock = true;
    if (note_ && !noteMark_.isNull()) {
        sink_.noteReference(noteMark_);
        noteMark_ = QString();
        // A note's mark and its text read as "1 The note", as a Word
        // document's do: the note's own blank stays, else one space.
        afterMark_ = true;
    }
}

namespace {

bool sameStyle(const Doc::Style &a, const Doc::Style &b)
{
    return a.bold == b.bold && a.italic == b.italic && a.link == b.link;
}

constexpr int kMostPending = 1 << 16;

} // namespace

void Output::flushText()
{
    if (pending_.isEmpty())
        return;
    sink_.text(pending_, pendingStyle_);
    pending_.clear();
}

// Text comes in pieces (a group, an escape each): a run of one style is
// given as one.
void Output::text(const QString &text, const Doc::Style &style, const Paragraph &p)
{
    if (text.isEmpty())
        return;
    content(p);
    if (holding_) {
        if (held_.isEmpty())
            heldStyle_ = style;
        held_ += text;
        if (held_.size() > 10 || !sameStyle(style, heldStyle_))
            release();
        return;
    }
    int from = 0;
    if (afterMark_) {
        afterMark_ = false;
        if (!text.isEmpty() && !text.at(0).isSpace())
            sink_.text(QStringLiteral(" "));
    }
    if (trimLeading_) {
        while (from < text.size() && text.at(from).isSpace())
            ++from;
        if (from == text.size())
            return;
        trimLeading_ = false;
    }
    if (!pending_.isEmpty() && (!sameStyle(style, pendingStyle_) || pending_.size() >= kMostPending))
        flushText();
    if (pending_.isEmpty())
        pendingStyle_ = style;
    pending_ += from ? text.mid(from) : text;
}

void Output::tab(const Paragraph &p)
{
    content(p);
    if (holding_) {
        if (isLabel(held_)) {
            // The label and the tab after it: the item's label, as \listtext gives it.
            holding_ = false;
            label_ = held_.trimmed() + QLatin1Char(' ');
            held_.clear();
            open(heldParagraph_);
            return;
        }
        release();
    }
    flushText();
    afterMark_ = false;
    if (!trimLeading_)
        sink_.tab();
}

void Output::lineBreak(const Paragraph &p)
{
    content(p);
    release();
    flushText();
    afterMark_ = false;
    if (!trimLeading_)
        sink_.lineBreak();
}

void Output::noteReference(const QString &mark, const Paragraph &p)
{
    content(p);
    release();
    flushText();
    trimLeading_ = false;
    afterMark_ = false;
    sink_.noteReference(mark);
}

void Output::closeBlock()
{
    release();
    if (!block_)
        return;
    flushText();
    sink_.endBlock();
    block_ = false;
    trimLeading_ = false;
}

void Output::endParagraph(const Paragraph &p)
{
    release();
    if (!block_)
        content(p); // an empty paragraph is an empty line
    release();
    closeBlock();
    label_.clear();
    labelGiven_ = false;
}

void Output::endCell(int depth, const Paragraph &p)
{
    // The cell's last paragraph ends with it; an empty cell is an empty line,
    // as its paragraph would be anywhere else.
    Paragraph inCell = p;
    inCell.depth = depth;
    if (block_ && int(tables_.size()) == depth) {
        closeBlock();
    } else {
        // Text before a \cell without \intbl was a paragraph of its own.
        const bool hadText = block_;
        toDepth(depth);
        if (!hadText && !tables_.back().cellHasBlock)
            content(inCell);
        closeBlock();
    }
    label_.clear();
    labelGiven_ = false;
    Level &l = tables_.back();
    sink_.endCell();
    l.cell = false;
    l.cellHasBlock = false;
}

void Output::endRow(int depth)
{
    if (int(tables_.size()) < depth || depth < 1)
        return; // no row to end
    toDepth(depth, false);
    closeBlock();
    label_.clear();
    labelGiven_ = false;
    Level &l = tables_.back();
    if (l.cell) // text after the last \cell: its cell ends with the row
        sink_.endCell();
    l.cell = false;
    if (l.row)
        sink_.endRow();
    l.row = false;
}

void Output::beginNote(const QString &mark)
{
    closeAll();
    if (!notes_) {
        sink_.beginNotes();
        notes_ = true;
    }
    sink_.beginNote(mark);
    note_ = true;
    noteMark_ = mark;
}

void Output::endNote()
{
    if (!note_)
        return;
    if (!noteMark_.isNull()) // a note without text still shows its mark
        content(Paragraph());
    closeBlock();
    toDepth(0);
    label_.clear();
    labelGiven_ = false;
    sink_.endNote();
    note_ = false;
}

void Output::closeAll()
{
    if (note_) {
        endNote();
        return;
    }
    closeBlock();
    toDepth(0);
}

void Output::finish()
{
    closeAll();
    if (notes_)
        sink_.endNotes();
    notes_ = false;
}

} // namespace rtf
