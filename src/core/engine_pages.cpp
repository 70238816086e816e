// A long PDF's pages shared out in ranges among the threads that have
// nothing else to do, each reading with a Poppler document (or a helper) of
// its own, and joined in page order.

#include "engine_state.h"

std::shared_ptr<SharedPdf> ConversionEngine::State::pdfToHelp() const
{
    for (const std::shared_ptr<SharedPdf> &pdf : sharing) {
        // A copy of its own is worth opening only for two ranges or more.
        if (!pdf->helperFailed && pdf->ranges - pdf->nextRange >= 2)
            return pdf;
    }
    return nullptr;
}

bool ConversionEngine::State::claimRange(SharedPdf &pdf, int *first, int *end)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (pdf.nextRange == pdf.ranges)
        return false;
    *first = pdf.nextRange++ * pdf.rangePages;
    *end = std::min(*first + pdf.rangePages, pdf.pageCount);
    return true;
}

void ConversionEngine::State::readRemoteRanges(SharedPdf &pdf)
{
    int first, end;
    while (claimRange(pdf, &first, &end)) {
        if (!cancelled && first <= pdf.lastWanted) {
            int next = first;
            Ocr::Tally tally;
            try {
                Containment::readPages(first, end, [&](int p, std::vector<QByteArray> &utf8) {
                    std::vector<QString> pieces;
                    for (const QByteArray &form : utf8)
                        pieces.push_back(QString::fromUtf8(form));
                    acceptPage(pdf, p, std::move(pieces));
                    next = p + 1;
                }, &cancelled, &tally);
            } catch (...) {
                if (next < end) {
                    pdf.errors[size_t(next)] = std::current_exception();
                    pdf.want(next);
                    pdf.pageRead(next);
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            pdf.remote->tally.add(tally);
        }
        rangeDone(pdf);
    }
    closeHelperPdf();
}

void ConversionEngine::State::help(SharedPdf &pdf)
{
    if (pdf.remote) {
        try {
            Containment::openPdf(pdf.remote->path, pdf.forms, &pdf.remote->identity, &cancelled);
        } catch (...) {
            // Replaced, or no longer readable: the first helper has the
            // very file open, and it and the others read the rest.
            closeHelperPdf();
            std::lock_guard<std::mutex> lock(mutex);
            pdf.helperFailed = true;
            return;
        }
        readRemoteRanges(pdf);
        return;
    }
    std::unique_ptr<PageReader> pages;
    try {
        pages = pdf.origin->reopen();
    } catch (...) {
        // The first thread has it open; it and the others read the rest.
        std::lock_guard<std::mutex> lock(mutex);
        pdf.helperFailed = true;
        return;
    }
    readRanges(pdf, *pages);
}

void ConversionEngine::State::readRanges(SharedPdf &pdf, const PageReader &pages)
{
    int first, end;
    while (claimRange(pdf, &first, &end)) {
        for (int p = first; p < end && !cancelled && p <= pdf.lastWanted; ++p)
            readPage(pdf, pages, p);
        rangeDone(pdf);
    }
}

void ConversionEngine::State::readPage(SharedPdf &pdf, const PageReader &pages, int p)
{
    try {
        acceptPage(pdf, p, pages.pageTexts(p, pdf.forms));
    } catch (...) {
        pdf.errors[size_t(p)] = std::current_exception();
        pdf.want(p);
        pdf.pageRead(p);
    }
    ReaderProgress::tick();
}

void ConversionEngine::State::acceptPage(SharedPdf &pdf, int p, std::vector<QString> pieces)
{
    qint64 size = 0;
    for (const QString &piece : pieces)
        size += TextLimit::utf8Size(piece);
    const qint64 total = pdf.bytes += size;
    pdf.pieces[size_t(p)] = std::move(pieces);
    // The join names the page where a form passes the limit (past this
    // sum one of them has); reading further would only fill the memory.
    if (total > TextLimit::maxBytes() * qint64(pdf.forms.size()))
        pdf.want(-1);
    pdf.pageRead(p);
}

void ConversionEngine::State::rangeDone(SharedPdf &pdf)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (++pdf.rangesDone < pdf.ranges)
            return;
        sharing.erase(std::remove_if(sharing.begin(), sharing.end(),
                                     [&pdf](const std::shared_ptr<SharedPdf> &s) { return s.get() == &pdf; }),
                      sharing.end());
    }
    if (pdf.remote) {
        std::exception_ptr error;
        if (cancelled)
            pdf.remote->outputs.clear();
        else
            try {
                pdf.join();
            } catch (...) {
                error = std::current_exception();
            }
        QString note;
        {
            std::lock_guard<std::mutex> lock(mutex);
            note = pdf.remote->tally.note();
        }
        pdf.errors.clear();
        pdf.pieces.clear();
        streamedDone(pdf.doc, std::move(pdf.remote->outputs), pdf.pageCount, note, std::move(error));
        return;
    }
    if (cancelled) {
        finish(pdf.doc, {}, nullptr);
        return;
    }
    std::vector<QString> texts;
    std::exception_ptr error;
    try {
        texts = pdf.join();
    } catch (...) {
        error = std::current_exception();
    }
    // Every range is read: the record of the pages is complete.
    const QString note = pdf.origin->note();
    // Nothing of the pages stays behind with the threads still holding
    // this PDF: its failure now belongs to the caller alone.
    pdf.errors.clear();
    pdf.pieces.clear();
    finish(pdf.doc, std::move(texts), std::move(error), note);
}
