#include "rtf_tokenizer.h"

#include <limits>

#include "page_reader.h"

namespace rtf {

namespace {

constexpr int kBufferBytes = 1 << 16;
constexpr qint64 kTickBytes = qint64(1) << 22; // progress for long files, not only per pass
constexpr int kMostLetters = 32;               // a longer word is still one word, its rest ignored

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool Tokenizer::fill()
{
    if (buffer_.size() != kBufferBytes)
        buffer_.resize(kBufferBytes);
    const qint64 n = in_.read(buffer_.data(), kBufferBytes);
    at_ = 0;
    size_ = n > 0 ? int(n) : 0;
    if (consumed_ - lastTick_ >= kTickBytes) {
        lastTick_ = consumed_;
        ReaderProgress::tick();
    }
    return size_ > 0;
}

int Tokenizer::get()
{
    if (at_ >= size_ && !fill())
        return -1;
    ++consumed_;
    return static_cast<unsigned char>(buffer_.at(at_++));
}

void Tokenizer::skip(qint64 bytes)
{
    const qint64 inBuffer = qMin<qint64>(bytes, size_ - at_);
    at_ += int(inBuffer);
    consumed_ += inBuffer;
    bytes -= inBuffer;
    if (bytes <= 0)
        return;
    // Past the buffer: seek where the device can, else read through.
    if (!in_.isSequential()) {
        const qint64 to = qMin(in_.size(), in_.pos() + bytes);
        consumed_ += to - in_.pos();
        in_.seek(to);
        return;
    }
    while (bytes > 0 && fill()) {
        const int n = int(qMin<qint64>(bytes, size_));
        at_ = n;
        consumed_ += n;
        bytes -= n;
    }
}

void Tokenizer::next(Token &t)
{
    for (;;) {
        const int c = get();
        switch (c) {
        case -1: t.kind = Token::End; return;
        case '{': t.kind = Token::Open; return;
        case '}': t.kind = Token::Close; return;
        case '\r':
        case '\n':
            continue; // line ends in RTF are only for its writers
        case '\\': break;
        default:
            t.kind = Token::Byte;
            t.byte = static_cast<unsigned char>(c);
            return;
        }
        const int d = get();
        if (d < 0) {
            t.kind = Token::End;
            return;
        }
        if (!isLetter(d)) {
            if (d == '\'') {
                // A broken escape gives nothing, and leaves what broke it (a
                // brace) to be read.
                const int hc = get();
                const int h = hexValue(hc);
                if (h < 0) {
                    if (hc >= 0)
                        unget();
                    continue;
                }
                const int lc = get();
                const int l = hexValue(lc);
                if (l < 0) {
                    if (lc >= 0)
                        unget();
                    continue;
                }
                t.kind = Token::Byte;
                t.byte = static_cast<unsigned char>(h * 16 + l);
                return;
            }
            if (d == '\\' || d == '{' || d == '}') {
                t.kind = Token::Byte;
                t.byte = static_cast<unsigned char>(d);
                return;
            }
            if (d == '\r' || d == '\n') { // a backslash before a line end is \par
                t.kind = Token::Word;
                t.word = QByteArrayLiteral("par");
                t.hasParam = false;
                t.param = 0;
                return;
            }
            t.kind = Token::Symbol;
            t.symbol = char(d);
            return;
        }
        t.kind = Token::Word;
        t.word.clear();
        int e = d;
        int letters = 0;
        while (isLetter(e)) {
            if (letters++ < kMostLetters)
                t.word += char(e);
            e = get();
        }
        t.hasParam = false;
        t.param = 0;
        bool negative = false;
        if (e == '-') {
            negative = true;
            e = get();
        }
        qint64 value = 0;
        while (e >= '0' && e <= '9') {
            t.hasParam = true;
            if (value <= std::numeric_limits<int>::max())
                value = value * 10 + (e - '0');
            e = get();
        }
        // A space ends a word as part of it; anything else is the next token.
        // (A hyphen without digits after a word is lost: no writer makes one.)
        if (e >= 0 && e != ' ')
            unget();
        if (t.hasParam) {
            value = negative ? -value : value;
            t.param = int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
        }
        if (t.word == "bin" && t.param > 0)
            skip(t.param);
        return;
    }
}

} // namespace rtf
