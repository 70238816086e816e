/*
 * Turns DrawingML text bodies into the sink's blocks. readTextBody walks a body by depth and
 * buffers each paragraph's runs in an EventBuffer. When the paragraph ends, it chooses the bullet
 * from the paragraph's own properties, then the body's list style, then the inherited list styles,
 * and numbers automatic bullets with per-level counters. readListStyle reads the bullets of
 * a:lstStyle levels, and autoNumberLabel formats a number in a buAutoNum scheme. Both reading
 * loops advance through nextToken, which throws on a DTD.
 */
#include "drawing_text.h"

#include <map>

#include "event_buffer.h"
#include "safe_xml.h"

namespace ooxml {

QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml, const QString &partName)
{
    const QXmlStreamReader::TokenType token = xml.readNext();
    // A DTD token throws through throwDtd instead of being returned; every other token type is
    // passed back unchanged.
    if (token == QXmlStreamReader::DTD)
        package::throwDtd(partName);
    return token;
}

namespace {

QString roman(int n, bool upper)
{
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char *const digits[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
    QString s;
    // autoNumberLabel has already limited n to 1..32767, so large counts are written as repeated
    // m. For example, 14 gives x then iv, "xiv".
    for (int i = 0; i < 13 && n > 0; ++i) {
        while (n >= values[i]) {
            s += QLatin1String(digits[i]);
            n -= values[i];
        }
    }
    return upper ? s.toUpper() : s;
}

QString letters(int n, bool upper)
{
    // a..z, then aa..zz, as PowerPoint counts on
    const QChar c = QChar((upper ? 'A' : 'a') + (n - 1) % 26);
    return QString((n - 1) / 26 + 1, c);
}

bool isTrue(const QStringRef &v)
{
    // Only "1" and "true" count, so a missing attribute reads as false.
    return v == QLatin1String("1") || v == QLatin1String("true");
}

} // namespace

QString autoNumberLabel(const QStringRef &type, int number)
{
    // Numbers are clamped to 1..32767, so a start of 0 is shown as 1.
    number = std::max(1, std::min(number, 32767));
    QString n;
    // The prefix of the type picks the numbering and the suffix picks the punctuation.
    // "alphaLcParenR" with 3 gives "c)", and "romanUcPeriod" with 4 gives "IV.". Any other type is
    // shown as decimal digits followed by a period.
    if (type.startsWith(QLatin1String("alphaLc")))
        n = letters(number, false);
    else if (type.startsWith(QLatin1String("alphaUc")))
        n = letters(number, true);
    else if (type.startsWith(QLatin1String("romanLc")))
        n = roman(number, false);
    else if (type.startsWith(QLatin1String("romanUc")))
        n = roman(number, true);
    else
        n = QString::number(number);
    if (type.endsWith(QLatin1String("ParenBoth")))
        return QLatin1Char('(') + n + QLatin1Char(')');
    if (type.endsWith(QLatin1String("ParenR")))
        return n + QLatin1Char(')');
    if (type.endsWith(QLatin1String("Plain")))
        return n;
    return n + QLatin1Char('.');
}

namespace {

// Reads a bullet element into b; false for other elements.
bool readBullet(const QXmlStreamReader &xml, Bullet &b)
{
    const QStringRef name = xml.name();
    const QXmlStreamAttributes a = xml.attributes();
    // Each case starts from a fresh Bullet, so no field of an earlier bullet carries over.
    if (name == QLatin1String("buNone")) {
        b = Bullet();
        b.kind = Bullet::Kind::None;
    } else if (name == QLatin1String("buChar") || name == QLatin1String("buBlip")) {
        b = Bullet();
        b.kind = Bullet::Kind::Char;
        // A picture bullet shows no character; the usual one stands for it.
        b.character = name == QLatin1String("buChar") ? a.value(QLatin1String("char")).toString() : QString(QChar(0x2022));
    } else if (name == QLatin1String("buAutoNum")) {
        b = Bullet();
        b.kind = Bullet::Kind::Number;
        b.numberType = a.value(QLatin1String("type")).toString();
        // startAt defaults to 1 when absent. A non-numeric value reads as 0, and autoNumberLabel
        // shows it as 1.
        b.startAt = a.hasAttribute(QLatin1String("startAt")) ? a.value(QLatin1String("startAt")).toInt() : 1;
    } else {
        return false;
    }
    return true;
}

} // namespace

ListStyle readListStyle(QXmlStreamReader &xml, const QString &partName)
{
    ListStyle style;
    // Called just after the a:lstStyle start has been read, so depth 1 stands for that element.
    // The loop returns once its end is read.
    int depth = 1;
    int level = -1; // the lvlNpPr open, 0-based
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = nextToken(xml, partName);
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringRef name = xml.name();
            if (depth == 2) {
                level = -1;
                // lvl1pPr .. lvl9pPr
                if (name.size() == 7 && name.startsWith(QLatin1String("lvl")) && name.endsWith(QLatin1String("pPr")))
                    level = name.at(3).digitValue() - 1;
                if (level < 0 || level > 8)
                    level = -1;
            } else if (depth == 3 && level >= 0) {
                // Only direct children of a level are tried as bullets. Other children return
                // false and are skipped, and a later bullet element replaces an earlier one.
                readBullet(xml, style.levels[size_t(level)]);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return style;
}

// Like readListStyle, starts with the body element already open as depth 1 and returns after its
// end. With asHeading, every paragraph that has text goes into one level-1 heading, joined by line
// breaks, and the bullet labels go unused. Otherwise each paragraph becomes its own block.
void readTextBody(QXmlStreamReader &xml, const QString &partName, const std::vector<Relationship> &relationships,
                  DocumentSink &sink, bool asHeading, const std::vector<const ListStyle *> &inherited)
{
    ListStyle own;              // the body's a:lstStyle
    Bullet bullet;              // the paragraph's own
    bool inParagraphProperties = false;
    EventBuffer paragraph;     // the inline events of the paragraph being read
    bool paragraphText = false; // it has text other than spaces
    Doc::Block block;
    Doc::Style style;
    QString runText;
    bool inText = false;   // inside a:t
    bool inRun = false;    // inside a:r or a:fld
    bool headingBegun = false;
    std::map<int, int> counters; // level -> the last automatic number
    int depth = 1;         // the elements open, the body's own included

    while (depth > 0 && !xml.atEnd()) {
        switch (nextToken(xml, partName)) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringRef name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("p")) {
                block = Doc::Block();
                bullet = Bullet();
                paragraphText = false;
                paragraph.clear();
            } else if (name == QLatin1String("lstStyle") && depth == 2) {
                // readListStyle consumes everything up to and including the lstStyle end, which
                // this loop therefore never sees, so depth is lowered here instead.
                own = readListStyle(xml, partName);
                --depth;
            } else if (name == QLatin1String("pPr")) {
                // A missing lvl reads as 0 and anything outside 0..8 is clamped, which keeps the
                // later levels[] index in range.
                block.depth = qBound(0, attributes.value(QLatin1String("lvl")).toInt(), 8);
                inParagraphProperties = true;
            } else if (inParagraphProperties && readBullet(xml, bullet)) {
                // the paragraph's own bullet, taken at its end
            } else if (name == QLatin1String("r") || name == QLatin1String("fld")) {
                inRun = true;
                style = Doc::Style();
            } else if (inRun && name == QLatin1String("rPr")) {
                // Each rPr sets both flags again; a missing b or i means not bold or not italic.
                style.bold = isTrue(attributes.value(QLatin1String("b")));
                style.italic = isTrue(attributes.value(QLatin1String("i")));
            } else if (inRun && name == QLatin1String("hlinkClick")) {
                // r:id, in whichever namespace the file's version names it
                for (const QXmlStreamAttribute &a : attributes) {
                    // Only an id attribute that has a namespace counts. An id not found in
                    // relationships leaves the link unset.
                    if (a.name() != QLatin1String("id") || a.namespaceUri().isEmpty())
                        continue;
                    if (const Relationship *r = relationshipOf(relationships, a.value()))
                        style.link = r->target;
                }
            } else if (name == QLatin1String("t")) {
                inText = true;
                runText.clear();
            } else if (name == QLatin1String("br")) {
                paragraph.lineBreak();
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            --depth;
            const QStringRef name = xml.name();
            if (name == QLatin1String("pPr")) {
                inParagraphProperties = false;
            } else if (name == QLatin1String("p") && depth == 1) {
                // Its bullet: its own, else its level's in the body's list
                // style, else the first inherited one that says.
                Bullet b = bullet;
                const size_t level = size_t(block.depth);
                if (b.kind == Bullet::Kind::Unset)
                    b = own.levels[level];
                // Example: a depth-0 paragraph with no bullet of its own, in a body whose list
                // style leaves level 1 unset, takes the first inherited style whose level 1 is
                // set. A null entry in inherited ends the search.
                for (const ListStyle *style : inherited) {
                    if (b.kind != Bullet::Kind::Unset || !style)
                        break;
                    b = style->levels[level];
                }
                if (b.kind == Bullet::Kind::Char) {
                    block.kind = Doc::BlockKind::ListItem;
                    block.ordered = false;
                    // A tab stop's gap reads as one space, as a Word document's does.
                    block.label = b.character + QLatin1Char(' ');
                } else if (b.kind == Bullet::Kind::Number) {
                    // Each level counts on until a paragraph at a shallower one.
                    for (auto it = counters.upper_bound(block.depth); it != counters.end();)
                        it = counters.erase(it);
                    auto at = counters.find(block.depth);
                    // startAt matters only for the first number at a level; later paragraphs add 1
                    // to the stored count.
                    const int number = at == counters.end() ? b.startAt : at->second + 1;
                    counters[block.depth] = number;
                    block.kind = Doc::BlockKind::ListItem;
                    block.ordered = true;
                    block.label = autoNumberLabel(QStringRef(&b.numberType), number) + QLatin1Char(' ');
                }
            }
            if (name == QLatin1String("t") && inText) {
                inText = false;
                if (!runText.isEmpty()) {
                    if (!runText.trimmed().isEmpty())
                        paragraphText = true;
                    // A run of spaces only is still buffered, but it does not mark the paragraph
                    // as having text.
                    giveText(paragraph, runText, style);
                }
            } else if (name == QLatin1String("r") || name == QLatin1String("fld")) {
                inRun = false;
                style = Doc::Style();
            } else if (name == QLatin1String("p") && depth == 1) {
                // A paragraph that is not a list item ends its own level's count, so the next
                // numbered paragraph there starts again at startAt. This happens even when the
                // paragraph is empty, and a numbered paragraph with no text has still used up its
                // number above.
                if (block.kind != Doc::BlockKind::ListItem)
                    counters.erase(block.depth);
                if (!paragraphText)
                    break;
                if (asHeading) {
                    if (headingBegun) {
                        // Every paragraph after the first continues the same heading on a new
                        // line.
                        sink.lineBreak();
                    } else {
                        Doc::Block heading;
                        heading.kind = Doc::BlockKind::Heading;
                        heading.level = 1;
                        sink.beginBlock(heading);
                        headingBegun = true;
                    }
                    paragraph.replay(sink);
                } else {
                    if (block.kind != Doc::BlockKind::ListItem)
                        block.depth = 0;
                    sink.beginBlock(block);
                    paragraph.replay(sink);
                    sink.endBlock();
                }
                paragraph.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inText)
                runText += xml.text();
            break;
        default:
            break;
        }
    }
    // Closes the single heading; none was begun if no paragraph had text.
    if (headingBegun)
        sink.endBlock();
}

} // namespace ooxml
