#include "libreoffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ExtractionError.h"
#include "compound_directory.h"
#include "formats.h"
#include "readers.h"

namespace {

// What LibreOffice makes of each program's documents, and the package of
// its module.
struct Target {
    Format::Id reader;
    const char *extension; // of the input we hand over and of the output
    const char *convertTo;
    const char *module;
};

const Target kWord{Format::Id::Docx, "docx", "docx:MS Word 2007 XML", "writer"};
const Target kExcel{Format::Id::Xlsx, "xlsx", "xlsx:Calc MS Excel 2007 XML", "calc"};
const Target kPowerPoint{Format::Id::Pptx, "pptx", "pptx:Impress MS PowerPoint 2007 XML", "impress"};

// By the compound file's directory where it names the program, else by the
// name the file goes by (an older word processor's file named .doc).
const Target &targetFor(const QString &path)
{
    switch (Compound::programOf(path)) {
    case Compound::Program::Word: return kWord;
    case Compound::Program::Excel: return kExcel;
    case Compound::Program::PowerPoint: return kPowerPoint;
    case Compound::Program::Unknown:
    case Compound::Program::Damaged: break;
    }
    const Format *named = formatFor(path);
    if (named && named->id == Format::Id::Xls)
        return kExcel;
    if (named && named->id == Format::Id::Ppt)
        return kPowerPoint;
    return kWord;
}

const char *inputExtension(const Target &target)
{
    return &target == &kExcel ? "xls" : &target == &kPowerPoint ? "ppt" : "doc";
}

} // namespace

QString LibreOffice::binaryBeside(const QString &sofficeResolved)
{
    if (sofficeResolved.isEmpty())
        return QString();
    const QFileInfo launcher(sofficeResolved);
    return launcher.dir().filePath(QStringLiteral("soffice.bin"));
}

QString LibreOffice::program()
{
    if (qEnvironmentVariableIsSet("QUODEX_LIBREOFFICE")) {
        const QString given = qEnvironmentVariable("QUODEX_LIBREOFFICE");
        return QFileInfo(given).isExecutable() ? given : QString();
    }
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!onPath.isEmpty())
        candidates << binaryBeside(QFileInfo(onPath).canonicalFilePath());
    candidates << QStringLiteral("/usr/lib/libreoffice/program/soffice.bin")
               << QStringLiteral("/opt/libreoffice/program/soffice.bin");
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QString();
}

bool LibreOffice::hasModule(const QString &program, const QString &module)
{
    // Each module's package brings its registry file; main.xcd is always there.
    const QDir registry(QFileInfo(program).absoluteDir().filePath(QStringLiteral("../share/registry")));
    if (!registry.exists(QStringLiteral("main.xcd")))
        return true;
    return registry.exists(module + QStringLiteral(".xcd"));
}

void read_with_libreoffice(const QString &path, DocumentSink &sink)
{
    const Target &target = targetFor(path);
    const QString program = LibreOffice::program();
    if (program.isEmpty() || !LibreOffice::hasModule(program, QLatin1String(target.module)))
        throw ExtractionError(QStringLiteral("needs LibreOffice: install libreoffice-%1-nogui").arg(QLatin1String(target.module)));
    // LibreOffice would read what is left as text: a sheet or page of noise.
    // (The compound file's "directory" is its table of streams, not a folder.)
    if (Compound::programOf(path) == Compound::Program::Damaged)
        throw ExtractionError(QStringLiteral("the %1 97-2003 file is damaged: its table of streams cannot be read")
                                  .arg(QLatin1String(&target == &kExcel ? "Excel" : &target == &kPowerPoint ? "PowerPoint" : "Word")));
    const Readers::Flowing read = Readers::flowing(target.reader);
    if (!read)
        throw ExtractionError(QStringLiteral("no reader of %1 documents in this program").arg(format(target.reader).name));
    // The document under a name of ours in a folder of its own, so that no
    // name of the user's is ever an argument.
    const QString root = LibreOffice::privateFolder();
    if (root.isEmpty())
        throw ExtractionError(QStringLiteral("cannot make a folder for LibreOffice"));
    QTemporaryDir work(QDir(root).filePath(QStringLiteral("document-XXXXXX")));
    if (!work.isValid())
        throw ExtractionError(QStringLiteral("cannot make a folder for LibreOffice: %1").arg(work.errorString()));
    const QString input = work.filePath(QStringLiteral("document.") + QLatin1String(inputExtension(target)));
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), input) && !QFile::copy(path, input))
        throw ExtractionError(QStringLiteral("cannot hand the document to LibreOffice"));
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    bool stillRuns = LibreOffice::convert(program, input, QLatin1String(target.convertTo), out);
    const QString converted = QDir(out).filePath(QStringLiteral("document.") + QLatin1String(target.extension));
    if (!stillRuns && !QFileInfo(converted).isFile()) {
        // The kept LibreOffice ended with this document in hand, perhaps of
        // what the document before left it: once more, in a new one, so that
        // a document's result does not depend on the one read before it.
        stillRuns = LibreOffice::convert(program, input, QLatin1String(target.convertTo), out);
    }
    if (!QFileInfo(converted).isFile()) {
        if (!stillRuns)
            throw ExtractionError(QStringLiteral("LibreOffice ended while it read the document"));
        throw ExtractionError(QStringLiteral("LibreOffice could not read the document"));
    }
    read(converted, sink);
}

void installLibreOfficeReader()
{
    for (const Format::Id id : {Format::Id::Doc, Format::Id::Xls, Format::Id::Ppt})
        Readers::install(id, read_with_libreoffice);
}
