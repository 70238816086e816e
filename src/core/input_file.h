#pragma once

#include <QString>
#include <QtGlobal>

// Opening the documents to read. A path named like a document may be a FIFO,
// a socket or a device: opened without waiting and checked with fstat, it
// fails at once instead of blocking the reader until its time limit. And a
// document replaced (by rename, as editors and sync tools save) while it is
// read must not give a text that mixes the two: every thread that helps to
// read it reopens the very file first opened.
namespace InputFile {

// Which file a descriptor reads, and as it was then: two opens by name read
// the same bytes when their identities are equal.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Identity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const Identity &o) const { return !(*this == o); }
};

// fd's identity; a default Identity where the system cannot tell.
Identity identity(int fd);

// A read-only descriptor of the regular file at path, blocking reads, closed
// on exec; the caller closes it. Throws ExtractionError: "not a regular file",
// or "cannot open the file: " and the system's reason.
int open(const QString &path);

// The file behind fd opened again, with a file offset of its own (reading it
// does not move fd's). Throws ExtractionError when that file cannot be
// reached any more ("the file was replaced while it was read").
int reopen(int fd, const QString &path);

// Closes a descriptor from open() or reopen().
void close(int fd);

// open() and close: whether path is a regular file that can be read.
void check(const QString &path);

} // namespace InputFile
