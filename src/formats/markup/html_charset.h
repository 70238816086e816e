#pragma once

#include <QByteArray>

// The character set of an HTML or XHTML document, found the way a browser
// finds it before parsing: a byte-order mark, else a <meta> naming one in the
// first 1024 bytes, else (for XHTML) the XML declaration's encoding; where
// none says, guessed from the bytes (guessCharset).
namespace markup {

struct Charset {
    QByteArray name;   // a name QTextCodec knows: "UTF-8", "windows-1252", "Shift_JIS"
    int bomLength = 0; // bytes of a byte-order mark to skip
    bool declared = true; // false: nothing named it, name is the default
};

// head: the document's first bytes (at least 1024 when it has them).
Charset sniffCharset(const QByteArray &head, bool xhtml);

// How many of the first bytes guessCharset is given, where there are as many.
constexpr int kGuessBytes = 1 << 20;

// The charset of bytes that declare none: UTF-8 where they are valid UTF-8
// (a sequence cut at the end of bytes counts as valid) and not all ASCII;
// else ICU's detector's answer where it is sure enough; else fallback.
QByteArray guessCharset(const QByteArray &bytes, const QByteArray &fallback);

} // namespace markup
