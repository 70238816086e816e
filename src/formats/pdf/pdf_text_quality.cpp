#include "pdf_text_quality.h"

#include <array>

#include <QChar>

namespace {

// The pairs of two different Latin letters (diacritics dropped, lower case)
// that make at least 1 in 5000 of such pairs in the sound text of
// word-processor documents in many languages: row the first letter, column
// the second (a doubled letter says little either way).
// Made by bench/text-quality/latin-pairs.py; a wrong map to Unicode or a
// misread scan gives many pairs outside it.
const char *const kLatinPairs[26] = {
    "01111111101111011111110110",
    "10101010100100100111100011",
    "10001001101100100111100100",
    "10001000100101100111110010",
    "11110111101111100111111110",
    "10001010100100100111100000",
    "10001101101101100111100001",
    "10001000100101100111100010",
    "11111110011111111111110101",
    "00001000000000100000100000",
    "10001000100101100111100000",
    "11011010101011110011110010",
    "11001010100000110010100010",
    "10111111101100100011111011",
    "11110111101111010111111000",
    "10001001100100101111100000",
    "00000000000000000000100000",
    "11111110101111110011110011",
    "11111101101111111001100010",
    "10001001100101110110101111",
    "11111110111111010111000110",
    "10001000110000100000000000",
    "10001001100000100010000000",
    "00001000100001000001000000",
    "10000000100110110010000000",
    "10001010100000000000101000"};

struct PairTable {
    std::array<quint32, 26> rows{};
    PairTable()
    {
        for (int a = 0; a < 26; ++a)
            for (int b = 0; b < 26; ++b)
                rows[a] |= kLatinPairs[a][b] == '1' ? 1u << b : 0u;
    }
    bool seen(int a, int b) const { return rows[a] >> b & 1u; }
};

// The signs windows-1252 gives bytes 0x80-0x9F: where UTF-8 or a Chinese
// code page is read as that, its continuation and trail bytes come out so.
bool isWindows1252Sign(char16_t c)
{
    switch (c) {
    case 0x20AC: case 0x201A: case 0x0192: case 0x201E: case 0x2026: case 0x2020: case 0x2021:
    case 0x02C6: case 0x2030: case 0x0160: case 0x2039: case 0x0152: case 0x017D: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x2022: case 0x2013: case 0x2014: case 0x02DC:
    case 0x2122: case 0x0161: case 0x203A: case 0x0153: case 0x017E: case 0x0178:
        return true;
    default:
        return false;
    }
}

// A UTF-8 continuation byte as Latin-1 or windows-1252 shows it.
bool isContinuationShown(char16_t c)
{
    return (c >= 0x80 && c <= 0xBF) || isWindows1252Sign(c);
}

// Scripts counted as one where one text mixes them: Chinese, Japanese and
// Korean writing.
int scriptGroup(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return script;
    }
}

// A Latin letter as a - z (0 - 25), its diacritics dropped; -1 for others.
int latinIndex(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 0x80) {
        const QString base = c.decomposition();
        if (base.isEmpty())
            return -1;
        u = base.at(0).unicode();
    }
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    return -1;
}

} // namespace

PdfTextQuality::Measure PdfTextQuality::measure(const QString &text)
{
    static const PairTable pairs;
    Measure m;
    std::array<int, QChar::ScriptCount> scripts{};
    int previousLatin = -1;
    char16_t previous = 0;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\n') { // the common case first
            previousLatin = -1;
            previous = u;
            continue;
        }
        // "(cid:123)": a glyph with no character, as some writers of text layers put it.
        if (u == '(' && text.midRef(i + 1, 4) == QLatin1String("cid:")) {
            int j = i + 5;
            while (j < size && text.at(j).isDigit())
                ++j;
            if (j > i + 5 && j < size && text.at(j) == QLatin1Char(')')) {
                m.characters += j + 1 - i;
                m.broken += j + 1 - i;
                i = j;
                previousLatin = -1;
                previous = ')';
                continue;
            }
        }
        if (c.isSpace()) {
            previousLatin = -1;
            previous = u;
            continue;
        }
        ++m.characters;
        uint code = u;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned
            || category == QChar::Other_Control || category == QChar::Other_Surrogate || code == 0xFFFD) {
            ++m.broken;
            previousLatin = -1;
            previous = 0;
            continue;
        }
        if ((code >= 0x80 && code <= 0xFF) || isWindows1252Sign(char16_t(code)))
            ++m.latin1;
        if (previous >= 0xC2 && previous <= 0xEF && isContinuationShown(char16_t(code)))
            ++m.mojibakePairs;
        previous = code > 0xFFFF ? 0 : char16_t(code);
        if (QChar::isLetter(code)) {
            ++m.letters;
            ++scripts[scriptGroup(QChar::script(code))];
            const int latin = code <= 0xFFFF ? latinIndex(QChar(char16_t(code))) : -1;
            if (latin >= 0 && previousLatin >= 0 && latin != previousLatin) {
                ++m.latinPairs;
                m.rarePairs += pairs.seen(previousLatin, latin) ? 0 : 1;
            }
            previousLatin = latin;
        } else {
            previousLatin = -1;
        }
    }
    // The letters outside the page's two main scripts.
    int first = 0;
    int second = 0;
    for (const int n : scripts) {
        if (n > first) {
            second = first;
            first = n;
        } else if (n > second) {
            second = n;
        }
    }
    m.outsideMain = m.letters - first - second;
    return m;
}

QString PdfTextQuality::verdict(const Measure &m)
{
    // Too little to judge: a page number, a caption, a figure's labels.
    if (m.characters < 40)
        return QString();
    if (m.broken * 10 >= m.characters)
        return QStringLiteral("characters that stand for no letter");
    if (m.latin1 >= 20 && m.latin1 * 10 >= m.characters * 3)
        return QStringLiteral("bytes of another code page read as Western letters");
    if (m.mojibakePairs >= 5 && m.mojibakePairs * 50 >= m.letters)
        return QStringLiteral("UTF-8 read as Latin-1");
    if (m.letters >= 40 && m.outsideMain * 4 >= m.letters)
        return QStringLiteral("letters of too many scripts");
    // Some 60 words at least: a table's codes and names, or a page of
    // typed nonsense, are too few to say.
    if (m.latinPairs >= 300 && m.rarePairs * 100 >= m.latinPairs * 35)
        return QStringLiteral("letters in sequences no language writes");
    return QString();
}
