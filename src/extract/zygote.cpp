#include "zygote.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>

#include "helper_PDFtoText.h"
#include "zygote_protocol.h"

namespace {

using namespace ZygoteProtocol;

// The zygote's socket: its standard input, as the program started it.
constexpr int kSocket = 0;

// fork copies the calling thread only: a lock another thread held would stay
// locked in the child for good. Nothing here starts one; this makes sure.
bool singleThreaded()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count == 1;
}

void answer(qint32 value)
{
    char bytes[kAnswerBytes];
    qToLittleEndian<quint32>(kAnswerMagic, bytes);
    qToLittleEndian<qint32>(value, bytes + 4);
    if (send(kSocket, bytes, sizeof bytes, MSG_NOSIGNAL) != ssize_t(sizeof bytes))
        _exit(0); // the program is gone
}

struct Request {
    std::vector<std::string> arguments;
    std::vector<int> descriptors;
    bool wellFormed = false;

    void closeDescriptors()
    {
        for (const int fd : descriptors)
            close(fd);
        descriptors.clear();
    }
};

// The next request; false when the program has closed its end.
bool receive(Request &request)
{
    std::vector<char> data(kMaxRequestBytes + 1);
    iovec buffer = {data.data(), data.size()};
    union {
        char bytes[CMSG_SPACE(kDescriptors * sizeof(int))];
        cmsghdr align;
    } control;
    msghdr message = {};
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    ssize_t n;
    do {
        n = recvmsg(kSocket, &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            request.descriptors.push_back(fd);
        }
    }
    // Extra descriptors are closed by the kernel (MSG_CTRUNC); an extra
    // argument byte shows as MSG_TRUNC.
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC) || n < 4 || request.descriptors.size() != size_t(kDescriptors)
        || qFromLittleEndian<quint32>(data.data()) != kRequestMagic || (n > 4 && data[size_t(n) - 1] != '\0'))
        return true;
    for (size_t at = 4; at < size_t(n);) {
        const size_t end = size_t(std::find(data.begin() + long(at), data.begin() + n, '\0') - data.begin());
        request.arguments.emplace_back(data.data() + at, end - at);
        at = end + 1;
    }
    request.wellFormed = true;
    return true;
}

} // namespace

void Zygote::serveIfAsked(int &argc, char **&argv)
{
    if (argc != 2 || strcmp(argv[1], kArgument) != 0)
        return;
    // main has made it die with the program that started it; its helpers die
    // with it: their own PR_SET_PDEATHSIG names the zygote, their one parent.
    char helperName[17] = {};
    prctl(PR_GET_NAME, helperName);
    prctl(PR_SET_NAME, "quodex-zygote");
    // What QCoreApplication sets in every helper, before any table is built.
    setlocale(LC_ALL, "");
    holdPopplerTables();
    // Helpers are reaped as they end; the program sees their end on their pipes.
    struct sigaction reap = {};
    reap.sa_handler = SIG_IGN;
    reap.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &reap, nullptr);
    const pid_t self = getpid();

    for (;;) {
        Request request;
        if (!receive(request))
            _exit(0);
        if (!request.wellFormed) {
            request.closeDescriptors();
            answer(-EPROTO);
            continue;
        }
        if (!singleThreaded()) {
            request.closeDescriptors();
            answer(-EDEADLK);
            continue;
        }
        const pid_t child = fork();
        if (child == 0) {
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            sigaction(SIGCHLD, &byDefault, nullptr);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self)
                _exit(1); // the zygote ended before the line above could see it
            prctl(PR_SET_NAME, helperName);
            // The zygote's socket goes with the dup2 onto 0: the helper holds
            // its two pipes and /dev/null, nothing else.
            if (dup2(request.descriptors[0], 0) < 0 || dup2(request.descriptors[1], 1) < 0)
                _exit(1);
            request.closeDescriptors();
            static std::vector<std::string> arguments;
            static std::vector<char *> pointers;
            arguments = {argv[0]};
            arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
            for (std::string &argument : arguments)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            argc = int(arguments.size());
            argv = pointers.data();
            return;
        }
        const int error = errno;
        request.closeDescriptors();
        answer(child > 0 ? qint32(child) : -error);
    }
}

#else

void Zygote::serveIfAsked(int &, char **&) {}

#endif
