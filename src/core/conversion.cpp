#include "conversion.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "ExtractionError.h"
#include "helper_DOCXtoText.h"
#include "helper_ExtractionProcess.h"
#include "helper_FileIO.h"
#include "helper_InputFile.h"
#include "helper_OutputFile.h"
#include "helper_PageReader.h"

DocumentKind documentKind(const QString &path)
{
    const QString extension = pathExtension(path).toLower();
    if (extension == QLatin1String(".pdf"))
        return DocumentKind::Pdf;
    if (extension == QLatin1String(".docx"))
        return DocumentKind::Docx;
    return DocumentKind::Unsupported;
}

QString extractDocumentText(const QString &path)
{
    const DocumentKind kind = documentKind(path);
    // A FIFO, socket or device named like a document fails at once rather
    // than blocking the reader until its time limit.
    if (kind != DocumentKind::Unsupported)
        InputFile::check(path);
    // In a helper process when there is one: a crash or a hang inside the
    // libraries then fails this document alone.
    if (kind != DocumentKind::Unsupported && Containment::active())
        return Containment::extract(path);
    switch (kind) {
    case DocumentKind::Pdf:
        return PdfReader::readAll(*PdfReader::open(path));
    case DocumentKind::Docx:
        return convert_docx_to_txt(path);
    case DocumentKind::Unsupported:
        break;
    }
    if (pathExtension(path).compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0)
        throw ExtractionError(QStringLiteral("a text file: nothing to convert"));
    throw ExtractionError(QStringLiteral("not a PDF or DOCX document"));
}

QByteArray encodeOutputText(const QString &text, const QByteArray &lineTerminator)
{
    QByteArray utf8 = text.toUtf8();
    utf8 += '\n';
    if (lineTerminator == "\n")
        return utf8;
    utf8.replace('\n', lineTerminator);
    return utf8;
}

QByteArray platformLineTerminator()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

namespace {

qint64 codePoints(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

} // namespace

QString OutputLocation::folder() const
{
    QString folder = root;
    for (const QString &name : folders)
        folder = pathJoin(folder, name);
    return folder;
}

QString OutputLocation::path() const
{
    return pathJoin(folder(), fileName);
}

OutputLocation outputLocationFor(const QString &sourceFile)
{
    return {pathFolder(sourceFile), {QStringLiteral("txt")}, pathStem(sourceFile) + QStringLiteral(".txt")};
}

QString outputPathFor(const QString &sourceFile)
{
    return outputLocationFor(sourceFile).path();
}

QString writeOutputFile(const OutputLocation &where, const QByteArray &bytes)
{
    OutputFile file(where);
    file.write(bytes);
    return file.commit();
}

QString writeOutputText(const QString &sourceFile, const QString &text)
{
    return writeOutputFile(outputLocationFor(sourceFile), encodeOutputText(text, platformLineTerminator()));
}

ConversionResult convertDocument(const QString &path)
{
    return finishConversion(path, [&path] { return extractDocumentText(path); }, outputLocationFor(path));
}

ConversionResult finishConversion(const QString &path, const std::function<QString()> &text,
                                  const OutputLocation &where)
{
    ConversionResult result;
    result.input = path;
    try {
        const QString extracted = text();
        result.output = writeOutputFile(where, encodeOutputText(extracted, platformLineTerminator()));
        result.created = true;
        result.characters = codePoints(extracted);
    } catch (const ExtractionError &e) {
        result.reason = e.reason();
    } catch (const std::bad_alloc &) {
        result.reason = QStringLiteral("not enough memory");
    } catch (const std::exception &e) {
        result.reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.reason = QStringLiteral("unexpected error");
    }
    if (!result.created)
        result.output.clear();
    return result;
}
