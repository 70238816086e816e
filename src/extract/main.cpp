// quodex-extract: the helper process that the window and quodex-convert hand
// each document to, so that a document crashing or stalling the PDF or DOCX
// library fails alone. It reads requests on standard input and answers on
// standard output until its input closes (helper_ExtractionProtocol.h); it is
// not meant to be run by hand.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include <QCoreApplication>
#include <QtEndian>

#include "ExtractionError.h"
#include "conversionengine.h"
#include "helper_ExtractionProcess.h"
#include "helper_ExtractionProtocol.h"
#include "helper_PDFtoText.h"

#ifdef Q_OS_UNIX
#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

bool readFully(std::FILE *in, char *data, size_t size)
{
    return size == 0 || std::fread(data, 1, size, in) == size;
}

int answerRequests()
{
#ifdef Q_OS_LINUX
    // A helper whose program is gone has no one to answer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    for (;;) {
        char header[4];
        if (!readFully(stdin, header, sizeof header))
            return 0;
        const quint32 size = qFromLittleEndian<quint32>(header);
        if (size > ExtractionProtocol::kMaxPathBytes)
            return 1;
        QByteArray path(int(size), Qt::Uninitialized);
        char threads = 1;
        if (!readFully(stdin, path.data(), size) || !readFully(stdin, &threads, 1))
            return 1;

        quint8 status = 1;
        QByteArray answer;
        try {
            answer = extractDocumentTextParallel(QString::fromUtf8(path), std::max(1, int(quint8(threads)))).toUtf8();
            status = 0;
        } catch (const ExtractionError &e) {
            answer = e.reason().toUtf8();
        } catch (const std::bad_alloc &) {
            answer = QByteArrayLiteral("not enough memory");
        } catch (const std::exception &e) {
            answer = QString::fromLocal8Bit(e.what()).toUtf8();
        }
        char out[9];
        out[0] = char(status);
        qToLittleEndian<quint64>(quint64(answer.size()), out + 1);
        if (std::fwrite(out, 1, sizeof out, stdout) != sizeof out
            || std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) != size_t(answer.size())
            || std::fflush(stdout) != 0)
            return 1;
    }
}

} // namespace
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Containment::setHelperPath(QString()); // the helper extracts itself
    installPdfReader();
#ifdef Q_OS_UNIX
    return answerRequests();
#else
    return 1;
#endif
}
