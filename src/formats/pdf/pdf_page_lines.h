#pragma once

// The lines and blocks of one PDF page as the text rules build them from its
// words: what a page's plain text and its structured (Markdown) events are
// both made of. For the PDF reader's own files only.

#include <utility>
#include <vector>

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
// A top or foot line as running headers are compared (edgeLines).
QString edgeKey(const QString &line);
// The block alone at the page's top or foot that is its number, else -1.
int pageNumberBlock(const PageLines &page);
// Whether text is a note's mark set apart: a number of up to three
// digits, an asterisk, a dagger or a section sign.
bool isNoteMark(const QString &mark);

} // namespace PdfTextRules
