#pragma once

// DrawingML text (a:txBody): the text of PowerPoint's shapes and table
// cells, of charts and of drawings in any Office document. Shared by the
// readers that meet it.

#include <vector>

#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "relationships.h"

namespace ooxml {

// The next token of xml, refusing a DTD (package::readTokens's rule, for
// readers that walk a part element by element).
QXmlStreamReader::TokenType nextToken(QXmlStreamReader &xml, const QString &partName);

// Reads a text body from its start element through its end, giving each
// paragraph with text as a block: a list item where it has its own bullet
// (a:buChar, a:buAutoNum; inherited bullets are not looked up), with its
// level as depth; runs bold, italic and linked as their a:rPr says,
// hyperlinks resolved through relationships (read with their external
// ones). asHeading: the whole body one heading of level 1, its paragraphs
// lines of it (a slide's title).
void readTextBody(QXmlStreamReader &xml, const QString &partName, const std::vector<Relationship> &relationships,
                  DocumentSink &sink, bool asHeading = false);

// An automatic number's label as a:buAutoNum's type shows it ("3.", "c)",
// "(iv)"), without a separator.
QString autoNumberLabel(const QStringRef &type, int number);

} // namespace ooxml
