#pragma once

// Office 97-2003 documents (Word, Excel, PowerPoint), read by LibreOffice's
// own readers: the document is converted to DOCX, XLSX or PPTX by this
// process's LibreOffice (office_server.h), in a private folder, and read by
// our reader of that format, so that its text and Markdown follow the same
// rules. A binary format is never parsed here; which program made a compound
// file is read from its directory (compound_directory.h), so that a
// workbook named .doc becomes an XLSX.

#include <QString>
#include <QStringList>

#include "office_server.h"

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

// Whether the LibreOffice of program has its module of that name ("writer",
// "calc", "impress"): its registry file in share/registry beside the program
// folder. True when that folder is not LibreOffice's usual layout.
bool hasModule(const QString &program, const QString &module);

} // namespace LibreOffice

// Reads an Office 97-2003 document through LibreOffice into sink. Throws
// ExtractionError: "needs LibreOffice: install libreoffice-writer-nogui"
// (calc, impress) without it, or why LibreOffice could not convert it.
void read_with_libreoffice(const QString &path, DocumentSink &sink);

void installLibreOfficeReader();
