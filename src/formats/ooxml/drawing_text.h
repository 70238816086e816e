#pragma once

// DrawingML text (a:txBody): the text of PowerPoint's shapes and table
// cells, of charts and of drawings in any Office document. Shared by the
// readers that meet it.

#include <array>
#include <vector>

#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "relationships.h"

namespace ooxml {

// The next token of xml, refusing a DTD (package::readTokens's rule, for
// readers that walk a part element by element).
QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml, const QString &partName);

// What a paragraph level says of its bullet (a:lvlNpPr, a:pPr): nothing,
// none (a:buNone), a character (a:buChar, a:buBlip) or a number (a:buAutoNum).
struct Bullet {
    enum class Kind { Unset, None, Char, Number };
    Kind kind = Kind::Unset;
    QString character;  // Char
    QString numberType; // Number: a:buAutoNum's type
    int startAt = 1;
};

// A list style's nine levels (a:lstStyle, p:bodyStyle...).
struct ListStyle {
    std::array<Bullet, 9> levels;
};

// Reads a list style from its start element through its end.
ListStyle readListStyle(QXmlStreamReader &xml, const QString &partName);

// Reads a text body from its start element through its end, giving each
// paragraph with text as a block: a list item where its bullet is a
// character or a number, as its own a:pPr says, else its body's a:lstStyle
// for its level, else the first of inherited (a layout's and a master's
// placeholder, the master's text style) that says; with its level as depth;
// runs bold, italic and linked as their a:rPr says, hyperlinks resolved
// through relationships (read with their external ones). asHeading: the
// whole body one heading of level 1, its paragraphs lines of it (a slide's
// title).
void readTextBody(QXmlStreamReader &xml, const QString &partName, const std::vector<Relationship> &relationships,
                  DocumentSink &sink, bool asHeading = false,
                  const std::vector<const ListStyle *> &inherited = {});

// An automatic number's label as a:buAutoNum's type shows it ("3.", "c)",
// "(iv)"), without a separator.
QString autoNumberLabel(const QStringRef &type, int number);

} // namespace ooxml
