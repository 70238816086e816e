#include "input_file.h"

#include <QFile>

#include "ExtractionError.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void notRegular()
{
    throw ExtractionError(QStringLiteral("not a regular file"));
}

} // namespace

int InputFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        // A socket cannot be opened at all (ENXIO): say what it is.
        if (stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            notRegular();
        // A name whose bytes are not UTF-8 reaches us with U+FFFD in their
        // place and cannot be found again by that text.
        if (error == ENOENT && path.contains(QChar(QChar::ReplacementCharacter)))
            throw ExtractionError(QStringLiteral("the file name is not valid UTF-8"));
        throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(systemReason(error)));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notRegular();
    }
    // The readers expect ordinary blocking reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int InputFile::reopen(int fd, const QString &path)
{
    struct stat first;
    if (fstat(fd, &first) != 0)
        throw ExtractionError(QStringLiteral("the file was replaced while it was read"));
    int again = -1;
#ifdef Q_OS_LINUX
    // The same inode whatever has happened to the name since.
    again = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
#endif
    if (again < 0)
        again = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (again < 0 || fstat(again, &st) != 0 || st.st_dev != first.st_dev || st.st_ino != first.st_ino) {
        if (again >= 0)
            ::close(again);
        throw ExtractionError(QStringLiteral("the file was replaced while it was read"));
    }
    fcntl(again, F_SETFL, fcntl(again, F_GETFL) & ~O_NONBLOCK);
    return again;
}

void InputFile::close(int fd)
{
    ::close(fd);
}

InputFile::Identity InputFile::identity(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return Identity();
#ifdef Q_OS_MACOS
    const qint64 modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), modifiedNs};
}

void InputFile::check(const QString &path)
{
    ::close(open(path));
}

#else // Windows: no FIFOs to fear; files are opened by name

#include <QFileInfo>

int InputFile::open(const QString &) { return -1; }
int InputFile::reopen(int, const QString &) { return -1; }
InputFile::Identity InputFile::identity(int) { return Identity(); }
void InputFile::close(int) {}

void InputFile::check(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw ExtractionError(QStringLiteral("not a regular file"));
}

#endif
