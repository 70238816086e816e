#pragma once

// Word 97-2003 documents, read by LibreOffice's own reader: the document is
// converted to DOCX by LibreOffice's headless converter, in a private
// profile and folder, and that DOCX is read by our DOCX reader, so that its
// text and Markdown follow the same rules. A binary format is never parsed
// here.

#include <QString>
#include <QStringList>

class DocumentSink;

namespace LibreOffice {

// The program that converts: $QUODEX_LIBREOFFICE when set (a path, or
// empty for none), else LibreOffice's soffice.bin found from the soffice on
// the PATH or in its usual folder. Empty when there is none.
QString program();

// soffice.bin beside the soffice that a PATH gives (a link into
// LibreOffice's program folder, or that folder's own launcher): the program
// itself, run without the launcher so that it dies with the helper. Empty
// when soffice is empty.
QString binaryBeside(const QString &sofficeResolved);

// The arguments of one conversion of input (a path) to format ("docx") in
// outDir, with profile as LibreOffice's user folder.
QStringList conversionArguments(const QString &input, const QString &format, const QString &outDir,
                                const QString &profile);

} // namespace LibreOffice

// Reads a Word 97-2003 document through LibreOffice into sink. Throws
// ExtractionError: "needs LibreOffice: install libreoffice-writer-nogui"
// without it, or why LibreOffice could not convert the document.
void read_with_libreoffice(const QString &path, DocumentSink &sink);

void installLibreOfficeReader();
