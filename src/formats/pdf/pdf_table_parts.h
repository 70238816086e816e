#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pdf_tables.h"

// What pdf_tables finds a page's tables from, shared with the rules of what
// stays text (pdf_table_text.cpp).
namespace PdfTables::parts {

struct Interval {
    qreal left, right;
};

// A run of a line's words with no wide gap in it: a cell's line, perhaps.
struct Segment {
    QString text;
    qreal left = 0, right = 0;
    int words = 0;
    int line = 0; // the page line it belongs to
    // Its words' places, where a head over several columns is parted again.
    QVector<Interval> places;
    QStringList pieces; // each word's text, a space before where one stood
};

// Segments on one baseline across the page, left to right.
struct Row {
    QVector<Segment> segments;
    qreal base = 0, height = 0;
    bool overlaps = false; // two of its segments overlap: not a table's row
};


struct Grid {
    QVector<Interval> columns;
    QVector<QVector<QStringList>> cells; // per row, per column: its lines
    QVector<int> lastRow;                // per grid row: its last page row
    // Per column: its line segments, their words, and those that fill the column.
    QVector<int> segments, words, full;
};

// How many of a row's cells have text.
int filled(const QVector<QStringList> &row);

// A cell's lines as one text: a word broken at a line's end joined again.
QString joined(const QStringList &lines);

// Whether text is a list's mark alone ("•", "2.", "a)", "(iv)").
bool isListMark(const QString &text);

// Why a grid is text set out rather than a table: a list with its labels
// apart, a table of contents or an index, a form's labels, prose in
// columns, a figure's labels or a formula.
bool isText(const Grid &g);

// find() on words set level (their rotation left aside): ruled grids, then
// the tables of the lines outside them set out by alignment alone.
PageTables findLevel(const QVector<PdfTextRules::Word> &words, const Neighbours &neighbours);

// The tables of words set out by alignment alone, on the page as a whole.
PageTables alignedOnPage(const QVector<PdfTextRules::Word> &words, const Neighbours &neighbours);
// The same, then within each column of text the page is read in (a table
// within one column of a page in two, whose rows fall between the other
// column's lines).
PageTables alignedInColumns(const QVector<PdfTextRules::Word> &words, const Neighbours &neighbours);

} // namespace PdfTables::parts
