#pragma once

#include <QByteArray>

// The character set of an HTML or XHTML document, found the way a browser
// finds it before parsing: a byte-order mark, else a <meta> naming one in the
// first 1024 bytes, else (for XHTML) the XML declaration's encoding, else
// windows-1252.
namespace markup {

struct Charset {
    QByteArray name;   // a name QTextCodec knows: "UTF-8", "windows-1252", "Shift_JIS"
    int bomLength = 0; // bytes of a byte-order mark to skip
};

// head: the document's first bytes (at least 1024 when it has them).
Charset sniffCharset(const QByteArray &head, bool xhtml);

} // namespace markup
