#pragma once

// A run of quodex-convert over its PATHs and its --files-from list, the list
// read as it comes: a document's lines are written as soon as the ones before
// it are, and what is held is bounded by -j, not by the list's length.

#include <QByteArray>

#include "options.h"

// The exit status: 0 when every document was created or up to date, 1 when
// any failed, 2 when the list could not be read.
int runConversions(const CliOptions &options, const QByteArray &version);
