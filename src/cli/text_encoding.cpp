#include "text_encoding.h"

#include <QFile>

namespace CliText {

namespace {

// The length of the valid UTF-8 sequence starting at i, with its code point;
// 0 when the byte at i does not start one (overlong forms, surrogates and
// code points past U+10FFFF are not valid).
int utf8Sequence(const QByteArray &b, int i, uint *codePoint)
{
    const uchar c = uchar(b.at(i));
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    }
    int length;
    uint cp;
    uint min;
    if ((c & 0xe0) == 0xc0) {
        length = 2, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > b.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar t = uchar(b.at(i + k));
        if ((t & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    *codePoint = cp;
    return length;
}

QByteArray hexByte(uchar u)
{
    return "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
}

} // namespace

QByteArray lineField(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        uint cp = 0;
        const int n = utf8Sequence(bytes, i, &cp);
        if (n == 0) {
            out += hexByte(uchar(bytes.at(i)));
            ++i;
            continue;
        }
        if (cp == '\t')
            out += "\\t";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp < 0x20 || cp == 0x7f)
            out += hexByte(uchar(cp));
        else
            out += bytes.mid(i, n);
        i += n;
    }
    return out;
}

QByteArray jsonString(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (int i = 0; i < bytes.size();) {
        uint cp = 0;
        const int n = utf8Sequence(bytes, i, &cp);
        if (n == 0) {
            out += '\\' + hexByte(uchar(bytes.at(i))); // the text \xHH, its backslash escaped
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // DEL too: harmless to JSON, but not to a terminal showing it.
            if (cp < 0x20 || cp == 0x7f)
                out += "\\u00" + QByteArray::number(cp, 16).rightJustified(2, '0');
            else
                out += bytes.mid(i, n);
        }
        i += n;
    }
    out += '"';
    return out;
}

QString decodeName(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

bool isLosslessName(const QByteArray &bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

} // namespace CliText
