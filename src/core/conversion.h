#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "formats.h"
#include "language.h"
#include "output_forms.h"

// The outcome of converting one listed document, shared by the window's worker
// and the command-line converter so that both follow the same rules.
struct ConversionResult {
    QString input;     // the path exactly as listed
    QString output;    // the written .txt file, empty when the document failed
    bool created = false;
    QString reason;    // why it failed, empty when created
    // Characters (Unicode code points) of the text written; -1 when failed.
    qint64 characters = -1;
    // Words of the text written (Language::WordCounter); -1 when failed.
    qint64 words = -1;
    // Pages of a paged document read; -1 for a flowing one, or when not known.
    int pages = -1;
    // How the pages were read, when a row should say so: "pages 2-4 read by
    // OCR (eng)", "3 pages without text; OCR unavailable". Empty otherwise.
    QString note;
    // The form written; a document read for several forms has a result each.
    OutputForm::Id form = OutputForm::Id::Text;
};

// Where a document's text goes: fileName in the folder made of root, which
// must exist, and the folders below it, each created when missing. For the
// window and by default, root is the document's folder and folders is {"txt"}.
struct OutputLocation {
    QString root;
    QStringList folders;
    QString fileName;

    QString folder() const;
    QString path() const;
};

// One output of a document: a form, and where its text goes. A document
// read for several forms is read once, each form written by its own writer.
struct FormOutput {
    OutputForm::Id form = OutputForm::Id::Text;
    OutputLocation where;
};
using FormOutputs = std::vector<FormOutput>;
Forms formsOf(const FormOutputs &outputs);

// A document's text in several forms, each piece with the form it belongs to.
using FormPieces = std::function<void(OutputForm::Id form, const QString &piece)>;

// The default location of a form's output: folder/txt/stem.txt for
// folder/stem.extension in plain text (folder/txt/stem.extension.txt where
// names keep the extension, keepExtension()).
OutputLocation outputLocationFor(const QString &sourceFile, const OutputForm &form = outputForm(currentOutputForm()));
// The same with the choice of names given.
OutputLocation outputLocationFor(const QString &sourceFile, const OutputForm &form, bool keepExtension);
// The name an output file starts with: the document's stem, or its whole
// name where names keep the extension.
QString outputStem(const QString &sourceFile, bool keepExtension);

// The text of a document of a known format (formatFor). Throws
// ExtractionError, also for a path of no known format. *note, when given, gets ConversionResult::note's text.
QString extractDocumentText(const QString &path, QString *note = nullptr);
// Its text in each of forms, in their order, from one reading.
std::vector<QString> extractDocumentTexts(const QString &path, const Forms &forms, QString *note = nullptr);

// The text of a document of a flowing format (Format::Layout::Flowing) in
// pieces, each to sink as it is read, in this process: the same text as
// extractDocumentText's, never held whole; in form's bytes when given.
// Throws ExtractionError.
void streamFlowingText(const QString &path, const std::function<void(const QString &piece)> &sink,
                       OutputForm::Id form = currentOutputForm());
// The same from one reading for each of forms, each form's pieces in order.
void streamFlowingForms(const QString &path, const Forms &forms, const FormPieces &sink);

// The bytes of an output file: UTF-8 without a byte-order mark, the text and
// one final line feed, each line feed written as lineTerminator and every
// other character (a carriage return too) unchanged.
QByteArray encodeOutputText(const QString &text, const QByteArray &lineTerminator);

// The line terminator of text files on this system.
QByteArray platformLineTerminator();

// outputLocationFor(sourceFile).path().
QString outputPathFor(const QString &sourceFile);

// Writes bytes as the file where names, creating only the folders below its
// root and replacing an older file only once the new one is complete.
// Returns the path written. Throws ExtractionError when it cannot be written.
QString writeOutputFile(const OutputLocation &where, const QByteArray &bytes);

// The encoded text written to outputLocationFor(sourceFile).
QString writeOutputText(const QString &sourceFile, const QString &text);

// Converts one document by its extension (.pdf or .docx, any case) and writes
// folder/txt/stem.txt beside it. Extraction comes first, so a document that
// fails leaves nothing behind. Never throws.
ConversionResult convertDocument(const QString &path);

// convertDocument with the extraction done by text(), which may hand over
// text extracted earlier in another thread or rethrow that extraction's
// failure, and the output written to where. Reports as convertDocument does.
ConversionResult finishConversion(const QString &path, const std::function<QString()> &text,
                                  const OutputLocation &where);

class OutputFile;

// A document's text arriving in UTF-8 pieces (from the helper process),
// written to the output's temporary file as it comes, so that nothing but
// the piece in hand is held. The file is created with the first piece:
// a document that fails before any text leaves nothing behind.
class StreamedText {
public:
    explicit StreamedText(const OutputLocation &where);
    ~StreamedText(); // removes the temporary file unless committed
    StreamedText(const StreamedText &) = delete;
    StreamedText &operator=(const StreamedText &) = delete;

    void add(const QByteArray &utf8); // throws ExtractionError
    qint64 characters() const { return characters_; }
    qint64 words() const { return words_.words(); }
    // The final line end, written, and the disk set writing it (no wait):
    // done for each of a document's outputs before the first is committed.
    // A failure is held for commit.
    void end();
    // The final line end (unless end() wrote it), the sync and the rename;
    // returns the path written. Throws ExtractionError, or the failure held.
    QString commit();

    // A failure to write it, held for commit while the document is read on
    // for its other forms: its temporary file goes now, and what comes
    // after is dropped.
    void hold(std::exception_ptr failure);
    std::exception_ptr failure() const { return failure_; }

private:
    void write(const QByteArray &bytes);

    OutputLocation where_;
    QByteArray terminator_;
    std::unique_ptr<OutputFile> file_;
    qint64 characters_ = 0;
    bool ended_ = false;
    Language::WordCounter words_;
    std::exception_ptr failure_;
};

// Hands a piece to texts[index], one of a document's outputs: a file that
// cannot be written fails alone (its commit says why) and the reading goes
// on for the others; once every one has failed, this throws the failure.
void addToOutput(const std::vector<std::unique_ptr<StreamedText>> &texts, size_t index, const QByteArray &utf8);

// The reason a person reads for a failure caught as error.
QString failureReason(const std::exception_ptr &error);

// The temporary files of a document's outputs, one for each, in their order.
std::vector<std::unique_ptr<StreamedText>> streamedTexts(const FormOutputs &outputs);

// The outcomes of a document streamed into texts, one for each output:
// renamed into place now, or the failure of its reading (error), of its
// stop (a text missing) or of the rename.
std::vector<ConversionResult> commitStreamed(const QString &path, const FormOutputs &outputs,
                                             std::vector<std::unique_ptr<StreamedText>> texts, int pages,
                                             const QString &note, std::exception_ptr error);

// The outcome of a document extracted by the helper process straight into
// its output files (Containment::extract), one result for each output in
// their order: written in the end, or failed.
std::vector<ConversionResult> convertStreamed(const QString &path, const FormOutputs &outputs, int threads,
                                              const std::atomic<bool> *cancel = nullptr);
