// Documents read by this thread's helper process straight into their
// outputs' temporary files, and a PDF whose ranges other threads' helpers
// read.

#include "engine_state.h"

// Reads one document with this thread's helper process, streaming each form's pieces into its
// temporary output. An input that isPaged accepts goes to extractRemotePdf, which reports the
// document's end itself; that is why this returns early there. Any failure, including one from
// check, is kept and handed to streamedDone rather than thrown.
void ConversionEngine::State::extractStreamed(size_t i, const QString &path)
{
    std::vector<std::unique_ptr<StreamedText>> texts = streamedTexts(slot(i).outputs);
    int pages = -1;
    QString note;
    std::exception_ptr error;
    try {
        InputFile::check(path);
        if (isPaged(path)) {
            extractRemotePdf(i, path, std::move(texts));
            return;
        }
        pages = Containment::extract(path, 1, formsOf(slot(i).outputs), [&texts](size_t form, const QByteArray &piece) {
            addToOutput(texts, form, piece);
        }, &cancelled, &note);
    } catch (...) {
        error = std::current_exception();
    }
    streamedDone(i, std::move(texts), pages, note, std::move(error));
}

void ConversionEngine::State::streamedDone(size_t i, std::vector<std::unique_ptr<StreamedText>> texts, int pages, const QString &note,
                  std::exception_ptr error)
{
    if (error)
        texts.clear(); // their temporary files go now
    std::optional<std::vector<ConversionResult>> written;
    // When the slot owns its output and nothing was cancelled, the outputs are committed here and
    // commitStreamed takes over the error, so markDone receives none. Otherwise the texts and the
    // error go to markDone unchanged.
    if (slot(i).ownOutput && !cancelled) {
        written = commitStreamed(slot(i).path, slot(i).outputs, std::move(texts), pages, note, std::move(error));
        error = nullptr;
        releaseOutputs(slot(i).outputs);
    }
    markDone(i, {}, std::move(error), std::move(written), std::move(texts), pages, note);
}

void ConversionEngine::State::extractRemotePdf(size_t i, const QString &path, std::vector<std::unique_ptr<StreamedText>> texts)
{
    std::shared_ptr<SharedPdf> pdf;
    try {
        const Forms docForms = formsOf(slot(i).outputs);
        const Containment::OpenPdf open = Containment::openPdf(path, docForms, nullptr, &cancelled);
        auto remote = std::make_unique<SharedPdf::Remote>();
        remote->path = path;
        remote->identity = open.identity;
        remote->outputs = std::move(texts);
        std::vector<PdfTextStream *> into;
        for (size_t f = 0; f < remote->outputs.size(); ++f) {
            // The streams keep a pointer to the outputs held inside the heap-allocated Remote.
            // Moving the unique_ptr into the SharedPdf leaves that object in place, so the pointer
            // stays valid.
            const std::vector<std::unique_ptr<StreamedText>> *to = &remote->outputs;
            remote->streams.push_back(
                std::make_unique<PdfTextStream>([to, f](const QString &piece) { addToOutput(*to, f, piece.toUtf8()); },
                                                docForms[f]));
            into.push_back(remote->streams.back().get());
        }
        pdf = std::make_shared<SharedPdf>(i, nullptr, open.pages, threads, docForms, std::move(into));
        pdf->remote = std::move(remote);
    } catch (...) {
        closeHelperPdf();
        streamedDone(i, {}, -1, QString(), std::current_exception());
        return;
    }
    {
        // The PDF is offered to other threads, and they are woken, only when it has more than one
        // range. This thread then reads ranges itself until none are left.
        std::lock_guard<std::mutex> lock(mutex);
        slot(i).pages = pdf->pageCount;
        if (pdf->ranges > 1)
            sharing.push_back(pdf);
    }
    if (pdf->ranges > 1)
        workChanged.notify_all();
    readRemoteRanges(*pdf);
}

void ConversionEngine::State::closeHelperPdf()
{
    // A closePdf failure is swallowed, so it never replaces the result already reported.
    try {
        Containment::closePdf();
    } catch (const ExtractionError &) {
        // the helper is gone, and the PDF with it
    }
}
