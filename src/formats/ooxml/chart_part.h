#pragma once

// A DrawingML chart (a c:chartSpace part) as what it shows in words: its
// title, then a table of its cached data, a row per category and a column
// per series, under a header of the series' names. Only the values the file
// caches (c:strCache, c:numCache) are read: no chart is recomputed, no
// workbook opened. Shared by the readers of PPTX, DOCX and XLSX.

#include <QString>

#include "document_sink.h"
#include "zip_package.h"

namespace ooxml {

// Gives the chart of partName to sink: its title as a heading of
// titleLevel (a paragraph for 0; none when it has no title), then its table as a grid (a
// row's cells tab-separated in the text form). Nothing for a missing part
// or a chart without cached values.
void readChart(package::Package &package, const QString &partName, DocumentSink &sink, int titleLevel = 2);

// A chart's relationship id in a graphic frame's c:chart element.
bool isChartElement(const QStringRef &namespaceUri, const QStringRef &name);

} // namespace ooxml
