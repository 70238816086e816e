#pragma once

#include <QString>

#include "document_sink.h"

// A PowerPoint presentation (.pptx) as events: a page a slide, in the
// presentation's order (hidden ones too): its title as a heading, its other
// shapes' text in reading order (top to bottom, left to right), its tables
// and SmartArt, then after an empty block its speaker notes. Throws
// ExtractionError.
void read_pptx(const QString &path, DocumentSink &sink);

// Makes this program read PPTX documents in its own process (Readers).
void installPptxReader();
