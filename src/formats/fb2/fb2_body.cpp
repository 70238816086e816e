/*
 * Walks a FictionBook XML file and emits its bodies as document events. Walker makes two uses of
 * one stream: readBodies takes the main bodies, and readNotes takes the notes body, turning each
 * section that the Survey gives a mark into a note. A stack of frames mirrors the open elements
 * outside skipped subtrees, and counters record nesting in sections, quotes, tables, styles and
 * titles. Characters are collapsed into styled runs that are flushed when the style changes, when
 * a run grows too long, or when a block closes. Titles are gathered line by line and emitted as
 * one block when the outermost title ends.
 */
#include <vector>

#include "ExtractionError.h"
#include "fb2_book.h"

namespace fb2 {

namespace {

enum class El {
    // The kinds of element the walker tells apart. Several FB2 names can share one kind.
    Other,    // inline or unknown: its text stays, in its place
    Skip,     // nothing a reader sees as text: images, binaries, the description
    Body,
    Section,
    Title,
    Para,     // p, text-author, date: a block of its own
    Subtitle,
    Quote,    // epigraph, cite, annotation
    Poem,
    Stanza,
    Verse,
    Table,
    Row,
    Cell,
    Strong,
    Emphasis,
    Link,
    NoteRef,
    Break,    // empty-line
};

El kindOf(const QStringRef &name)
{
    // Lookup is a linear scan by local name. Any name not in this table is Other, so its text
    // stays in the current block.
    static const std::pair<const char *, El> kinds[] = {
        {"section", El::Section},   {"title", El::Title},       {"p", El::Para},
        {"text-author", El::Para},  {"date", El::Para},         {"subtitle", El::Subtitle},
        {"epigraph", El::Quote},    {"cite", El::Quote},        {"annotation", El::Quote},
        {"poem", El::Poem},         {"stanza", El::Stanza},     {"v", El::Verse},
        {"table", El::Table},       {"tr", El::Row},            {"td", El::Cell},
        {"th", El::Cell},           {"strong", El::Strong},     {"emphasis", El::Emphasis},
        {"a", El::Link},            {"empty-line", El::Break},  {"image", El::Skip},
        {"binary", El::Skip},       {"stylesheet", El::Skip},   {"description", El::Skip},
    };
    for (const auto &k : kinds) {
        if (name == QLatin1String(k.first))
            return k.second;
    }
    return El::Other;
}

int spanOf(const QXmlStreamAttributes &attributes, const char *name)
{
    bool ok = false;
    const int n = attribute(attributes, name).trimmed().toInt(&ok);
    // A missing or non-numeric span gives 1, and any other value is clamped to 1..1000: "0" gives
    // 1 and "5000" gives 1000.
    return ok ? qBound(1, n, 1000) : 1;
}

// A link another program can follow: a scheme before any slash.
bool isExternal(const QString &href)
{
    const int colon = href.indexOf(QLatin1Char(':'));
    return colon > 0 && !href.left(colon).contains(QLatin1Char('/'));
}

// One walker reads one pass, main bodies or notes, and keeps every piece of its state for that
// single run.
class Walker {
public:
    Walker(const Survey &survey, DocumentSink &sink, bool notes) : survey_(survey), sink_(sink), notes_(notes) {}

    void run(const QByteArray &book)
    {
        QXmlStreamReader xml(book);
        // Names are matched by their local part, taken from the qualified name, since namespace
        // processing is turned off.
        xml.setNamespaceProcessing(false);
        xml.setEntityExpansionLimit(0);
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                start(localName(xml.qualifiedName()), xml.attributes());
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                characters(xml.text());
                break;
            default:
                break;
            }
        }
        // The survey read the same bytes to their end.
        closeBlock();
    }

private:
    struct Frame {
        El el;
        // Set on the section that began a note, so that its end closes the note.
        bool opensNote = false;
    };

    void start(const QStringRef &name, const QXmlStreamAttributes &attributes)
    {
        // Inside a skipped subtree only the depth is counted, and every element and its text are
        // ignored until the count returns to zero.
        if (skip_ > 0) {
            ++skip_;
            return;
        }
        if (frames_.size() >= size_t(kMostDepth))
            throwTooDeep();
        const size_t depth = frames_.size(); // 0: the root
        El el = depth == 0 ? El::Other : kindOf(name);
        // Among the root's children, only body elements are walked, and only those whose
        // notes-ness matches this pass. bodies_ numbers the bodies in document order for
        // isNotesBody.
        if (depth == 1) {
            // The root holds the description, the bodies and the binaries.
            const bool body = name == QLatin1String("body");
            const bool notes = body && isNotesBody(attributes, bodies_++);
            if (!body || notes != notes_) {
                skip_ = 1;
                return;
            }
            el = El::Body;
        }
        Frame f{el};
        switch (el) {
        case El::Skip:
            skip_ = 1;
            return;
        case El::Section:
            closeBlock();
            ++sections_;
            // Only an outermost section whose id the survey marks opens a note. Sections nested
            // inside a note add to its text and do not open another.
            if (notes_ && !inNote_) {
                const QString id = attribute(attributes, "id");
                const auto mark = survey_.marks.constFind(id);
                if (!id.isEmpty() && mark != survey_.marks.constEnd()) {
                    sink_.beginNote(*mark);
                    inNote_ = true;
                    noteMark_ = *mark;
                    markPending_ = true;
                    f.opensNote = true;
                }
            }
            break;
        case El::Title:
            closeBlock();
            // Only the outermost title chooses the role from its parent. In the notes pass, titles
            // of bodies and sections are dropped.
            if (title_++ == 0) {
                const El parent = frames_.back().el;
                titleLines_.clear();
                titleLine_.clear();
                titleOf_ = parent == El::Body      ? (notes_ ? TitleOf::Dropped : TitleOf::Body)
                           : parent == El::Section ? (notes_ ? TitleOf::Dropped : TitleOf::Section)
                                                   : TitleOf::Other;
            }
            break;
        case El::Para:
            // Inside a title, a paragraph only starts a new title line.
            if (title_) {
                endTitleLine();
                break;
            }
            closeBlock();
            break;
        case El::Subtitle:
        case El::Stanza:
            closeBlock();
            break;
        case El::Quote:
        case El::Poem:
            closeBlock();
            ++quotes_;
            break;
        case El::Verse:
            if (title_)
                break;
            // Verses of one stanza share one block, separated by line breaks. atStart_ drops the
            // whitespace that opens the next verse.
            if (blockOpen_ && inStanza()) {
                flushRun();
                sink_.lineBreak();
                atStart_ = true;
                pendingSpace_ = false;
            } else {
                closeBlock();
            }
            break;
        case El::Break:
            if (!title_ && !inStanza())
                closeBlock();
            break;
        case El::Table:
            closeBlock();
            sink_.beginTable();
            ++tables_;
            break;
        case El::Row:
            // Rows and cells outside a table still push a frame, but they open nothing.
            if (tables_ > 0) {
                closeBlock();
                sink_.beginRow();
            }
            break;
        case El::Cell:
            if (tables_ > 0) {
                closeBlock();
                sink_.beginCell(spanOf(attributes, "colspan"), spanOf(attributes, "rowspan"));
            }
            break;
        case El::Strong:
            ++bold_;
            break;
        case El::Emphasis:
            ++italic_;
            break;
        case El::Link: {
            const QString href = attribute(attributes, "href");
            // In the main pass, a "#id" link to a marked note becomes a reference: its own text is
            // suppressed and the mark is emitted in its place, except inside a title.
            if (!notes_ && href.startsWith(QLatin1Char('#')) && survey_.marks.contains(href.mid(1))) {
                f.el = El::NoteRef;
                ++noteRefs_;
                if (!title_) {
                    ensureBlock();
                    if (pendingSpace_) { // "Note [1]." keeps its space before the mark
                        run_ += QLatin1Char(' ');
                        pendingSpace_ = false;
                    }
                    flushRun();
                    sink_.noteReference(survey_.marks.value(href.mid(1)));
                }
            } else if (isExternal(href)) {
                // Only an external link keeps the Link kind, so links_ is pushed here and popped
                // exactly when that frame ends.
                links_.push_back(href);
            } else {
                f.el = El::Other; // a place in the book: its text stays
            }
            break;
        }
        default:
            break;
        }
        frames_.push_back(f);
    }

    void end()
    {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (frames_.empty())
            return;
        const Frame f = frames_.back();
        frames_.pop_back();
        switch (f.el) {
        case El::Section:
            closeBlock();
            --sections_;
            if (f.opensNote) {
                // A note whose section held no text still opens a block, so that its mark appears.
                if (markPending_) { // a note without text still shows its mark
                    ensureBlock();
                }
                closeBlock();
                sink_.endNote();
                inNote_ = false;
            }
            break;
        case El::Title:
            if (--title_ == 0)
                endTitle();
            break;
        case El::Para:
        case El::Subtitle:
        case El::Stanza:
            // A paragraph ending inside a title leaves its line open. endTitle emits it.
            if (!title_)
                closeBlock();
            break;
        case El::Quote:
        case El::Poem:
            closeBlock();
            --quotes_;
            break;
        case El::Table:
            closeBlock();
            sink_.endTable();
            --tables_;
            break;
        case El::Row:
            if (tables_ > 0) {
                closeBlock();
                sink_.endRow();
            }
            break;
        case El::Cell:
            if (tables_ > 0) {
                closeBlock();
                sink_.endCell();
            }
            break;
        case El::Strong:
            --bold_;
            break;
        case El::Emphasis:
            --italic_;
            break;
        case El::Link:
            links_.pop_back();
            break;
        case El::NoteRef:
            --noteRefs_;
            break;
        default:
            break;
        }
    }

    void characters(const QStringRef &text)
    {
        // Text is ignored inside skipped subtrees, inside note references, and directly under the
        // root.
        if (skip_ > 0 || noteRefs_ > 0 || frames_.size() < 2)
            return;
        if (title_) {
            for (const QChar c : text)
                titleLine_ += c.isSpace() ? QLatin1Char(' ') : c;
            return;
        }
        if (notes_ && !inNote_)
            return; // a notes' body's own words ("Notes") outside any note
        for (const QChar c : text) {
            if (c.isSpace()) {
                // Runs of whitespace become one pending space, emitted only before the next
                // visible character. Leading and trailing whitespace of a block disappear: "  a  b
                // " gives "a b".
                if (blockOpen_ && !atStart_)
                    pendingSpace_ = true;
                continue;
            }
            // Between table cells no block may open, so the rest of this text is dropped.
            if (!ensureBlock())
                return;
            give(c);
        }
    }

    bool inStanza() const
    {
        // The search stops at a section or cell, so a stanza outside that boundary does not join
        // verses inside it.
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->el == El::Stanza)
                return true;
            if (it->el == El::Section || it->el == El::Cell)
                return false;
        }
        return false;
    }

    // What a block opened here is.
    Doc::Block blockHere() const
    {
        Doc::Block b;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            // A subtitle outside quotes is a heading one level below its section's title. In one
            // level of sections, a title is level 2 and a subtitle level 3, capped at 6.
            if (it->el == El::Subtitle && quotes_ == 0) {
                b.kind = Doc::BlockKind::Heading;
                b.level = qMin(sections_ + 2, 6);
                return b;
            }
            if (it->el == El::Cell)
                return b;
            if (it->el == El::Section || it->el == El::Body)
                break;
        }
        if (quotes_ > 0)
            b.kind = Doc::BlockKind::Quote;
        return b;
    }

    // False where no block may open: between a table's cells.
    bool ensureBlock()
    {
        if (blockOpen_)
            return true;
        if (tables_ > 0) {
            bool inCell = false;
            // A block opens in a table only if a Cell frame lies above the nearest Table frame.
            for (auto it = frames_.rbegin(); it != frames_.rend() && it->el != El::Table; ++it)
                inCell = inCell || it->el == El::Cell;
            if (!inCell)
                return false;
        }
        sink_.beginBlock(blockHere());
        blockOpen_ = true;
        atStart_ = true;
        pendingSpace_ = false;
        // The first block of a note starts with its mark, followed by an unstyled space run.
        if (inNote_ && markPending_) {
            // A note reads "1 The note." in text; Markdown gives the mark its own way.
            sink_.noteReference(noteMark_);
            run_ = QStringLiteral(" ");
            runStyle_ = Doc::Style();
            markPending_ = false;
        }
        return true;
    }

    void give(QChar c)
    {
        Doc::Style style;
        style.bold = bold_ > 0;
        style.italic = italic_ > 0;
        if (!links_.empty())
            style.link = links_.back();
        if (pendingSpace_) {
            // A space that starts a run takes the style of the character after it.
            if (run_.isEmpty())
                runStyle_ = style;
            run_ += QLatin1Char(' ');
            pendingSpace_ = false;
        }
        if (style.bold != runStyle_.bold || style.italic != runStyle_.italic || style.link != runStyle_.link) {
            flushRun();
            runStyle_ = style;
        }
        run_ += c;
        atStart_ = false;
        // Runs are cut at 65536 characters, so a long paragraph reaches the sink in several
        // pieces.
        if (run_.size() >= (1 << 16))
            flushRun();
    }

    void flushRun()
    {
        if (run_.isEmpty())
            return;
        sink_.text(run_, runStyle_);
        run_.clear();
    }

    void closeBlock()
    {
        if (!blockOpen_)
            return;
        flushRun();
        sink_.endBlock();
        blockOpen_ = false;
        pendingSpace_ = false;
    }

    void endTitleLine()
    {
        const QString line = titleLine_.simplified();
        if (!line.isEmpty())
            titleLines_ << line;
        titleLine_.clear();
    }

    // A section's title is a heading a level below its section's parent's;
    // the body's, the book's title page, shows what the description's title
    // said already, and the rest of it (an author) as a heading of its own.
    void endTitle()
    {
        endTitleLine();
        QStringList lines = titleLines_;
        titleLines_.clear();
        // The body's title lines that repeat the description's title, compared case-insensitively,
        // are removed. ["War and Peace", "Leo Tolstoy"] with that title leaves only "Leo Tolstoy"
        // as the level-1 heading.
        if (titleOf_ == TitleOf::Body && !survey_.title.isEmpty()) {
            for (int i = lines.size() - 1; i >= 0; --i) {
                if (lines.at(i).compare(survey_.title, Qt::CaseInsensitive) == 0)
                    lines.removeAt(i);
            }
        }
        if (lines.isEmpty() || titleOf_ == TitleOf::Dropped)
            return;
        Doc::Block b;
        if (titleOf_ == TitleOf::Body) {
            b.kind = Doc::BlockKind::Heading;
            b.level = 1;
        } else if (titleOf_ == TitleOf::Section) {
            b.kind = Doc::BlockKind::Heading;
            // sections_ still counts the section that owns this title, so a top-level section's
            // title is level 2.
            b.level = qBound(1, sections_ + 1, 6);
        } else {
            b.kind = quotes_ > 0 ? Doc::BlockKind::Quote : Doc::BlockKind::Paragraph;
        }
        if (tables_ > 0)
            return; // no title has a place in a table
        sink_.beginBlock(b);
        sink_.text(lines.join(QLatin1Char(' ')));
        sink_.endBlock();
    }

    enum class TitleOf { Body, Section, Other, Dropped };

    const Survey &survey_;
    DocumentSink &sink_;
    const bool notes_;
    std::vector<Frame> frames_;
    // The depth inside the current skipped subtree. Zero means the walker is not skipping.
    int skip_ = 0;
    int bodies_ = 0;
    int sections_ = 0;
    int quotes_ = 0;
    int tables_ = 0;
    int bold_ = 0;
    int italic_ = 0;
    int noteRefs_ = 0;
    std::vector<QString> links_;
    // The depth of nested title elements. Non-zero means text goes to titleLine_ and not into
    // blocks.
    int title_ = 0;
    TitleOf titleOf_ = TitleOf::Other;
    QStringList titleLines_;
    QString titleLine_;
    bool inNote_ = false;
    // Set when a note opens and cleared once its mark has been emitted with the note's first
    // block.
    bool markPending_ = false;
    QString noteMark_;
    bool blockOpen_ = false;
    // True until the open block gets its first visible character, so that leading whitespace is
    // dropped.
    bool atStart_ = true;
    bool pendingSpace_ = false;
    QString run_;
    Doc::Style runStyle_;
};

} // namespace

void readBodies(const QByteArray &book, const Survey &survey, DocumentSink &sink)
{
    // One pass over the main bodies. The notes body is skipped.
    Walker(survey, sink, false).run(book);
}

void readNotes(const QByteArray &book, const Survey &survey, DocumentSink &sink)
{
    // One pass over the notes body only, turning its marked sections into notes.
    Walker(survey, sink, true).run(book);
}

} // namespace fb2
