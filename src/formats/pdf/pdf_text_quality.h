#pragma once

#include <QString>

// Whether the text layer of a PDF page is text at all. Fonts without a
// usable map to Unicode, a map that is wrong, or a scan's invisible OCR
// layer that went wrong give characters that look like text and are not:
// private-use and replacement characters, "(cid:123)" runs, Chinese bytes
// read as Western letters, UTF-8 read as Latin-1, letters of a dozen
// scripts at once, or letters in sequences no language writes. Sound pages
// of any kind (mathematics, tables of figures, code, CJK, right-to-left)
// must pass: each test asks for a large share, on a page with enough
// characters to judge.
namespace PdfTextQuality {

struct Measure {
    int characters = 0;     // not white space
    int letters = 0;
    int broken = 0;         // private-use, U+FFFD, controls, unassigned, (cid:N) runs
    int latin1 = 0;         // letters and signs of U+0080-U+00FF
    int mojibakePairs = 0;  // UTF-8 read as Latin-1 or windows-1252: "Ã©", "â€™"
    int outsideMain = 0;    // letters outside the page's two main scripts
    int latinPairs = 0;     // pairs of two different Latin letters within words
    int rarePairs = 0;      // of those, pairs that real text seldom has
};

Measure measure(const QString &text);

// Why the page's text is not text ("private-use characters"), or empty
// when it is sound.
QString verdict(const Measure &m);

inline bool isGarbage(const QString &text)
{
    return !verdict(measure(text)).isEmpty();
}

} // namespace PdfTextQuality
