/*
 * Streams one OpenDocument XML part through start, end and characters handlers. The open_ stack
 * holds a Kind for each open element and decides how its children are read, while skipDepth_
 * swallows whole subtrees. Paragraph text gathers into a run that goes to the sink on top of
 * sinks_ when its style changes, at a break and at the paragraph's end. Text tables go straight to
 * that sink, while sheet-mode tables go through the sheet methods. The Pass chooses whether the
 * body or only one class of note bodies reaches the real sink.
 */
#include "odf_body.h"

#include "ExtractionError.h"
#include "safe_xml.h"

namespace odf {

namespace {

// A paragraph's text is given in pieces of at most this many characters.
constexpr int kRunChars = 1 << 16;
// Upper bound for a text:s count: a count of 5000 gives 1000 spaces.
constexpr int kMaxSpaces = 1000; // a text:s's count
// At most this many xml:ids are remembered; a list continuing an id past the cap starts its
// numbers afresh.
constexpr size_t kMaxListIds = 100000;

// Only these four characters collapse; a no-break space or other Unicode space stays in the text.
bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Runs are joined while this holds, so only bold, italic and the link target can split a run.
bool sameStyle(const Doc::Style &a, const Doc::Style &b)
{
    return a.bold == b.bold && a.italic == b.italic && a.link == b.link;
}

} // namespace

// sinks_ is never left empty: its bottom entry is the real sink in the body pass and the null sink
// in a notes pass, so only the note bodies pushed over it reach the real sink.
BodyReader::BodyReader(Styles &styles, DocumentSink &sink, Pass pass)
    : styles_(styles), sink_(sink), pass_(pass)
{
    // Outside the notes' bodies a pass for the notes gives nothing.
    sinks_.push_back(pass == Pass::Body ? &sink_ : static_cast<DocumentSink *>(&null_));
}

// Every token is handed to start, end or characters in document order.
void BodyReader::read(QIODevice &device, const QString &partName, const std::function<void()> &checkDevice)
{
    QXmlStreamReader xml(&device);
    package::readTokens(
        xml, partName, [this](const QXmlStreamReader &x) { start(x); }, [this](const QXmlStreamReader &x) { end(x); },
        [this](const QXmlStreamReader &x) { characters(x.text()); });
    if (xml.hasError()) {
        // Runs first so that a failing device can report its own error in place of the parse error
        // thrown next.
        checkDevice();
        package::throwXmlError(partName, xml);
    }
}

// True when the innermost open element keeps text for the paragraph; a note or citation does not,
// so text there takes other paths.
bool BodyReader::inParagraph() const
{
    if (open_.empty())
        return false;
    const Kind k = open_.back();
    return k == Kind::Paragraph || k == Kind::Inline || k == Kind::Span || k == Kind::Link;
}

void BodyReader::start(const QXmlStreamReader &xml)
{
    // Inside a skipped subtree only depth is counted, so end knows when the subtree closes.
    if (skipDepth_) {
        ++skipDepth_;
        // A chart drawn over a sheet (its shapes are not read) comes after the sheet's cells.
        if (mode_ == Mode::Sheet && inSheet_ && pass_ == Pass::Body && objectContent_ && xml.name() == QLatin1String("object")
            && xml.namespaceUri() == ns::draw && sheetObjects_.size() < 256)
            sheetObjects_.push_back(xml.attributes().value(ns::xlink, QStringLiteral("href")).toString());
        // In a sheet read in the body pass, draw:object references under skipped shapes are kept,
        // at most 256, for the sheet's end.
        return;
    }
    const Kind parent = open_.empty() ? Kind::Other : open_.back();
    // Inside a styles section every element goes to styles_; pushing Styles makes end hand it the
    // matching end tag.
    if (parent == Kind::Styles) {
        styles_.start(xml);
        return push(Kind::Styles);
    }
    // A cell read as a typed value keeps nothing from its children.
    if (parent == Kind::ValueCell) // its value is in its attributes
        return skip();

    const QStringRef uri = xml.namespaceUri();
    const QStringRef name = xml.name();
    if (uri == ns::office) {
        if (name == QLatin1String("styles") || name == QLatin1String("automatic-styles")
            || name == QLatin1String("font-face-decls"))
            return push(Kind::Styles);
        // The body's kind sets the mode that tableElement and the slide code test.
        if (name == QLatin1String("text"))
            mode_ = Mode::Text;
        else if (name == QLatin1String("spreadsheet"))
            mode_ = Mode::Sheet;
        else if (name == QLatin1String("presentation") || name == QLatin1String("drawing"))
            mode_ = Mode::Slides;
        else if (name != QLatin1String("document") && name != QLatin1String("document-content")
                 && name != QLatin1String("document-styles") && name != QLatin1String("body"))
            return skip(); // meta, settings, master pages, comments, forms, scripts, binary data
        // Pushed so the matching end tag has an entry to pop.
        return push(Kind::Other);
    }
    if (uri == ns::text)
        return enter(textElement(xml));
    if (uri == ns::table)
        return enter(tableElement(xml));
    if (uri == ns::draw)
        return enter(drawElement(xml));
    // Slide notes are read once per slide; their blocks go to the slideNotes_ buffer until the
    // element ends.
    if (uri == ns::presentation && name == QLatin1String("notes")) {
        if (!inSlide_ || inSlideNotes_)
            return skip();
        inSlideNotes_ = true;
        sinks_.push_back(&slideNotes_);
        return push(Kind::SlideNotes);
    }
    if (uri == ns::svg && (name == QLatin1String("title") || name == QLatin1String("desc")))
        return skip(); // a shape's alternative text
    // An unknown element inside a paragraph becomes Inline, so its text still joins the paragraph.
    push(inParagraph() ? Kind::Inline : Kind::Other);
}

BodyReader::Kind BodyReader::textElement(const QXmlStreamReader &xml)
{
    const QStringRef name = xml.name();
    const QXmlStreamAttributes a = xml.attributes();
    const bool inline_ = inParagraph();
    // A p or h nested in a paragraph is not a paragraph of its own.
    if (name == QLatin1String("p") || name == QLatin1String("h")) {
        if (inline_) // not where the schema allows one: its text joins the paragraph's
            return Kind::Inline;
        beginParagraph(xml, name == QLatin1String("h"));
        return Kind::Paragraph;
    }
    if (inline_) {
        if (name == QLatin1String("span")) {
            // A span inherits the enclosing style and overrides bold or italic only where its
            // style says.
            Doc::Style s = styleStack_.back();
            const QString style = a.value(ns::text, QStringLiteral("style-name")).toString();
            s.bold = styles_.bold(QStringLiteral("text"), style).value_or(s.bold);
            s.italic = styles_.italic(QStringLiteral("text"), style).value_or(s.italic);
            styleStack_.push_back(s);
            return Kind::Span;
        }
        if (name == QLatin1String("a")) {
            Doc::Style s = styleStack_.back();
            // A link keeps the enclosing bold and italic and sets only the target.
            s.link = a.value(ns::xlink, QStringLiteral("href")).toString();
            styleStack_.push_back(s);
            return Kind::Link;
        }
        if (name == QLatin1String("s")) {
            bool ok = false;
            const int n = a.value(ns::text, QStringLiteral("c")).toInt(&ok);
            // A missing or non-numeric count gives one space, "0" gives none and 5000 gives
            // kMaxSpaces.
            appendSpace(ok ? qBound(0, n, kMaxSpaces) : 1);
            return Kind::Inline;
        }
        if (name == QLatin1String("tab") || name == QLatin1String("line-break")) {
            giveBreak(name == QLatin1String("tab"));
            return Kind::Inline;
        }
        if (name == QLatin1String("note")) {
            // Any note-class other than endnote counts as a footnote; the mark is cleared so the
            // citation supplies it.
            noteIsEndnote_ = a.value(ns::text, QStringLiteral("note-class")) == QLatin1String("endnote");
            (noteIsEndnote_ ? endnotes_ : footnotes_) = true;
            noteMark_.clear();
            return Kind::Note;
        }
    }
    // A citation counts only directly under a note.
    if (name == QLatin1String("note-citation") && !open_.empty() && open_.back() == Kind::Note) {
        citation_.clear();
        noteMark_ = a.value(ns::text, QStringLiteral("label")).toString();
        return Kind::Citation;
    }
    if (name == QLatin1String("note-body")) {
        // A note body is read only in the pass for its class, and one nested in another note body
        // is skipped.
        if (pass_ != (noteIsEndnote_ ? Pass::Endnotes : Pass::Footnotes) || inNoteBody_)
            return Kind::Skipped;
        beginNoteBody();
        return Kind::NoteBody;
    }
    if (name == QLatin1String("list")) {
        beginList(xml);
        return Kind::List;
    }
    // A list item with no open list is read as an ordinary element.
    if ((name == QLatin1String("list-item") || name == QLatin1String("list-header")) && !lists_.empty()) {
        ListItem item;
        item.header = name == QLatin1String("list-header");
        bool ok = false;
        // A valid start-value restarts this item's number; without one numbering goes on.
        const int start = a.value(ns::text, QStringLiteral("start-value")).toInt(&ok);
        if (ok)
            item.start = start;
        items_.push_back(item);
        return Kind::ListItem;
    }
    // Deleted text, declarations, and the templates an index is made from.
    if (name == QLatin1String("tracked-changes") || name.endsWith(QLatin1String("-decls"))
        || name.endsWith(QLatin1String("-source")))
        return Kind::Skipped;
    // Inline keeps inParagraph true for the element's children.
    return inline_ ? Kind::Inline : Kind::Other;
}

BodyReader::Kind BodyReader::tableElement(const QXmlStreamReader &xml)
{
    const QStringRef name = xml.name();
    // A table inside a paragraph is dropped with its content.
    if (inParagraph())
        return Kind::Skipped;
    const Kind parent = open_.empty() ? Kind::Other : open_.back();
    if (mode_ == Mode::Sheet && (inSheet_ || name == QLatin1String("table"))) {
        if (name == QLatin1String("table")) {
            if (inSheet_) { // a table inside a sheet's cell, or a sheet inside one
                return Kind::Skipped;
            }
            beginSheet(xml);
            return Kind::Sheet;
        }
        // A paragraph being open also counts as in a cell, so tables in a cell's text box are not
        // taken for sheet rows.
        const bool inCell = parent == Kind::SheetCell || parent == Kind::ValueCell || !paragraphs_.empty();
        if (!inCell && name == QLatin1String("table-row")) {
            beginSheetRow(xml);
            return Kind::SheetRow;
        }
        if (!inCell && parent == Kind::SheetRow
            && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
            // Columns at kMaxColumns and beyond are dropped.
            if (column_ >= kMaxColumns) {
                return Kind::Skipped;
            }
            beginSheetCell(xml, name == QLatin1String("covered-table-cell"));
            // a typed value shown by its own text is read as text is
            return cellValue_ && !shownFirst_ ? Kind::ValueCell : Kind::SheetCell;
        }
        if (name == QLatin1String("table-header-rows") || name == QLatin1String("table-rows")
            || name == QLatin1String("table-row-group"))
            return Kind::Other;
        return Kind::Skipped; // columns, shapes, a table's other parts
    }
    if (name == QLatin1String("table")) {
        out().beginTable();
        return Kind::Table;
    }
    if (name == QLatin1String("table-row")) {
        out().beginRow();
        // Each row keeps a count of covered cells still owed to a span, so nested tables don't mix
        // counts.
        spannedLeft_.push_back(0);
        return Kind::Row;
    }
    if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
        const QXmlStreamAttributes a = xml.attributes();
        const bool covered = name == QLatin1String("covered-table-cell");
        // A cell spanning 3 columns sets the count to 2; the next two covered cells lower it to 0
        // and are dropped.
        int *spanned = spannedLeft_.empty() ? nullptr : &spannedLeft_.back();
        if (covered && spanned && *spanned > 0) {
            // Under the span of a cell before it in this row, whose columns
            // the writers count already.
            --*spanned;
            return Kind::Skipped;
        }
        // A missing or zero span reads as 1; larger values are capped at 1024 columns and 2^20
        // rows.
        const int columns = covered ? 1 : qBound(1, a.value(ns::table, QStringLiteral("number-columns-spanned")).toInt(), 1024);
        const int rows = covered ? 1 : qBound(1, a.value(ns::table, QStringLiteral("number-rows-spanned")).toInt(), 1 << 20);
        if (spanned)
            *spanned = columns - 1;
        out().beginCell(columns, rows);
        if (!covered)
            return Kind::Cell;
        // A covered cell not owed to a span in this row is under a row span and is given as an
        // empty cell.
        out().endCell(); // under a span from a row above: a cell that shows nothing
        return Kind::Skipped;
    }
    if (name == QLatin1String("table-header-rows") || name == QLatin1String("table-rows")
        || name == QLatin1String("table-row-group"))
        return Kind::Other;
    return Kind::Skipped;
}

void BodyReader::end(const QXmlStreamReader &xml)
{
    if (skipDepth_) {
        // skip sets the depth to 1, so the skipped element's own end tag brings it back to 0.
        --skipDepth_;
        return;
    }
    // No entry to pop: the element that opened a skip pushed nothing.
    if (open_.empty())
        return;
    const Kind kind = open_.back();
    open_.pop_back();
    switch (kind) {
    case Kind::Styles: styles_.end(xml); break;
    case Kind::Paragraph: endParagraph(); break;
    case Kind::Span:
    case Kind::Link: styleStack_.pop_back(); break;
    case Kind::Citation:
        // The citation's text, when not blank, takes the place of the label attribute.
        if (!citation_.trimmed().isEmpty())
            noteMark_ = citation_.trimmed();
        // Only the body pass shows the mark in the text; a pending space is written before it so
        // it doesn't stick to the word before.
        if (pass_ == Pass::Body && !paragraphs_.empty()) {
            if (paragraphs_.back().pendingSpace)
                append(QString());
            flushRun();
            paragraphs_.back().sink->noteReference(noteMark_);
            paragraphs_.back().atStart = false;
        }
        break;
    case Kind::NoteBody: endNoteBody(); break;
    case Kind::List: lists_.pop_back(); break;
    case Kind::ListItem: items_.pop_back(); break;
    case Kind::Table: out().endTable(); break;
    case Kind::Row:
        out().endRow();
        if (!spannedLeft_.empty())
            spannedLeft_.pop_back();
        break;
    case Kind::Cell: out().endCell(); break;
    case Kind::Frame:
        sinks_.pop_back();
        --frameBuffers_;
        break;
    case Kind::Sheet: endSheet(); break;
    case Kind::SheetRow: endSheetRow(); break;
    case Kind::SheetCell:
    case Kind::ValueCell: endSheetCell(); break;
    case Kind::Slide: endSlide(); break;
    case Kind::Shape:
        sinks_.pop_back();
        --shapesOpen_;
        break;
    case Kind::SlideNotes:
        sinks_.pop_back();
        inSlideNotes_ = false;
        break;
    default: break;
    }
}

// Text outside paragraphs and citations is dropped.
void BodyReader::characters(const QStringRef &text)
{
    if (skipDepth_ || open_.empty())
        return;
    if (open_.back() == Kind::Citation) {
        // The citation text is capped near 256 characters.
        if (citation_.size() < 256)
            citation_ += text;
        return;
    }
    if (!inParagraph())
        return;
    // Runs of white space are one space, and none at a paragraph's ends.
    Paragraph &p = paragraphs_.back();
    int from = 0;
    // i equal to text.size() acts as a last separator so the final word is appended.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isXmlSpace(text.at(i)))
            continue;
        if (i > from) {
            append(text.mid(from, i - from).toString());
        }
        // A space at a paragraph's start sets nothing; trailing whitespace leaves pendingSpace,
        // which flushRun never writes. For "  a  b " at a paragraph's start, the run ends as "a
        // b".
        if (i < text.size() && !p.atStart)
            p.pendingSpace = true;
        from = i + 1;
    }
}

// ---------------------------------------------------------------- paragraphs

void BodyReader::beginParagraph(const QXmlStreamReader &xml, bool heading)
{
    Doc::Block block;
    if (heading) {
        bool ok = false;
        const int level = xml.attributes().value(ns::text, QStringLiteral("outline-level")).toInt(&ok);
        block.kind = Doc::BlockKind::Heading;
        // A missing level reads as 1; others are kept within 1 to 10.
        block.level = ok ? qBound(1, level, 10) : 1;
        // Its number, when the outline numbers headings.
        const ListStyle *outline = styles_.outline();
        const ListLevel *l = outline ? &outline->levels[size_t(block.level - 1)] : nullptr;
        const QXmlStreamAttributes a = xml.attributes();
        // Headings are numbered only when their outline level is defined with a format and they
        // aren't list headers.
        if (l && l->defined && !l->format.isEmpty() && a.value(ns::text, QStringLiteral("is-list-header")) != QLatin1String("true")) {
            std::optional<int> start;
            const int value = a.value(ns::text, QStringLiteral("start-value")).toInt(&ok);
            // start-value counts only with restart-numbering set; otherwise numbering goes on in
            // headings_, shared by all headings.
            if (ok && a.value(ns::text, QStringLiteral("restart-numbering")) == QLatin1String("true"))
                start = value;
            block.label = numberLabel(*outline, headings_, block.level - 1, start);
        }
    }
    // A paragraph in a slide's title shape is given as a level-1 heading.
    if (!heading && inSlideTitle()) {
        heading = true;
        block.kind = Doc::BlockKind::Heading;
        block.level = 1;
    }
    // Only an item's first paragraph takes its label; later ones are plain paragraphs.
    if (!items_.empty() && items_.back().labelPending && !lists_.empty()) {
        items_.back().labelPending = false;
        block.kind = Doc::BlockKind::ListItem;
        block.level = 0;
        block.depth = lists_.back().depth;
        block.label = labelFor(items_.back(), block.ordered);
    }
    Paragraph p;
    // The paragraph writes to whatever sink is on top when it begins, even if that changes before
    // it ends.
    p.sink = sinks_.back();
    p.sink->beginBlock(block);
    // A note body's first paragraph opens with its mark and a space.
    if (markPending_) {
        markPending_ = false;
        p.sink->noteReference(noteMark_);
        p.sink->text(QStringLiteral(" "));
    }
    paragraphs_.push_back(std::move(p));
    // A paragraph set in bold or italic as a whole; a heading's look is its own.
    Doc::Style style;
    // Headings start plain; other paragraphs start from their style's bold and italic.
    if (!heading) {
        const QString name = xml.attributes().value(ns::text, QStringLiteral("style-name")).toString();
        style.bold = styles_.bold(QStringLiteral("paragraph"), name).value_or(false);
        style.italic = styles_.italic(QStringLiteral("paragraph"), name).value_or(false);
    }
    styleStack_.push_back(style);
}

void BodyReader::endParagraph()
{
    // The last run is given before the block ends, then frames anchored in the paragraph are
    // replayed after it.
    flushRun();
    Paragraph &p = paragraphs_.back();
    p.sink->endBlock();
    if (p.after && p.after->showsAnything()) // a picture's empty caption is no line
        p.after->replay(*p.sink);
    // Popped in step with the pushes in beginParagraph.
    paragraphs_.pop_back();
    styleStack_.pop_back();
}

void BodyReader::append(const QString &s)
{
    Paragraph &p = paragraphs_.back();
    const Doc::Style &style = styleStack_.back();
    // A pending space goes to the old run before any flush, so between bold "a" and plain "b" the
    // bold run is "a ".
    if (p.pendingSpace && !p.run.isEmpty()) { // the space between goes with the text before
        p.run += QLatin1Char(' ');
        p.pendingSpace = false;
    }
    // The run is checked before appending, so one piece can take it past kRunChars.
    if (!p.run.isEmpty() && (!sameStyle(p.runStyle, style) || p.run.size() >= kRunChars))
        flushRun();
    if (p.run.isEmpty())
        p.runStyle = style;
    // Reached when the run is empty, as after a flush for a citation; the space then leads the new
    // run.
    if (p.pendingSpace)
        p.run += QLatin1Char(' ');
    p.pendingSpace = false;
    p.atStart = false;
    p.run += s;
}

void BodyReader::appendSpace(int n)
{
    // These spaces bypass collapsing and end the paragraph's start state.
    if (n > 0)
        append(QString(n, QLatin1Char(' ')));
}

void BodyReader::flushRun()
{
    Paragraph &p = paragraphs_.back();
    // A pending space is not written here, which drops whitespace at a paragraph's end.
    if (p.run.isEmpty())
        return;
    p.sink->text(p.run, p.runStyle);
    p.run.clear();
}

void BodyReader::giveBreak(bool tab)
{
    Paragraph &p = paragraphs_.back();
    // White space around a tab is a space, as the applications show it; at
    // a line's ends it is nothing.
    if (tab && p.pendingSpace)
        append(QString());
    p.pendingSpace = false;
    flushRun();
    if (tab)
        p.sink->tab();
    else
        p.sink->lineBreak();
    // After a line break leading whitespace is dropped again; after a tab it is not.
    p.atStart = !tab;
}

// --------------------------------------------------------------------- lists

void BodyReader::beginList(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    List list;
    list.style = a.value(ns::text, QStringLiteral("style-name")).toString();
    // The depth is the number of lists enclosing this one.
    list.depth = int(lists_.size());
    const QString continues = a.value(ns::text, QStringLiteral("continue-list")).toString();
    // A nested list without a style takes its parent's.
    if (list.style.isEmpty() && !lists_.empty())
        list.style = lists_.back().style;
    if (!lists_.empty()) {
        // A nested list shares its parent's counters, so its items go on with the outer list's
        // numbering.
        list.counters = lists_.back().counters;
    } else {
        // A list starts its numbers again unless it goes on from one before:
        // the list its text:continue-list names (its own numbers, whatever
        // lists of its style came between), or under text:continue-numbering
        // the last list of its style.
        const auto before = listIds_.find(continues);
        if (list.style.isEmpty() && before != listIds_.end())
            list.style = before->second.style;
        if (before != listIds_.end()) {
            list.counters = before->second.counters;
        } else if (a.value(ns::text, QStringLiteral("continue-numbering")) == QLatin1String("true")) {
            // operator[] leaves a null entry for an unseen style, which the next lines replace
            // with fresh counters.
            list.counters = lastOfStyle_[list.style];
        }
        if (!list.counters)
            list.counters = std::make_shared<Counters>();
        // This list becomes the one continue-numbering goes on from for its style.
        lastOfStyle_[list.style] = list.counters;
        const QString id = a.value(QStringLiteral("http://www.w3.org/XML/1998/namespace"), QStringLiteral("id")).toString();
        if (!id.isEmpty() && listIds_.size() < kMaxListIds)
            listIds_[id] = Continued{list.style, list.counters};
    }
    lists_.push_back(list);
}

QString BodyReader::labelFor(const ListItem &item, bool &ordered)
{
    // Set to true only on the numbered path at the end.
    ordered = false;
    if (item.header)
        return QString();
    const List &list = lists_.back();
    const ListStyle *style = styles_.list(list.style);
    // Depths past 9 use the tenth level's style.
    const int level = std::min(list.depth, 9);
    const ListLevel *l = style && style->levels[size_t(level)].defined ? &style->levels[size_t(level)] : nullptr;
    if (!l) { // no style says: the bullets the applications show by default
        static const QChar bullets[] = {QChar(0x2022), QChar(0x25E6), QChar(0x25AA)};
        // Without a style the three default bullets cycle by depth: depth 3 shows the same as
        // depth 0.
        return QString(bullets[list.depth % 3]) + QLatin1Char(' ');
    }
    if (l->bullet)
        return styles_.bullet(*l) + l->separator;
    ordered = true;
    return numberLabel(*style, *list.counters, level, item.start);
}

QString BodyReader::numberLabel(const ListStyle &style, Counters &counters, int level, std::optional<int> start)
{
    const ListLevel *l = &style.levels[size_t(level)];
    std::optional<int> &n = counters[size_t(level)];
    // A start restarts the level; otherwise the last number plus one, or the level's start if none
    // given yet.
    n = start ? *start : n ? *n + 1 : l->start;
    for (size_t deeper = size_t(level) + 1; deeper < counters.size(); ++deeper)
        counters[deeper].reset();
    QStringList numbers;
    // One number per shown level, outermost first; an unset outer level shows its start. With
    // counters 3 and 2 and two levels shown, "3.2".
    for (int at = level - l->displayLevels + 1; at <= level; ++at) {
        const ListLevel &shown = style.levels[size_t(at)];
        const int value = counters[size_t(at)].value_or(shown.start);
        numbers << formatNumber(value, at == level ? l->format : shown.format, shown.letterSync);
    }
    // A level without a format keeps its prefix and suffix but shows no number.
    const QString number = l->format.isEmpty() ? QString() : numbers.join(QLatin1Char('.'));
    const QString label = l->prefix + number + l->suffix;
    // An empty label gets no separator either.
    return label.isEmpty() ? QString() : label + l->separator;
}

// --------------------------------------------------------------------- notes

void BodyReader::beginNoteBody()
{
    inNoteBody_ = true;
    // Pushes the real sink even in a notes pass, so only note bodies reach it there.
    sinks_.push_back(&sink_);
    sink_.beginNote(noteMark_);
    // The mark waits for the body's first paragraph, where beginParagraph writes it.
    markPending_ = true;
}

void BodyReader::endNoteBody()
{
    // A note body without a paragraph still shows its mark in a block of its own.
    if (markPending_) { // a note without a paragraph still shows its mark
        markPending_ = false;
        sink_.beginBlock(Doc::Block());
        sink_.noteReference(noteMark_);
        sink_.endBlock();
    }
    sink_.endNote();
    sinks_.pop_back();
    inNoteBody_ = false;
}

} // namespace odf
