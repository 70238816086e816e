#include "language.h"

#include <atomic>
#include <mutex>

#include <QVector>

#include <textcat.h>

#ifndef QUODEX_TEXTCAT_DATA
#define QUODEX_TEXTCAT_DATA "/usr/share/libexttextcat/"
#endif

namespace {

// The classifier, loaded the first time a text is read (some 160
// fingerprints), and its lock: a handle keeps its scratch tables.
struct Classifier {
    std::mutex lock;
    void *handle = nullptr;
    Classifier()
    {
        const QByteArray data = qEnvironmentVariableIsSet("QUODEX_TEXTCAT_DATA")
            ? qgetenv("QUODEX_TEXTCAT_DATA") : QByteArray(QUODEX_TEXTCAT_DATA);
        handle = special_textcat_Init((data + "fpdb.conf").constData(), data.constData());
        if (handle)
            textcat_SetProperty(handle, TCPROP_UTF8AWARE, TC_TRUE);
    }
    ~Classifier()
    {
        if (handle)
            textcat_Done(handle);
    }
};

// "[en--utf8][de--utf8]": the first candidate's language, where it has a
// two-letter code ("zh-CN-utf8" is zh; "ast--utf8" has none).
QString firstLanguage(const char *result)
{
    if (!result || result[0] != '[')
        return QString();
    const QString first = QString::fromLatin1(result + 1).section(QLatin1Char(']'), 0, 0);
    const QString code = first.section(QLatin1Char('-'), 0, 0);
    if (code.size() != 2 || !code.at(0).isLower() || !code.at(1).isLower())
        return QString();
    return code;
}

} // namespace

namespace Language {

void WordCounter::character(char32_t c)
{
    if (c < 0x80 ? (c == ' ' || (c >= '\t' && c <= '\r')) : QChar::isSpace(c)) {
        counted_ = false;
        return;
    }
    if (!counted_ && (c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9')
                               : QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing)) {
        counted_ = true;
        ++words_;
    }
}

void WordCounter::add(const QByteArray &utf8)
{
    for (const char byte : utf8) {
        const quint8 b = quint8(byte);
        if (missing_ > 0 && (b & 0xc0) == 0x80) {
            pending_ = (pending_ << 6) | (b & 0x3f);
            if (--missing_ == 0)
                character(pending_);
            continue;
        }
        missing_ = 0;
        if (b < 0x80) {
            character(b);
        } else if ((b & 0xe0) == 0xc0) {
            pending_ = b & 0x1f;
            missing_ = 1;
        } else if ((b & 0xf0) == 0xe0) {
            pending_ = b & 0x0f;
            missing_ = 2;
        } else if ((b & 0xf8) == 0xf0) {
            pending_ = b & 0x07;
            missing_ = 3;
        }
    }
}

void WordCounter::add(const QString &text)
{
    const QVector<uint> ucs4 = text.toUcs4();
    for (const uint c : ucs4)
        character(char32_t(c));
}

namespace {
std::atomic<bool> counting{false};
}

void setCountingWords(bool on)
{
    counting.store(on, std::memory_order_relaxed);
}

bool countingWords()
{
    return counting.load(std::memory_order_relaxed);
}

int wordCount(const QString &text)
{
    WordCounter counter;
    counter.add(text);
    return int(counter.words());
}

QString detect(const QString &text)
{
    // What tells a language: words of letters. A token with a figure in it
    // (a part number, "7FA81", "h1") is left out, and so is punctuation.
    const QString sample = text.left(kSampleCharacters);
    QString letters;
    letters.reserve(sample.size());
    int words = 0, all = 0, kana = 0, hangul = 0, han = 0;
    const QVector<uint> ucs4 = sample.toUcs4();
    for (int i = 0, n = ucs4.size(); i < n;) {
        while (i < n && QChar::isSpace(ucs4[i]))
            ++i;
        int end = i;
        bool figures = false;
        for (; end < n && !QChar::isSpace(ucs4[end]); ++end)
            figures = figures || QChar::isDigit(ucs4[end]);
        if (figures) {
            i = end;
            continue;
        }
        QString word;
        for (; i < end; ++i) {
            const uint c = ucs4[i];
            if (!QChar::isLetter(c) && QChar::category(c) != QChar::Mark_NonSpacing)
                continue;
            word += QString::fromUcs4(&c, 1).toLower();
            ++all;
            const QChar::Script script = QChar::script(c);
            // A Han or kana character is a word's worth: these scripts put
            // no spaces between words.
            if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana) {
                ++kana;
                ++words;
            } else if (script == QChar::Script_Han) {
                ++han;
                ++words;
            } else if (script == QChar::Script_Hangul) {
                ++hangul;
            }
        }
        if (!word.isEmpty()) {
            words += han || kana ? 0 : 1;
            letters += word + QLatin1Char(' ');
        }
    }
    if (words < kMinWords)
        return QString();
    // The East Asian scripts tell their language better than the
    // fingerprints do, whose Chinese and Japanese ones share the Han
    // characters: kana is Japanese, Hangul Korean, Han alone Chinese.
    if (kana * 10 >= all)
        return QStringLiteral("ja");
    if (hangul * 2 >= all)
        return QStringLiteral("ko");
    if (han * 2 >= all)
        return QStringLiteral("zh");
    static Classifier classifier;
    if (!classifier.handle)
        return QString();
    const QByteArray utf8 = letters.toUtf8();
    std::lock_guard<std::mutex> hold(classifier.lock);
    return firstLanguage(textcat_Classify(classifier.handle, utf8.constData(), size_t(utf8.size())));
}

} // namespace Language
