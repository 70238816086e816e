#pragma once

// What the RTF parser has read, as document events: blocks opened at their
// first content with the kind their paragraph's properties say, tables
// opened and closed as the paragraphs' nesting depth changes, notes with
// their marks.

#include <vector>

#include <QString>

#include "document_sink.h"

namespace rtf {

// The properties of a paragraph that decide its block.
struct Paragraph {
    int depth = 0;    // of table nesting, 0 outside tables
    int heading = 0;  // its level, 0 for none
    int listLevel = 0;
    bool listed = false; // a list's paragraph (\ls): an item's, or an item's next paragraph
    int indent = 0;      // left and first-line indents, in twips
    int firstIndent = 0;
    int numberingDepth = -1; // Word 95's \pnlvlN, as a depth
    QString numbering;       // Word 95's number for an item that gives no \pntext
    QString listLabel;       // the list table's label, for an item that gives no \listtext
    int listOrdered = -1;    // whether the list table numbers its level: 1, 0, or -1 for no table
};

class Output {
public:
    explicit Output(DocumentSink &sink) : sink_(sink) {}

    // The label of the paragraph being read (its \listtext), until it ends.
    void setLabel(const QString &label)
    {
        label_ = label;
        labelGiven_ = true;
    }

    void text(const QString &text, const Doc::Style &style, const Paragraph &p);
    void tab(const Paragraph &p);
    void lineBreak(const Paragraph &p);
    void noteReference(const QString &mark, const Paragraph &p);
    void endParagraph(const Paragraph &p);
    void endCell(int depth, const Paragraph &p);
    void endRow(int depth);
    // Ends the block being read, if any, for text that is not its own.
    void interrupt() { closeBlock(); }

    // A note after the body: its blocks, the first starting with its mark.
    void beginNote(const QString &mark);
    void endNote();

    // Ends what is open: the last paragraph, the tables, the notes.
    void finish();

private:
    struct Level {
        bool row = false;
        bool cell = false;
        bool cellHasBlock = false;
    };

    void content(const Paragraph &p);
    void open(const Paragraph &p);
    // A paragraph that hangs its first line and gives no label of RTF's own
    // (pandoc's "\bullet\tab", "1.\tab") has its first words held until its
    // first tab shows whether they are a label.
    bool holdsLabel(const Paragraph &p) const;
    void release();
    int listDepth(const Paragraph &p, bool labelled);
    void flushText();
    void closeBlock();
    void closeAll();
    // Closes the tables deeper than depth and opens those missing, with a
    // row and (openCell) a cell at depth.
    void toDepth(int depth, bool openCell = true);

    DocumentSink &sink_;
    QString label_;
    bool labelGiven_ = false; // a \listtext, even a blank one, was read for the paragraph
    bool holding_ = false;
    QString held_;
    Doc::Style heldStyle_;
    Paragraph heldParagraph_;
    std::vector<int> listIndents_; // the open lists' indents, outermost first
    std::vector<Level> tables_;
    bool block_ = false;
    QString pending_;
    Doc::Style pendingStyle_;
    bool notes_ = false;
    bool note_ = false;
    QString noteMark_;       // given at the note's first block
    bool afterMark_ = false; // a note's own mark was just given
    bool trimLeading_ = false; // the space between a note's mark and its text is ours
};

} // namespace rtf
