#pragma once

// The symbol fonts of Word documents (Symbol, Wingdings, Webdings) draw their
// own glyphs at codes 0x20..0xFF, which Word stores as those codes or as
// U+F020..U+F0FF in the private use area. This maps them to the Unicode
// characters the glyphs stand for.

#include <QString>

enum class SymbolFont { None, Symbol, Wingdings, Webdings, OtherSymbol };

// The symbol font a font name names; None for an ordinary font.
SymbolFont symbolFontNamed(const QString &name);

// The character of `code` (0x20..0xFF or U+F020..U+F0FF) in a symbol font;
// empty when the font has no known character there.
QString symbolFontCharacter(SymbolFont font, uint code);

// Text in a symbol font, each character mapped; codes without a known
// character are dropped, characters outside the font's range kept.
QString symbolFontText(SymbolFont font, const QString &text);
