#include "html_charset.h"

#include <memory>

#include <unicode/ucsdet.h>

#include <QTextCodec>

namespace markup {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// The codec a label names, as browsers read labels: Latin-1 and ASCII mean
// windows-1252, a UTF-16 label in a <meta> means UTF-8 (the bytes that
// carried it were not UTF-16), GB2312 and GBK mean GB18030. Unknown: null.
QByteArray codecNameFor(QByteArray label, bool fromMeta)
{
    label = label.trimmed().toLower();
    if (label.isEmpty())
        return QByteArray();
    if (label == "iso-8859-1" || label == "latin1" || label == "l1" || label == "us-ascii" || label == "ascii"
        || label == "iso_8859-1" || label == "cp1252" || label == "x-user-defined")
        return QByteArrayLiteral("windows-1252");
    if (fromMeta && label.startsWith("utf-16"))
        return QByteArrayLiteral("UTF-8");
    if (label == "gb2312" || label == "gbk" || label == "x-gbk")
        return QByteArrayLiteral("GB18030");
    QTextCodec *codec = QTextCodec::codecForName(label);
    return codec ? codec->name() : QByteArray();
}

// The charset=... of a Content-Type value, or nothing.
QByteArray charsetOfContent(const QByteArray &content)
{
    const QByteArray lowered = content.toLower();
    int at = lowered.indexOf("charset");
    while (at >= 0) {
        int i = at + 7;
        while (i < content.size() && isSpace(content[i]))
            ++i;
        if (i < content.size() && content[i] == '=') {
            ++i;
            while (i < content.size() && isSpace(content[i]))
                ++i;
            if (i >= content.size())
                return QByteArray();
            const char quote = content[i];
            if (quote == '"' || quote == '\'') {
                const int end = content.indexOf(quote, i + 1);
                return end < 0 ? QByteArray() : content.mid(i + 1, end - i - 1);
            }
            int end = i;
            while (end < content.size() && !isSpace(content[end]) && content[end] != ';')
                ++end;
            return content.mid(i, end - i);
        }
        at = lowered.indexOf("charset", at + 7);
    }
    return QByteArray();
}

// Reads one attribute at i (after spaces and slashes); false at the tag's end.
bool nextAttribute(const QByteArray &s, int &i, QByteArray &name, QByteArray &value)
{
    name.clear();
    value.clear();
    while (i < s.size() && (isSpace(s[i]) || s[i] == '/'))
        ++i;
    if (i >= s.size() || s[i] == '>')
        return false;
    while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '>' && (s[i] != '/' || name.isEmpty()))
        name += lower(s[i++]);
    while (i < s.size() && isSpace(s[i]))
        ++i;
    if (i >= s.size() || s[i] != '=')
        return true;
    ++i;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    if (i >= s.size())
        return true;
    const char quote = s[i];
    if (quote == '"' || quote == '\'') {
        const int end = s.indexOf(quote, i + 1);
        value = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
        i = end < 0 ? s.size() : end + 1;
    } else {
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>')
            value += s[i++];
    }
    return true;
}

// The browsers' prescan: the first <meta> that names a charset, skipping
// comments and other markup.
QByteArray metaCharset(const QByteArray &s)
{
    int i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (s.mid(i, 4) == "<!--") {
            const int end = s.indexOf("-->", i + 4);
            if (end < 0)
                return QByteArray();
            i = end + 3;
            continue;
        }
        const bool meta = s.mid(i + 1, 4).toLower() == "meta" && i + 5 < s.size()
                          && (isSpace(s[i + 5]) || s[i + 5] == '/');
        if (meta) {
            i += 5;
            QByteArray name, value, charset, content;
            bool httpEquivContentType = false;
            while (nextAttribute(s, i, name, value)) {
                if (name == "charset" && charset.isEmpty())
                    charset = value;
                else if (name == "http-equiv")
                    httpEquivContentType = value.trimmed().toLower() == "content-type";
                else if (name == "content" && content.isEmpty())
                    content = value;
            }
            if (charset.isEmpty() && httpEquivContentType)
                charset = charsetOfContent(content);
            const QByteArray codec = codecNameFor(charset, true);
            if (!codec.isEmpty())
                return codec;
            continue;
        }
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/') {
            // another tag: past its attributes, whose values may hold a '>'
            i += 2;
            while (i < s.size() && !isSpace(s[i]) && s[i] != '>')
                ++i;
            QByteArray name, value;
            while (nextAttribute(s, i, name, value)) {
            }
            ++i;
            continue;
        }
        if (next == '!' || next == '?') {
            const int end = s.indexOf('>', i + 2);
            if (end < 0)
                return QByteArray();
            i = end + 1;
            continue;
        }
        ++i;
    }
    return QByteArray();
}

// The encoding="..." of an XML declaration at the very start.
QByteArray xmlDeclarationEncoding(const QByteArray &s)
{
    if (!s.startsWith("<?xml"))
        return QByteArray();
    const int end = s.indexOf("?>");
    if (end < 0)
        return QByteArray();
    const QByteArray declaration = s.left(end);
    int i = 5;
    QByteArray name, value;
    while (nextAttribute(declaration, i, name, value)) {
        if (name == "encoding")
            return value;
    }
    return QByteArray();
}

} // namespace

Charset sniffCharset(const QByteArray &head, bool xhtml)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return {QByteArrayLiteral("UTF-8"), 3};
    if (head.startsWith("\xFF\xFE"))
        return {QByteArrayLiteral("UTF-16LE"), 2};
    if (head.startsWith("\xFE\xFF"))
        return {QByteArrayLiteral("UTF-16BE"), 2};
    const QByteArray start = head.left(1024);
    if (xhtml) {
        // XML names its encoding in its declaration, and without one is UTF-8.
        const QByteArray declared = codecNameFor(xmlDeclarationEncoding(start), false);
        if (!declared.isEmpty())
            return {declared, 0};
        const QByteArray meta = metaCharset(start);
        return {meta.isEmpty() ? QByteArrayLiteral("UTF-8") : meta, 0, !meta.isEmpty()};
    }
    const QByteArray meta = metaCharset(start);
    return {meta.isEmpty() ? QByteArrayLiteral("windows-1252") : meta, 0, !meta.isEmpty()};
}

namespace {

enum class Utf8 { Ascii, Valid, Invalid };

// Whether bytes are UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF); a sequence the end cuts short is taken as valid.
Utf8 utf8Validity(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    bool ascii = true;
    for (int i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        int length;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return Utf8::Invalid;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return Utf8::Valid; // cut by the end of what was read
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                return Utf8::Invalid;
        }
        i += length;
    }
    return ascii ? Utf8::Ascii : Utf8::Valid;
}

struct DetectorClose {
    void operator()(UCharsetDetector *d) const { ucsdet_close(d); }
};

// ICU's guess, as a codec name, where its confidence (0-100) is at least
// this: below it the detector is guessing among look-alikes.
constexpr int kLeastConfidence = 30;

QByteArray detectedCharset(const QByteArray &bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorClose> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return QByteArray();
    // Markup is ASCII and would outweigh the text: the detector leaves it out.
    ucsdet_enableInputFilter(detector.get(), true);
    ucsdet_setText(detector.get(), bytes.constData(), bytes.size(), &status);
    const UCharsetMatch *match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match)
        return QByteArray();
    const int confidence = ucsdet_getConfidence(match, &status);
    const char *name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name || confidence < kLeastConfidence)
        return QByteArray();
    return codecNameFor(name, false);
}

} // namespace

QByteArray guessCharset(const QByteArray &bytes, const QByteArray &fallback)
{
    switch (utf8Validity(bytes)) {
    case Utf8::Ascii:
        return fallback;
    case Utf8::Valid:
        return QByteArrayLiteral("UTF-8");
    case Utf8::Invalid:
        break;
    }
    const QByteArray detected = detectedCharset(bytes);
    // Invalid bytes are not UTF-8 whatever the detector thinks of the rest.
    if (detected.isEmpty() || detected == "UTF-8")
        return fallback;
    return detected;
}

} // namespace markup
