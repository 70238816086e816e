#include "odf_math.h"

#include <vector>

#include <QXmlStreamReader>

#include "safe_xml.h"

namespace odf {

namespace {

const QString kMathml = QStringLiteral("http://www.w3.org/1998/Math/MathML");

// An element whose children are parts set apart by a sign: a script's base
// and its scripts, a fraction's numerator and denominator.
struct Frame {
    QString name;
    int child = 0;   // children begun so far
    int start = -1;  // where the open child's text starts
};

// What goes before child (from 1) of a frame, and whether that child is
// put in parentheses when it is more than one character.
QString signBefore(const QString &frame, int child)
{
    if (frame == QLatin1String("msup") && child == 1)
        return QStringLiteral("^");
    if (frame == QLatin1String("msub") && child == 1)
        return QStringLiteral("_");
    if (frame == QLatin1String("msubsup"))
        return child == 1 ? QStringLiteral("_") : child == 2 ? QStringLiteral("^") : QString();
    if (frame == QLatin1String("mfrac") && child == 1)
        return QStringLiteral("/");
    if (frame == QLatin1String("munder") && child == 1)
        return QStringLiteral("_");
    if (frame == QLatin1String("mover") && child == 1)
        return QStringLiteral("^");
    if (frame == QLatin1String("munderover"))
        return child == 1 ? QStringLiteral("_") : child == 2 ? QStringLiteral("^") : QString();
    return QString();
}

bool isFramed(const QString &name)
{
    return name == QLatin1String("msup") || name == QLatin1String("msub") || name == QLatin1String("msubsup")
        || name == QLatin1String("mfrac") || name == QLatin1String("munder") || name == QLatin1String("mover")
        || name == QLatin1String("munderover") || name == QLatin1String("mroot");
}

} // namespace

QString mathmlText(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    package::prepareReader(reader);
    QString text;
    std::vector<Frame> frames; // one per open element, framed or not
    int skipDepth = 0;
    bool sawMath = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return QString();
        if (token == QXmlStreamReader::StartElement) {
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            const QString name = reader.name().toString();
            if (reader.namespaceUri() != kMathml && !frames.empty()) {
                skipDepth = 1;
                continue;
            }
            sawMath = sawMath || name == QLatin1String("math");
            if (name == QLatin1String("annotation") || name == QLatin1String("annotation-xml")) {
                skipDepth = 1;
                continue;
            }
            // A child of a framed element: its sign first.
            if (!frames.empty() && isFramed(frames.back().name)) {
                Frame &parent = frames.back();
                text += signBefore(parent.name, parent.child);
                parent.start = text.size();
                ++parent.child;
            }
            if (frames.size() > 512)
                return QString(); // deeper than any formula
            frames.push_back({name, 0, -1});
            if (name == QLatin1String("msqrt") || name == QLatin1String("mroot"))
                text += QStringLiteral("\u221A(");
        } else if (token == QXmlStreamReader::EndElement) {
            if (skipDepth > 0) {
                --skipDepth;
                continue;
            }
            if (frames.empty())
                continue;
            const Frame done = frames.back();
            frames.pop_back();
            if (done.name == QLatin1String("msqrt") || done.name == QLatin1String("mroot"))
                text += QLatin1Char(')');
            // A part of more than one character is put in parentheses: "(a+b)/c".
            if (!frames.empty() && isFramed(frames.back().name) && frames.back().start >= 0
                && frames.back().name != QLatin1String("mroot")) {
                const int start = frames.back().start;
                if (text.size() - start > 1 && !(text.at(start) == QLatin1Char('(') && text.endsWith(QLatin1Char(')')))) {
                    text.insert(start, QLatin1Char('('));
                    text += QLatin1Char(')');
                }
            }
        } else if (token == QXmlStreamReader::Characters && skipDepth == 0 && !frames.empty()) {
            const QString &name = frames.back().name;
            if (name == QLatin1String("mi") || name == QLatin1String("mn") || name == QLatin1String("mo")
                || name == QLatin1String("mtext") || name == QLatin1String("ms"))
                text += reader.text().trimmed();
        }
    }
    if (reader.hasError() || !sawMath)
        return QString();
    return text;
}

} // namespace odf
