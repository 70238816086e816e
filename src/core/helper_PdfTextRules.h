#pragma once

#include <QRectF>
#include <QString>
#include <QVector>

// How one PDF page's words become its lines of text, apart from the library
// that finds the words (helper_PDFtoText feeds it Poppler's words), so that
// the rules can be tested and fuzzed on words made up in a test.
//
// Everything here looks at one page only: the pages of a long PDF are read
// in ranges by several threads, and the text must not depend on how they
// were shared out.
namespace PdfTextRules {

// A word in reading order, with its box in page space (y grows downwards).
struct Word {
    QString text;
    QRectF box;
    bool spaceAfter = false; // a space follows it on its line
    bool endsLine = false;   // the last word of its line
};

// The page's text: its lines, each ending with a line feed, an empty line
// between paragraphs and blocks, words broken at a line-end hyphen joined
// (without the hyphen, unless the page writes that word with a hyphen
// elsewhere and never without), ligatures and vertical presentation forms
// written as ordinary characters. Empty when there are no words.
QString pageText(const QVector<Word> &words);

// Ligatures (U+FB00-U+FB06) as their letters and vertical presentation forms
// (U+FE10-U+FE19, U+FE30-U+FE4F) as the characters they stand for.
QString plainCharacters(const QString &text);

// Whether a line ending with `line` and the next line starting with `next`
// are one word broken by a hyphen: a letter, "-" or a soft hyphen, then a
// lower-case letter.
bool joinsAcrossHyphen(const QString &line, const QString &next);

} // namespace PdfTextRules
