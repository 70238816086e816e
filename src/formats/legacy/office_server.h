#pragma once

// This process's own LibreOffice: one soffice.bin started on the first
// legacy document and kept for the process's life, with a private profile,
// HOME and folder. Each conversion runs LibreOffice once more with the same
// profile; that one hands its work to the kept one through LibreOffice's own
// pipe and waits for it, so LibreOffice's start (about 1.6 s) is paid once
// per helper process, not once per document. The kept one dies with the
// process (PR_SET_PDEATHSIG: a helper killed for its stall limit or by Stop
// leaves none behind), is ended at exit, and is started again when it died.

#include <QString>
#include <QStringList>

namespace LibreOffice {

// The private folder of this process's LibreOffice, made on first use (a
// conversion's own folder goes inside it). Empty when it cannot be made.
QString privateFolder();

// Converts input (a file in privateFolder()) to the format given as
// LibreOffice's --convert-to argument ("docx:MS Word 2007 XML") into outDir
// with program (soffice.bin), through this process's LibreOffice, started
// or started again first when it is not running. Throws ExtractionError when
// LibreOffice does not start or takes too long (then it is ended too).
// Whether it wrote anything is for the caller to look at; the answer is
// whether the kept LibreOffice still runs (false: the document ended it, or
// the conversion ran alone).
bool convert(const QString &program, const QString &input, const QString &format, const QString &outDir);

// The kept LibreOffice's process id, 0 when none runs (for the tests).
qint64 serverProcessId();

// The arguments of one conversion of input to format in outDir, with
// profile as LibreOffice's user folder.
QStringList conversionArguments(const QString &input, const QString &format, const QString &outDir,
                                const QString &profile);

} // namespace LibreOffice
