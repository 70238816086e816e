// quodex-extract: the helper process that the window and quodex-convert hand
// each document to, so that a document crashing or stalling the PDF or DOCX
// library fails alone. It reads requests on standard input and answers on
// standard output until its input closes (helper_ExtractionProtocol.h); it is
// not meant to be run by hand. Started with --zygote it forks such helpers
// ready-made instead (zygote.h).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <optional>

#include <QCoreApplication>
#include <QtEndian>

#include "ExtractionError.h"
#include "conversion.h"
#include "conversionengine.h"
#include "helper_ExtractionProcess.h"
#include "helper_ExtractionProtocol.h"
#include "helper_OCRSettings.h"
#include "helper_PDFtoText.h"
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

void sendPiece(const QString &piece)
{
    const QByteArray utf8 = piece.toUtf8();
    for (int at = 0; at < utf8.size(); at += int(ExtractionProtocol::kMaxFrameBytes)) {
        const int n = std::min<int>(utf8.size() - at, int(ExtractionProtocol::kMaxFrameBytes));
        writeFrame(ExtractionProtocol::Piece, utf8.constData() + at, quint32(n));
    }
}

void sendProgress()
{
    writeFrame(ExtractionProtocol::Progress, nullptr, 0);
}

int answerRequests()
{
#ifdef Q_OS_LINUX
    // A helper whose program is gone has no one to answer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    ReaderProgress::setHook(sendProgress);
    for (;;) {
        char header[4];
        if (!readFully(0, header, sizeof header))
            return 0;
        const quint32 size = qFromLittleEndian<quint32>(header);
        if (size > ExtractionProtocol::kMaxPathBytes)
            return 1;
        QByteArray path(int(size), Qt::Uninitialized);
        char threads = 1;
        if (!readFully(0, path.data(), size) || !readFully(0, &threads, 1))
            return 1;

        QByteArray failure;
        int pages = -1;
        QString note;
        try {
            pages = streamDocumentText(QString::fromUtf8(path), std::max(1, int(quint8(threads))), sendPiece, &note);
        } catch (...) {
            failure = failureReason(std::current_exception()).toUtf8();
            if (failure.isEmpty())
                failure = QByteArrayLiteral("unexpected error");
        }
        if (!failure.isNull()) {
            writeFrame(ExtractionProtocol::Failed, failure.constData(), quint32(failure.size()));
        } else {
            if (!note.isEmpty()) {
                const QByteArray utf8 = note.toUtf8();
                writeFrame(ExtractionProtocol::Note, utf8.constData(), quint32(utf8.size()));
            }
            char done[4];
            qToLittleEndian<qint32>(pages, done);
            writeFrame(ExtractionProtocol::Done, done, sizeof done);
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
    const std::optional<Ocr::Settings> ocr = Ocr::fromHelperArguments(app.arguments().mid(1));
    if (!ocr)
        return 1;
    Ocr::setSettings(*ocr);
    installPdfReader();
    holdPopplerTables();
#ifdef Q_OS_UNIX
    return answerRequests();
#else
    return 1;
#endif
}
