#pragma once

#include <QLineF>
#include <QVector>

#include "pdf_text_rules.h"

// Tables that a page draws the lines of: a grid of horizontal and vertical
// rules (strokes, or rectangles filled thin), its cells where the rules
// close them, a cell that no rule parts from its neighbour spanning both.
// From the page's words and its drawn lines alone, so that tests can make
// both up.
namespace PdfRulings {

// Horizontal and vertical lines only, in the words' page space: what the
// reader keeps of a page's drawing. A page that draws more than this many
// is a picture, and gives none.
constexpr int kMostRulings = 20000;

struct RuledTable {
    // Each row's cells, left to right; a spanning cell's text in its first
    // (top-left) place and "" in those it covers. Rows and columns that
    // hold nothing are left out.
    QVector<QVector<QString>> rows;
    QRectF box;
    QVector<int> words; // the page's words in its cells
};

// The page's ruled tables, top to bottom: grids of two columns and two rows
// at least, whose cells hold words. words: in the page's order, as the text
// rules take them.
QVector<RuledTable> find(const QVector<PdfTextRules::Word> &words, const QVector<QLineF> &rulings);

} // namespace PdfRulings
