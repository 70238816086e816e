/*
 * Keeps, for each output folder, a record of which text files this version made from which
 * document stamps, so that an update run can skip a conversion when neither file has changed.
 * folder() loads every record file of a folder on first use and caches it. upToDate() compares
 * fresh stamps with this run's own entries first, then with the entries of the other record files.
 * recordCreated() stores a new entry and marks the folder changed, and save() writes back only the
 * changed folders. The records themselves are tab-separated lines behind a header line, written by
 * encodeRecord and read by decodeRecord.
 */
#include "update_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "ExtractionError.h"
#include "helper_FileIO.h"

namespace {

// The first line of every record; decodeRecord drops a whole text whose first line differs, so
// changing this string makes every older record count for nothing.
const char kHeader[] = "quodex-state 1";

QByteArray field(const QString &text)
{
    // Percent-encoded: a name with a tab or a line feed keeps to its field.
    return text.toUtf8().toPercentEncoding();
}

} // namespace

std::optional<FileStamp> regularFileStamp(const QString &path, Links links)
{
#ifdef Q_OS_UNIX
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // Follow uses stat, which reports the link's target; Refuse uses lstat, so a symbolic link
    // reports itself and fails the S_ISREG test below.
    const int got = links == Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    if (got != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
#ifdef Q_OS_MACOS
    // Nanoseconds since the epoch, for example 2 seconds and 500 nanoseconds give 2000000500;
    // macOS names the timespec field differently from other Unix systems.
    const qint64 ns = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    const qint64 ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return FileStamp{qint64(st.st_size), ns};
#else
    const QFileInfo info(path);
    // QFileInfo::isFile follows links, so Refuse needs the separate isSymLink check.
    if (!info.isFile() || (links == Links::Refuse && info.isSymLink()))
        return std::nullopt;
    // Here the time has millisecond precision, scaled to nanoseconds so that stamps compare in one
    // unit.
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
}

QByteArray encodeRecord(const std::map<QString, RecordEntry> &entries)
{
    // A std::map iterates in key order, so the same entries always encode to the same bytes.
    QByteArray out = QByteArray(kHeader) + '\n';
    for (const auto &[text, e] : entries) {
        // Seven tab-separated fields: text file name, version, document name, document size and
        // time, text size and time. The numbers need no encoding because they never hold a tab or
        // a line feed.
        out += field(text) + '\t' + field(QString::fromUtf8(e.version)) + '\t' + field(e.document) + '\t'
               + QByteArray::number(e.documentStamp.size) + '\t' + QByteArray::number(e.documentStamp.modifiedNs)
               + '\t' + QByteArray::number(e.textStamp.size) + '\t' + QByteArray::number(e.textStamp.modifiedNs)
               + '\n';
    }
    return out;
}

std::map<QString, RecordEntry> decodeRecord(const QByteArray &text)
{
    std::map<QString, RecordEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    // An empty text splits into one empty line, which fails this test, so it yields no entries.
    if (lines.isEmpty() || lines.first() != kHeader)
        return entries;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        if (f.size() != 7)
            continue;
        bool ok[4] = {};
        RecordEntry e;
        e.version = QByteArray::fromPercentEncoding(f.at(1));
        e.document = QString::fromUtf8(QByteArray::fromPercentEncoding(f.at(2)));
        e.documentStamp = {f.at(3).toLongLong(&ok[0]), f.at(4).toLongLong(&ok[1])};
        e.textStamp = {f.at(5).toLongLong(&ok[2]), f.at(6).toLongLong(&ok[3])};
        // An entry with any unreadable number is dropped; when a name appears twice, the later
        // line wins.
        if (ok[0] && ok[1] && ok[2] && ok[3])
            entries[QString::fromUtf8(QByteArray::fromPercentEncoding(f.at(0)))] = e;
    }
    return entries;
}

UpdateRecord::UpdateRecord(const QByteArray &version, const QString &recordName)
    : version_(version), recordName_(recordName)
{
}

// The Folder returned is the cached one in folders_, keyed by folder path, so changes made through
// it last until save().
UpdateRecord::Folder &UpdateRecord::folder(const OutputLocation &where)
{
    const QString key = where.folder();
    auto it = folders_.find(key);
    if (it != folders_.end())
        return *it;
    Folder f;
    // The record file lives in the same folder as the text files, under this run's record name.
    f.where = {where.root, where.folders, recordName_};
    // The pattern matches the plain record and every shard's record, and symbolic links are not
    // listed.
    const QStringList names = QDir(key).entryList({QStringLiteral(".quodex-state*")},
                                                  QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        QFile file(pathJoin(key, name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Reads at most 64 MiB (64 shifted left by 20); a longer file is read only up to that
        // size.
        std::map<QString, RecordEntry> entries = decodeRecord(file.read(qint64(64) << 20));
        // Only the own record is written back by save(). The multimap keeps entries for one name
        // from several other shards.
        if (name == recordName_)
            f.own = std::move(entries);
        else
            f.others.insert(entries.begin(), entries.end());
    }
    return *folders_.insert(key, std::move(f));
}

bool UpdateRecord::upToDate(const OutputLocation &where, const QString &document, const FileStamp &documentStamp)
{
    // A missing text file, a link, or a text file older than the document is never up to date,
    // whatever the record says.
    const std::optional<FileStamp> text = regularFileStamp(where.path(), Links::Refuse);
    if (!text || text->modifiedNs < documentStamp.modifiedNs)
        return false;
    // An entry counts only if the version, the document name and both stamps all match exactly.
    const auto matches = [&](const RecordEntry &e) {
        return e.version == version_ && e.document == document && e.documentStamp.size == documentStamp.size
               && e.documentStamp.modifiedNs == documentStamp.modifiedNs && e.textStamp.size == text->size
               && e.textStamp.modifiedNs == text->modifiedNs;
    };
    Folder &f = folder(where);
    if (const auto own = f.own.find(where.fileName); own != f.own.end() && matches(own->second))
        return true;
    const auto [from, to] = f.others.equal_range(where.fileName);
    for (auto it = from; it != to; ++it) {
        if (matches(it->second))
            return true;
    }
    return false;
}

void UpdateRecord::recordCreated(const OutputLocation &where, const QString &document, const FileStamp &documentStamp)
{
    // If the text file cannot be stamped, nothing is recorded and the next run converts it again.
    const std::optional<FileStamp> text = regularFileStamp(where.path(), Links::Refuse);
    if (!text)
        return;
    Folder &f = folder(where);
    f.own[where.fileName] = RecordEntry{version_, document, documentStamp, *text};
    f.changed = true;
}

QStringList UpdateRecord::save()
{
    QStringList problems;
    for (Folder &f : folders_) {
        if (!f.changed)
            continue;
        // The flag is cleared before writing, so a failed write is reported once; a later save()
        // retries only if another entry is recorded.
        f.changed = false;
        try {
            // The record is rewritten whole from f.own, which holds the loaded entries plus this
            // run's new ones.
            writeOutputFile(f.where, encodeRecord(f.own));
        } catch (const ExtractionError &e) {
            problems << e.reason();
        }
    }
    return problems;
}
