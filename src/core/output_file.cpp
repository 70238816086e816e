#include "output_file.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QRandomGenerator>

#include "ExtractionError.h"
#include "helper_FileIO.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#endif

#ifdef Q_OS_UNIX

namespace {

int closeOnce(int fd)
{
    // After EINTR the descriptor is gone on Linux: never close it twice.
    const int r = ::close(fd);
    return r != 0 && errno == EINTR ? 0 : r;
}

enum class Kind { Missing, Folder, Regular, Link, Other };

Kind kindAt(int folderFd, const char *name, int *error)
{
    struct stat st;
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = errno;
        return Kind::Missing;
    }
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

} // namespace

OutputFile::OutputFile(const OutputLocation &where) : path_(where.path()), folder_(where.root)
{
    try {
        open(where);
    } catch (...) {
        release(); // no destructor runs for a constructor that throws
        throw;
    }
}

void OutputFile::open(const OutputLocation &where)
{
    // The root is the user's own folder, links and all; below it nothing
    // is followed.
    // An empty root is the working folder (a relative document path).
    const QString root = where.root.isEmpty() ? QStringLiteral(".") : where.root;
    folderFd_ = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        const int error = errno;
        throw ExtractionError(QStringLiteral("cannot create the folder %1: %2")
                                  .arg(where.folders.isEmpty() ? where.root : where.folder(),
                                       error == ENOENT ? QStringLiteral("the folder %1 is gone").arg(where.root)
                                                       : systemReason(error)));
    }
    for (const QString &name : where.folders) {
        folder_ = pathJoin(folder_, name);
        const QByteArray bytes = QFile::encodeName(name);
        int next = -1;
        for (int attempt = 0; attempt < 3 && next < 0; ++attempt) {
            next = openat(folderFd_, bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0)
                break;
            int error = errno;
            const Kind kind = kindAt(folderFd_, bytes.constData(), &error);
            if (kind == Kind::Link)
                fail(QStringLiteral("%1 is a symbolic link, not a folder").arg(folder_), 0);
            if (kind != Kind::Missing && kind != Kind::Folder)
                fail(QStringLiteral("%1 exists and is not a folder").arg(folder_), 0);
            if (kind == Kind::Folder)
                continue; // made by another thread between the two looks
            if (kind == Kind::Missing && error == ENOENT) {
                // Another thread may make it at the same moment: then open
                // what it made.
                if (mkdirat(folderFd_, bytes.constData(), 0777) != 0 && errno != EEXIST)
                    fail(QStringLiteral("cannot create the folder %1").arg(folder_), errno);
                continue;
            }
            fail(QStringLiteral("cannot open the folder %1").arg(folder_), error);
        }
        if (next < 0)
            fail(QStringLiteral("cannot open the folder %1").arg(folder_), errno);
        closeOnce(folderFd_);
        folderFd_ = next;
    }

    fileName_ = QFile::encodeName(where.fileName);
    int error = 0;
    mode_t mode = 0666;
    switch (kindAt(folderFd_, fileName_.constData(), &error)) {
    case Kind::Missing:
        break;
    case Kind::Regular: {
        struct stat st;
        if (fstatat(folderFd_, fileName_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            mode = st.st_mode & 07777; // the new file keeps the old one's permissions
        break;
    }
    case Kind::Link:
        fail(QStringLiteral("cannot write %1: it is a symbolic link").arg(path_), 0);
    case Kind::Folder:
        fail(QStringLiteral("cannot write %1: it is a folder").arg(path_), 0);
    case Kind::Other:
        fail(QStringLiteral("cannot write %1: it is not a regular file").arg(path_), 0);
    }

    // A short name of our own: STEM.txt plus a suffix can pass the 255-byte
    // limit of a name when STEM.txt itself does not.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QByteArray name = ".quodex-"
            + QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36) + ".tmp";
        fd_ = openat(folderFd_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            tempName_ = name; // ours to remove from now on
        else if (errno != EEXIST)
            fail(QStringLiteral("cannot write %1").arg(path_), errno);
    }
    if (fd_ < 0)
        fail(QStringLiteral("cannot write %1").arg(path_), EEXIST);
    // Created private, then given the mode a plain create would have had.
    if (mode == 0666) {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    fchmod(fd_, mode);
}

OutputFile::~OutputFile()
{
    release();
}

void OutputFile::release()
{
    if (fd_ >= 0)
        closeOnce(fd_);
    if (!committed_ && !tempName_.isEmpty() && folderFd_ >= 0)
        unlinkat(folderFd_, tempName_.constData(), 0);
    if (folderFd_ >= 0)
        closeOnce(folderFd_);
    fd_ = folderFd_ = -1;
}

void OutputFile::fail(const QString &what, int error)
{
    throw ExtractionError(error == 0 ? what : what + QStringLiteral(": ") + systemReason(error));
}

void OutputFile::write(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("cannot write %1").arg(path_), errno);
        if (n == 0)
            fail(QStringLiteral("cannot write %1").arg(path_), ENOSPC);
        p += n;
        left -= size_t(n);
        written_ += n;
    }
}

void OutputFile::startFlush()
{
#ifdef Q_OS_LINUX
    if (fd_ >= 0)
        sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

QString OutputFile::commit()
{
    // On disk before it has the final name: a power cut leaves the older
    // file or the new one, never a truncated one under that name.
#ifdef Q_OS_MACOS
    if (fsync(fd_) != 0)
#else
    if (fdatasync(fd_) != 0)
#endif
        fail(QStringLiteral("cannot write %1").arg(path_), errno);
    const int fd = fd_;
    fd_ = -1;
    if (closeOnce(fd) != 0)
        fail(QStringLiteral("cannot write %1").arg(path_), errno);
    // Checked once more: what was put in the file's place while we wrote.
    // A link that appears after this is replaced, not followed.
    int error = 0;
    const Kind kind = kindAt(folderFd_, fileName_.constData(), &error);
    if (kind == Kind::Link)
        fail(QStringLiteral("cannot write %1: it is a symbolic link").arg(path_), 0);
    if (kind == Kind::Folder)
        fail(QStringLiteral("cannot write %1: it is a folder").arg(path_), 0);
    if (kind == Kind::Other)
        fail(QStringLiteral("cannot write %1: it is not a regular file").arg(path_), 0);
    if (renameat(folderFd_, tempName_.constData(), folderFd_, fileName_.constData()) != 0)
        fail(QStringLiteral("cannot write %1").arg(path_), errno);
    committed_ = true;
    return path_;
}

#else // Windows: no directory descriptors; the same rules by path

struct OutputFile::Portable {
    QSaveFile file;
};

OutputFile::OutputFile(const OutputLocation &where) : path_(where.path()), folder_(where.root)
{
    if (!QFileInfo(where.root).isDir())
        throw ExtractionError(QStringLiteral("cannot create the folder %1: the folder %2 is gone")
                                  .arg(where.folder(), where.root));
    for (const QString &name : where.folders) {
        folder_ = pathJoin(folder_, name);
        const QFileInfo info(folder_);
        if (info.isSymLink())
            throw ExtractionError(QStringLiteral("%1 is a symbolic link, not a folder").arg(folder_));
        if (!info.exists()) {
            if (!QDir().mkdir(folder_) && !QFileInfo(folder_).isDir())
                throw ExtractionError(QStringLiteral("cannot create the folder %1").arg(folder_));
        } else if (!info.isDir()) {
            throw ExtractionError(QStringLiteral("%1 exists and is not a folder").arg(folder_));
        }
    }
    const QFileInfo target(path_);
    if (target.isSymLink())
        throw ExtractionError(QStringLiteral("cannot write %1: it is a symbolic link").arg(path_));
    if (target.isDir())
        throw ExtractionError(QStringLiteral("cannot write %1: it is a folder").arg(path_));
    portable_ = new Portable;
    portable_->file.setFileName(path_);
    if (!portable_->file.open(QIODevice::WriteOnly))
        throw ExtractionError(QStringLiteral("cannot write %1: %2").arg(path_, portable_->file.errorString()));
}

OutputFile::~OutputFile()
{
    delete portable_; // an uncommitted QSaveFile removes its temporary file
}

void OutputFile::fail(const QString &what, int error)
{
    throw ExtractionError(error == 0 ? what : what + QStringLiteral(": ") + systemReason(error));
}

void OutputFile::write(const QByteArray &bytes)
{
    if (portable_->file.write(bytes) != bytes.size())
        throw ExtractionError(QStringLiteral("cannot write %1: %2").arg(path_, portable_->file.errorString()));
    written_ += bytes.size();
}

void OutputFile::startFlush()
{
}

QString OutputFile::commit()
{
    // The final flush's failure is lost inside commit(): flush first.
    if (!portable_->file.flush() || !portable_->file.commit())
        throw ExtractionError(QStringLiteral("cannot write %1: %2").arg(path_, portable_->file.errorString()));
    committed_ = true;
    return path_;
}

#endif
