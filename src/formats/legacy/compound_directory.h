#pragma once

// Which Office 97-2003 program made a compound (OLE2) file, from the names of
// the streams at the top of its directory: "WordDocument", "Workbook" (or
// "Book" before Excel 97), "PowerPoint Document". Only the header, the
// sector table's entries on the directory's chain and the directory itself
// are read, within bounds; nothing of the document's content.

#include <QByteArray>
#include <QString>

namespace Compound {

// Damaged: a compound file's mark, but no directory with its root entry
// where the header says.
enum class Program { Unknown, Word, Excel, PowerPoint, Damaged };

// From the file at path; Unknown when it is no compound file or no stream
// at the top names one of the three.
Program programOf(const QString &path);

// The same from a whole file's bytes (for the fuzzer and the tests).
Program programOfBytes(const QByteArray &bytes);

} // namespace Compound
