/*
 * Turns one document into text in one or more output forms and writes each form to its own file.
 * extractDocumentTexts checks the name and the file, hands the work to a helper process when
 * containment is active, and otherwise reads either page by page through PdfReader or as a flowing
 * document through streamAs. streamAs builds one writer per form, passing the elements and chunks
 * forms through a FormJoin, and feeds the reader's output to all writers through a WriterTee.
 * convertDocument and finishConversion write one form's whole text at once and count its
 * characters and words. The streamed path instead gives each output a StreamedText that takes
 * pieces as they arrive, then ends every file before committing any.
 */
#include "conversion.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include <QDir>
#include <QFileInfo>

#include "ExtractionError.h"
#include "content_detection.h"
#include "document_info.h"
#include "element_join.h"
#include "extraction_process.h"
#include "frame_tables.h"
#include "helper_FileIO.h"
#include "input_file.h"
#include "output_claims.h"
#include "output_file.h"
#include "page_reader.h"
#include "text_limit.h"
#include "output_forms.h"
#include "readers.h"
#include "writer_tee.h"
#include "text_sampler.h"

namespace {

// The elements' first line says the document's language, read from the
// start of its text as the writers get it: the lines before it are held
// until the sample is full or the document ends (a few KB), so the
// document is read once.
class ElementsStart {
public:
    using Line = std::function<QString(const QString &language)>;
    // With no sampler the language is already known, so the first line goes out at once and
    // nothing is ever held.
    ElementsStart(FormJoin *join, const TextSampler *sampler, Line line, QString language)
        : join_(join), sampler_(sampler), line_(std::move(line)), language_(std::move(language))
    {
        if (!sampler_)
            open();
    }
    // Before opening, sampler_ is never null, because without a sampler the constructor has
    // already opened; each held piece is followed by a check of whether the sample is now full.
    void add(const QString &piece)
    {
        if (opened_) {
            join_->add(piece);
            return;
        }
        held_ += piece;
        if (sampler_->full())
            open();
    }
    // open does nothing after its first call, so it can be called both when the sample fills and
    // after the document ends; a short document whose sample never fills still gets its line, then
    // everything held.
    void open()
    {
        if (opened_)
            return;
        opened_ = true;
        // The language comes from the sampled text when there is a sampler, and otherwise from
        // what describeDocument gave.
        join_->add(line_(sampler_ ? Language::detect(sampler_->sample()) : language_));
        if (!held_.isEmpty())
            join_->add(held_);
        held_.clear();
    }

private:
    FormJoin *join_;
    const TextSampler *sampler_;
    Line line_;
    QString language_;
    QString held_;
    bool opened_ = false;
};

// Paged formats are read by PdfReader in extractDocumentTexts, so reaching here with one is
// refused with the unknown-format reason.
void streamAs(const Format &format, const QString &path, const Forms &forms, const FormPieces &sink)
{
    if (format.paged())
        throw ExtractionError(unknownFormatReason());
    const Readers::Flowing read = Readers::flowing(format.id);
    if (!read)
        throw ExtractionError(QStringLiteral("no reader of %1 documents in this program").arg(format.name));
    // Each form held to the text limit on its own; the elements and chunks
    // completed by their join as the writer's lines come.
    std::vector<std::unique_ptr<DocumentWriter>> writers;
    std::vector<std::unique_ptr<FormJoin>> joins;
    // What the document is, for the elements' first line and the Markdown's
    // front matter: read once, and only for them. The front matter comes
    // before the text, so its language needs the text's start read first;
    // the elements' line waits for the start of the text as it is read.
    const bool frontMatter = writerOptions().frontMatter
        && std::find(forms.begin(), forms.end(), OutputForm::Id::Markdown) != forms.end();
    std::optional<DocumentInfo> info;
    // The document is described lazily and at most once, and only if the elements form or
    // front-matter Markdown asks for it.
    const auto described = [&]() -> const DocumentInfo & {
        if (!info)
            info = describeDocument(path, frontMatter);
        return *info;
    };
    std::unique_ptr<ElementsStart> elementsStart;
    TextSampler *sampler = nullptr;
    for (const OutputForm::Id form : forms) {
        Writers::Pieces out = TextLimit::guard([&sink, form](const QString &piece) { sink(form, piece); });
        if (FormJoin::needed(form)) {
            joins.push_back(FormJoin::make(form, std::move(out)));
            FormJoin *join = joins.back().get();
            if (form == OutputForm::Id::Elements) {
                const DocumentInfo &d = described();
                // With front matter, describeDocument already read the text's start and its
                // language is in d; otherwise a TextSampler placed among the writers finds the
                // language from the text as it is read.
                if (!frontMatter) {
                    auto own = std::make_unique<TextSampler>(false);
                    sampler = own.get();
                    writers.insert(writers.begin(), std::move(own)); // ahead of the writers
                }
                // d is captured by copy, while path and format are captured by reference; both
                // outlive the lambda, because elementsStart is destroyed when this function
                // returns.
                elementsStart = std::make_unique<ElementsStart>(join, sampler, [&path, &format, d](const QString &language) {
                    return elementsDocumentLine(path, format.key, d.pages, d.title, language);
                }, d.language);
                ElementsStart *start = elementsStart.get();
                out = [start](const QString &piece) { start->add(piece); };
                writers.push_back(Writers::make(form, format.layout, std::move(out)));
                continue;
            }
            // Any joined form other than elements gets its first line immediately, with -1 pages
            // and no title or language.
            join->add(elementsDocumentLine(path, format.key, -1, QString(), QString()));
            out = [join](const QString &piece) { join->add(piece); };
        } else if (form == OutputForm::Id::Markdown && frontMatter) {
            out(described().frontMatter());
        }
        writers.push_back(Writers::make(form, format.layout, std::move(out)));
    }
    WriterTee tee(std::move(writers));
    // FrameTables wraps the tee, so the reader's output passes through it before reaching every
    // writer.
    FrameTables frames(tee);
    read(path, frames);
    // Frames finish before the tee, so anything they still hold reaches the writers before those
    // finish; only then can the elements line be forced out and the joins completed.
    frames.finish();
    tee.finish();
    // This opens the elements output for a document whose sample never filled, writing its line
    // and then the held text.
    if (elementsStart)
        elementsStart->open();
    for (const std::unique_ptr<FormJoin> &join : joins)
        join->finish();
}

} // namespace

// One form per output, in the outputs' order, so a form's index matches its output's index.
Forms formsOf(const FormOutputs &outputs)
{
    Forms forms;
    for (const FormOutput &output : outputs)
        forms.push_back(output.form);
    return forms;
}

QString extractDocumentText(const QString &path, QString *note)
{
    return extractDocumentTexts(path, {currentOutputForm()}, note).front();
}

// Returns one text per requested form, in the order of forms.
std::vector<QString> extractDocumentTexts(const QString &path, const Forms &forms, QString *note)
{
    if (note)
        note->clear();
    // The name is checked before the file is touched at all.
    if (!formatFor(path))
        throw ExtractionError(Detection::notADocumentReason(path));
    // A FIFO, socket or device named like a document fails at once rather
    // than blocking the reader until its time limit.
    InputFile::check(path);
    // In a helper process when there is one: a crash or a hang inside the
    // libraries then fails this document alone.
    if (Containment::active())
        return Containment::extractTexts(path, 1, forms, note);
    std::vector<QString> texts(forms.size());
    const Format &format = Detection::readAs(path);
    // One PdfTextJoin per form; each page yields its texts for all forms in one pass, and progress
    // ticks once per page. A document with no pages gives each join's empty result.
    if (format.paged()) {
        const std::unique_ptr<PageReader> pages = PdfReader::open(path);
        std::vector<PdfTextJoin> joined;
        for (const OutputForm::Id form : forms)
            joined.emplace_back(0, form);
        for (int i = 0, n = pages->count(); i < n; ++i) {
            const std::vector<QString> pieces = pages->pageTexts(i, forms);
            for (size_t f = 0; f < forms.size(); ++f)
                joined[f].add(pieces[f]);
            ReaderProgress::tick();
        }
        for (size_t f = 0; f < forms.size(); ++f)
            texts[f] = joined[f].text();
        if (note)
            *note = pages->note();
        return texts;
    }
    // Each piece is appended to the text at its form's index in forms.
    streamAs(format, path, forms, [&](OutputForm::Id form, const QString &piece) { texts[formIndex(forms, form)] += piece; });
    return texts;
}

void streamFlowingText(const QString &path, const std::function<void(const QString &piece)> &sink,
                       OutputForm::Id form)
{
    streamAs(Detection::readAs(path), path, {form}, [&sink](OutputForm::Id, const QString &piece) { sink(piece); });
}

void streamFlowingForms(const QString &path, const Forms &forms, const FormPieces &sink)
{
    streamAs(Detection::readAs(path), path, forms, sink);
}

// One final newline is added first and then every newline is converted, so "a\nb" with "\r\n"
// becomes "a\r\nb\r\n".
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

// Counts UTF-16 units except low surrogates, so a surrogate pair counts once: an ASCII letter
// followed by an emoji is 3 units but 2 code points.
qint64 codePoints(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

} // namespace

// The output folder is the root joined with each name in folders, in order.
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

QString outputStem(const QString &sourceFile, bool keepExtension)
{
    return keepExtension ? pathFileName(sourceFile) : pathStem(sourceFile);
}

OutputLocation outputLocationFor(const QString &sourceFile, const OutputForm &form, bool keepExtension)
{
    // The output goes in the form's folder beneath the source's folder; its name is the stem, or
    // the whole file name when the extension is kept, plus the form's extension: x.pdf kept with
    // ".txt" gives x.pdf.txt.
    return {pathFolder(sourceFile), {form.folder}, outputStem(sourceFile, keepExtension) + form.extension};
}

OutputLocation outputLocationFor(const QString &sourceFile, const OutputForm &form)
{
    return outputLocationFor(sourceFile, form, keepExtension());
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

// The reader's note is kept only when the output file was created.
ConversionResult convertDocument(const QString &path)
{
    QString note;
    ConversionResult result = finishConversion(path, [&] { return extractDocumentText(path, &note); }, outputLocationFor(path));
    if (result.created)
        result.note = note;
    return result;
}

// Turns any thrown value into a reason string; bad_alloc is caught before std::exception, from
// which it derives, so running out of memory gets its own message.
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

// Any throw from text(), encoding or writing becomes result.reason; characters and words are set
// only after the write, with words at -1 when word counting is off.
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
        result.words = Language::countingWords() ? Language::wordCount(extracted) : -1;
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

// The file is opened on the first write, and bytes are copied only when there are newlines to
// translate into a terminator other than "\n".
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

// Empty pieces and any piece after a failure are ignored. Characters are counted as UTF-8 lead
// bytes, so "é", two bytes, counts once.
void StreamedText::add(const QByteArray &utf8)
{
    if (utf8.isEmpty() || failure_)
        return;
    for (const char c : utf8)
        characters_ += (quint8(c) & 0xc0) != 0x80 ? 1 : 0; // lead bytes only
    if (Language::countingWords())
        words_.add(utf8);
    write(utf8);
}

// Writes the final newline and starts flushing without waiting for it; a throw is held for commit
// instead of propagating.
void StreamedText::end()
{
    if (failure_ || ended_)
        return;
    try {
        write(QByteArrayLiteral("\n"));
        ended_ = true;
        file_->startFlush();
    } catch (...) {
        hold(std::current_exception());
    }
}

// Rethrows a held failure; ended_ ensures the final newline is written exactly once, whether or
// not end was called.
QString StreamedText::commit()
{
    if (failure_)
        std::rethrow_exception(failure_);
    if (!ended_)
        write(QByteArrayLiteral("\n"));
    ended_ = true;
    return file_->commit();
}

void StreamedText::hold(std::exception_ptr failure)
{
    failure_ = std::move(failure);
    file_.reset();
}

// A form that fails is held aside so the other forms go on; only when every form has failed does
// the exception propagate, stopping the extraction.
void addToOutput(const std::vector<std::unique_ptr<StreamedText>> &texts, size_t index, const QByteArray &utf8)
{
    StreamedText &text = *texts[index];
    if (text.failure())
        return;
    try {
        text.add(utf8);
    } catch (...) {
        text.hold(std::current_exception());
        if (std::all_of(texts.begin(), texts.end(), [](const std::unique_ptr<StreamedText> &t) { return t->failure(); }))
            throw;
    }
}

std::vector<std::unique_ptr<StreamedText>> streamedTexts(const FormOutputs &outputs)
{
    std::vector<std::unique_ptr<StreamedText>> texts;
    for (const FormOutput &output : outputs)
        texts.push_back(std::make_unique<StreamedText>(output.where));
    return texts;
}

std::vector<ConversionResult> commitStreamed(const QString &path, const FormOutputs &outputs,
                                             std::vector<std::unique_ptr<StreamedText>> texts, int pages,
                                             const QString &note, std::exception_ptr error)
{
    // The files are ended only when extraction raised no error; on an error, every result below
    // takes that error's reason.
    std::vector<ConversionResult> results(outputs.size());
    // Every form's data on its way to the disk before the first is waited
    // for: each then waits for its own data as before, and is renamed only
    // after; the disk writes the forms side by side.
    for (size_t f = 0; !error && f < outputs.size() && f < texts.size(); ++f) {
        if (texts[f])
            texts[f]->end();
    }
    for (size_t f = 0; f < outputs.size(); ++f) {
        ConversionResult &result = results[f];
        result.input = path;
        result.form = outputs[f].form;
        try {
            if (error)
                std::rethrow_exception(error);
            // An output without a text, whether there are fewer texts than outputs or a null
            // entry, is reported as "stopped".
            if (f >= texts.size() || !texts[f])
                throw ExtractionError(QStringLiteral("stopped"));
            result.output = texts[f]->commit();
            result.characters = texts[f]->characters();
            result.words = Language::countingWords() ? texts[f]->words() : -1;
            result.pages = pages;
            result.note = note;
            result.created = true;
        } catch (...) {
            result.reason = failureReason(std::current_exception());
            result.output.clear();
        }
    }
    return results;
}

// pages stays -1 unless extraction returns; a failure in the file check or the extraction reaches
// every form's result through commitStreamed.
std::vector<ConversionResult> convertStreamed(const QString &path, const FormOutputs &outputs, int threads,
                                              const std::atomic<bool> *cancel)
{
    std::vector<std::unique_ptr<StreamedText>> texts = streamedTexts(outputs);
    int pages = -1;
    QString note;
    std::exception_ptr error;
    try {
        InputFile::check(path);
        pages = Containment::extract(path, threads, formsOf(outputs), [&texts](size_t form, const QByteArray &piece) {
            addToOutput(texts, form, piece);
        }, cancel, &note);
    } catch (...) {
        error = std::current_exception();
    }
    return commitStreamed(path, outputs, std::move(texts), pages, note, error);
}
