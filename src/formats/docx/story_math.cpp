/*
 * Turns OMML equation elements into linear text inside the open paragraph's text. mathElement
 * classifies each math element as it starts: a structure (fraction, script, delimiter, radical...)
 * pushes a MathFrame onto math_, and an argument (e, num, den, sup...) pushes a MathPart onto
 * mathParts_ through beginMathPart. The Kind returned lets endElement later pop them again through
 * endMathFrame and endMathPart. beginMathPart writes the sign its frame's role calls for before
 * the argument and records where the argument starts, so that endMathPart can drop an empty script
 * or put a longer argument in parentheses. Property children met before the arguments (m:chr,
 * m:begChr...) set the frame's characters through mathCharacter.
 */
#include "story_reader.h"

// Equations (OMML) as linear text: "a/b", "x^2", "x_i", "√(x+1)".
#include "word_xml.h"

namespace docx {

using namespace package;
using namespace ooxml;

StoryReader::Kind StoryReader::mathElement(const QXmlStreamReader &xml, const QStringRef &name)
{
    // The text is collected only while a paragraph is open: inText_ gates the text callback in
    // read.
    if (name == QLatin1String("t")) {
        inText_ = !paragraphs_.empty();
        return Kind::Text;
    }
    // m:r is treated like w:r: it pushes a font and marks entry so that the Run end pops both
    // stacks in step.
    if (name == QLatin1String("r")) {
        runFonts_.push_back(SymbolFont::None);
        runMarks_.push_back(0);
        return Kind::Run;
    }
    // An equation beside w:p rather than inside it opens a paragraph of its own, flagged equation
    // so that blockOf makes it an Equation block; m:oMathPara also pushes a Para frame to count
    // its m:oMath children, and MathParaBlock pops it.
    if ((name == QLatin1String("oMathPara") || name == QLatin1String("oMath")) && paragraphs_.empty()
        && textVisible()) {
        beginParagraph();
        paragraphs_.back().equation = true;
        if (name == QLatin1String("oMath"))
            return Kind::MathBlock;
        math_.push_back(MathFrame{MathRole::Para});
        return Kind::MathParaBlock;
    }
    if (name == QLatin1String("oMathPara")) {
        // A display equation is a line of its own.
        if (QString *text = target()) {
            // Markers are looked past, so a trailing BoldOff does not hide the last real
            // character; empty text or text already ending in a newline gets no extra newline.
            const QChar last = Marker::lastShown(*text);
            if (!last.isNull() && last != QLatin1Char('\n'))
                *text += QLatin1Char('\n');
        }
        mark(Marker::DisplayOn);
        math_.push_back(MathFrame{MathRole::Para});
        return Kind::MathPara;
    }
    if (name == QLatin1String("oMath")) {
        // Inside an m:oMathPara, each m:oMath after the first starts a new line: parts++ > 0 is
        // false only for the first, so three equations get two newlines.
        if (!math_.empty() && math_.back().role == MathRole::Para && math_.back().parts++ > 0)
            append(QLatin1Char('\n'));
        // Only an m:oMath directly in a paragraph's text gets MathOn/MathOff markers; inside a
        // display equation, another frame or an equation paragraph it adds nothing of its own.
        if (!math_.empty() || paragraphs_.empty() || paragraphs_.back().equation)
            return Kind::Other;
        mark(Marker::MathOn);
        // A non-zero mathInline_ keeps the RunProps end from writing bold or italic markers inside
        // the equation.
        ++mathInline_;
        return Kind::MathInline;
    }
    // Property elements are entered as Other rather than skipped, so that their m:chr, m:begChr
    // and similar children still reach this method.
    if (name.endsWith(QLatin1String("Pr")))
        return Kind::Other;
    if (name == QLatin1String("begChr") || name == QLatin1String("endChr") || name == QLatin1String("sepChr")
        || name == QLatin1String("chr")) {
        // Outside any frame there is nothing to set, and math_.back() would not be valid.
        if (!math_.empty())
            mathCharacter(xml, name);
        return Kind::Other;
    }
    if (name == QLatin1String("e") || name == QLatin1String("num") || name == QLatin1String("den")
        || name == QLatin1String("sup") || name == QLatin1String("sub") || name == QLatin1String("deg")
        || name == QLatin1String("lim") || name == QLatin1String("fName"))
        return beginMathPart(name);
    if (name == QLatin1String("mr")) {
        // Rows after the first are separated by "; ", so a 2×2 matrix reads "a b; c d" with the
        // cells joined by the MatrixRow case of beginMathPart.
        if (!math_.empty() && math_.back().role == MathRole::Matrix && math_.back().parts++ > 0)
            append(QStringLiteral("; "));
        math_.push_back(MathFrame{MathRole::MatrixRow});
        return Kind::MathFrame;
    }
    // Any other name keeps role Other: its frame adds no text, but is still pushed so that its end
    // has a frame to pop.
    static const struct { const char *name; MathRole role; } roles[] = {
        {"f", MathRole::Fraction},        {"sSup", MathRole::Script},     {"sSub", MathRole::Script},
        {"sSubSup", MathRole::Script},    {"sPre", MathRole::Script},     {"d", MathRole::Delimiter},
        {"nary", MathRole::Nary},         {"rad", MathRole::Radical},     {"limLow", MathRole::LimitLow},
        {"limUpp", MathRole::LimitHigh},  {"eqArr", MathRole::EquationArray}, {"m", MathRole::Matrix},
        {"func", MathRole::Function},     {"acc", MathRole::Accent},
    };
    MathFrame frame;
    for (const auto &r : roles) {
        if (name == QLatin1String(r.name))
            frame.role = r.role;
    }
    if (frame.role == MathRole::Accent)
        frame.character = QString(QChar(0x0302)); // a combining circumflex, unless m:chr says otherwise
    math_.push_back(frame);
    return Kind::MathFrame;
}

void StoryReader::mathCharacter(const QXmlStreamReader &xml, const QStringRef &name)
{
    // The caller ensures math_ is not empty. A missing val attribute leaves value empty, so that
    // character then shows nothing.
    MathFrame &frame = math_.back();
    QString value;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("val"))
            value = a.value().toString();
    }
    if (name == QLatin1String("begChr"))
        frame.begin = value;
    else if (name == QLatin1String("endChr"))
        frame.end = value;
    else if (name == QLatin1String("sepChr"))
        frame.separator = value;
    else
        frame.character = value;
}

// Chooses the sign written before the argument from the innermost frame's role and counts the
// frame's parts where the role needs that.
StoryReader::Kind StoryReader::beginMathPart(const QStringRef &name)
{
    MathPart part;
    QString marker;
    if (!math_.empty()) {
        MathFrame &frame = math_.back();
        const bool isE = name == QLatin1String("e");
        switch (frame.role) {
        case MathRole::Fraction:
            // Numerator and denominator are both wrapped, and only the denominator gets "/",
            // giving "(a+b)/c".
            if (name == QLatin1String("den"))
                marker = QStringLiteral("/");
            part.wrap = true;
            break;
        case MathRole::Script:
        case MathRole::Nary:
            // An n-ary operator's character goes before its first argument, once. Example: sub
            // "i=1", sup "n", e "x" gives the character, then "_(i=1)", "^n" (one character, not
            // wrapped) and " x".
            if (frame.role == MathRole::Nary && !frame.characterShown) {
                frame.characterShown = true;
                append(frame.character);
            }
            if (name == QLatin1String("sup") || name == QLatin1String("sub")) {
                marker = name == QLatin1String("sup") ? QStringLiteral("^") : QStringLiteral("_");
                part.wrap = part.dropEmpty = true;
            } else if (isE && frame.role == MathRole::Nary) {
                marker = QStringLiteral(" ");
            }
            break;
        case MathRole::Delimiter:
            if (isE)
                marker = frame.parts++ == 0 ? frame.begin : frame.separator;
            break;
        case MathRole::Radical:
            if (isE) {
                // The degree part gets no sign, so a degree's text comes before the root sign.
                marker = QString(QChar(0x221A));
                part.wrap = true;
            }
            break;
        case MathRole::LimitLow:
        case MathRole::LimitHigh:
            if (name == QLatin1String("lim")) {
                marker = frame.role == MathRole::LimitLow ? QStringLiteral("_") : QStringLiteral("^");
                part.wrap = part.dropEmpty = true;
            }
            break;
        case MathRole::EquationArray:
            // Rows of an equation array after the first begin on a new line.
            if (isE && frame.parts++ > 0)
                marker = QStringLiteral("\n");
            break;
        case MathRole::MatrixRow:
            if (isE && frame.parts++ > 0)
                marker = QStringLiteral(" ");
            break;
        case MathRole::Function:
            if (isE)
                marker = QStringLiteral(" ");
            break;
        case MathRole::Matrix:
        case MathRole::Accent:
        case MathRole::Para:
        case MathRole::Other:
            break;
        }
    }
    // When nothing shows here, start stays -1 and endMathPart does nothing with the part. target()
    // may first write a pending line break.
    if (QString *text = target()) {
        *text += marker;
        part.start = text->size();
        // The sign's length is kept so that an empty script can chop exactly that sign.
        part.marker = marker.size();
    }
    mathParts_.push_back(part);
    return Kind::MathPart;
}

void StoryReader::endMathPart()
{
    // mathParts_ is pushed once per MathPart Kind on open_, so each MathPart end pops its own
    // part.
    const MathPart part = mathParts_.back();
    mathParts_.pop_back();
    QString *text = part.start >= 0 ? target() : nullptr;
    // Returns when nothing showed at the start or the text is now shorter than where the part
    // began.
    if (!text || part.start > text->size())
        return;
    const int length = text->size() - part.start;
    // An empty sub, sup or lim removes its "_" or "^" again, so "x^" never appears.
    if (length == 0 && part.dropEmpty) {
        text->chop(part.marker);
        return;
    }
    // "(a+b)/c", "x^(n+1)": only short parts, so that deep nesting stays linear.
    if (!part.wrap || length < 2 || length > 200)
        return;
    const QStringRef piece = text->midRef(part.start);
    if (piece.startsWith(QLatin1Char('(')) && piece.endsWith(QLatin1Char(')')))
        return;
    // A part of letters, digits and dots stays bare: "x^12" and "x_1.5", but "x^(n+1)".
    bool simple = true;
    for (const QChar c : piece)
        simple = simple && (c.isLetterOrNumber() || c == QLatin1Char('.'));
    if (simple)
        return;
    text->insert(part.start, QLatin1Char('('));
    *text += QLatin1Char(')');
}

void StoryReader::endMathFrame()
{
    const MathFrame frame = math_.back();
    math_.pop_back();
    if (frame.role == MathRole::Delimiter) {
        // A delimiter with no e still shows its pair, as "()".
        if (frame.parts == 0)
            append(frame.begin);
        append(frame.end);
    } else if (frame.role == MathRole::Nary && !frame.characterShown) {
        append(frame.character);
    } else if (frame.role == MathRole::Accent) {
        append(frame.character); // over the character before it
    }
}

} // namespace docx
