#pragma once

#include <QByteArray>
#include <QString>

#include "conversion.h"

// One output file being written: a temporary file with a short name of our
// own in the output folder, renamed onto the final name only once every
// write and the sync have succeeded. Until then, and whenever anything
// fails, the older file stays as it was and the temporary file is removed.
//
// The folders below the location's root are opened one by one relative to
// each other and never through a symbolic link, and the final name must be
// a regular file or nothing: a link swapped in for `txt` or for the file
// cannot redirect the write anywhere else. (QSaveFile in Qt 5 follows links
// and ignores a failed final flush, so it cannot keep these promises.)
class OutputFile {
public:
    explicit OutputFile(const OutputLocation &where); // throws ExtractionError
    ~OutputFile();                                     // removes what was not committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const QByteArray &bytes); // throws ExtractionError
    qint64 written() const { return written_; }
    // Starts writing what was written to the disk, without waiting for it:
    // a document's outputs each started before the first is waited for
    // share their wait (and ext4's journal commit). Never fails; commit()
    // reports what the disk says.
    void startFlush();
    // Syncs and renames into place; returns the final path. Throws ExtractionError.
    QString commit();

private:
    void open(const OutputLocation &where);
    void release();
    [[noreturn]] void fail(const QString &what, int error);

    QString path_;
    QString folder_;
    QByteArray fileName_;
    QByteArray tempName_;
    int folderFd_ = -1;
    int fd_ = -1;
    qint64 written_ = 0;
    bool committed_ = false;
#ifndef Q_OS_UNIX
    struct Portable;
    Portable *portable_ = nullptr;
#endif
};
