/*
 * Maps RTF font charsets to Windows code pages and decodes bytes through QTextCodec decoders kept
 * one per code page. decoder tries several codec names for a page and falls back to windows-1252,
 * then ISO-8859-1. Because each cached decoder is stateful, pieces of one code page's text decoded
 * in sequence share a decoder.
 */
#include "rtf_codepages.h"

#include <QTextCodec>

namespace rtf {

// Unlisted charsets give the document's ansi page; for example charset 0 gives ansi, and 128 gives
// 932.
int codePageOfCharset(int charset, int ansi)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return ansi;
    }
}

CodePages::CodePages() = default;
CodePages::~CodePages() = default;

// Returns the cached decoder when one exists, so its state carries across calls.
QTextDecoder &CodePages::decoder(int cp)
{
    const auto found = decoders_.find(cp);
    if (found != decoders_.end())
        return *found->second;
    QByteArrayList names;
    switch (cp) {
    case 932: names = {"Shift_JIS", "windows-31j"}; break;
    case 936: names = {"GBK", "GB18030"}; break;
    case 950: names = {"Big5"}; break;
    case 949: names = {"windows-949", "CP949", "EUC-KR"}; break;
    case 1361: names = {"johab"}; break;
    case 874: names = {"windows-874", "TIS-620"}; break;
    case 10000: names = {"macintosh", "Apple Roman"}; break;
    case 65001: names = {"UTF-8"}; break;
    // For example, 1251 tries windows-1251, cp1251 and IBM1251, in that order.
    default: names = {"windows-" + QByteArray::number(cp), "cp" + QByteArray::number(cp),
                      "IBM" + QByteArray::number(cp)};
    }
    QTextCodec *c = nullptr;
    for (const QByteArray &name : names) {
        if ((c = QTextCodec::codecForName(name)))
            break;
    }
    // A page with no codec under any name decodes as windows-1252.
    if (!c)
        c = QTextCodec::codecForName("windows-1252");
    if (!c)
        c = QTextCodec::codecForName("ISO-8859-1");
    // A decoder keeps a lead byte whose trail byte comes in the next piece.
    return *decoders_.emplace(cp, std::unique_ptr<QTextDecoder>(c->makeDecoder())).first->second;
}

QString CodePages::decode(int cp, const QByteArray &bytes)
{
    return decoder(cp).toUnicode(bytes);
}

} // namespace rtf
