#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include "document_sink.h"
#include "event_recording.h"
#include "html_note_links.h"

// HTML's elements as document events, from the parser's start tags, end
// tags and text in document order: blocks as a browser lays them out (text
// before and after a nested block keeps its order), whitespace collapsed as
// a browser shows it, lists, tables, preformatted text, bold, italic and
// links. What the parser gives must nest (libxml2's SAX events do: it
// closes what a misnested end tag leaves open). State is kept per open
// element (ten thousand levels at most), a few words each, and per open
// table; text goes out as it comes.
namespace markup {

// A document's notes (EPUB 3's epub:type="footnote", "endnote",
// "rearnote"; DPUB-ARIA's role="doc-footnote", "doc-endnote"; an element a
// noteref link points at), kept from where they stand until the document
// ends: a book's chapters share one, as a note may be in another chapter.
struct Notes {
    // The document being read, by its file's name: a note is known by that
    // and its id, as each of a book's chapters may number its own from 1.
    QString document;
    QHash<QString, QString> marks; // a note's document#id: its mark, from its first reference
    QSet<QString> used;
    int next = 1;
    EventRecording recorded;
    // The notes known by their links, surveyed before the reading; null: none.
    const NoteLinks *links = nullptr;
    // A mark for a reference's text ("[1]" gives 1), or a number of its own.
    QString markFor(const QString &referenceText);
    // The notes, after the document's body.
    void give(DocumentSink &sink);
};

class HtmlWalker {
public:
    // notes: shared with the other documents of a book; null: the page's own,
    // given at its end.
    explicit HtmlWalker(DocumentSink &sink, Notes *notes = nullptr)
        : sink_(sink), to_(&sink), notes_(notes ? notes : &ownNotes_), sharedNotes_(notes != nullptr)
    {
        frames_.push_back(Frame());
    }

    // attributes: name, value pairs, a value null for an attribute without one.
    void start(const QByteArray &name, const std::vector<std::pair<QByteArray, QByteArray>> &attributes);
    void end(const QByteArray &name);
    void characters(const QString &text);
    // Ends what is still open, at the end of the document.
    void finish();

private:
    enum class Kind {
        Inline, Skip, Block, Heading, List, Item, Quote, Pre, Table, Row, Cell, Break, Bold, Italic, Link,
        Annotation, NoteRef,
    };
    struct Frame {
        QByteArray name;
        Kind kind = Kind::Inline;
        Doc::Block block; // what a block opened here is
        Doc::Style style;
        bool skip = false;
        bool pre = false;
        int lists = 0;     // lists open around it
        int list = -1;     // the innermost list's frame
        int item = -1;     // the innermost list item's frame, whose label the next item block takes
        bool ordered = false; // of a list
        int next = 1;         // of a list: the number of its next item
        char numbering = '1'; // of a list: its type, 1, a, A, i or I
        QString label;        // of an item, until a block takes it
    };
    // A table being read. Its rows and cells go out once they have content,
    // so that trailing empty cells and rows are left out; empty ones before
    // content go out then.
    struct TableState {
        bool emitted = false;
        int pendingRows = 0;
        bool rowOpen = false;
        bool rowEmitted = false;
        std::vector<std::pair<int, int>> pendingCells; // spans of empty cells before content
        bool cellOpen = false;
        bool cellEmitted = false;
        int columnSpan = 1;
        int rowSpan = 1;
        bool syntheticCell = false; // opened for text outside any cell
        bool syntheticRow = false;
    };

    static Kind kindOf(const QByteArray &name, int *level);
    Frame &top() { return frames_.back(); }
    void ensureBlock();
    void ensureIn(int table);
    void closeBlock();
    void flushRun();
    void give(QChar c);
    void emitBreaks();
    void lineBreak();
    void beginRow(TableState &t);
    void endRow(TableState &t);
    void endCell(TableState &t);

    DocumentSink &sink_;
    DocumentSink *to_;  // the sink, or the notes' recording inside a note
    Notes ownNotes_;
    Notes *notes_;
    bool sharedNotes_;
    int noteFrame_ = -1;      // the open note's frame
    QString noteMark_;        // its mark, given at its first block
    bool noteMarkPending_ = false;
    QString noteRefTarget_;   // an open reference's note id, and its text
    QString noteRefText_;
    bool inNoteRef_ = false;
    bool startsNote(const std::vector<std::pair<QByteArray, QByteArray>> &attributes);
    QChar closingBracket_; // to leave out after a note's link back that opened with it
    bool afterBracket_ = false;
    bool noteIsTable_ = false; // the open note is a table's (docutils' notes)
    int element_ = -1; // the current element's place among the start tags, as NoteLinks counts them
    std::vector<Frame> frames_;
    std::vector<TableState> tables_;
    int excess_ = 0; // open elements past kMostFrames
    bool blockOpen_ = false;
    bool atLineStart_ = true;
    bool pendingSpace_ = false;
    int pendingBreaks_ = 0;
    bool preStart_ = false; // just inside a <pre>: its first line feed is not shown
    bool afterCarriageReturn_ = false;
    QString run_;
    Doc::Style runStyle_;
};

} // namespace markup
