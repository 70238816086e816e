#pragma once

// What a workbook's sheets share: their names and parts in the workbook's
// order, the shared strings, the cell styles' number kinds, the date system.

#include <vector>

#include <QString>

#include "cell_values.h"
#include "number_format.h"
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
    // The number format of each cell format, by cellXfs index: an index
    // into formats, each code parsed once.
    std::vector<int> styleFormats;
    std::vector<NumberFormat> formats;
    // Values as the sheet shows them (their number formats), or as stored.
    bool shownValues = true;

    const NumberFormat *formatOf(int style) const
    {
        return style >= 0 && size_t(style) < styleFormats.size() ? &formats[size_t(styleFormats[size_t(style)])] : nullptr;
    }
};

// Reads the workbook part and the parts it relates to. Throws ExtractionError.
Workbook readWorkbook(package::Package &package, const QString &workbookPart);

// Shared strings past these are a hostile file's: the part's own limit
// bounds their text, this their number.
constexpr size_t kMostSharedStrings = size_t(1) << 23;
constexpr size_t kMostStyles = size_t(1) << 20;

} // namespace xlsx
