/*
 * Turns a stream of document events (pages, blocks, text runs, tables, footnotes) into JSON Lines,
 * one object per element, buffered and passed to the sink in pieces. Text collects in content_ for
 * a block, in the innermost table's cell while a cell is open, or in noteText_ while a note is
 * open, and it is written out when that block, table or note ends. Text that arrives outside any
 * block opens an implicit block, which the next page, block, table boundary or note closes. A
 * table inside a cell is flattened into that cell's text by a nesting count, and finish closes
 * whatever is still open before the last flush.
 */
#include "elements_writer.h"

#include <algorithm>

#include <QRegularExpression>

#include "json_lines.h"
#include "markdown_writer.h"
#include "output_forms.h"

namespace {

// line hands pending output to the sink once it holds at least 65536 characters, so a piece can
// run past this by up to one line.
constexpr int kPieceChars = 1 << 16;

using JsonLines::appendString;

// A figure's or table's caption, as documents set them: "Figure 3: ...",
// "Table 2. ...", "Fig. 1 ...", under a length a paragraph of prose passes.
bool isCaption(const QString &text)
{
    static const QRegularExpression caption(
        QStringLiteral("^(?:Figure|Fig\\.|Table|Tab\\.|Chart|Listing|Abbildung|Tabelle|Tableau)\\s*[0-9IVX]+[0-9.\\-]*"
                       "(?:[.:\\x{2013}\\x{2014}]|\\s|$)"));
    // "Figure 3: Results" matches. "Figures show" does not, because a numeral must follow the
    // word. Text over 400 characters always counts as a paragraph.
    return text.size() <= 400 && caption.match(text).hasMatch();
}

QString trimmedLines(const QString &text)
{
    // Blank lines and the blanks at a block's ends say nothing.
    QStringList lines;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join(QLatin1Char('\n'));
}

void appendRefs(QString &out, const QStringList &refs)
{
    // Elements without note references get no "refs" key at all.
    if (refs.isEmpty())
        return;
    out += QLatin1String(",\"refs\":[");
    for (int i = 0; i < refs.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        appendString(out, refs.at(i));
    }
    out += QLatin1Char(']');
}

// A footnote's label in Markdown, as the Markdown form writes it.
QString noteLabel(const QString &mark)
{
    // Letters and digits are kept, spaces are dropped and any other character becomes its hex
    // code: "*" gives "2a" and "a b" gives "ab".
    QString label;
    for (const QChar c : mark) {
        if (c.isLetterOrNumber())
            label += c;
        else if (!c.isSpace())
            label += QString::number(c.unicode(), 16);
    }
    return label;
}

void appendBox(QString &out, const QRectF &box)
{
    // A tenth of a point is finer than any use of it.
    out += QStringLiteral("[%1,%2,%3,%4]")
               .arg(QString::number(box.left(), 'f', 1), QString::number(box.top(), 'f', 1),
                    QString::number(box.right(), 'f', 1), QString::number(box.bottom(), 'f', 1));
}

} // namespace

void ElementsWriter::Place::add(const QRectF &b, bool nextPage)
{
    // Null boxes and boxes with a negative size are ignored. Valid ones are united into the
    // element's part on this page or its part on the next page.
    if (b.isNull() || !b.isValid())
        return;
    QRectF &into = nextPage ? next : box;
    into = into.isNull() ? b : into.united(b);
}

void ElementsWriter::Place::append(QString &out) const
{
    // The part on the next page only where the element has one there; the
    // join gives it its page.
    if (!box.isNull()) {
        out += QLatin1String(",\"box\":");
        appendBox(out, box);
    }
    if (!next.isNull()) {
        out += QLatin1String(",\"next_box\":");
        appendBox(out, next);
    }
}

void ElementsWriter::area(const QRectF &box, bool nextPage)
{
    // An open note takes the box before a table, and a table before a block. A table has a single
    // box with no next-page part. Outside all three the box is dropped.
    if (inNote_)
        notePlace_.add(box, nextPage);
    else if (Table *t = table())
        t->box = t->box.isNull() ? box : t->box.united(box);
    else if (inBlock_)
        place_.add(box, nextPage);
}

ElementsWriter::ElementsWriter(Format::Layout layout, std::function<void(const QString &piece)> sink)
    : paged_(layout == Format::Layout::Paged), markdown_(writerOptions().elementsMarkdown), sink_(std::move(sink))
{
}

void ElementsWriter::line(const QString &json)
{
    pending_ += json;
    pending_ += QLatin1Char('\n');
    if (pending_.size() >= kPieceChars)
        flush();
}

void ElementsWriter::flush()
{
    if (pending_.isEmpty())
        return;
    sink_(pending_);
    pending_.clear();
}

void ElementsWriter::finish()
{
    // Closes from the inside out: the implicit block, then every table from the innermost one,
    // then the note. Each writes its line before the final flush.
    closeImplicit();
    while (!tables_.empty())
        endTable();
    if (inNote_)
        endNote();
    flush();
}

void ElementsWriter::closeImplicit()
{
    if (implicit_) {
        // The flag is cleared before endBlock, so the block's own closing cannot re-enter this
        // path.
        implicit_ = false;
        endBlock();
    }
}

void ElementsWriter::beginPage(int number)
{
    closeImplicit();
    line(QStringLiteral("{\"type\":\"page\",\"page\":%1}").arg(number));
}

void ElementsWriter::beginBlock(const Doc::Block &block)
{
    closeImplicit();
    // Inside a cell the block only sets its kind, and its text goes on into the cell. content_ and
    // place_ belong to a block outside any table, so they are left alone.
    if (inCell()) {
        // A cell's blocks are its text, a space apart.
        Table &t = tables_.back();
        if (!t.cell.isEmpty() && !t.cell.endsWith(QLatin1Char(' ')))
            t.cell += QLatin1Char(' ');
        // A list's labels stay out of a cell, as in the Markdown form.
        inBlock_ = true;
        block_ = block;
        return;
    }
    inBlock_ = true;
    block_ = block;
    content_.clear();
    place_.clear();
}

QString &ElementsWriter::target()
{
    if (inCell())
        return tables_.back().cell;
    return content_;
}

void ElementsWriter::appendText(const QString &text, const Doc::Style &style)
{
    QString &into = target();
    // Code and equations keep their text raw, with no escaping or markers, even when Markdown is
    // on.
    const bool verbatim = block_.kind == Doc::BlockKind::Code || block_.kind == Doc::BlockKind::Equation;
    if (!markdown_ || verbatim) {
        into += text;
        return;
    }
    if (style.math != Doc::Style::Math::None) {
        const QString core = text.trimmed();
        const QString d = style.math == Doc::Style::Math::Display ? QStringLiteral("$$") : QStringLiteral("$");
        // Whitespace-only runs are left unwrapped. Otherwise " x " becomes "$x$", or "$$x$$" in
        // display math.
        into += core.isEmpty() ? text : d + core + d;
        return;
    }
    // The markers go around the trimmed core, and the outer spaces are put back outside them,
    // because Markdown emphasis cannot open or close on a space: " bold " gives " **bold** ".
    int from = 0, to = text.size();
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    if (from == to) {
        into += text;
        return;
    }
    QString s = MarkdownWriter::escapeInline(text.mid(from, to - from));
    // The link is built before emphasis, so the markers end up outside it: "**[x](u)**".
    if (!style.link.isEmpty())
        s = QLatin1Char('[') + s + QStringLiteral("](") + style.link + QLatin1Char(')');
    // Bold is not marked inside headings; italic still is.
    const bool bold = style.bold && block_.kind != Doc::BlockKind::Heading;
    if (bold && style.italic)
        s = QStringLiteral("***") + s + QStringLiteral("***");
    else if (bold)
        s = QStringLiteral("**") + s + QStringLiteral("**");
    else if (style.italic)
        s = QLatin1Char('*') + s + QLatin1Char('*');
    into += text.left(from) + s + text.mid(to);
}

void ElementsWriter::text(const QString &t, const Doc::Style &style)
{
    // Text with no block to receive it starts an implicit block, which the next structural event
    // closes.
    if (!inBlock_ && !inCell()) {
        beginBlock(Doc::Block());
        implicit_ = true;
    }
    QString piece = t;
    // Right after beginNote, leading whitespace is skipped and whitespace-only pieces are dropped
    // until the note's first real text, which clears the flag.
    if (skipOwnMark_) {
        int i = 0;
        while (i < piece.size() && piece.at(i).isSpace())
            ++i;
        piece = piece.mid(i);
        if (piece.isEmpty())
            return;
        skipOwnMark_ = false;
    }
    appendText(piece, style);
}

void ElementsWriter::lineBreak()
{
    QString &into = target();
    // In cells, and in paged text outside code, a line break is just a wrap and becomes a space.
    // After a letter and a hyphen no space is added, so "co-" and "operate" give "co-operate".
    // Flowing text and code keep "\n".
    if (inCell() || ((paged_) && block_.kind != Doc::BlockKind::Code)) {
        // A page's lines are where its text wrapped; a word broken at a
        // hyphen is joined again with it, as the Markdown form does.
        if (!(into.endsWith(QLatin1Char('-')) && into.size() >= 2 && into.at(into.size() - 2).isLetter()))
            into += QLatin1Char(' ');
        return;
    }
    into += QLatin1Char('\n');
}

void ElementsWriter::tab()
{
    // Only code outside a cell keeps a real tab; everywhere else a tab becomes a space.
    target() += block_.kind == Doc::BlockKind::Code && !inCell() ? QLatin1Char('\t') : QLatin1Char(' ');
}

void ElementsWriter::noteReference(const QString &mark)
{
    // The note's own mark, met before its first text, is not a reference to itself.
    if (skipOwnMark_ && inNote_ && mark == noteMark_)
        return;
    if (!inBlock_ && !inCell()) {
        beginBlock(Doc::Block());
        implicit_ = true;
    }
    // Each mark is listed once per element, in the order it was first met.
    if (!refs_.contains(mark))
        refs_ << mark;
    if (markdown_) {
        const QString label = noteLabel(mark);
        if (!label.isEmpty())
            target() += QStringLiteral("[^") + label + QLatin1Char(']');
    }
}

void ElementsWriter::endBlock()
{
    if (!inBlock_)
        return;
    inBlock_ = false;
    skipOwnMark_ = false;
    // A cell block's text is already in the cell, so there is nothing to write for it here.
    if (inCell())
        return;
    const Doc::BlockKind kind = block_.kind;
    const bool verbatim = kind == Doc::BlockKind::Code;
    // Code keeps its lines and spacing exactly; any other block loses blank lines and the spaces
    // at the ends of its lines.
    QString text = verbatim ? content_ : trimmedLines(content_);
    const QString label = block_.label.trimmed();
    // A heading's label goes in front of its text: label "2.1" and text "Methods" give "2.1
    // Methods".
    if (kind == Doc::BlockKind::Heading && !label.isEmpty())
        text = text.isEmpty() ? label : label + QLatin1Char(' ') + text;
    content_.clear();
    if (text.trimmed().isEmpty())
        return;
    // Blocks inside a note are not written on their own; they join the note's text one line each.
    if (inNote_) {
        noteText_ += (noteText_.isEmpty() ? QString() : QStringLiteral("\n")) + text;
        return;
    }
    QString out = QStringLiteral("{\"type\":");
    switch (kind) {
    case Doc::BlockKind::Heading:
        // Heading levels are held to 1–9 and list depths to at least 0, whatever the source gives.
        out += QStringLiteral("\"heading\",\"level\":%1").arg(std::clamp(block_.level, 1, 9));
        break;
    case Doc::BlockKind::ListItem:
        out += QStringLiteral("\"list_item\",\"depth\":%1,\"ordered\":%2,\"label\":")
                   .arg(std::max(0, block_.depth))
                   .arg(block_.ordered ? QLatin1String("true") : QLatin1String("false"));
        appendString(out, label);
        break;
    case Doc::BlockKind::Code:
        out += QLatin1String("\"code\"");
        break;
    case Doc::BlockKind::Equation:
        out += QLatin1String("\"equation\"");
        break;
    case Doc::BlockKind::Quote:
        out += QLatin1String("\"paragraph\",\"quote\":true");
        break;
    case Doc::BlockKind::Paragraph:
        out += isCaption(text) ? QLatin1String("\"caption\"") : QLatin1String("\"paragraph\"");
        break;
    }
    out += QLatin1String(",\"text\":");
    appendString(out, text);
    appendRefs(out, refs_);
    refs_.clear();
    place_.append(out);
    place_.clear();
    out += QLatin1Char('}');
    line(out);
}

void ElementsWriter::beginTable(const Doc::Table &table)
{
    closeImplicit();
    // A table opened inside a cell, or inside a table already nested there, only raises the
    // nesting count. Its cells' text then runs on in the outer cell, a space apart.
    if (Table *t = this->table(); t && (t->inCell || t->nested > 0)) {
        ++t->nested;
        if (t->inCell && !t->cell.isEmpty())
            t->cell += QLatin1Char(' ');
        return;
    }
    // This runs only for a top-level table, and an open block is written before the table's line.
    if (inBlock_) // a table inside a block ends it
        endBlock();
    tables_.emplace_back();
    tables_.back().grid = table.grid;
}

void ElementsWriter::beginRow()
{
    if (Table *t = table(); t && t->nested == 0)
        t->row.clear();
}

void ElementsWriter::beginCell(int columnSpan, int rowSpan)
{
    Table *t = table();
    if (!t)
        return;
    // Cells of a nested table add no cell of their own; they only keep the outer cell's words
    // apart.
    if (t->nested > 0) {
        if (!t->cell.isEmpty() && !t->cell.endsWith(QLatin1Char(' ')))
            t->cell += QLatin1Char(' ');
        return;
    }
    t->cell.clear();
    t->inCell = true;
    // Spans are held to 1–1000 columns and 1–100000 rows. One is recorded only when it spans more
    // than one, at the index of the row being built and of the cell within it.
    const int columns = std::clamp(columnSpan, 1, 1000);
    const int rows = std::clamp(rowSpan, 1, 100000);
    if (columns > 1 || rows > 1)
        t->spans.push_back({int(t->rows.size()), int(t->row.size()), columns, rows});
}

void ElementsWriter::endCell()
{
    closeImplicit();
    Table *t = table();
    if (!t || t->nested > 0 || !t->inCell)
        return;
    if (inBlock_)
        endBlock();
    // simplified collapses each run of whitespace to one space and trims the ends.
    t->row << t->cell.simplified();
    // After a cell that spans columns, empty strings pad the row so that later cells keep their
    // grid columns. A 3-column span at column 0 puts the next cell at index 3.
    if (!t->spans.empty() && t->spans.back().row == int(t->rows.size())
        && t->spans.back().column == int(t->row.size()) - 1) {
        for (int i = 1; i < t->spans.back().columns; ++i)
            t->row << QString();
    }
    t->cell.clear();
    t->inCell = false;
}

void ElementsWriter::endRow()
{
    closeImplicit();
    Table *t = table();
    if (!t || t->nested > 0)
        return;
    // A row ending with a cell still open closes that cell first, so its text is not lost.
    if (t->inCell)
        endCell();
    t->rows.push_back(std::move(t->row));
    t->row.clear();
}

void ElementsWriter::endTable()
{
    closeImplicit();
    Table *t = table();
    if (!t)
        return;
    if (t->nested > 0) {
        --t->nested;
        return;
    }
    if (t->inCell)
        endCell();
    if (!t->row.isEmpty())
        endRow();
    // The table is moved out before it is popped, because t points into tables_.
    Table done = std::move(*t);
    tables_.pop_back();
    // Rows without a word are left out, as a table without any is.
    std::vector<QStringList> rows;
    for (QStringList &row : done.rows) {
        // A row is kept only if some cell in it has text. A table left with no rows writes
        // nothing.
        if (std::any_of(row.cbegin(), row.cend(), [](const QString &c) { return !c.isEmpty(); }))
            rows.push_back(std::move(row));
    }
    if (rows.empty())
        return;
    // A table inside a note becomes lines of the note's text, its cells joined by spaces.
    if (inNote_) {
        for (const QStringList &row : rows)
            noteText_ += (noteText_.isEmpty() ? QString() : QStringLiteral("\n")) + row.join(QLatin1Char(' '));
        return;
    }
    QString out = QStringLiteral("{\"type\":\"table\",\"grid\":");
    out += done.grid ? QLatin1String("true") : QLatin1String("false");
    out += QLatin1String(",\"header\":true,\"rows\":[");
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r)
            out += QLatin1Char(',');
        out += QLatin1Char('[');
        for (int c = 0; c < rows[r].size(); ++c) {
            if (c)
                out += QLatin1Char(',');
            appendString(out, rows[r].at(c));
        }
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
    // Spans are written only when no row was dropped, since their row indices count every row
    // read.
    if (!done.spans.empty() && done.rows.size() == rows.size()) {
        out += QLatin1String(",\"spans\":[");
        for (size_t i = 0; i < done.spans.size(); ++i) {
            const Span &s = done.spans[i];
            if (i)
                out += QLatin1Char(',');
            out += QStringLiteral("{\"row\":%1,\"column\":%2,\"columns\":%3,\"rows\":%4}")
                       .arg(s.row).arg(s.column).arg(s.columns).arg(s.rows);
        }
        out += QLatin1Char(']');
    }
    // References met in the table's cells are attached to the table's line.
    appendRefs(out, refs_);
    refs_.clear();
    if (!done.box.isNull()) {
        out += QLatin1String(",\"box\":");
        appendBox(out, done.box);
    }
    out += QLatin1Char('}');
    line(out);
}

void ElementsWriter::beginNote(const QString &mark)
{
    closeImplicit();
    // A new note closes any note still open, so notes never nest.
    if (inNote_)
        endNote();
    inNote_ = true;
    noteMark_ = mark;
    noteText_.clear();
    notePlace_.clear();
    // The skip lasts until the note's first text, so that a mark repeated at the note's start is
    // not counted as a reference.
    skipOwnMark_ = true;
    refs_.clear();
}

void ElementsWriter::endNote()
{
    closeImplicit();
    if (!inNote_)
        return;
    inNote_ = false;
    skipOwnMark_ = false;
    // References met inside the note are dropped with it, and a footnote line carries none. A note
    // with no text writes nothing.
    refs_.clear();
    if (noteText_.trimmed().isEmpty())
        return;
    QString out = QStringLiteral("{\"type\":\"footnote\",\"label\":");
    appendString(out, noteMark_.trimmed());
    out += QLatin1String(",\"text\":");
    appendString(out, noteText_);
    notePlace_.append(out);
    notePlace_.clear();
    out += QLatin1Char('}');
    line(out);
    noteText_.clear();
}
