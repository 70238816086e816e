#pragma once

// How quodex-convert shows names and reasons: bytes that may come straight
// from the file system, so neither valid UTF-8 nor free of control
// characters can be assumed.

#include <QByteArray>
#include <QString>

namespace CliText {

// For the tab-separated lines: valid UTF-8 kept, a tab, line feed or carriage
// return written as \t, \n or \r, any other control character (and DEL) and
// every byte that is not part of valid UTF-8 written as \xHH.
QByteArray lineField(const QByteArray &bytes);

// A JSON string literal, quotes included, for the same bytes: valid UTF-8
// kept with JSON's escapes, each byte that is not valid UTF-8 given as the
// four characters \xHH (so the JSON text itself is always valid).
QByteArray jsonString(const QByteArray &bytes);

// The bytes of an argument as a path, and whether Qt carries them losslessly
// (a name that is not valid UTF-8 does not survive the round trip).
QString decodeName(const QByteArray &bytes);
bool isLosslessName(const QByteArray &bytes);

} // namespace CliText
