#pragma once

// quodex-convert --serve: a long-running worker for programs that convert
// documents one at a time. Requests come as JSON Lines on standard input,
// each answered by one JSON line on standard output; no socket is opened.

#include "options.h"

// Answers every request until the end of standard input; 0, or 2 when the
// worker cannot start.
int serveRequests(const CliOptions &options);
