// quodex-extract: the helper process that the window and quodex-convert hand
// each document to, so that a document crashing or stalling the PDF or DOCX
// library fails alone. It reads requests on standard input and answers on
// standard output until its input closes (extraction_protocol.h); it is
// not meant to be run by hand. Started with --zygote it forks such helpers
// ready-made instead (zygote.h).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include <QCoreApplication>
#include <QtEndian>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "extraction_process.h"
#include "extraction_protocol.h"
#include "input_file.h"
#include "ocr_settings.h"
#include "document_info.h"
#include "helper_PDFtoText.h"
#ifdef QUODEX_PDF_HELPER
#include "text_writer.h"
#else
#include "install_formats.h"
#endif
#include "page_reader.h"
#include "zygote.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/prctl.h>
#endif

namespace {

bool readFully(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Frames go out whole, one at a time: pages finish on several threads and
// progress ticks come from any of them.
std::mutex outputMutex;

void writeFrame(ExtractionProtocol::Frame kind, const char *data, quint32 size)
{
    char header[ExtractionProtocol::kFrameHeaderBytes];
    header[0] = char(kind);
    qToLittleEndian<quint32>(size, header + 1);
    std::lock_guard<std::mutex> lock(outputMutex);
    for (const auto &[p, n] : {std::pair<const char *, size_t>{header, sizeof header}, {data, size_t(size)}}) {
        const char *at = p;
        size_t left = n;
        while (left > 0) {
            const ssize_t w = ::write(1, at, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                std::_Exit(1); // no one to answer to any more
            at += w;
            left -= size_t(w);
        }
    }
}

void sendPiece(OutputForm::Id form, const QString &piece)
{
    // The form's byte, then the text: each frame whole in the limit.
    const QByteArray utf8 = piece.toUtf8();
    constexpr int kTextBytes = int(ExtractionProtocol::kMaxFrameBytes) - 1;
    for (int at = 0; at < utf8.size(); at += kTextBytes) {
        const int n = std::min<int>(utf8.size() - at, kTextBytes);
        QByteArray frame;
        frame.reserve(n + 1);
        frame += char(form);
        frame.append(utf8.constData() + at, n);
        writeFrame(ExtractionProtocol::Piece, frame.constData(), quint32(frame.size()));
    }
}

void sendProgress()
{
    writeFrame(ExtractionProtocol::Progress, nullptr, 0);
}

void sendFailed(const std::exception_ptr &error)
{
    QByteArray failure = failureReason(error).toUtf8();
    if (failure.isEmpty())
        failure = QByteArrayLiteral("unexpected error");
    writeFrame(ExtractionProtocol::Failed, failure.constData(), quint32(failure.size()));
}

void sendDone(int pages)
{
    char done[4];
    qToLittleEndian<qint32>(pages, done);
    writeFrame(ExtractionProtocol::Done, done, sizeof done);
}

// A document's whole text in each of forms, shared among up to threads
// threads of this helper.
void answerWhole(const QString &path, int threads, const Forms &forms)
{
    int pages = -1;
    QString note;
    try {
        pages = streamDocumentText(path, threads, forms, sendPiece, &note);
    } catch (...) {
        sendFailed(std::current_exception());
        return;
    }
    if (!note.isEmpty()) {
        const QByteArray utf8 = note.toUtf8();
        writeFrame(ExtractionProtocol::Note, utf8.constData(), quint32(utf8.size()));
    }
    sendDone(pages);
}

void putIdentity(const InputFile::Identity &id, char *at)
{
    qToLittleEndian<quint64>(id.device, at);
    qToLittleEndian<quint64>(id.inode, at + 8);
    qToLittleEndian<qint64>(id.size, at + 16);
    qToLittleEndian<qint64>(id.modifiedNs, at + 24);
}

InputFile::Identity getIdentity(const char *at)
{
    return {qFromLittleEndian<quint64>(at), qFromLittleEndian<quint64>(at + 8), qFromLittleEndian<qint64>(at + 16),
            qFromLittleEndian<qint64>(at + 24)};
}

// The PDF kept open for Read requests; expected, when given, is what the
// first helper to open it saw.
void answerOpen(std::unique_ptr<PageReader> &open, const QString &path, const InputFile::Identity *expected)
{
    // Its pages are then read in the forms of this request (openForms).
    open.reset();
    try {
        std::unique_ptr<PageReader> pages = PdfReader::open(path);
        if (expected && pages->identity() != *expected)
            throw ExtractionError(QStringLiteral("the file was replaced while it was read"));
        open = std::move(pages);
    } catch (...) {
        sendFailed(std::current_exception());
        return;
    }
    char opened[4 + ExtractionProtocol::kFileIdentityBytes];
    qToLittleEndian<qint32>(open->count(), opened);
    putIdentity(open->identity(), opened + 4);
    writeFrame(ExtractionProtocol::Opened, opened, sizeof opened);
}

void answerRead(const PageReader *open, const Forms &forms, int first, int end)
{
    int read = 0;
    std::exception_ptr error;
    try {
        if (!open || first < 0 || end > open->count() || first > end)
            throw ExtractionError(QStringLiteral("no such pages open"));
        for (int p = first; p < end; ++p) {
            const std::vector<QString> pieces = open->pageTexts(p, forms);
            for (size_t f = 0; f < forms.size(); ++f)
                sendPiece(forms[f], pieces[f]);
            writeFrame(ExtractionProtocol::PageDone, nullptr, 0); // progress, too
            ++read;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (open) {
        const QByteArray tally = open->takeTally().toBytes();
        writeFrame(ExtractionProtocol::OcrTally, tally.constData(), quint32(tally.size()));
    }
    if (error)
        sendFailed(error);
    else
        sendDone(read);
}

// What the document says of itself, with its language when asked.
void answerDescribe(const QString &path, bool language)
{
    try {
        const QByteArray info = '{' + describeDocument(path, language).jsonMembers() + '}';
        writeFrame(ExtractionProtocol::Info, info.constData(), quint32(info.size()));
    } catch (...) {
        sendFailed(std::current_exception());
        return;
    }
    sendDone(-1);
}

int answerRequests()
{
#ifdef Q_OS_LINUX
    // A helper whose program is gone has no one to answer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    ReaderProgress::setHook(sendProgress);
    std::unique_ptr<PageReader> open; // for Read requests
    Forms openForms;                  // in these forms
    for (;;) {
        char kind = 0;
        if (!readFully(0, &kind, 1))
            return 0;
        switch (quint8(kind)) {
        case ExtractionProtocol::Whole:
        case ExtractionProtocol::Open: {
            char header[4];
            if (!readFully(0, header, sizeof header))
                return 1;
            const quint32 size = qFromLittleEndian<quint32>(header);
            if (size > ExtractionProtocol::kMaxPathBytes)
                return 1;
            QByteArray path(int(size), Qt::Uninitialized);
            char option = 1;
            char mask = 0;
            if (!readFully(0, path.data(), size) || !readFully(0, &option, 1) || !readFully(0, &mask, 1))
                return 1;
            const std::optional<Forms> forms = formsOfMask(quint8(mask));
            if (!forms)
                return 1;
            if (quint8(kind) == ExtractionProtocol::Whole) {
                open.reset();
                answerWhole(QString::fromUtf8(path), std::max(1, int(quint8(option))), *forms);
                break;
            }
            char id[ExtractionProtocol::kFileIdentityBytes];
            if (option && !readFully(0, id, sizeof id))
                return 1;
            const InputFile::Identity expected = getIdentity(id);
            openForms = *forms;
            answerOpen(open, QString::fromUtf8(path), option ? &expected : nullptr);
            break;
        }
        case ExtractionProtocol::Read: {
            char range[8];
            if (!readFully(0, range, sizeof range))
                return 1;
            answerRead(open.get(), openForms, qFromLittleEndian<qint32>(range), qFromLittleEndian<qint32>(range + 4));
            break;
        }
        case ExtractionProtocol::Close:
            open.reset();
            break;
        case ExtractionProtocol::Describe: {
            char header[4];
            if (!readFully(0, header, sizeof header))
                return 1;
            const quint32 size = qFromLittleEndian<quint32>(header);
            if (size > ExtractionProtocol::kMaxPathBytes)
                return 1;
            QByteArray path(int(size), Qt::Uninitialized);
            char language = 0;
            if (!readFully(0, path.data(), size) || !readFully(0, &language, 1))
                return 1;
            answerDescribe(QString::fromUtf8(path), language != 0);
            break;
        }
        default:
            return 1;
        }
    }
}

} // namespace
#endif

#ifdef Q_OS_LINUX
// Makes this process die with the program that started it, from now on.
// False when the program is gone already (it died while this one loaded):
// that shows as the end of the pipe or socket on standard input, whose other
// end the program alone holds.
static bool dieWithTheProgram()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd input = {0, POLLIN, 0};
    return !(poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)));
}
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    if (!dieWithTheProgram())
        return 0;
#endif
    // As a zygote it returns only in the helpers it forks, which go on here
    // as if started with their own arguments.
    Zygote::serveIfAsked(argc, argv);
    QCoreApplication app(argc, argv);
    Containment::setHelperPath(QString()); // the helper extracts itself
    QStringList arguments = app.arguments().mid(1);
    const std::optional<WriterOptions> writing = takeWriterOptionArguments(arguments);
    const std::optional<Ocr::Settings> ocr = Ocr::fromHelperArguments(arguments);
    if (!ocr || !writing)
        return 1;
    Ocr::setSettings(*ocr);
    setWriterOptions(*writing);
#ifdef QUODEX_PDF_HELPER
    installWriters();
    installPdfReader();
#else
    installFormats();
#endif
    holdPopplerTables();
#ifdef Q_OS_UNIX
    return answerRequests();
#else
    return 1;
#endif
}
