#pragma once

// What --update needs to know that a text file was made by this version from
// the document as it is now, kept apart from the text file (whose bytes stay
// the converted text alone) in a small file in the text file's folder:
// .quodex-state, or .quodex-state-K-of-N for --shard K/N, so that shards
// converting into one folder at the same time never write the same record.
// A run reads every record of a folder; an entry counts only while both
// files still have the size and modification time it names, so an old or
// foreign entry can cost a conversion but never skip one that is needed.

#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "conversion.h"

struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0; // since the epoch
};

// The stamp of a regular file; nothing for a missing file or anything else.
// A document may be a symbolic link to its file; a text file may not.
enum class Links { Follow, Refuse };
std::optional<FileStamp> regularFileStamp(const QString &path, Links links);

struct RecordEntry {
    QByteArray version;
    QString document; // the document's file name
    FileStamp documentStamp;
    FileStamp textStamp;
};

// One record file's text: a header line, then one line per text file.
QByteArray encodeRecord(const std::map<QString, RecordEntry> &entries);
// Entries of a record's text; lines it cannot read are left out.
std::map<QString, RecordEntry> decodeRecord(const QByteArray &text);

class UpdateRecord {
public:
    UpdateRecord(const QByteArray &version, const QString &recordName);

    // Whether where's text file was made by this version from the document
    // with the given stamp and is newer than it.
    bool upToDate(const OutputLocation &where, const QString &document, const FileStamp &documentStamp);
    // After where's text file was written from the document (stamped before
    // it was read, so a change while reading is caught next time).
    void recordCreated(const OutputLocation &where, const QString &document, const FileStamp &documentStamp);
    // Writes the records changed since the last call; the problems met.
    QStringList save();

private:
    struct Folder {
        OutputLocation where; // of the record file
        std::map<QString, RecordEntry> own;  // this run's record file
        std::multimap<QString, RecordEntry> others;
        bool changed = false;
    };
    Folder &folder(const OutputLocation &where);

    QByteArray version_;
    QString recordName_;
    QHash<QString, Folder> folders_;
};
