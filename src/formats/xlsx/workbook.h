#pragma once

// What a workbook's sheets share: their names and parts in the workbook's
// order, the shared strings, the cell styles' number kinds, the date system.

#include <vector>

#include <QString>

#include "cell_values.h"
#include "zip_package.h"

namespace xlsx {

struct Sheet {
    QString name;
    QString part; // empty when the workbook names no part for it
};

struct Workbook {
    std::vector<Sheet> sheets;
    bool date1904 = false;
    std::vector<QString> sharedStrings;
    std::vector<NumberKind> styles; // by cellXfs index (a cell's s)
};

// Reads the workbook part and the parts it relates to. Throws ExtractionError.
Workbook readWorkbook(package::Package &package, const QString &workbookPart);

// Shared strings past these are a hostile file's: the part's own limit
// bounds their text, this their number.
constexpr size_t kMostSharedStrings = size_t(1) << 23;
constexpr size_t kMostStyles = size_t(1) << 20;

} // namespace xlsx
