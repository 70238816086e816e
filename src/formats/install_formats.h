#pragma once

// Installs every format's reader and every output form's writer, for a
// program that reads documents in its own process (quodex-extract, the
// window where there are no helper processes, the tests). A new format adds
// its install call in install_formats.cpp.
void installFormats();
