#include "conversion.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "ExtractionError.h"
#include "content_detection.h"
#include "helper_ExtractionProcess.h"
#include "helper_FileIO.h"
#include "helper_InputFile.h"
#include "helper_OutputFile.h"
#include "helper_PageReader.h"
#include "helper_TextLimit.h"
#include "output_forms.h"
#include "readers.h"

namespace {

void streamAs(const Format &format, const QString &path, const std::function<void(const QString &piece)> &sink,
              OutputForm::Id form)
{
    if (format.paged())
        throw ExtractionError(unknownFormatReason());
    const Readers::Flowing read = Readers::flowing(format.id);
    if (!read)
        throw ExtractionError(QStringLiteral("no reader of %1 documents in this program").arg(format.name));
    const std::unique_ptr<DocumentWriter> writer = Writers::make(form, format.layout, TextLimit::guard(sink));
    read(path, *writer);
    writer->finish();
}

} // namespace

QString extractDocumentText(const QString &path, QString *note)
{
    if (note)
        note->clear();
    if (!formatFor(path))
        throw ExtractionError(Detection::notADocumentReason(path));
    // A FIFO, socket or device named like a document fails at once rather
    // than blocking the reader until its time limit.
    InputFile::check(path);
    // In a helper process when there is one: a crash or a hang inside the
    // libraries then fails this document alone.
    if (Containment::active())
        return Containment::extract(path, 1, note);
    const Format &format = Detection::readAs(path);
    if (format.paged()) {
        const std::unique_ptr<PageReader> pages = PdfReader::open(path);
        QString text = PdfReader::readAll(*pages);
        if (note)
            *note = pages->note();
        return text;
    }
    QString text;
    streamAs(format, path, [&text](const QString &piece) { text += piece; }, currentOutputForm());
    return text;
}

void streamFlowingText(const QString &path, const std::function<void(const QString &piece)> &sink,
                       OutputForm::Id form)
{
    streamAs(Detection::readAs(path), path, sink, form);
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

OutputLocation outputLocationFor(const QString &sourceFile, const OutputForm &form)
{
    return {pathFolder(sourceFile), {form.folder}, pathStem(sourceFile) + form.extension};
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
    QString note;
    ConversionResult result = finishConversion(path, [&] { return extractDocumentText(path, &note); }, outputLocationFor(path));
    if (result.created)
        result.note = note;
    return result;
}

QString failureReason(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ExtractionError &e) {
        return e.reason();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("not enough memory");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unexpected error");
    }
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
    } catch (...) {
        result.reason = failureReason(std::current_exception());
    }
    if (!result.created)
        result.output.clear();
    return result;
}

StreamedText::StreamedText(const OutputLocation &where)
    : where_(where), terminator_(platformLineTerminator())
{
}

StreamedText::~StreamedText() = default;

void StreamedText::write(const QByteArray &bytes)
{
    if (!file_)
        file_ = std::make_unique<OutputFile>(where_);
    if (terminator_ == "\n" || !bytes.contains('\n')) {
        file_->write(bytes);
        return;
    }
    QByteArray translated = bytes;
    file_->write(translated.replace('\n', terminator_));
}

void StreamedText::add(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return;
    for (const char c : utf8)
        characters_ += (quint8(c) & 0xc0) != 0x80 ? 1 : 0; // lead bytes only
    write(utf8);
}

QString StreamedText::commit()
{
    write(QByteArrayLiteral("\n"));
    return file_->commit();
}

ConversionResult convertStreamed(const QString &path, const OutputLocation &where, int threads,
                                 const std::atomic<bool> *cancel)
{
    ConversionResult result;
    result.input = path;
    try {
        InputFile::check(path);
        StreamedText text(where);
        result.pages = Containment::extract(path, threads, [&text](const QByteArray &piece) { text.add(piece); }, cancel,
                                            &result.note);
        result.output = text.commit();
        result.characters = text.characters();
        result.created = true;
    } catch (...) {
        result.reason = failureReason(std::current_exception());
        result.output.clear();
        result.pages = -1;
        result.note.clear();
    }
    return result;
}
