#pragma once

// One worksheet as a grid, streamed: a row's cells are kept until the row
// ends, nothing more, so that a sheet of a million rows is never held.

#include <QString>

#include "document_sink.h"
#include "workbook.h"
#include "zip_package.h"

namespace xlsx {

// The columns a sheet may have (A to XFD); a cell said to stand past them is
// a damaged file's and is left out.
constexpr int kMostColumns = 16384;

// The column of a cell reference ("C5" -> 3), 0 when it has none or one past
// kMostColumns.
int columnOf(const QStringRef &reference);
// Its row, 0 when it has none.
qint64 rowOf(const QStringRef &reference);

// Gives the sheet's used cells as a grid (Doc::Table{true}): a row a used
// row, each cell in its column, gaps empty cells, empty rows and trailing
// empty cells left out, a merged range's value in its first cell only.
void readSheet(package::Package &package, const QString &partName, const Workbook &book, DocumentSink &sink);

} // namespace xlsx
