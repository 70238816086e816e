// The libraries' own text generator over an AbiWord or e-book file: the
// reference text that Debian ships no abw2text or ebook2text for.
#include <cstdio>
#include <cstring>
#include <librevenge-generators/librevenge-generators.h>
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libabw/libabw.h>
#include <libe-book/libe-book.h>

int main(int argc, char **argv)
{
    // --raw counts only when a file argument follows it.
    bool raw = argc > 2 && !strcmp(argv[1], "--raw");
    const char *path = argv[argc - 1];
    if (argc < 2) { fprintf(stderr, "usage: dlp2text [--raw] FILE\n"); return 2; }
    librevenge::RVNGFileStream input(path);
    librevenge::RVNGString out;
    librevenge::RVNGTextTextGenerator text(out);
    librevenge::RVNGRawTextGenerator rawGen(false);
    // The text generator fills out; the raw generator does not write to out, so out is printed
    // only in text mode.
    librevenge::RVNGTextInterface *gen = raw ? static_cast<librevenge::RVNGTextInterface *>(&rawGen) : &text;
    bool ok = false;
    // AbiWord is tried first; libe-book is tried only if libabw declines, and any confidence above
    // none is enough.
    if (libabw::AbiDocument::isFileFormatSupported(&input))
        ok = libabw::AbiDocument::parse(&input, gen);
    else if (libebook::EBOOKDocument::isSupported(&input) != libebook::EBOOKDocument::CONFIDENCE_NONE)
        ok = libebook::EBOOKDocument::parse(&input, gen) == libebook::EBOOKDocument::RESULT_OK;
    else { fprintf(stderr, "unsupported\n"); return 1; }
    if (!ok) { fprintf(stderr, "parse error\n"); return 1; }
    if (!raw) printf("%s", out.cstr());
    return 0;
}
