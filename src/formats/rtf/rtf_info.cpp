// What an RTF file says of itself: its {\info} group (title, author,
// subject, keywords, the times it was made and revised) and {\*\generator},
// read with the tokenizer from the file's head, before the body.

#include <QFile>
#include <QTextCodec>

#include "ExtractionError.h"
#include "document_info.h"
#include "rtf_tokenizer.h"

namespace {

// The info's groups and where each goes; the times are groups of numbers.
QString *fieldOf(DocumentInfo &info, const QByteArray &word)
{
    // Returns the DocumentInfo member that a destination word fills, or null for any other word.
    // The caller accepts "generator" outside {\info} as well.
    if (word == "title")
        return &info.title;
    if (word == "author")
        return &info.author;
    if (word == "subject")
        return &info.subject;
    if (word == "keywords")
        return &info.keywords;
    if (word == "generator")
        return &info.producer;
    return nullptr;
}

// The parts of a \creatim or \revtim group. hr starts at -1, so a group without \hr yields a date
// with no time.
struct Time {
    int yr = 0, mo = 0, dy = 0, hr = -1, min = 0, sec = 0;
    QString iso() const
    {
        // A year of 0 or below means no \yr was read, and the result is empty.
        if (yr <= 0)
            return QString();
        // Month and day are clamped, so \mo13 gives 12 and \dy0 gives 1; a year of 7 is padded to
        // four digits.
        QString out = QStringLiteral("%1-%2-%3").arg(yr, 4, 10, QLatin1Char('0')).arg(qBound(1, mo, 12), 2, 10, QLatin1Char('0'))
                          .arg(qBound(1, dy, 31), 2, 10, QLatin1Char('0'));
        // Minutes and seconds are not clamped and default to 0 once \hr is given.
        if (hr >= 0)
            out += QStringLiteral("T%1:%2:%3").arg(hr, 2, 10, QLatin1Char('0')).arg(min, 2, 10, QLatin1Char('0'))
                       .arg(sec, 2, 10, QLatin1Char('0'));
        return out;
    }
};

// Fills info from the file's head only; a file that cannot be opened throws ExtractionError.
void describe_rtf(const QString &path, DocumentInfo &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    rtf::Tokenizer tokens(file);
    rtf::Token t;
    // A top-level \ansicpgN replaces this codec when Qt knows that code page; flush falls back to
    // Latin-1 if no codec exists.
    QTextCodec *codec = QTextCodec::codecForName("windows-1252");
    // Brace depth: 1 is the document's own group.
    int depth = 0;
    int infoDepth = 0;  // the {\info} group's, while in it
    int fieldDepth = 0; // the field's group, while in one
    QString *field = nullptr;
    QByteArray bytes;   // the field's bytes not yet decoded
    QString text;
    Time time;
    QString *timeField = nullptr; // created or modified, while in its group
    int skipAfterUnicode = 0, uc = 1;
    const auto flush = [&] {
        if (!bytes.isEmpty())
            text += codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
        bytes.clear();
    };
    // The head only: the info comes before the body's first paragraph.
    while (tokens.consumed() < (qint64(1) << 22)) {
        tokens.next(t);
        if (t.kind == rtf::Token::End)
            break;
        if (t.kind == rtf::Token::Open) {
            ++depth;
            continue;
        }
        if (t.kind == rtf::Token::Close) {
            // The field's group closes at the depth where its word appeared. Its text is
            // whitespace-simplified and written only into an empty field, so the first title found
            // is the one kept.
            if (field && depth == fieldDepth) {
                flush();
                if (field->isEmpty())
                    *field = text.simplified();
                field = nullptr;
                text.clear();
            }
            if (timeField && depth == fieldDepth) {
                if (timeField->isEmpty())
                    *timeField = time.iso();
                timeField = nullptr;
            }
            // Leaving {\info}: from here only \generator is still taken.
            if (infoDepth && depth == infoDepth)
                infoDepth = 0;
            --depth;
            // The document's group has closed, so nothing more is read.
            if (depth <= 0)
                break;
            continue;
        }
        if (t.kind == rtf::Token::Word) {
            if (depth == 1 && t.word == "ansicpg" && t.hasParam) {
                if (QTextCodec *c = QTextCodec::codecForName("windows-" + QByteArray::number(t.param)))
                    codec = c;
            } else if (depth == 1 && (t.word == "pard" || t.word == "sectd")) {
                break; // the body begins
            } else if (t.word == "info" && depth == 2) {
                infoDepth = depth;
            } else if (!field && !timeField && (infoDepth || t.word == "generator")
                       && (field = fieldOf(info, t.word)) != nullptr) {
                // The condition above has already set field. A field word met inside another field
                // or time group is ignored.
                fieldDepth = depth;
            } else if (infoDepth && !field && (t.word == "creatim" || t.word == "revtim")) {
                // Reset, so parts from an earlier time group do not carry over.
                time = Time();
                timeField = t.word == "creatim" ? &info.created : &info.modified;
                fieldDepth = depth;
            } else if (timeField && t.hasParam) {
                // Inside a time group, each of \yr … \sec with a parameter fills its part; any
                // other word is ignored.
                int *part = t.word == "yr" ? &time.yr : t.word == "mo" ? &time.mo : t.word == "dy" ? &time.dy
                          : t.word == "hr" ? &time.hr : t.word == "min" ? &time.min : t.word == "sec" ? &time.sec : nullptr;
                if (part)
                    *part = t.param;
            } else if (field && t.word == "uc" && t.hasParam) {
                uc = qMax(0, t.param);
            } else if (field && t.word == "u" && t.hasParam) {
                flush();
                const uint c = uint(t.param < 0 ? t.param + 65536 : t.param);
                text += QString::fromUcs4(&c, 1);
                skipAfterUnicode = uc;
            }
            continue;
        }
        // Symbols and text bytes matter only inside a field.
        if (!field)
            continue;
        if (t.kind == rtf::Token::Symbol) {
            // Escaped braces and backslashes are literal, and \~ becomes a plain space; any other
            // symbol is dropped.
            if (t.symbol == '\\' || t.symbol == '{' || t.symbol == '}')
                bytes += t.symbol;
            else if (t.symbol == '~')
                bytes += ' ';
            continue;
        }
        if (t.kind == rtf::Token::Byte) {
            if (skipAfterUnicode > 0) {
                --skipAfterUnicode;
                continue;
            }
            // Raw CR and LF bytes in RTF are not text.
            if (t.byte != '\r' && t.byte != '\n')
                bytes += char(t.byte);
        }
    }
}

} // namespace

void installRtfDescriber()
{
    // Registers describe_rtf for the RTF format.
    Describers::install(Format::Id::Rtf, describe_rtf);
}
