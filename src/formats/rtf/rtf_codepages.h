#pragma once

// The code pages of RTF's bytes: the document's (\ansicpg) and its fonts'
// (\fcharset, \cpg), decoded through QTextCodec.

#include <map>
#include <memory>

#include <QByteArray>
#include <QString>

class QTextCodec;
class QTextDecoder;

namespace rtf {

constexpr int kSymbolCharset = 2;

// The Windows code page of a font's \fcharset; ansi for the ANSI and
// default charsets and for those we do not know.
int codePageOfCharset(int charset, int ansi);

// Decoders by code page, each made once (making one is most of the cost of
// a short piece of text).
class CodePages {
public:
    CodePages();
    ~CodePages();
    // bytes in code page cp; Windows-1252 where Qt has no codec for it.
    QString decode(int cp, const QByteArray &bytes);

private:
    QTextDecoder &decoder(int cp);
    std::map<int, std::unique_ptr<QTextDecoder>> decoders_;
};

} // namespace rtf
