#pragma once

// Settings of the calling thread alone, over the process's: a worker thread
// serving a request that asks for its own OCR or writing. nullopt gives the
// process's settings back. A helper process started for other settings is
// replaced by one started with these.

#include <optional>

#include "ocr_settings.h"
#include "output_forms.h"

namespace Ocr {
void setThreadSettings(const std::optional<Settings> &settings);
}
void setThreadWriterOptions(const std::optional<WriterOptions> &options);
