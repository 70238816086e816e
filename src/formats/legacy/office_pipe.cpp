/*
 * Hands one LibreOffice conversion to the kept LibreOffice over its Unix socket: handOver builds
 * the argument line, connects through Socket, waits for the greeting, sends the line and waits for
 * the done word. Socket owns one connected descriptor and a buffer of bytes read past the last
 * NUL, so each message call picks up where the previous one stopped. Unavailable is returned only
 * before anything is sent; Ended and TooLong only after.
 */
#include "office_pipe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The kept one greets once it has started, which may take a while.
constexpr int kGreetingMs = 60 * 1000;

class Socket {
public:
    explicit Socket(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        // A name as long as sun_path leaves no room for the terminating NUL of the zeroed address,
        // so fd stays -1 and connected() is false.
        if (name.size() >= int(sizeof address.sun_path))
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool connected() const { return fd >= 0; }

    // One message up to its NUL; empty with ended set when the other end
    // closed, empty without it on timeout.
    QByteArray message(int timeoutMs, bool &ended)
    {
        ended = false;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            // Bytes left after an earlier message's NUL are served first, before any poll.
            const int nul = buffer.indexOf('\0');
            if (nul >= 0) {
                const QByteArray m = buffer.left(nul);
                buffer.remove(0, nul + 1);
                return m;
            }
            // The remaining time is recomputed each pass, so EINTR restarts and partial reads
            // share one budget: 60000 ms with 59990 elapsed polls for 10 ms.
            const qint64 left = timeoutMs - waited.elapsed();
            // Over 4096 bytes without a NUL gives up as a timeout does, so a peer that never ends
            // its message cannot grow the buffer without bound.
            if (left <= 0 || buffer.size() > 4096)
                return QByteArray();
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return QByteArray();
            char chunk[512];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = true;
                return QByteArray();
            }
            buffer.append(chunk, int(n));
        }
    }

    bool send(const QByteArray &data)
    {
        qint64 at = 0;
        while (at < data.size()) {
            // MSG_NOSIGNAL turns a closed peer into an error return, reported as false, instead of
            // SIGPIPE.
            const ssize_t n = ::send(fd, data.constData() + at, size_t(data.size() - at), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }

private:
    int fd = -1;
    QByteArray buffer;
};

} // namespace

LibreOffice::HandOver LibreOffice::handOver(const QString &pipe, const QString &folder, const QStringList &arguments,
                                            int timeoutMs)
{
    // The line separates arguments by commas: one of ours with a comma, or
    // beyond ASCII, goes the long way (our names have neither).
    QByteArray line = "InternalIPC::Arguments1" + QUrl::fromLocalFile(folder).toEncoded();
    for (const QString &a : arguments) {
        for (const QChar c : a) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == QLatin1Char(','))
                return HandOver::Unavailable;
        }
        line += ',' + a.toLatin1();
    }
    line += '\0';
    Socket socket(pipe);
    if (!socket.connected())
        return HandOver::Unavailable;
    bool ended = false;
    if (socket.message(kGreetingMs, ended) != "InternalIPC::SendArguments")
        return HandOver::Unavailable;
    if (!socket.send(line))
        return HandOver::Ended;
    const QByteArray answer = socket.message(timeoutMs, ended);
    if (answer == "InternalIPC::ProcessingDone")
        return HandOver::Done;
    if (ended)
        return HandOver::Ended;
    // Empty without ended means the time ran out; any other non-empty answer counts as Ended.
    return answer.isEmpty() ? HandOver::TooLong : HandOver::Ended;
}
