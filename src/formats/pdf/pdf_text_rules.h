#pragma once

#include <functional>
#include <vector>

#include <QLineF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "document_sink.h"
#include "output_forms.h"

// How one PDF page's words become its lines of text, apart from the library
// that finds the words (helper_PDFtoText feeds it Poppler's words), so that
// the rules can be tested and fuzzed on words made up in a test.
//
// Everything here looks at one page only: the pages of a long PDF are read
// in ranges by several threads, and the text must not depend on how they
// were shared out.
namespace PdfTextRules {

// A word in reading order, with its box in page space (y grows downwards).
struct Word {
    QString text;
    QRectF box;
    bool spaceAfter = false; // a space follows it on its line
    bool endsLine = false;   // the last word of its line
    // Its characters' boxes, one per UTF-16 unit of text, where the word has
    // right-to-left letters (empty otherwise): they show which characters
    // one glyph stands for (a ligature, a glyph for a whole word), whose
    // order is the order they are read in, not the order they are shown.
    QVector<QRectF> characters;
    // The font it is set in, where the reader knows it (for Markdown).
    bool bold = false;
    bool italic = false;
    // The way its line runs, in quarter turns clockwise from level (Poppler's
    // rotation: 1 reads down the page, 3 up it), where the reader knows it.
    int rotation = 0;
    // Which font: words of one font have the same face, whatever their
    // size; 0 where the reader does not say. A heading in a face of its own
    // over its paragraph is told apart by it where no font says bold.
    int face = 0;
};

// The words of the pages before and after a page, read when asked for (a
// table cut by a page's end goes on at the top of the next); null where
// there is no such page or it is not to be looked at.
struct Neighbours {
    std::function<const QVector<Word> *()> before, after;
    // The page's own horizontal and vertical drawn lines, where the reader
    // gives them: a ruled table's grid.
    QVector<QLineF> rulings;
};

// A stretch of a line's text set in bold or italic type: characters
// [from, to) of the line.
struct Emphasis {
    int from = 0;
    int to = 0;
    bool bold = false;
    bool italic = false;
    // A note's mark set small and raised against the word before it.
    bool raised = false;
};

// The page's words with their lines in the order a reader takes them
// (pdf_reading_order.cpp): columns one after the other, a full-width heading
// or figure before the columns under it. Lines no clear gap parts keep the
// order they came in.
QVector<Word> readingOrder(const QVector<Word> &words);

// Whether text has a letter of a right-to-left script (Arabic, Hebrew...).
bool hasRightToLeft(const QString &text);

// The page's text: its lines in reading order (logicalOrder), each ending
// with a line feed, an empty line between paragraphs and blocks, words broken
// at a line-end hyphen joined (without the hyphen, unless the page writes
// that word with a hyphen elsewhere and never without), ligatures and
// vertical presentation forms written as ordinary characters. Empty when
// there are no words.
QString pageText(const QVector<Word> &words, bool dropPageNumbers = false);

// What a page's outline (bookmarks) says of it: the titles of the entries
// that lead to it, with their depth (0 for the top).
struct OutlineEntry {
    QString title;
    int depth = 0;
};

// The same page as events: a block a paragraph or block of lines, the lines
// within it parted by line breaks; nothing when there are no words. With
// structure, blocks are also told apart for what they are on the page:
// headings (an outline entry's title, or short lines in type larger than
// the page's body text, their level from how much larger), list items (a
// line starting with a bullet or a number, nested by indent) and page
// numbers at the page's top or bottom, which give nothing.
// A page number alone at the page's top or foot gives nothing where asked.
void pageEvents(const QVector<Word> &words, DocumentSink &sink, bool dropPageNumbers = false);

// A paragraph that a page break cuts in two, as the two pages' structured
// events join it again: the page's block that starts at its line
// `joinedLine` goes on with the lines `carried` (which are written on this
// page whatever else it finds there), and the next page leaves out its
// lines `carriedFrom` to `carriedTo`. Lines count from 0 as the words give
// them (a run of words to one with endsLine).
struct PageFlow {
    int joinedLine = -1;
    QStringList carried;
    QVector<QVector<Emphasis>> carriedEmphasis; // per carried line
    QVector<QRectF> carriedBoxes;               // per carried line, on the next page
    int carriedFrom = -1;
    int carriedTo = -1;
};
void structuredPageEvents(const QVector<Word> &words, const QVector<OutlineEntry> &outline, DocumentSink &sink,
                          bool dropPageNumbers = true, const QSet<QString> &repeated = {}, const PageFlow &flow = {},
                          const Neighbours &neighbours = {});

// Where a paragraph goes on from a page to the next: the page's last
// paragraph in the body's type ends without a sentence's end, and the next
// page's first (past its running header and page number) starts in lower
// case. Judged from the two pages alone, so that both agree however a
// document's pages are shared out. last < 0: no paragraph goes on.
struct PageJoin {
    int lastLine = -1;  // the line the page's piece of the paragraph starts at
    int firstFrom = -1; // the next page's lines of it
    int firstTo = -1;
    QStringList carried; // as they read
    QVector<QVector<Emphasis>> carriedEmphasis;
    QVector<QRectF> carriedBoxes;
    bool joins() const { return lastLine >= 0; }
};
PageJoin pageJoin(const QVector<Word> &page, const QVector<Word> &next, const QVector<OutlineEntry> &outline = {});

// The page in an output form: pageText for text, else its structured events
// through the form's writer. Empty when there are no words.
// repeated: lines the pages beside this one have at their top or foot (as
// edgeLines gives them); a top or foot block of one or two lines that has
// one of them is a running header or footer, and gives nothing in Markdown.
QString pageOutput(const QVector<Word> &words, OutputForm::Id form, const QVector<OutlineEntry> &outline = {},
                   const QSet<QString> &repeated = {}, const PageFlow &flow = {}, const Neighbours &neighbours = {});
// The page in each of several forms with structure (not the text form, all
// of one choice of furniture), from one reading of its structured events.
std::vector<QString> pageOutputs(const QVector<Word> &words, const std::vector<OutputForm::Id> &forms,
                                 const QVector<OutlineEntry> &outline = {}, const QSet<QString> &repeated = {},
                                 const PageFlow &flow = {}, const Neighbours &neighbours = {});

// The page's first and last lines as a running header or footer is compared:
// in lower case, spaces made single, every digit as "#" (page numbers and
// dates change from page to page), roman page numbers as "#" too.
QStringList edgeLines(const QVector<Word> &words);

// A line's list mark with the blank after it ("• ", "2. ", "(iv) "), or
// empty when it starts with none.
QString listMark(const QString &line);
// Whether a line of its own, set before the text beside it, is an item's
// mark: one that listMark knows, or a bullet that is also a letter ("o").
bool isLoneMark(const QString &mark);
// Whether a block's text is only a page's number ("12", "Page 3 of 9", "- 4 -", "xii").
bool isPageNumber(const QString &text);

// Plain text (an OCR engine's: lines, an empty line after each paragraph)
// in an output form, read as the paragraphs of a page.
QString plainTextOutput(const QString &text, OutputForm::Id form);

// A line in the order it is read, given in the order the page shows it (left
// to right, as Poppler gives the words): right-to-left runs (Arabic, Hebrew,
// with the numbers among them) by the Unicode bidirectional algorithm, their
// mirrored brackets turned back. A line without a right-to-left letter comes
// back unchanged.
QString logicalOrder(const QString &visual);

// Ligatures (U+FB00-U+FB06) as their letters and vertical presentation forms
// (U+FE10-U+FE19, U+FE30-U+FE4F) as the characters they stand for.
QString plainCharacters(const QString &text);

// Whether a line ending with `line` and the next line starting with `next`
// are one word broken by a hyphen: a letter, "-" or a soft hyphen, then a
// lower-case letter.
bool joinsAcrossHyphen(const QString &line, const QString &next);

} // namespace PdfTextRules
