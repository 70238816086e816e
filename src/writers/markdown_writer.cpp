/*
 * Turns the stream of document events into Markdown text, sent to the sink in pieces of at least
 * kPieceChars characters (the last piece may be shorter). Inline text collects in runs of one
 * style; a change of style renders the run into the block's content. At a block's end the content
 * is either written out as a Markdown block or, inside a table cell, added to that cell. A table's
 * rows are held until kHeldRows have come or the table ends, so the widest held row fixes the
 * column count; later rows are written at once. A note's first block opens its [^label]:
 * definition and its later blocks are indented under it.
 */
#include "markdown_writer.h"

#include <algorithm>

namespace {

// Pending text is passed to the sink once it reaches this many characters, so the sink gets few
// large calls.
constexpr int kPieceChars = 1 << 16;
// Rows a table is held for before its width is taken as known: a pipe
// table's header fixes it, and a sheet may have a million rows.
constexpr size_t kHeldRows = 1000;

// True for an empty string too, so writeBlock drops empty blocks as well as all-blank ones.
bool isBlank(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// A footnote's label: its mark's letters and digits, any other character
// by its code, as GitHub's labels take no spaces or brackets.
QString noteLabel(const QString &mark)
{
    // Spaces are dropped, and any character that is neither a letter nor a digit becomes its code
    // in hex: mark "*" gives label "2a", and "1 a" gives "1a". An empty result makes callers drop
    // the reference or the note's prefix.
    QString label;
    for (const QChar c : mark) {
        if (c.isLetterOrNumber())
            label += c;
        else if (!c.isSpace())
            label += QString::number(c.unicode(), 16);
    }
    return label;
}

// A list item's label as Markdown's own number ("4." gives 4), or -1 when
// the document's label is not a plain decimal one.
int decimalLabel(const QString &label)
{
    // Only 2 to 10 characters that end in '.' or ')' are taken. "12)" gives 12; "a)" fails toInt;
    // "+4." parses but does not start with a digit, so it gives -1.
    const QString l = label.trimmed();
    if (l.size() < 2 || l.size() > 10 || (!l.endsWith(QLatin1Char('.')) && !l.endsWith(QLatin1Char(')'))))
        return -1;
    bool ok = false;
    const int n = l.left(l.size() - 1).toInt(&ok);
    return ok && n >= 0 && l.at(0).isDigit() ? n : -1;
}

// A bullet: one character that is neither a letter nor a digit.
bool isBullet(const QString &label)
{
    // The two-character case is a surrogate pair, so a bullet character outside the BMP is one
    // character too. An empty label also counts as a bullet.
    const QString l = label.trimmed();
    return l.isEmpty() || (l.size() == 1 && !l.at(0).isLetterOrNumber())
        || (l.size() == 2 && l.at(0).isHighSurrogate());
}

QString spaces(int n) { return QString(std::max(0, n), QLatin1Char(' ')); }

// A link's destination, in angle brackets where it has what would end it.
QString destination(const QString &url)
{
    // Whitespace, parentheses or angle brackets would end or break a plain (...) destination, so
    // these force the <...> form.
    bool plain = true;
    for (const QChar c : url) {
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('<')
            || c == QLatin1Char('>'))
            plain = false;
    }
    if (plain)
        return url;
    // Inside angle brackets, '<' and '>' are escaped and a newline becomes a space, since the
    // bracketed form must stay on one line.
    QString d = url;
    d.replace(QLatin1Char('<'), QLatin1String("\\<")).replace(QLatin1Char('>'), QLatin1String("\\>"));
    d.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('<') + d + QLatin1Char('>');
}

// A cell's text on one line, its pipes not ending the cell.
QString cellText(const QString &content)
{
    // Text from escapeInline already carries "\|", so a pipe after a backslash is left alone. Raw
    // pipes, such as those in code text, get escaped. Line breaks become <br>, because a pipe row
    // is one line.
    QString out;
    out.reserve(content.size());
    for (int i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c == QLatin1Char('\n'))
            out += QLatin1String("<br>");
        else if (c == QLatin1Char('|') && (i == 0 || content.at(i - 1) != QLatin1Char('\\')))
            out += QLatin1String("\\|");
        else
            out += c;
    }
    return out.trimmed();
}

} // namespace

MarkdownWriter::MarkdownWriter(Format::Layout layout, std::function<void(const QString &piece)> sink)
    : paged_(layout == Format::Layout::Paged), reflow_(writerOptions().reflow), sink_(std::move(sink))
{
}

QString MarkdownWriter::escapeInline(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '>': case '~': case '|':
            out += QLatin1Char('\\');
            out += c;
            break;
        // "&amp" would render as an entity, so it becomes "\&amp". "& b" is left as it is.
        case '&': // what would read as an entity
            if (i + 1 < text.size() && (text.at(i + 1).isLetter() || text.at(i + 1) == QLatin1Char('#')))
                out += QLatin1Char('\\');
            out += c;
            break;
        // A carriage return becomes a space, so it never splits a line.
        case '\r':
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString MarkdownWriter::escapeLineStart(const QString &line)
{
    // Leading blanks are dropped, since four of them would start an indented code block.
    int start = 0;
    while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
        ++start;
    QString l = line.mid(start);
    if (l.isEmpty())
        return l;
    const QChar c = l.at(0);
    if (c == QLatin1Char('#') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('=')
        || c == QLatin1Char('>'))
        return QLatin1Char('\\') + l;
    // "1." or "1)": an ordered list's mark.
    int digits = 0;
    // At most ten ASCII digits are taken. "12. x" becomes "12\. x", and "2024" with no following
    // '.' or ')' is left unchanged.
    while (digits < l.size() && digits < 10 && l.at(digits).isDigit() && l.at(digits).unicode() < 128)
        ++digits;
    if (digits > 0 && digits < l.size() && (l.at(digits) == QLatin1Char('.') || l.at(digits) == QLatin1Char(')')))
        l.insert(digits, QLatin1Char('\\'));
    return l;
}

void MarkdownWriter::write(const QString &s)
{
    pending_ += s;
    if (pending_.size() >= kPieceChars)
        flush();
}

// Nothing reaches the sink for an empty buffer, so finish never sends an empty piece.
void MarkdownWriter::flush()
{
    if (pending_.isEmpty())
        return;
    sink_(pending_);
    pending_.clear();
}

// The implicit block is closed first, so its text lands in an open table's cell. Then each open
// table is ended, which writes its held rows; a nested count is only decremented, so the loop goes
// on until the table is popped.
void MarkdownWriter::finish()
{
    closeImplicit();
    while (!tables_.empty())
        endTable();
    flush();
}

void MarkdownWriter::closeImplicit()
{
    if (implicit_) {
        implicit_ = false;
        endBlock();
    }
}

void MarkdownWriter::beginPage(int)
{
    closeImplicit();
}

void MarkdownWriter::endPage(int)
{
    closeImplicit();
}

void MarkdownWriter::beginBlock(const Doc::Block &block)
{
    // A block that begins while an implicit one is open ends the implicit one first, so their
    // texts never merge.
    closeImplicit();
    inBlock_ = true;
    block_ = block;
    content_.clear();
    run_.clear();
    runStyle_ = Doc::Style();
}

QString MarkdownWriter::rendered(const QString &text, const Doc::Style &style) const
{
    // Equation and code text is emitted unescaped, since writeBlock wraps it in its own
    // delimiters.
    if (block_.kind == Doc::BlockKind::Equation || block_.kind == Doc::BlockKind::Code)
        return text;
    if (style.math != Doc::Style::Math::None) {
        const QString delimiter = style.math == Doc::Style::Math::Display ? QStringLiteral("$$") : QStringLiteral("$");
        const QString core = text.trimmed();
        // Blank math text is returned as it is, because "$$" alone would open or close display
        // math.
        return core.isEmpty() ? text : delimiter + core + delimiter;
    }
    // Emphasis marks go around the words, the blanks outside them.
    int from = 0, to = text.size();
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    // A run that is only blanks gets no marks, since "** **" would not render as emphasis.
    if (from == to)
        return text;
    QString s = escapeInline(text.mid(from, to - from));
    if (!style.link.isEmpty())
        s = QLatin1Char('[') + s + QStringLiteral("](") + destination(style.link) + QLatin1Char(')');
    // A heading is set in bold already: bold runs in it say nothing more.
    const bool bold = style.bold && block_.kind != Doc::BlockKind::Heading;
    if (bold && style.italic)
        s = QStringLiteral("***") + s + QStringLiteral("***");
    else if (bold)
        s = QStringLiteral("**") + s + QStringLiteral("**");
    else if (style.italic)
        s = QLatin1Char('*') + s + QLatin1Char('*');
    // For "  word  " in bold, the result is "  **word**  ". A linked bold run becomes
    // "**[word](url)**", with the link inside the emphasis.
    return text.left(from) + s + text.mid(to);
}

void MarkdownWriter::closeRun()
{
    if (run_.isEmpty())
        return;
    content_ += rendered(run_, runStyle_);
    run_.clear();
}

void MarkdownWriter::text(const QString &t, const Doc::Style &style)
{
    if (!inBlock_) {
        beginBlock(Doc::Block());
        implicit_ = true;
    }
    QString piece = t;
    // Leading blanks after the note's start are eaten. The flag stays set until a visible
    // character comes, so a following noteReference with the note's own mark is still skipped.
    if (skipOwnMark_) {
        // A note's body after its own mark: the definition gives the mark.
        int i = 0;
        while (i < piece.size() && piece.at(i).isSpace())
            ++i;
        piece = piece.mid(i);
        if (piece.isEmpty())
            return;
        skipOwnMark_ = false;
    }
    // Only bold, italic, link and math split a run. Other style fields never start a new run.
    if (style.bold != runStyle_.bold || style.italic != runStyle_.italic || style.link != runStyle_.link
        || style.math != runStyle_.math) {
        closeRun();
        runStyle_ = style;
    }
    run_ += piece;
}

void MarkdownWriter::lineBreak()
{
    if (!inBlock_)
        return;
    // With paged or reflowed input, a break becomes a space. "exam-" followed by "ple" joins as
    // "exam-ple" with no space; a hyphen after a non-letter, as in "1-", still gets a space.
    if ((paged_ || reflow_) && block_.kind != Doc::BlockKind::Code) {
        // A page's lines are where the text wrapped: a paragraph is one line,
        // a word broken at a hyphen joined again with it.
        const QString &before = run_.isEmpty() ? content_ : run_;
        if (!(before.endsWith(QLatin1Char('-')) && before.size() >= 2 && before.at(before.size() - 2).isLetter()))
            run_ += QLatin1Char(' ');
        return;
    }
    // The run is rendered before the '\n', so emphasis marks never span a line break.
    closeRun();
    content_ += QLatin1Char('\n');
}

void MarkdownWriter::tab()
{
    if (!inBlock_)
        return;
    // Outside code a tab becomes a space, since a tab at a line's start could read as an indent.
    run_ += block_.kind == Doc::BlockKind::Code ? QLatin1Char('\t') : QLatin1Char(' ');
}

void MarkdownWriter::noteReference(const QString &mark)
{
    if (!inBlock_) {
        beginBlock(Doc::Block());
        implicit_ = true;
    }
    // This drops the note's own mark that starts its body, but only before any text has been
    // gathered.
    if (skipOwnMark_ && mark == noteMark_ && content_.isEmpty() && run_.isEmpty())
        return;
    const QString label = noteLabel(mark);
    if (label.isEmpty())
        return;
    closeRun();
    content_ += QStringLiteral("[^") + label + QLatin1Char(']');
}

void MarkdownWriter::endBlock()
{
    if (!inBlock_)
        return;
    // skipOwnMark_ is reset here, so only a note's first block can swallow the note's own mark.
    closeRun();
    inBlock_ = false;
    skipOwnMark_ = false;
    if (Table *t = table(); t && t->inCell) {
        const QString cell = cellText(content_);
        // Each block in a cell becomes one line of the cell, joined to the others with <br>.
        if (!cell.isEmpty())
            t->cell += (t->cell.isEmpty() ? QString() : QStringLiteral("<br>")) + cell;
        return;
    }
    writeBlock(content_);
}

void MarkdownWriter::writeBlock(const QString &content)
{
    const Doc::BlockKind kind = block_.kind;
    // A heading with a label but no text is still written, as its label alone.
    if (isBlank(content) && !(kind == Doc::BlockKind::Heading && !block_.label.trimmed().isEmpty()))
        return;
    QStringList lines;
    for (const QString &line : content.split(QLatin1Char('\n'))) {
        // Blank lines are dropped except in code, so a paragraph never splits into two.
        if (kind == Doc::BlockKind::Code || !isBlank(line))
            lines << line;
    }
    const auto joined = [&lines](const QString &indent) {
        QStringList escaped;
        for (const QString &line : lines)
            escaped << escapeLineStart(line);
        // A hard break (a backslash at the line's end) keeps a line break.
        return escaped.join(QStringLiteral("\\\n") + indent);
    };

    QString out;
    bool opensLaterNumber = false;
    switch (kind) {
    case Doc::BlockKind::Heading: {
        // Out-of-range levels are clamped: level 0 gives "#" and level 9 gives "######".
        const int level = std::clamp(block_.level, 1, 6);
        QStringList words;
        for (const QString &line : lines)
            words << line.trimmed();
        QString title = words.join(QLatin1Char(' '));
        const QString label = block_.label.trimmed();
        if (!label.isEmpty())
            title = escapeInline(label) + (title.isEmpty() ? QString() : QStringLiteral(" ") + title);
        // A heading that ends in '#' would lose it as a closing sequence, so "C#" becomes "C\#".
        if (title.endsWith(QLatin1Char('#'))) // a closing sequence would drop it
            title.insert(title.size() - 1, QLatin1Char('\\'));
        out = QString(level, QLatin1Char('#')) + QLatin1Char(' ') + title;
        break;
    }
    case Doc::BlockKind::ListItem: {
        const size_t depth = size_t(std::max(0, block_.depth));
        // An item's indent is its parent level's content column. The parent depth is clamped to
        // the offsets known, so a jump from depth 0 to depth 3 indents under the deepest known
        // level.
        const int indent = depth == 0 || listOffsets_.empty() ? 0 : listOffsets_[std::min(depth, listOffsets_.size()) - 1];
        const int number = decimalLabel(block_.label);
        QString marker = number >= 0 ? QString::number(number) + QLatin1Char('.') : QStringLiteral("-");
        QString first = lines.isEmpty() ? QString() : lines.takeFirst();
        // A number Markdown has no mark for ("a)", "iv.") stays the item's
        // text; a bullet, whatever its character ("•", Word's "o"), is "-".
        if (number < 0 && block_.ordered && !isBullet(block_.label))
            first = escapeInline(block_.label.trimmed()) + QLatin1Char(' ') + first.trimmed();
        // For example, a depth-0 item "3." gives offset 0 + 2 + 1 = 3, and its depth-1 children
        // are indented three spaces.
        const int offset = indent + int(marker.size()) + 1;
        // A list that starts at a number other than 1 cannot begin right
        // under the item's text: Markdown reads it as more of that text.
        opensLaterNumber = depth >= listOffsets_.size() && number > 1;
        // resize fills any new levels with this offset, and the assignment sets the level even
        // when it already existed. Deeper offsets are kept, so a return to a deeper level reuses
        // them.
        listOffsets_.resize(depth + 1, offset);
        listOffsets_[depth] = offset;
        out = spaces(indent) + marker + QLatin1Char(' ') + escapeLineStart(first);
        if (!lines.isEmpty())
            out += QStringLiteral("\\\n") + spaces(offset) + joined(spaces(offset));
        break;
    }
    case Doc::BlockKind::Quote:
        out = QStringLiteral("> ") + joined(QStringLiteral("> "));
        break;
    case Doc::BlockKind::Equation:
        out = QStringLiteral("$$\n") + content.trimmed() + QStringLiteral("\n$$");
        break;
    case Doc::BlockKind::Code: {
        // A code block that contains ``` is fenced with tildes so that its content cannot close
        // the fence.
        const QString fence = content.contains(QLatin1String("```")) ? QStringLiteral("~~~~") : QStringLiteral("```");
        out = fence + QLatin1Char('\n') + content + QLatin1Char('\n') + fence;
        break;
    }
    case Doc::BlockKind::Paragraph:
        out = joined(QString());
        break;
    }
    // Any other block ends the lists, so the next item starts again at column 0.
    if (kind != Doc::BlockKind::ListItem)
        listOffsets_.clear();

    // A note whose label comes out empty is written as ordinary blocks.
    const bool inNote = !noteMark_.isEmpty() && !noteLabel(noteMark_).isEmpty();
    if (inNote) {
        if (!noteStarted_) {
            out = QStringLiteral("[^") + noteLabel(noteMark_) + QStringLiteral("]: ") + out;
            noteStarted_ = true;
        } else {
            // A note's further blocks belong to it when indented.
            out = QStringLiteral("    ") + out.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        }
    }
    // Consecutive items are separated by one newline so they stay one tight list. A blank line
    // comes before anything else, and before a nested list that starts above 1.
    const bool item = kind == Doc::BlockKind::ListItem && !inNote;
    if (anyOutput_)
        write(item && lastWasItem_ && !opensLaterNumber ? QStringLiteral("\n") : QStringLiteral("\n\n"));
    write(out);
    anyOutput_ = true;
    lastWasItem_ = item;
}

void MarkdownWriter::beginTable(const Doc::Table &)
{
    closeImplicit();
    // A table inside a cell is not kept. Only its depth is counted, and its blocks' text joins the
    // outer cell.
    if (Table *t = table(); t && (t->inCell || t->nested > 0)) {
        ++t->nested;
        return;
    }
    tables_.emplace_back();
}

void MarkdownWriter::beginRow()
{
    if (Table *t = table(); t && t->nested == 0)
        t->row = Row();
}

void MarkdownWriter::beginCell(int columnSpan, int)
{
    Table *t = table();
    if (!t || t->nested > 0)
        return;
    t->cell.clear();
    // The row span is ignored, and the column span is clamped, so a huge span cannot add unbounded
    // empty cells.
    t->span = std::clamp(columnSpan, 1, 1000);
    t->inCell = true;
}

void MarkdownWriter::endCell()
{
    closeImplicit();
    Table *t = table();
    if (!t || t->nested > 0 || !t->inCell)
        return;
    // A span of 3 adds the text and then two empty cells, so the later cells stay in their
    // columns.
    t->row.cells.push_back(t->cell);
    // A merged cell's text in its first cell, the others it covers empty.
    for (int i = 1; i < t->span; ++i)
        t->row.cells.emplace_back();
    t->cell.clear();
    t->inCell = false;
}

void MarkdownWriter::endRow()
{
    closeImplicit();
    Table *t = table();
    if (!t || t->nested > 0)
        return;
    if (t->inCell)
        endCell();
    // Once the header is written, each row goes out at once. Before that it is held, and the
    // kHeldRows-th held row starts the table.
    if (t->started) {
        write(QStringLiteral("\n"));
        writeRow(t->row, t->columns);
    } else {
        t->held.push_back(std::move(t->row));
        if (t->held.size() >= kHeldRows)
            startTable(*t);
    }
    t->row = Row();
}

void MarkdownWriter::endTable()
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
    // A row that is still open when the table ends is written, not lost. An empty open row is
    // skipped.
    if (!t->row.cells.empty())
        endRow();
    // A table with fewer rows than kHeldRows is written here, sized by all its rows.
    if (!t->started)
        startTable(*t);
    tables_.pop_back();
    lastWasItem_ = false;
    listOffsets_.clear();
}

void MarkdownWriter::startTable(Table &t)
{
    t.started = true;
    // With no held rows nothing is written, not even the separator, so an empty table leaves no
    // output.
    if (t.held.empty())
        return;
    for (const Row &row : t.held)
        t.columns = std::max(t.columns, int(row.cells.size()));
    // The first held row becomes the header, and the width is the most cells in any held row, at
    // least 1.
    t.columns = std::max(t.columns, 1);
    if (anyOutput_)
        write(QStringLiteral("\n\n"));
    anyOutput_ = true;
    writeRow(t.held.front(), t.columns);
    QString rule = QStringLiteral("\n|");
    for (int i = 0; i < t.columns; ++i)
        rule += QStringLiteral(" --- |");
    write(rule);
    for (size_t i = 1; i < t.held.size(); ++i) {
        write(QStringLiteral("\n"));
        writeRow(t.held[i], t.columns);
    }
    t.held.clear();
    t.held.shrink_to_fit();
}

void MarkdownWriter::writeRow(const Row &row, int columns)
{
    // A row wider than the table keeps its further cells in its last one.
    std::vector<QString> cells(size_t(std::max(columns, 1)));
    for (size_t i = 0; i < row.cells.size(); ++i) {
        QString &into = cells[std::min(i, cells.size() - 1)];
        if (!row.cells[i].isEmpty())
            into += (into.isEmpty() ? QString() : QStringLiteral(" ")) + row.cells[i];
    }
    QString line = QStringLiteral("|");
    for (const QString &cell : cells)
        line += QLatin1Char(' ') + cell + QStringLiteral(" |");
    write(line);
}

void MarkdownWriter::beginNote(const QString &mark)
{
    closeImplicit();
    // The mark, noteStarted_ and skipOwnMark_ together make writeBlock prefix the note's first
    // block with the definition, and make the body skip its own mark.
    noteMark_ = mark;
    noteStarted_ = false;
    skipOwnMark_ = true;
}

void MarkdownWriter::endNote()
{
    closeImplicit();
    noteMark_.clear();
    noteStarted_ = false;
    skipOwnMark_ = false;
}
