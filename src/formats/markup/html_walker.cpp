/*
 * Implements the walker: each start tag pushes a Frame that inherits its parent's block, style,
 * skip, pre and list state, each end tag pops back to its matching frame, and text is collapsed
 * and gathered into a styled run. Blocks open lazily, in ensureBlock at the first visible
 * character, wrapped in any pending tables, and close in closeBlock at block boundaries, which
 * also flushes the run. Inside a note, to_ points at the notes' recording instead of the sink
 * until the note's frame closes. finish must come last; it closes what is open and gives the
 * page's own notes.
 */
#include "html_walker.h"

#include <limits>

#include <QHash>

#include "ExtractionError.h"

namespace markup {

namespace {

// Elements nested deeper than this are read as if they were not there (their
// text stays, in its place), so that the state kept stays small; nesting
// deeper than kMostDepth fails, for the parser's own stack of names.
constexpr size_t kMostFrames = 10000;
// Once frames_ holds kMostFrames, further starts only count into excess_, and start throws when
// frames_ plus excess_ pass this.
constexpr int kMostDepth = 1000000;
// A run of text goes out in pieces of about this many characters.
constexpr int kRunChars = 1 << 16;

// Only bold, italic and link are compared, so characters whose styles agree on these three share
// one run.
bool sameStyle(const Doc::Style &a, const Doc::Style &b)
{
    return a.bold == b.bold && a.italic == b.italic && a.link == b.link;
}

// Only these five ASCII characters collapse; a no-break space is kept as text.
bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

// A C1 control is never text: a browser reads &#147; and the like as the
// windows-1252 character of that byte.
QChar browserChar(QChar c)
{
    // One entry per code point from 0x80 to 0x9F, indexed by its value minus 0x80.
    static const char16_t c1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    const ushort u = c.unicode();
    return u >= 0x80 && u <= 0x9F ? QChar(c1[u - 0x80]) : c;
}

// Uses the first attribute of that name; an unparsable value gives 1, a parsed one is clamped to
// 1..1000, so colspan="0" gives 1 and "5000" gives 1000.
int spanOf(const std::vector<std::pair<QByteArray, QByteArray>> &attributes, const char *name)
{
    for (const auto &a : attributes) {
        if (a.first == name) {
            bool ok = false;
            const int n = a.second.trimmed().toInt(&ok);
            return ok ? qBound(1, n, 1000) : 1;
        }
    }
    return 1;
}

// An item's number as its list's type shows it: 1, a, A, i, I.
QString numberAs(int n, char type)
{
    // Letters count as base 26 without a zero: for 28, (28-1)%26 gives 'b', then k=(28-1)/26=1
    // gives 'a', so "ab"; 26 is "z" and 27 "aa".
    if ((type == 'a' || type == 'A') && n > 0) {
        QString letters;
        for (int k = n; k > 0; k = (k - 1) / 26)
            letters.prepend(QChar(type + (k - 1) % 26));
        return letters;
    }
    // Greedy Roman numerals for 1..3999, e.g. 1994 gives m, cm, xc, iv, so "mcmxciv"; zero,
    // negatives, larger numbers and type '1' fall through to decimal.
    if ((type == 'i' || type == 'I') && n > 0 && n < 4000) {
        static const std::pair<int, const char *> numerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                                {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                                {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                                {1, "i"}};
        QString roman;
        for (const auto &numeral : numerals) {
            for (; n >= numeral.first; n -= numeral.first)
                roman += QLatin1String(numeral.second);
        }
        return type == 'I' ? roman.toUpper() : roman;
    }
    return QString::number(n);
}

// Returns a pointer into the vector, valid only while the attributes live; the first match wins.
const QByteArray *attribute(const std::vector<std::pair<QByteArray, QByteArray>> &attributes, const char *name)
{
    for (const auto &a : attributes) {
        if (a.first == name)
            return &a.second;
    }
    return nullptr;
}

// Whether a space-separated attribute value (role, epub:type, class) holds token.
bool hasToken(const QByteArray *value, const char *token)
{
    if (!value)
        return false;
    // simplified() collapses runs of whitespace to single spaces, so splitting on ' ' yields each
    // token once per occurrence.
    for (const QByteArray &t : value->simplified().split(' ')) {
        if (t == token)
            return true;
    }
    return false;
}

bool isNoteReference(const std::vector<std::pair<QByteArray, QByteArray>> &attributes)
{
    const QByteArray *role = attribute(attributes, "role");
    return hasToken(role, "doc-noteref") || hasToken(attribute(attributes, "epub:type"), "noteref")
           || hasToken(attribute(attributes, "class"), "footnote-ref");
}

bool isBackLink(const std::vector<std::pair<QByteArray, QByteArray>> &attributes)
{
    return hasToken(attribute(attributes, "role"), "doc-backlink")
           || hasToken(attribute(attributes, "epub:type"), "backlink")
           || hasToken(attribute(attributes, "class"), "footnote-back");
}

} // namespace

// Brackets and parentheses are stripped from both ends, so "[12]" and "(12)" both give "12".
QString Notes::markFor(const QString &referenceText)
{
    QString mark = referenceText.simplified();
    while (!mark.isEmpty() && QStringLiteral("[]()").contains(mark.at(0)))
        mark.remove(0, 1);
    while (!mark.isEmpty() && QStringLiteral("[]()").contains(mark.at(mark.size() - 1)))
        mark.chop(1);
    // A mark of letters or digits stays; a sign ("*", a dagger) that every
    // note of a book shows is no mark of one: numbers then.
    bool word = true;
    for (const QChar c : mark)
        word = word && c.isLetterOrNumber();
    // A mark must be all letters or digits, at most 16 characters and not yet used; otherwise, and
    // for empty text, the next unused number from next is taken, skipping numbers already used as
    // marks.
    if (!word || mark.size() > 16 || used.contains(mark))
        mark.clear();
    while (mark.isEmpty()) {
        const QString n = QString::number(next++);
        if (!used.contains(n))
            mark = n;
    }
    used.insert(mark);
    return mark;
}

// Does nothing when no note was recorded; it clears the recording afterwards, so a second call
// gives nothing.
void Notes::give(DocumentSink &sink)
{
    if (recorded.empty())
        return;
    sink.beginNotes();
    recorded.replay(sink);
    sink.endNotes();
    recorded.clear();
}

// Notes do not nest: none starts inside a note or a note reference.
bool HtmlWalker::startsNote(const std::vector<std::pair<QByteArray, QByteArray>> &attributes)
{
    if (noteFrame_ >= 0 || inNoteRef_)
        return false;
    const QByteArray *id = attribute(attributes, "id");
    // The key is document#id, matching the keys a reference's linkTarget gives; a note the survey
    // found by its back link takes the survey's key instead.
    QString key = id ? notes_->document + QLatin1Char('#') + QString::fromUtf8(*id) : QString();
    const QString linked = notes_->links ? notes_->links->noteAt(notes_->document, element_) : QString();
    if (!linked.isEmpty())
        key = linked; // a note known by its link back: the block its target begins
    const auto known = key.isEmpty() ? notes_->marks.constEnd() : notes_->marks.constFind(key);
    const QByteArray *role = attribute(attributes, "role");
    const QByteArray *type = attribute(attributes, "epub:type");
    const bool declared = hasToken(role, "doc-footnote") || hasToken(role, "doc-endnote")
                          || hasToken(type, "footnote") || hasToken(type, "endnote") || hasToken(type, "rearnote")
                          || !linked.isEmpty();
    // A note starts when a reference already gave its key a mark, or when its role, epub:type or
    // back link declares it; either alone suffices.
    if (known == notes_->marks.constEnd() && !declared)
        return false;
    // The current block is closed while to_ is still the main sink, so the open block does not end
    // inside the recording.
    closeBlock();
    noteMark_ = known != notes_->marks.constEnd() ? *known : notes_->markFor(QString());
    if (!key.isEmpty())
        notes_->marks.insert(key, noteMark_);
    to_ = &notes_->recorded;
    to_->beginNote(noteMark_);
    noteMarkPending_ = true;
    // start pushes the note's frame right after this returns, so this is that frame's index; end
    // closes the note when popping shrinks frames_ back to it.
    noteFrame_ = int(frames_.size());
    return true;
}

// The table is built once, as a function-local static; unlisted names are Inline. level is written
// only for headings, from the name's digit: "h3" gives 3.
HtmlWalker::Kind HtmlWalker::kindOf(const QByteArray &name, int *level)
{
    static const QHash<QByteArray, Kind> kinds = [] {
        QHash<QByteArray, Kind> k;
        // Nothing a reader sees as the page's text: code, styles, the head,
        // the text for browsers without scripts, a ruby's readings.
        for (const char *n : {"script", "style", "template", "noscript", "head", "title", "iframe", "noembed",
                              "noframes"})
            k.insert(n, Kind::Skip);
        for (const char *n : {"rt", "rp"})
            k.insert(n, Kind::Annotation);
        for (const char *n : {"html", "body", "p", "div", "section", "article", "aside", "nav", "header", "footer",
                              "main", "figure", "figcaption", "address", "dl", "dt", "dd", "hgroup", "form",
                              "fieldset", "legend", "details", "summary", "center", "hr", "caption", "dialog",
                              "search", "option", "frameset"})
            k.insert(n, Kind::Block);
        for (const char *n : {"ul", "ol", "menu", "dir"})
            k.insert(n, Kind::List);
        k.insert("li", Kind::Item);
        k.insert("blockquote", Kind::Quote);
        for (const char *n : {"pre", "listing", "xmp", "plaintext"})
            k.insert(n, Kind::Pre);
        k.insert("table", Kind::Table);
        k.insert("tr", Kind::Row);
        k.insert("td", Kind::Cell);
        k.insert("th", Kind::Cell);
        k.insert("br", Kind::Break);
        k.insert("b", Kind::Bold);
        k.insert("strong", Kind::Bold);
        k.insert("i", Kind::Italic);
        k.insert("em", Kind::Italic);
        k.insert("a", Kind::Link);
        for (const char *n : {"h1", "h2", "h3", "h4", "h5", "h6"})
            k.insert(n, Kind::Heading);
        return k;
    }();
    const Kind kind = kinds.value(name, Kind::Inline);
    if (kind == Kind::Heading)
        *level = name.at(1) - '0';
    return kind;
}

void HtmlWalker::start(const QByteArray &name, const std::vector<std::pair<QByteArray, QByteArray>> &attributes)
{
    // Every start tag is counted, capped or skipped, so element_ matches the places NoteLinks
    // gives elements.
    ++element_;
    // Past the cap no frame is pushed, so only a break still has an effect, unless the top frame
    // is skipped.
    if (frames_.size() >= kMostFrames) {
        if (frames_.size() + size_t(++excess_) > size_t(kMostDepth))
            throw ExtractionError(QStringLiteral("the page nests its elements more than a million deep"));
        int level = 0;
        if (kindOf(name, &level) == Kind::Break && !top().skip)
            lineBreak();
        return;
    }
    // parent is read only before frames_ grows, as push_back may move the frames.
    const Frame &parent = top();
    Frame f;
    f.name = name;
    f.block = parent.block;
    f.style = parent.style;
    f.skip = parent.skip;
    f.pre = parent.pre;
    f.lists = parent.lists;
    f.list = parent.list;
    f.item = parent.item;
    // Inside skipped content a frame keeps kind Inline and does nothing: no notes, tables or
    // blocks start there.
    if (f.skip) {
        frames_.push_back(std::move(f));
        return;
    }
    int level = 0;
    f.kind = kindOf(name, &level);
    if (noteIsTable_ && (f.kind == Kind::Table || f.kind == Kind::Row || f.kind == Kind::Cell)) {
        f.kind = Kind::Block; // a note laid out as a table (its mark's cell, its text's): its cells' text
    }
    // A note's frame drops the inherited block, list and pre state, so its paragraphs are not
    // headings or items of the element around it.
    if (startsNote(attributes)) {
        // A note's blocks are its own, whatever element holds it (an aside,
        // a list's item): paragraphs unless they say otherwise.
        noteIsTable_ = f.kind == Kind::Table;
        f.kind = Kind::Block;
        f.block = Doc::Block();
        f.lists = 0;
        f.list = f.item = -1;
        f.pre = false;
    } else if (f.kind == Kind::Link && noteFrame_ < 0 && !inNoteRef_
               && (isNoteReference(attributes)
                   || (notes_->links && notes_->links->isReference(notes_->document, element_)))) {
        // Its text is the note's mark, given where the reference ends.
        const QString target = linkTarget(attribute(attributes, "href"), notes_->document);
        // Without a usable href target the element stays an ordinary link.
        if (!target.isEmpty()) {
            f.kind = Kind::NoteRef;
            inNoteRef_ = true;
            noteRefTarget_ = target;
            noteRefText_.clear();
            frames_.push_back(std::move(f));
            return;
        }
    } else if (f.kind == Kind::Link && noteFrame_ >= 0
               && (isBackLink(attributes)
                   || (notes_->links && notes_->links->isBackLink(notes_->document, element_)))) {
        f.kind = Kind::Skip; // the note's way back to its reference
        // and the brackets around it: "[<a>1</a>] The note."
        if (run_.endsWith(QLatin1Char('[')) || run_.endsWith(QLatin1Char('('))) {
            closingBracket_ = run_.endsWith(QLatin1Char('[')) ? QLatin1Char(']') : QLatin1Char(')');
            run_.chop(1);
        }
    } else if (f.kind == Kind::Link && noteFrame_ >= 0 && notes_->links
               && notes_->links->isUnlinked(notes_->document, element_)) {
        f.kind = Kind::Inline;
    }
    switch (f.kind) {
    case Kind::Inline:
        break;
    case Kind::Skip:
    case Kind::Annotation:
        f.skip = true;
        break;
    case Kind::NoteRef:
        break;
    case Kind::Bold:
        f.style.bold = true;
        break;
    case Kind::Italic:
        f.style.italic = true;
        break;
    case Kind::Link:
        if (const QByteArray *href = attribute(attributes, "href"))
            f.style.link = QString::fromUtf8(*href);
        break;
    case Kind::Break:
        lineBreak();
        break;
    case Kind::Block:
        closeBlock();
        break;
    case Kind::Heading:
        closeBlock();
        f.block = Doc::Block();
        f.block.kind = Doc::BlockKind::Heading;
        f.block.level = level;
        break;
    case Kind::Quote:
        closeBlock();
        f.block = Doc::Block();
        f.block.kind = Doc::BlockKind::Quote;
        break;
    case Kind::Pre:
        closeBlock();
        f.block = Doc::Block();
        f.block.kind = Doc::BlockKind::Code;
        f.pre = true;
        preStart_ = true;
        break;
    // f.list holds this frame's index, taken before the push, for items to reach the list's
    // counter; type sets a numbering only for one of a, A, i or I, and start changes next only
    // when it parses.
    case Kind::List: {
        closeBlock();
        f.ordered = name == "ol";
        if (const QByteArray *type = attribute(attributes, "type")) {
            if (type->size() == 1 && QByteArray("aAiI").contains(type->at(0)))
                f.numbering = type->at(0);
        }
        if (const QByteArray *start = attribute(attributes, "start")) {
            bool ok = false;
            const int n = start->trimmed().toInt(&ok);
            if (ok)
                f.next = n;
        }
        f.list = int(frames_.size());
        ++f.lists;
        break;
    }
    // An item outside any list has f.list -1 and gets a bullet; top-level items get depth 0.
    case Kind::Item: {
        closeBlock();
        const bool ordered = f.list >= 0 && frames_[size_t(f.list)].ordered;
        f.block = Doc::Block();
        f.block.kind = Doc::BlockKind::ListItem;
        f.block.depth = qMax(0, f.lists - 1);
        f.block.ordered = ordered;
        if (ordered) {
            Frame &list = frames_[size_t(f.list)];
            // A parsable value attribute resets the counter, so later items count on from it.
            if (const QByteArray *value = attribute(attributes, "value")) {
                bool ok = false;
                const int n = value->trimmed().toInt(&ok);
                if (ok)
                    list.next = n;
            }
            f.label = numberAs(list.next, list.numbering) + QStringLiteral(". ");
            // The counter stops at INT_MAX rather than overflowing.
            if (list.next < std::numeric_limits<int>::max())
                ++list.next;
        } else {
            f.label = QStringLiteral("\u2022 ");
        }
        f.item = int(frames_.size());
        break;
    }
    // Only state is pushed here; the table goes out when ensureIn first needs it, so a table
    // without content emits nothing.
    case Kind::Table: {
        closeBlock();
        f.block = Doc::Block();
        f.item = -1;
        f.pre = false;
        tables_.push_back(TableState());
        break;
    }
    case Kind::Row: {
        closeBlock();
        // A row outside any table only closes the block; a row opened before the last one ended
        // ends that one first.
        if (!tables_.empty()) {
            TableState &t = tables_.back();
            if (t.rowOpen)
                endRow(t);
            t.rowOpen = true;
            t.rowEmitted = false;
            t.pendingCells.clear();
        }
        break;
    }
    case Kind::Cell: {
        closeBlock();
        f.block = Doc::Block();
        f.item = -1;
        // A cell without an open row opens the row's state, so cells directly in a table still
        // form a row.
        if (!tables_.empty()) {
            TableState &t = tables_.back();
            if (t.cellOpen)
                endCell(t);
            if (!t.rowOpen) {
                t.rowOpen = true;
                t.rowEmitted = false;
                t.pendingCells.clear();
            }
            t.cellOpen = true;
            t.cellEmitted = false;
            t.columnSpan = spanOf(attributes, "colspan");
            t.rowSpan = spanOf(attributes, "rowspan");
        }
        break;
    }
    }
    frames_.push_back(std::move(f));
}

// ensureBlock runs first, so a break at a block's start still opens the block; breaks are only
// counted and go out before the next character, and closeBlock drops those left at a block's end.
void HtmlWalker::lineBreak()
{
    ensureBlock();
    flushRun();
    pendingSpace_ = false;
    ++pendingBreaks_;
    atLineStart_ = true;
}

void HtmlWalker::end(const QByteArray &name)
{
    // Relies on libxml2 nesting its ends as its starts: ends past the cap are consumed first, one
    // per counted start.
    if (excess_ > 0) {
        --excess_; // the parser's ends nest as its starts did
        return;
    }
    // The innermost open element of that name; none: a stray end tag.
    int at = int(frames_.size()) - 1;
    // Frame 0 is the root and is never popped; an end with no open frame of its name is ignored.
    while (at > 0 && frames_[size_t(at)].name != name)
        --at;
    if (at <= 0)
        return;
    while (int(frames_.size()) > at) {
        const Frame f = std::move(frames_.back());
        frames_.pop_back();
        // Frames inherited inside skipped content have no effect when popped; the Skip or
        // Annotation frame itself falls to the default case.
        if (f.skip && (f.kind != Kind::Skip && f.kind != Kind::Annotation))
            continue;
        switch (f.kind) {
        case Kind::Block:
        case Kind::Heading:
        case Kind::Quote:
        case Kind::List:
        case Kind::Item:
        case Kind::Pre:
            closeBlock();
            break;
        case Kind::Row:
            closeBlock();
            if (!tables_.empty() && tables_.back().rowOpen)
                endRow(tables_.back());
            break;
        case Kind::Cell:
            closeBlock();
            if (!tables_.empty() && tables_.back().cellOpen)
                endCell(tables_.back());
            break;
        case Kind::NoteRef: {
            inNoteRef_ = false;
            // A mark given first to the note itself is reused; otherwise the reference's gathered
            // text makes one, e.g. "[3]" gives "3".
            auto mark = notes_->marks.find(noteRefTarget_);
            if (mark == notes_->marks.end())
                mark = notes_->marks.insert(noteRefTarget_, notes_->markFor(noteRefText_));
            ensureBlock();
            if (pendingSpace_) { // "text [1]" keeps its space before the mark
                if (run_.isEmpty())
                    runStyle_ = top().style;
                run_ += QLatin1Char(' ');
                pendingSpace_ = false;
            }
            flushRun();
            atLineStart_ = false;
            to_->noteReference(*mark);
            break;
        }
        case Kind::Table:
            closeBlock();
            if (!tables_.empty()) {
                TableState &t = tables_.back();
                if (t.rowOpen)
                    endRow(t);
                if (t.emitted)
                    to_->endTable();
                tables_.pop_back();
            }
            break;
        default:
            break;
        }
        // The note's own frame is popped: its mark still goes out if it had no text, and output
        // returns to the main sink.
        if (int(frames_.size()) == noteFrame_) {
            if (noteMarkPending_)
                ensureBlock(); // a note without text still shows its mark
            closeBlock();
            to_->endNote();
            to_ = &sink_;
            noteFrame_ = -1;
            noteIsTable_ = false;
        }
    }
}

// Each end pops at least the top frame, so this loop stops with only the root left. Shared notes
// stay for the book's reader to give.
void HtmlWalker::finish()
{
    while (frames_.size() > 1)
        end(frames_.back().name);
    closeBlock();
    if (!sharedNotes_)
        notes_->give(sink_);
}

void HtmlWalker::ensureBlock()
{
    if (blockOpen_)
        return;
    // Any tables, rows and cells that the content needs go out before the block.
    ensureIn(int(tables_.size()) - 1);
    Doc::Block block = top().block;
    // Only an item's first block shows its label; clearing it keeps later blocks of the item
    // unlabelled.
    if (block.kind == Doc::BlockKind::ListItem && top().item >= 0) {
        Frame &item = frames_[size_t(top().item)];
        block.label = item.label; // the item's first block shows it
        item.label.clear();
    }
    to_->beginBlock(block);
    blockOpen_ = true;
    atLineStart_ = true;
    pendingSpace_ = false;
    pendingBreaks_ = 0;
    if (noteMarkPending_) {
        // A note reads "1 The note." in text; Markdown gives its mark its own way.
        noteMarkPending_ = false;
        to_->noteReference(noteMark_);
        // A space run follows the mark, so characters must not add a space of its own.
        run_ = QStringLiteral(" ");
        runStyle_ = top().style;
        atLineStart_ = false;
    }
}

void HtmlWalker::closeBlock()
{
    if (!blockOpen_)
        return;
    flushRun();
    to_->endBlock();
    blockOpen_ = false;
    pendingSpace_ = false;
    pendingBreaks_ = 0; // a block's last breaks show nothing
    // A cell opened for text outside any cell, and the row opened for it, end with that one block.
    if (!tables_.empty()) {
        TableState &t = tables_.back();
        if (t.syntheticCell) {
            t.syntheticCell = false;
            to_->endCell();
            t.cellOpen = t.cellEmitted = false;
            if (t.syntheticRow) {
                t.syntheticRow = false;
                to_->endRow();
                t.rowEmitted = false;
            }
        }
    }
}

void HtmlWalker::flushRun()
{
    if (run_.isEmpty())
        return;
    to_->text(run_, runStyle_);
    run_.clear();
}

void HtmlWalker::emitBreaks()
{
    if (pendingBreaks_ == 0)
        return;
    flushRun();
    for (; pendingBreaks_ > 0; --pendingBreaks_)
        to_->lineBreak();
}

// Breaks go out before the character, and a pending space joins the previous run before any style
// switch: in "<b>a</b> b" the bold run is "a ", then "b" plain.
void HtmlWalker::give(QChar c)
{
    emitBreaks();
    const Doc::Style &style = top().style;
    if (pendingSpace_) {
        // The space between two words goes with the first one's run.
        if (run_.isEmpty())
            runStyle_ = style;
        run_ += QLatin1Char(' ');
        pendingSpace_ = false;
    }
    if (!sameStyle(style, runStyle_)) {
        flushRun();
        runStyle_ = style;
    }
    run_ += c;
    atLineStart_ = false;
    // Flushing at 65536 characters keeps one run's buffer bounded.
    if (run_.size() >= kRunChars)
        flushRun();
}

void HtmlWalker::characters(const QString &text)
{
    if (top().skip)
        return;
    // Inside a reference, text is only gathered for markFor, up to 64 characters plus the chunk
    // that reaches them, and is not shown.
    if (inNoteRef_) {
        if (noteRefText_.size() < 64)
            noteRefText_ += text;
        return;
    }
    if (top().pre) {
        for (const QChar c : text) {
            const bool first = preStart_;
            preStart_ = false;
            // CR LF counts as one line end; a lone CR counts as one too.
            if (c == QLatin1Char('\n') && afterCarriageReturn_) {
                afterCarriageReturn_ = false;
                continue;
            }
            afterCarriageReturn_ = c == QLatin1Char('\r');
            // Only the very first character inside the pre is checked, since preStart_ is cleared
            // on the first character seen.
            if ((c == QLatin1Char('\n') || c == QLatin1Char('\r')) && first)
                continue; // a line feed right after <pre> is not shown
            ensureBlock();
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                flushRun();
                ++pendingBreaks_;
            } else if (c == QLatin1Char('\t')) {
                emitBreaks();
                flushRun();
                to_->tab();
            } else {
                give(browserChar(c));
            }
        }
        return;
    }
    for (const QChar c : text) {
        // Whitespace becomes one pending space, never at a block's or line's start nor right after
        // a dropped closing bracket.
        if (isHtmlSpace(c)) {
            if (blockOpen_ && !atLineStart_ && !afterBracket_)
                pendingSpace_ = true;
            continue;
        }
        afterBracket_ = false;
        // Only the first non-space character after a back link is checked against the remembered
        // bracket; any other character clears it.
        if (!closingBracket_.isNull()) {
            const bool closing = c == closingBracket_;
            closingBracket_ = QChar();
            if (closing) {
                // the space after it is the note mark's own
                afterBracket_ = run_.endsWith(QLatin1Char(' '));
                continue;
            }
        }
        ensureBlock();
        give(browserChar(c));
    }
}

} // namespace markup
