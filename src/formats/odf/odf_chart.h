#pragma once

// An OpenDocument chart (an embedded object whose content is office:chart)
// as what it shows in words, as the Office formats' charts are given: its
// title, then the table of values the object caches (chart:chart's own
// table:table, a row per category under a header of the series' names).
// No chart is recomputed: a chart whose table is not in the object (one
// that names only cell ranges of its sheet) gives its title alone.

#include <QByteArray>

#include "document_sink.h"

namespace odf {

// Whether xml (an object's content.xml) is a chart.
bool isChart(const QByteArray &xml);

// Gives the chart to sink: its title as a heading of titleLevel (a
// paragraph for 0; none without a title), then its table. Nothing for XML
// that is no chart; a damaged chart gives what was read before the damage.
void readChart(const QByteArray &xml, DocumentSink &sink, int titleLevel);

} // namespace odf
