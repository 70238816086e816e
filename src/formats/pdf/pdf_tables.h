#pragma once

#include <QStringList>
#include <QVector>

#include "document_sink.h"
#include "pdf_text_rules.h"

// Tables on one PDF page: grids of the rules it draws (pdf_rulings.h, where
// the reader gives them in Neighbours::rulings), and text set in columns that
// every row leaves gaps between, over three rows or more. Prose in columns,
// lists with their labels set apart, tables of contents and forms of
// "Label: value" lines are told apart and left as text. Only the structured
// (Markdown) events use this.
namespace PdfTables {

struct Table {
    QVector<QVector<QString>> rows; // each row's cells, left to right; a cell's lines joined
    QVector<int> lines;             // the page's lines (runs of words to endsLine) it is made of
};

struct PageTables {
    QVector<Table> tables;
    QVector<int> tableOfLine; // per page line: its table, or -1 (empty when there are none)
};

using PdfTextRules::Neighbours;

// The page's tables, top to bottom; none on most pages, found out early. A
// table the page's end cuts takes the rows the next page starts with (which
// that page then leaves out, as a table without rows): the pages beside are
// asked for only where the page starts or ends with rows in columns.
PageTables find(const QVector<PdfTextRules::Word> &words, const Neighbours &neighbours = {});

// A table's events, its first row the header row, box where it stands on
// the page (if known); nothing for one without rows.
void emitTable(const Table &table, DocumentSink &sink, const QRectF &box = QRectF());

} // namespace PdfTables
