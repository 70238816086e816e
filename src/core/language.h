#pragma once

#include <QByteArray>
#include <QString>

// The main language of a text, by libexttextcat's n-gram fingerprints.
namespace Language {

// Below this many words of letters (a token with a figure in it is none; a
// Chinese or Japanese character is one) a text says too little for a fair
// guess.
constexpr int kMinWords = 40;
// The most characters of a text that the guess reads: the start of a
// document is enough, and the cost grows with the length.
constexpr int kSampleCharacters = 4000;

// Its ISO 639-1 code ("en"), or empty: too little text (kMinWords), no
// language clearly first, a language without a two-letter code, or no
// fingerprints installed. Chinese, Japanese and Korean by their scripts.
QString detect(const QString &text);

// The words of a text: what spaces part that holds a letter or a digit
// ("don't", "3.5" and "**bold**" are a word each; "-", "|" and "#" none).
// Fed in pieces, UTF-8 ones cut anywhere.
class WordCounter {
public:
    void add(const QByteArray &utf8);
    void add(const QString &text);
    qint64 words() const { return words_; }

private:
    void character(char32_t c);
    qint64 words_ = 0;
    bool counted_ = false; // the run of what is not space in hand has been counted
    char32_t pending_ = 0; // a multi-byte character's bits so far
    int missing_ = 0;      // its bytes still to come
};

int wordCount(const QString &text);

// Whether the words of what a run writes are counted (ConversionResult::words),
// for the whole process: only a run that reports them (--json) pays for it.
void setCountingWords(bool on);
bool countingWords();

} // namespace Language
