#include "extract_launch.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/syscall.h>

#include <QElapsedTimer>

#include "zygote_protocol.h"
#endif

qint64 HelperLaunch::spawn(const QString &program, const QStringList &arguments, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Whatever the libraries print stays out of the program's own output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nor does it hold what the program was given without close-on-exec:
    // a zygote would pass it on to every helper, for their whole lives.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes{path};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // One thread per page read: the helper's threads already share the
    // pages, and OpenMP inside Tesseract would only fight them for the cores.
    // Set here because OpenMP reads it from the environment when a helper
    // loads Tesseract (its OCR module), which forked helpers inherit.
    std::vector<QByteArray> environment{QByteArrayLiteral("OMP_THREAD_LIMIT=1")};
    for (char **e = environ; *e; ++e) {
        if (strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0)
            environment.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? qint64(pid) : -qint64(error);
}

#ifdef Q_OS_LINUX

namespace {

// The one zygote of this program: a child of its main thread.
struct Zygote {
    std::mutex mutex;
    QString program;
    pid_t pid = -1;
    int socket = -1;
    bool usable = false; // false once it failed an answer: then no more requests

    ~Zygote() { end(); }

    // Kills it (its helpers die with it) and reaps it.
    void end()
    {
        if (socket >= 0)
            close(socket);
        socket = -1;
        usable = false;
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid = -1;
    }
};

Zygote &zygote()
{
    static Zygote z;
    return z;
}

} // namespace

bool HelperLaunch::startZygote(const QString &program)
{
    // PR_SET_PDEATHSIG, which ends the zygote with the program, fires when
    // the thread that started it ends, not the process.
    if (pid_t(syscall(SYS_gettid)) != getpid())
        return false;
    Zygote &z = zygote();
    std::lock_guard<std::mutex> lock(z.mutex);
    if (z.pid > 0 && z.usable && z.program == program) {
        const pid_t ended = waitpid(z.pid, nullptr, WNOHANG);
        if (ended == 0)
            return true;
        if (ended == z.pid)
            z.pid = -1; // reaped: its pid is no longer ours to kill
    }
    z.end();
    int pair[2];
    // Close-on-exec: no other child may hold the program's end, or the
    // zygote would not see the program go.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    const qint64 pid = spawn(program, {QString::fromLatin1(ZygoteProtocol::kArgument)}, pair[1], -1);
    close(pair[1]);
    if (pid <= 0) {
        close(pair[0]);
        return false;
    }
    z.program = program;
    z.pid = pid_t(pid);
    z.socket = pair[0];
    z.usable = true;
    return true;
}

qint64 HelperLaunch::forkFromZygote(const QString &program, const QStringList &arguments, int input, int output,
                                    int waitMs)
{
    using namespace ZygoteProtocol;
    Zygote &z = zygote();
    std::lock_guard<std::mutex> lock(z.mutex);
    if (z.pid <= 0 || !z.usable || z.program != program)
        return -1;

    QByteArray request(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(kRequestMagic, request.data());
    for (const QString &argument : arguments)
        request += argument.toUtf8() + '\0';
    if (request.size() > kMaxRequestBytes)
        return -1;
    iovec data = {request.data(), size_t(request.size())};
    union {
        char bytes[CMSG_SPACE(kDescriptors * sizeof(int))];
        cmsghdr align;
    } control;
    memset(&control, 0, sizeof control);
    msghdr message = {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    cmsghdr *rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(kDescriptors * sizeof(int));
    const int descriptors[kDescriptors] = {input, output};
    memcpy(CMSG_DATA(rights), descriptors, sizeof descriptors);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL: a zygote gone must not raise SIGPIPE in the program.
        sent = sendmsg(z.socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != ssize_t(request.size())) {
        z.end(); // gone, or past saving
        return -1;
    }

    // Answers come at once from a zygote that has started; its first may
    // wait for its start.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd fd = {z.socket, POLLIN, 0};
        const qint64 left = waitMs - clock.elapsed();
        const int ready = left > 0 ? poll(&fd, 1, int(left)) : 0;
        if (ready > 0)
            break;
        if (ready < 0 && errno == EINTR)
            continue;
        // Stuck: it may still fork with these pipes, whose child ends when
        // the caller closes them. Kept, not killed, for the helpers it made.
        z.usable = false;
        return -1;
    }
    char answer[kAnswerBytes + 1];
    ssize_t got;
    do {
        got = recv(z.socket, answer, sizeof answer, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        z.end(); // it died, whether before the request or on it
        return -1;
    }
    const qint32 pid = qFromLittleEndian<qint32>(answer + 4);
    if (got != kAnswerBytes || qFromLittleEndian<quint32>(answer) != kAnswerMagic || pid <= 0) {
        z.usable = false; // not a zygote, or one that can no longer fork safely
        return -1;
    }
    return pid;
}

#else // the zygote needs PR_SET_PDEATHSIG to end with the program

bool HelperLaunch::startZygote(const QString &)
{
    return false;
}

qint64 HelperLaunch::forkFromZygote(const QString &, const QStringList &, int, int, int)
{
    return -1;
}

#endif
#endif // Q_OS_UNIX
