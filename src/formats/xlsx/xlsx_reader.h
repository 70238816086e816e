#pragma once

#include <QString>

#include "document_sink.h"

// An Excel workbook (.xlsx, .xlsm) as events: a page a sheet, in the
// workbook's order (hidden ones too): a block with its name, then its used
// cells as a grid, streamed from the sheet's part as it inflates. Cells give
// their cached values (never formulas), numbers as the shortest text that
// reads back the same, dates and times in ISO 8601. Throws ExtractionError.
void read_xlsx(const QString &path, DocumentSink &sink);

// Makes this program read XLSX documents in its own process (Readers).
void installXlsxReader();
