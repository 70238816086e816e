#include "language.h"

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

int wordCount(const QString &text)
{
    WordCounter counter;
    counter.add(text);
    return int(counter.words());
}

QString detect(const QString &text)
{
    const QString sample = text.left(kSampleCharacters);
    if (wordCount(sample) < kMinWords)
        return QString();
    // Figures, marks and spaces tell no language: letters and single spaces
    // between words, as the fingerprints were made of.
    QString letters;
    letters.reserve(sample.size());
    bool space = true;
    for (const QChar c : sample) {
        if (c.isLetter() || c.isMark() || c.isSurrogate()) {
            letters += c.toLower();
            space = false;
        } else if (!space) {
            letters += QLatin1Char(' ');
            space = true;
        }
    }
    static Classifier classifier;
    if (!classifier.handle)
        return QString();
    const QByteArray utf8 = letters.toUtf8();
    std::lock_guard<std::mutex> hold(classifier.lock);
    return firstLanguage(textcat_Classify(classifier.handle, utf8.constData(), size_t(utf8.size())));
}

} // namespace Language
