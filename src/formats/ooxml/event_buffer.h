#pragma once

// Events kept for a while and then given in another order: a slide's shapes
// are read in the order of its file and given in reading order.

#include "document_sink.h"
#include "event_recording.h"

namespace ooxml {

using EventBuffer = EventRecording;

// Text as inline events: its tabs and line feeds as such, carriage returns
// left out.
void giveText(DocumentSink &sink, const QString &text, const Doc::Style &style = Doc::Style());

} // namespace ooxml
