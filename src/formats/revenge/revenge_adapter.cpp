/*
 * Turns librevenge's text, spreadsheet and presentation callbacks into DocumentSink events, all
 * written through out_, which points at the guarded body sink, a note's store or a sheet cell's
 * store. skip_ and dropping() silence content that is left out. Lists and tables are kept in
 * stacks capped at kMaxNesting, with counters for levels past the cap, so their opens and closes
 * stay paired. Footnotes and endnotes are recorded in their own stores while the body goes on.
 * finish() closes whatever the library left open, then replays both stores between beginNotes and
 * endNotes.
 */
#include "revenge_adapter.h"

#include <QRegularExpression>

#include "page_reader.h"

namespace revenge {

namespace {

// What a note's or a sheet cell's store keeps (characters, and events).
constexpr int kNotesLimit = 4 << 20;
// Lists and tables nested deeper are read as their parent's.
constexpr int kMaxNesting = 64;

QString string(const librevenge::RVNGPropertyList &props, const char *name)
{
    // A missing property gives an empty string.
    const librevenge::RVNGProperty *p = props[name];
    return p ? QString::fromUtf8(p->getStr().cstr()) : QString();
}

int integer(const librevenge::RVNGPropertyList &props, const char *name, int otherwise)
{
    const librevenge::RVNGProperty *p = props[name];
    return p ? p->getInt() : otherwise;
}

// Counts as list labels do, with no zero digit: 1 is a, 26 is z, 27 is aa. The (n - 1) keeps z
// from wrapping, and 0 or less gives an empty string.
QString letters(int n, bool upper)
{
    QString s;
    for (; n > 0; n = (n - 1) / 26)
        s.prepend(QChar((upper ? 'A' : 'a') + (n - 1) % 26));
    return s;
}

// Greedy over the table, largest value first, with the subtractive pairs included: 1994 takes m,
// cm, xc, iv and reads mcmxciv. Outside 1 to 3999 the plain digits are returned.
QString roman(int n, bool upper)
{
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const struct { int value; const char *digits; } table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString s;
    for (const auto &t : table) {
        for (; n >= t.value; n -= t.value)
            s += QLatin1String(t.digits);
    }
    return upper ? s.toUpper() : s;
}

QString number(int n, const QString &format)
{
    // Any format other than a, A, i or I, an empty one included, gives decimal digits.
    if (format == QLatin1String("a") || format == QLatin1String("A"))
        return letters(n, format == QLatin1String("A"));
    if (format == QLatin1String("i") || format == QLatin1String("I"))
        return roman(n, format == QLatin1String("I"));
    return QString::number(n);
}

// A heading's level from its outline level, or from a style named "Heading 2".
int headingLevel(const librevenge::RVNGPropertyList &props)
{
    // An explicit outline level wins. Only a zero or missing one falls back to the style names,
    // tried in the listed order, and the first match is kept.
    int level = integer(props, "text:outline-level", 0);
    if (level <= 0) {
        static const QRegularExpression heading(QStringLiteral("(?:^|\\s)Heading\\s*([1-9])$"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (const char *name : {"style:display-name", "text:style-name", "librevenge:parent-display-name"}) {
            const QRegularExpressionMatch m = heading.match(string(props, name));
            if (m.hasMatch()) {
                level = m.captured(1).toInt();
                break;
            }
        }
    }
    // Clamped, so an outline level of 9 reads as 6; 0 means the paragraph is no heading.
    return qBound(0, level, 6);
}

} // namespace

Adapter::Adapter(DocumentSink &sink)
    : guarded_(sink), out_(&guarded_), footnotes_(kNotesLimit), endnotes_(kNotesLimit)
{
}

void Adapter::progress()
{
    // Progress ticks once every 256 paragraphs or sheet rows.
    if (++blocks_ % 256 == 0)
        ReaderProgress::tick();
}

void Adapter::beginBlock(const Doc::Block &block)
{
    out_->beginBlock(block);
    inBlock_ = true;
    if (noteStart_) {
        // The note's first block starts with its mark, as "1 The note." reads.
        out_->noteReference(noteMark_);
        out_->text(QStringLiteral(" "));
        noteStart_ = false;
    }
}

void Adapter::endOpenBlock()
{
    if (!inBlock_)
        return;
    out_->endBlock();
    inBlock_ = false;
}

void Adapter::ensureBlock()
{
    if (!inBlock_)
        beginBlock(Doc::Block());
}

void Adapter::openParagraph(const PropList &props)
{
    if (dropping())
        return;
    endOpenBlock(); // a text box's paragraph inside a paragraph ends it
    Doc::Block block;
    // A sheet cell never makes a heading, whatever its style.
    if (const int level = inSheetCell_ ? 0 : headingLevel(props)) {
        block.kind = Doc::BlockKind::Heading;
        block.level = level;
    }
    beginBlock(block);
}

void Adapter::closeParagraph()
{
    if (dropping())
        return;
    endOpenBlock();
    progress();
}

void Adapter::openSpan(const PropList &props)
{
    const QString weight = string(props, "fo:font-weight");
    // Each span overwrites both flags instead of stacking them, and closeSpan clears both. A
    // weight of bold, or a number of 600 or more, counts as bold.
    style_.bold = weight == QLatin1String("bold") || weight.toInt() >= 600;
    const QString slant = string(props, "fo:font-style");
    style_.italic = slant == QLatin1String("italic") || slant == QLatin1String("oblique");
}

void Adapter::closeSpan()
{
    style_.bold = style_.italic = false;
}

void Adapter::openLink(const PropList &props)
{
    // The link is stamped on every text run until closeLink.
    link_ = string(props, "xlink:href");
}

void Adapter::closeLink()
{
    link_.clear();
}

void Adapter::insertText(const librevenge::RVNGString &text)
{
    if (dropping() || text.empty())
        return;
    ensureBlock();
    Doc::Style style = style_;
    style.link = link_;
    // Tabs and line feeds as such, carriage returns left out.
    const QString s = QString::fromUtf8(text.cstr());
    int from = 0;
    // i runs one past the end so that the run after the last separator is flushed, with a null
    // QChar that matches no separator. "a\r\nb" gives text a, nothing for the return, a line
    // break, then text b.
    for (int i = 0; i <= s.size(); ++i) {
        const QChar c = i < s.size() ? s.at(i) : QChar();
        if (i < s.size() && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            continue;
        if (i > from)
            out_->text(s.mid(from, i - from), style);
        if (c == QLatin1Char('\n'))
            out_->lineBreak();
        else if (c == QLatin1Char('\t'))
            out_->tab();
        from = i + 1;
    }
}

void Adapter::insertSpace()
{
    insertText(librevenge::RVNGString(" "));
}

void Adapter::insertTab()
{
    if (dropping())
        return;
    ensureBlock();
    out_->tab();
}

void Adapter::insertLineBreak()
{
    if (dropping())
        return;
    ensureBlock();
    out_->lineBreak();
}

void Adapter::openList(const PropList &props, bool ordered)
{
    if (dropping())
        return;
    endOpenBlock();
    // Past the cap no level is pushed, so items there take the deepest kept list's depth and
    // numbering. listsPastLimit_ counts those levels so that closeList pops only kept ones.
    if (int(lists_.size()) >= kMaxNesting) {
        ++listsPastLimit_;
        return;
    }
    List list;
    list.ordered = ordered;
    // libabw gives AbiWord's 0 for a list that shows 1 (as LibreOffice reads it).
    list.next = qMax(1, integer(props, "text:start-value", 1));
    list.format = string(props, "style:num-format");
    list.prefix = string(props, "style:num-prefix");
    // A suffix that is present but empty stays empty; only a missing one becomes a period.
    list.suffix = props["style:num-suffix"] ? string(props, "style:num-suffix") : QStringLiteral(".");
    lists_.push_back(list);
}

void Adapter::closeList()
{
    if (dropping())
        return;
    endOpenBlock();
    if (listsPastLimit_ > 0)
        --listsPastLimit_;
    else if (!lists_.empty())
        lists_.pop_back();
}

void Adapter::openListElement(const PropList &props)
{
    if (dropping())
        return;
    endOpenBlock();
    Doc::Block block;
    if (!lists_.empty()) {
        List &list = lists_.back();
        block.kind = Doc::BlockKind::ListItem;
        block.depth = int(lists_.size()) - 1;
        block.ordered = list.ordered;
        // An item's own start value resets the count, and later items continue from it.
        if (props["text:start-value"])
            list.next = qMax(1, integer(props, "text:start-value", list.next));
        // With prefix "(", format i, suffix ")" and next 3, the label reads (iii) followed by a
        // tab; unordered items get a bullet and a tab.
        block.label = list.ordered ? list.prefix + number(list.next, list.format) + list.suffix + QLatin1Char('\t')
                                   : QStringLiteral("\u2022\t");
        ++list.next;
    }
    beginBlock(block);
}

void Adapter::openTable(const PropList &)
{
    if (dropping())
        return;
    endOpenBlock();
    // A table past the cap emits nothing, and its rows and cells are ignored while
    // tablesPastLimit_ is nonzero.
    if (int(tables_.size()) >= kMaxNesting) {
        ++tablesPastLimit_;
        return;
    }
    out_->beginTable();
    tables_.push_back(TableState());
}

void Adapter::closeTable()
{
    if (dropping())
        return;
    if (tablesPastLimit_ > 0) {
        --tablesPastLimit_;
        return;
    }
    if (tables_.empty())
        return;
    // Closing the row also closes its open cell and block, so the sink sees every end.
    closeTableRow();
    out_->endTable();
    tables_.pop_back();
}

void Adapter::openTableRow(const PropList &)
{
    if (dropping() || tablesPastLimit_ > 0 || tables_.empty())
        return;
    closeTableRow();
    out_->beginRow();
    tables_.back().row = true;
}

void Adapter::closeTableRow()
{
    if (dropping() || tablesPastLimit_ > 0 || tables_.empty() || !tables_.back().row)
        return;
    closeTableCell();
    out_->endRow();
    tables_.back().row = false;
}

void Adapter::openTableCell(const PropList &props)
{
    if (dropping() || tablesPastLimit_ > 0 || tables_.empty() || !tables_.back().row)
        return;
    closeTableCell();
    // Spans are clamped to 1 to 16384 columns and 1 to 1048576 rows.
    out_->beginCell(qBound(1, integer(props, "table:number-columns-spanned", 1), 1 << 14),
                    qBound(1, integer(props, "table:number-rows-spanned", 1), 1 << 20));
    tables_.back().cell = true;
}

void Adapter::closeTableCell()
{
    if (dropping() || tablesPastLimit_ > 0 || tables_.empty() || !tables_.back().cell)
        return;
    endOpenBlock();
    out_->endCell();
    tables_.back().cell = false;
}

void Adapter::insertCoveredTableCell(const PropList &)
{
    if (dropping() || tablesPastLimit_ > 0 || tables_.empty() || !tables_.back().row)
        return;
    closeTableCell();
    // A covered cell goes out as an empty one, so the cells after it keep their columns.
    out_->beginCell();
    out_->endCell();
}

void Adapter::closeOpenTables()
{
    endOpenBlock();
    // Forgets the levels past the cap, then closes each kept table, innermost first.
    tablesPastLimit_ = 0;
    while (!tables_.empty())
        closeTable();
}

void Adapter::openNote(const PropList &props, bool endnote)
{
    Note note;
    // The body's sink, open block, style and link are saved so closeNote can restore them.
    note.out = out_;
    note.inBlock = inBlock_;
    note.style = style_;
    note.link = link_;
    // A note inside a note, in left-out content or in a sheet is pushed as skipped and raises
    // skip_. Its text is dropped, and its close only lowers skip_ again.
    if (dropping() || !notes_.empty() || inSheet_) {
        note.skipped = true;
        notes_.push_back(note);
        ++skip_;
        return;
    }
    // A mark the document gives, else the notes counted: footnotes 1, 2, 3,
    // endnotes i, ii, iii (libabw's librevenge:number is the note's id).
    const int n = endnote ? ++endnoteCount_ : ++noteCount_;
    QString mark = string(props, "text:label");
    if (mark.isEmpty())
        mark = endnote ? roman(n, false) : QString::number(n);
    ensureBlock();
    // The reference goes to the body. out_ then moves to the note's store, where the note starts
    // with no open block, plain style and no link.
    out_->noteReference(mark);
    notes_.push_back(note);
    EventStore &store = endnote ? endnotes_ : footnotes_;
    store.beginNote(mark);
    out_ = &store;
    inBlock_ = false;
    style_ = Doc::Style();
    link_.clear();
    noteStart_ = true;
    noteMark_ = mark;
}

void Adapter::closeNote()
{
    if (notes_.empty())
        return;
    const Note note = notes_.back();
    notes_.pop_back();
    if (note.skipped) {
        --skip_;
        return;
    }
    if (noteStart_) // a note with no text: its mark alone
        ensureBlock();
    endOpenBlock();
    out_->endNote();
    out_ = note.out;
    inBlock_ = note.inBlock;
    style_ = note.style;
    link_ = note.link;
}

void Adapter::endDocument()
{
    finish();
}

void Adapter::finish()
{
    // Runs once; endDocument and a direct call both end here.
    if (finished_)
        return;
    finished_ = true;
    // Notes close first so out_ is back on the body before sheets, tables and slides close. skip_
    // is then cleared so those closes are not ignored as dropped content.
    while (!notes_.empty())
        closeNote();
    skip_ = 0;
    if (inSheet_)
        closeSheet();
    closeOpenTables();
    if (slide_)
        endSlide();
    endOpenBlock();
    // A notes section appears only when some note was recorded, with footnotes before endnotes.
    if (footnotes_.empty() && endnotes_.empty())
        return;
    guarded_.beginNotes();
    footnotes_.replay(guarded_);
    endnotes_.replay(guarded_);
    guarded_.endNotes();
}

} // namespace revenge
