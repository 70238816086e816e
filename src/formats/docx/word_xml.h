#pragma once

// WordprocessingML's names and the small readings of its attributes that
// every part of a Word document shares.

#include <optional>

#include <QLatin1String>
#include <QString>
#include <QXmlStreamReader>

namespace docx {

inline const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline const QString kWordStrictNs = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
inline const QString kCompatNs = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");
inline const QString kMathNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/math");
inline const QString kDiagramNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/diagram");
inline const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// Whether ns is WordprocessingML's namespace (transitional or strict).
bool isWordNs(const QStringRef &ns);

// A WordprocessingML attribute, written with or without the w: prefix.
QStringRef wordAttribute(const QXmlStreamAttributes &attributes, QLatin1String name);

// An on/off property: present without a value means on.
bool onOff(const QStringRef &value);

std::optional<int> intValue(const QStringRef &value);

// The w:val attribute of the element in hand.
QStringRef valueOf(const QXmlStreamReader &xml);

// The character of a w:sym in an ordinary font, or nothing for codes that only
// mean something in a symbol font (the private use area) or are no character.
QString symbolText(const QStringRef &code);

// Elements whose whole subtree holds no text we keep: deletions, field
// instructions, tracked changes of properties, and the property elements that
// say nothing we use.
bool isSkippedWordElement(const QStringRef &name);

// A separator or continuation note, which holds no text of the document.
bool isSeparatorNote(const QXmlStreamReader &xml);

} // namespace docx
