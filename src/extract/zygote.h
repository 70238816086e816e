#pragma once

// The helper zygote: quodex-extract --zygote loads the libraries and warms
// Poppler once, then forks a ready helper for each request of the program
// that started it (zygote_protocol.h, extract_launch.h).
namespace Zygote {

// When argv asks for a zygote, serves its requests until the program goes,
// and returns only in each forked helper, with argc and argv then those the
// request gave it and its standard input and output the pipes it brought.
// Otherwise returns at once. Linux only.
void serveIfAsked(int &argc, char **&argv);

} // namespace Zygote
