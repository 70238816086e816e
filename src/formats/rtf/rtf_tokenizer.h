#pragma once

// RTF's tokens, read from a device a buffer at a time: groups, control words
// with their parameters, control symbols, and the bytes of the text (a
// \'hh escape is its byte). \binN's data is skipped here, never read.

#include <QByteArray>
#include <QIODevice>

namespace rtf {

struct Token {
    enum Kind { End, Open, Close, Word, Symbol, Byte };
    Kind kind = End;
    QByteArray word;      // a control word's letters
    bool hasParam = false;
    int param = 0;        // clamped to int's range
    char symbol = 0;      // a control symbol's character
    unsigned char byte = 0;
};

class Tokenizer {
public:
    explicit Tokenizer(QIODevice &in) : in_(in) {}

    // The next token; End at the end of the data.
    void next(Token &token);

    // How far the data has been read, for progress.
    qint64 consumed() const { return consumed_; }

private:
    int get();
    void unget() { --at_; --consumed_; }
    void skip(qint64 bytes);
    bool fill();

    QIODevice &in_;
    QByteArray buffer_;
    int at_ = 0;
    int size_ = 0;
    qint64 consumed_ = 0;
    qint64 lastTick_ = 0;
};

} // namespace rtf
