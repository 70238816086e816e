#pragma once

// The lines and blocks of one PDF page as the text rules build them from its
// words: what a page's plain text and its structured (Markdown) events are
// both made of. For the PDF reader's own files only.

#include <utility>
#include <vector>

#include <QHash>
#include <QSet>

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pdf_text_rules.h"

namespace PdfTextRules {

struct Line {
    QString text;
    QVector<Emphasis> emphasis; // empty for most lines: no word in bold or italic
    int apart = 0; // the length of its first word where a tab's width follows it
    QRectF box;         // all its words
    qreal base = 0;     // the median of its words' bottoms: near the baseline
    qreal height = 0;   // the median of its words' heights: the size of its type
    int face = 0;       // the face of all its words with letters; -1: of several; 0: not known
    int startFace = 0;  // its first word's face
};

// A page's blocks of lines, a hyphen-broken word's halves joined: what both
// the plain and the structured events are made of.
struct PageBlock {
    QStringList lines; // as shown, the first joined with what a hyphen broke off
    QVector<QVector<Emphasis>> emphasis; // each line's
    QVector<int> from; // each line's first line on the page
    int last = -1;     // the block's last line on the page
};

struct PageLines {
    QVector<Line> lines;
    QVector<PageBlock> blocks;
};

// The middle value (the mean of the two middle ones); reorders values.
qreal median(std::vector<qreal> &values);

// A page's lines (logicalOrder) and their blocks.
PageLines pageBlocks(const QVector<Word> &words);
// The page's top-most and bottom-most blocks (the page has some).
std::pair<int, int> edgeBlocks(const PageLines &page);
// The blocks at the page's top (the top-most block and those beside it,
// level with it), then those at its foot.
QVector<int> edgeBand(const PageLines &page);
// A top or foot line as running headers are compared (edgeLines).
QString edgeKey(const QString &line);
// The block alone at the page's top or foot that is its number, else -1.
int pageNumberBlock(const PageLines &page);
// Whether text is a note's mark set apart: a number of up to three
// digits, or up to three of the symbols notes are marked with (asterisks,
// daggers, section and paragraph signs, double bars).
bool isNoteMark(const QString &mark);

// pdf_block_roles.cpp: what a block is.
// Whether a block's text can be a heading at all: words (a run of two
// letters at least, three letters in all, most of its characters letters),
// no mathematical sign, a first letter not in lower case, and not a
// figure's or table's caption, a page's number or an equation's ("(2)").
bool couldBeHeading(const QString &text);
// Whether a bold line is a theorem's or example's run-in label ("Definition 2",
// "Beispiel 3 (Basis)", "Proof."): the paragraph's start, no heading.
bool isRunInLabel(const QString &text);
// How deep a heading's number puts it: "4" and "IV." 1, "4.2" and "A.1" 2,
// "4.2.1" 3...; 0 where the text starts with no such number.
int numberingDepth(const QString &text);
// Where a block's line l stands: the page lines it is made of, together.
QRectF lineBox(const PageLines &page, const PageBlock &block, int l);
// pdf_drawn_areas.cpp: whether a box (a block's) stands inside a figure the
// page draws: a frame round it (drawn lines above, below and to either
// side; the nearest, or one round that, a few deep) holds other drawn
// shapes too, and no lines of prose in the body's type (a page's border, a
// sidebar's box).
bool inDrawing(const QRectF &box, const QVector<QLineF> &rulings, const QVector<Line> &lines, qreal body);
// Where a heading ends with no more space than a line's, where the fonts
// do not say bold: a short line in one face over a line that starts in
// another (endsInOwnFace), a short line in capitals over one in small
// letters (capitalsOver).
bool endsInOwnFace(const Line &a, const Line &b);
bool capitalsOver(const Line &a, const Line &b);
// Lines of lone page numbers next to the page's top or foot block.
void numbersBesideEdges(const PageLines &page, const QVector<int> &tableAt, QSet<int> &furniture);
// Whether a text's letters are all capitals, three of them at least (a
// script without capitals has none).
bool inCapitals(const QString &text);
// Whether a text's first letter is a capital.
bool startsCapital(const QString &text);
// The face most of the page's characters are set in (0: none known).
int bodyFace(const PageLines &page);
// The one face of a block's first `own` lines, none in italic; -1 where
// they mix faces or italics, 0 where none is known.
int blockFace(const PageLines &page, const PageBlock &block, int own);
// The median height of a block's lines, up to its line `last` on the page.
qreal blockHeight(const PageLines &page, const PageBlock &block, int last);
// A line's text after a prefix of plain text, from its character `from`
// on, in runs of its emphasis; a raised mark that is one of `notes` is the
// note's reference.
void emphasised(DocumentSink &sink, const QString &prefix, const QString &line, const QVector<Emphasis> &emphasis,
                int from, const QSet<QString> *notes = nullptr);

// A page's footnotes: blocks in the lower half of the page, in type smaller
// than the body's, each starting with a mark that a raised mark in the text
// above refers to. They are written as notes after the page's text, the
// raised marks as their references.
struct PageNotes {
    QVector<int> blocks;  // the notes' blocks
    QSet<QString> marks;  // the marks with both a note and a reference
};
// ownLines: per block, its lines that are not others' marks; notePrefix: a
// note's mark set apart, by the line it stands before.
PageNotes findNotes(const PageLines &page, const QVector<int> &tableAt, const QVector<int> &ownLines,
                    const QSet<int> &furniture, const QHash<int, QString> &notePrefix, qreal body);
void writeNotes(const PageLines &page, const PageNotes &notes, const QVector<int> &ownLines, const QSet<int> &furniture,
                const QHash<int, QString> &notePrefix, DocumentSink &sink);

} // namespace PdfTextRules
