/*
 * Splits and joins path strings by PathRules without touching the disk, orders file names
 * naturally, walks folder trees and reads or writes text files in a chosen encoding. FileWalker
 * keeps a stack of pending folders and lists one folder at a time, so next() hands out the current
 * folder's files before popping another folder. TextHandle owns a QFile and a codec; reads turn
 * every line ending into '\n', and writes turn '\n' into the platform's terminator. ChunkSequence
 * groups a handle's lines into slices, and FileIO wraps all of these behind its own method names.
 */
#include "helper_FileIO.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Length of a Windows drive or share prefix ("C:", "\\server\share"); 0 elsewhere.
int driveLength(const QString &path, const PathRules &rules)
{
    // Without backslash separators no drive or share prefix exists, so POSIX paths always start
    // their names at 0.
    if (!rules.backslashSeparates)
        return 0;
    // "C:" counts with or without a separator after it, so "C:foo" has the prefix "C:" and the
    // name "foo".
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return 2;
    // A share path: for "\\srv\share\x" the server scan stops at 5, the share scan at 11, and the
    // prefix is "\\srv\share".
    if (path.size() >= 3 && rules.isSeparator(path.at(0)) && rules.isSeparator(path.at(1))
        && !rules.isSeparator(path.at(2))) {
        int i = 2;
        while (i < path.size() && !rules.isSeparator(path.at(i)))
            ++i; // server
        if (i >= path.size())
            return i;
        ++i;
        // "\\srv\" ends right after the server's separator and "\\srv\\x" has an empty share name;
        // both give 5, the server alone.
        if (i >= path.size() || rules.isSeparator(path.at(i)))
            return i - 1; // no share name: the server alone
        while (i < path.size() && !rules.isSeparator(path.at(i)))
            ++i; // share
        return i;
    }
    return 0;
}

// Index just after the last separator of path at or after from; from if none.
int nameStart(const QString &path, int from, const PathRules &rules)
{
    // The scan stops at from, so a separator inside a drive prefix never starts a name:
    // "\\srv\share" has an empty file name.
    for (int i = path.size() - 1; i >= from; --i) {
        if (rules.isSeparator(path.at(i)))
            return i + 1;
    }
    return from;
}

// Index in path of the dot that starts the file name's extension, or -1.
int extensionDot(const QString &path, const PathRules &rules)
{
    // Dots in folder names and a leading dot (".bashrc") give no extension, since the dot must lie
    // after the name's start.
    const int start = nameStart(path, driveLength(path, rules), rules);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= start)
        return -1;
    // A name whose characters before the last dot are all dots has no extension: "..x" gives -1,
    // while ".x.txt" gives ".txt".
    for (int i = start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return dot;
    }
    return -1;
}

// Only '0' to '9' count, not the other Unicode digits that QChar::isDigit accepts.
inline bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// UTF-16 code units rearranged so that comparing them orders by code point:
// surrogates (U+D800..U+DFFF) stand for code points above U+FFFF.
inline int codePointRank(ushort u)
{
    // Both ranges move whole: U+E000..U+FFFF go to 0xD800..0xF7FF and surrogates to
    // 0xF800..0xFFFF. So a pair starting 0xD83D (rank 0xF83D) sorts after U+FF01 (rank 0xF701), as
    // its code point does.
    if (u >= 0xD800)
        return u >= 0xE000 ? u - 0x800 : u + 0x2000;
    return u;
}

// Returns a negative, zero or positive value; when one text is a prefix of the other, the shorter
// one sorts first.
int compareByCodePoint(const QChar *a, int na, const QChar *b, int nb)
{
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        const ushort ua = a[i].unicode();
        const ushort ub = b[i].unicode();
        if (ua != ub)
            return codePointRank(ua) - codePointRank(ub);
    }
    return na - nb;
}

} // namespace

QString pathFileName(const QString &path, const PathRules &rules)
{
    const int drive = driveLength(path, rules);
    return path.mid(nameStart(path, drive, rules));
}

// A bare name with no separator gives an empty folder, since nameStart returns the drive length 0.
QString pathFolder(const QString &path, const PathRules &rules)
{
    const int drive = driveLength(path, rules);
    int end = nameStart(path, drive, rules);
    // "a//b" -> "a", but "/b" -> "/" and "C:\a" -> "C:\"
    int trimmed = end;
    while (trimmed > drive && rules.isSeparator(path.at(trimmed - 1)))
        --trimmed;
    if (trimmed > drive)
        end = trimmed;
    return path.left(end);
}

// The dot is kept and case is unchanged: "a.TXT" gives ".TXT".
QString pathExtension(const QString &path, const PathRules &rules)
{
    const int dot = extensionDot(path, rules);
    return dot < 0 ? QString() : path.mid(dot);
}

// Exact, case-sensitive comparison, so each candidate must include its dot and its case.
bool pathHasExtension(const QString &path, const QStringList &extensions, const PathRules &rules)
{
    const int dot = extensionDot(path, rules);
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(path).mid(dot);
    for (const QString &candidate : extensions) {
        if (extension == candidate)
            return true;
    }
    return false;
}

QString pathStem(const QString &path, const PathRules &rules)
{
    const QString name = pathFileName(path, rules);
    const int dot = extensionDot(path, rules);
    // The extension always lies inside the file name, so cutting its length off the name's end
    // leaves the stem: "dir/a.b.c" gives "a.b".
    return dot < 0 ? name : name.left(name.size() - (path.size() - dot));
}

QString pathDisplayName(const QString &path, const PathRules &rules)
{
    // Trailing separators go first so "a/b/" shows "b"; a path made only of separators shows an
    // empty name.
    int end = path.size();
    while (end > 0 && rules.isSeparator(path.at(end - 1)))
        --end;
    return pathFileName(path.left(end), rules);
}

QString pathJoin(const QString &folder, const QString &name, const PathRules &rules)
{
    // An empty folder gives the name unchanged, and a folder that already ends in a separator gets
    // no second one.
    if (folder.isEmpty())
        return name;
    if (rules.isSeparator(folder.back()))
        return folder + name;
    return folder + rules.joinSeparator + name;
}

QString naturalSortKey(const QString &s)
{
    // Lower-casing neither makes nor removes ASCII digits, so the digit runs of
    // the lowered string are those of the original.
    return s.toLower();
}

// Both arguments must come from naturalSortKey. Text pieces compare by code point and digit runs
// by value: "file9" against "file10" compares 9 with 10 and sorts "file9" first.
int naturalCompareLowered(const QString &a, const QString &b)
{
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    const int na = a.size();
    const int nb = b.size();
    // Paths in one list mostly share a long folder prefix: skip what is equal,
    // backing up to the start of a digit run that the difference cuts.
    int same = 0;
    const int shorter = std::min(na, nb);
    // four characters at a time first
    while (same + 4 <= shorter) {
        // Eight bytes are four 16-bit QChars; memcpy reads them whatever the alignment.
        quint64 x;
        quint64 y;
        std::memcpy(&x, pa + same, sizeof x);
        std::memcpy(&y, pb + same, sizeof y);
        if (x != y)
            break;
        same += 4;
    }
    while (same < shorter && pa[same] == pb[same])
        ++same;
    // Without this, "a19" against "a100" would cut after "a1" and compare "9" with "00"; backing
    // up compares 19 with 100.
    while (same > 0 && isAsciiDigit(pa[same - 1]))
        --same;
    int i = same;
    int j = same;
    for (;;) {
        // text pieces
        const int ti = i;
        while (i < na && !isAsciiDigit(pa[i]))
            ++i;
        const int tj = j;
        while (j < nb && !isAsciiDigit(pb[j]))
            ++j;
        if (const int c = compareByCodePoint(pa + ti, i - ti, pb + tj, j - tj))
            return c;
        const bool endA = i >= na;
        const bool endB = j >= nb;
        if (endA || endB)
            return int(endB) - int(endA); // the key that runs out first sorts first
        // digit runs, by value: leading zeros dropped, then length, then digits
        while (i < na && pa[i] == QLatin1Char('0'))
            ++i;
        while (j < nb && pb[j] == QLatin1Char('0'))
            ++j;
        const int di = i;
        while (i < na && isAsciiDigit(pa[i]))
            ++i;
        const int dj = j;
        while (j < nb && isAsciiDigit(pb[j]))
            ++j;
        // With no leading zeros, a longer run is the larger number, so runs of any length compare
        // without converting to an integer that could overflow.
        if ((i - di) != (j - dj))
            return (i - di) - (j - dj);
        for (int k = 0; k < i - di; ++k) {
            if (pa[di + k] != pb[dj + k])
                return pa[di + k].unicode() - pb[dj + k].unicode();
        }
    }
}

// ---------------------------------------------------------------- walkers

FileWalker::FileWalker(const QString &dname, bool fullpath, int limit, const PathRules &rules)
    : rules(rules), fullpath(fullpath), limit(limit)
{
    // An empty name leaves nothing pending, so next() returns nothing at once. On Unix the folder
    // is kept both as bytes for listing and as text for showing.
    if (!dname.isEmpty()) {
#ifdef Q_OS_UNIX
        pending.push_back({QFile::encodeName(dname), dname});
#else
        pending.push_back({dname, dname});
#endif
    }
}

FileWalker::~FileWalker() = default;
FileWalker::FileWalker(FileWalker &&) noexcept = default;
FileWalker &FileWalker::operator=(FileWalker &&) noexcept = default;

namespace {

// The entries of one folder in the order the system lists them: its files
// (anything that is not a folder) and its sub-folders. A link to a folder is
// neither; a folder that cannot be read lists nothing.
#ifdef Q_OS_UNIX
// A folder deeper than the system's path limit, opened one name at a time.
int openDeepFolder(const QByteArray &path)
{
    // Starts at the root or the working folder and opens each component relative to the last one,
    // closing the parent at each step. A failed step leaves fd negative, and the rest are skipped.
    int fd = ::open(path.startsWith('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray &name : path.split('/')) {
        if (fd < 0 || name.isEmpty() || name == ".")
            continue;
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// readdir's entry types spare a stat call for nearly every entry. Names go
// by their bytes: a folder whose name is not valid UTF-8, or whose path is
// longer than the system takes at once, is still listed, so that no
// document below it goes missing without a word.
void listFolder(const QByteArray &folder, QList<QByteArray> &files, QList<QByteArray> &subFolders)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir && errno == ENAMETOOLONG) {
        const int fd = openDeepFolder(folder);
        dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        // When fdopendir fails the descriptor is still this code's to close; when it succeeds
        // closedir releases it.
        if (!dir && fd >= 0)
            ::close(fd);
    }
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Only "." and ".." are skipped; hidden names are listed.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = entry->d_type;
        struct stat st;
        // Some file systems leave d_type unknown; the entry is then examined without following
        // links, and one that vanished since readdir is dropped.
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // Whatever is neither a link nor a folder (sockets, pipes, devices) counts as a file.
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            subFolders.append(QByteArray(name));
        } else if (type == DT_LNK) {
            // A link that leads to a folder is dropped, neither walked nor listed; a link whose
            // target cannot be examined is listed as a file.
            if (::fstatat(fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
                files.append(QByteArray(name));
        } else {
            files.append(QByteArray(name));
        }
    }
    ::closedir(dir);
}
#else
void listFolder(const QString &folder, QStringList &files, QStringList &subFolders)
{
    // Hidden and system entries are listed too.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            if (!info.isDir())
                files.append(info.fileName());
        } else if (info.isDir()) {
            subFolders.append(info.fileName());
        } else {
            files.append(info.fileName());
        }
    }
}
#endif

} // namespace

// Pops from the back, so the walk is depth-first and takes folders before their sub-folders.
// Sub-folders are pushed in reverse, so the first one listed is popped next. A folder without
// files is passed over, but its sub-folders are already pending.
bool FileWalker::loadNextFolder()
{
    while (!pending.empty()) {
        // The folder is moved out before pop_back destroys its slot.
        const Folder folder = std::move(pending.back());
        pending.pop_back();
        currentFolder = folder.shown;
        currentFiles.clear();
        currentIndex = 0;
#ifdef Q_OS_UNIX
        QList<QByteArray> files, subFolders;
        listFolder(folder.listed, files, subFolders);
        for (const QByteArray &name : qAsConst(files))
            currentFiles.append(QFile::decodeName(name));
        // The listed path is built from the raw bytes so that a name that does not decode can
        // still be opened; only the shown path is decoded.
        for (int k = subFolders.size() - 1; k >= 0; --k)
            pending.push_back({folder.listed + '/' + subFolders.at(k),
                               pathJoin(folder.shown, QFile::decodeName(subFolders.at(k)), rules)});
#else
        QStringList subFolders;
        listFolder(folder.listed, currentFiles, subFolders);
        // the toolkit takes '/' on every system
        const PathRules listRules{rules.backslashSeparates, QLatin1Char('/')};
        for (int k = subFolders.size() - 1; k >= 0; --k)
            pending.push_back({pathJoin(folder.listed, subFolders.at(k), listRules),
                               pathJoin(folder.shown, subFolders.at(k), rules)});
#endif
        if (!currentFiles.isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> FileWalker::next()
{
    // A limit of 0 or less means no limit; produced counts across all folders.
    if (limit > 0 && produced >= limit)
        return std::nullopt;
    if (currentIndex >= currentFiles.size() && !loadNextFolder())
        return std::nullopt;
    ++produced;
    const QString &name = currentFiles.at(currentIndex++);
    // Without fullpath only the bare name is returned, so names from different folders can repeat.
    return fullpath ? pathJoin(currentFolder, name, rules) : name;
}

SubDirWalker::SubDirWalker(const QString &dname, int limit, const PathRules &rules)
    : rules(rules), dname(dname), limit(limit)
{
    // Lists only the folder's own sub-folders, hidden ones included; with an empty name there is
    // no iterator and next() returns nothing.
    if (!dname.isEmpty())
        it = std::make_unique<QDirIterator>(dname, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

SubDirWalker::~SubDirWalker() = default;
SubDirWalker::SubDirWalker(SubDirWalker &&) noexcept = default;
SubDirWalker &SubDirWalker::operator=(SubDirWalker &&) noexcept = default;

std::optional<QString> SubDirWalker::next()
{
    if (!it || (limit > 0 && produced >= limit) || !it->hasNext())
        return std::nullopt;
    it->next();
    ++produced;
    return pathJoin(dname, it->fileName(), rules);
}

// ---------------------------------------------------------------- text handles

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

struct Encoding {
    QTextCodec *codec;
    bool withBom;
};

// Names are normalised only to spot "utf-8-sig" (so "UTF_8_SIG" matches), which means UTF-8 with a
// byte-order mark; other names go to QTextCodec as given. An unknown name throws.
Encoding findEncoding(const QString &name)
{
    const QString n = name.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (n == QLatin1String("utf-8-sig") || n == QLatin1String("utf8-sig"))
        return {QTextCodec::codecForName("UTF-8"), true};
    QTextCodec *codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec)
        throw std::invalid_argument("unknown encoding: " + name.toStdString());
    return {codec, false};
}

QString platformLineEnd()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

// The encoding is checked before the file, so an unknown one throws even for a missing file; an
// empty name or a failed open returns null.
std::unique_ptr<TextHandle> openText(const QString &fname, const QString &encoding,
                                     QIODevice::OpenMode mode)
{
    const Encoding enc = findEncoding(encoding);
    auto file = std::make_unique<QFile>(fname);
    if (fname.isEmpty() || !file->open(mode))
        return nullptr;
    return std::make_unique<TextHandle>(std::move(file), enc.codec, enc.withBom);
}

} // namespace

TextHandle::TextHandle(std::unique_ptr<QFile> file, QTextCodec *codec, bool withBom)
    : lineTerminator(platformLineEnd()), f(std::move(file)), codec(codec), withBom(withBom)
{
    // The byte-order mark is handled here, so the codec neither eats nor makes one.
    decoder.reset(codec->makeDecoder(QTextCodec::IgnoreHeader));
    encoder.reset(codec->makeEncoder(QTextCodec::IgnoreHeader));
}

// A failed write here is only recorded; a caller who needs to know must call flush() first.
TextHandle::~TextHandle()
{
    if (f->isWritable())
        flush();
}

// Reads up to 64 KiB at a time; the decoder keeps its state, so a multi-byte character cut by a
// chunk edge still decodes. Invalid bytes throw.
bool TextHandle::fill()
{
    if (eof)
        return false;
    const QByteArray bytes = f->read(1 << 16);
    if (bytes.isEmpty()) {
        eof = true;
        // a multi-byte sequence cut off by the end of the file
        if (decoder->needsMoreData())
            throw std::runtime_error("invalid text at the end of " + f->fileName().toStdString());
        return false;
    }
    QString text = decoder->toUnicode(bytes);
    if (decoder->hasFailure())
        throw std::runtime_error("invalid text in " + f->fileName().toStdString());
    if (atStart && !text.isEmpty()) {
        atStart = false;
        // The mark is removed only for "utf-8-sig"; with other encodings a leading U+FEFF stays in
        // the text.
        if (withBom && text.front() == QChar(0xFEFF))
            text.remove(0, 1);
    }
    // Consumed characters are dropped before appending, so the buffer holds only unread text and
    // pos goes back to 0.
    if (pos > 0) {
        buffer.remove(0, pos);
        pos = 0;
    }
    buffer.reserve(buffer.size() + text.size());
    // CR LF and a lone CR both become '\n'; lastWasCR outlives the call, so a CR LF split between
    // two reads gives one line end. "a\r\nb\rc" becomes "a\nb\nc".
    for (const QChar c : qAsConst(text)) {
        if (c == QLatin1Char('\n') && lastWasCR) {
            lastWasCR = false;
            continue;
        }
        lastWasCR = c == QLatin1Char('\r');
        buffer.append(lastWasCR ? QChar(QLatin1Char('\n')) : c);
    }
    return true;
}

std::optional<QString> TextHandle::readLine()
{
    // searched is counted from pos, so it stays valid when fill() compacts the buffer and moves
    // pos to 0.
    int searched = 0; // characters after pos known to hold no line feed
    for (;;) {
        const int nl = buffer.indexOf(QLatin1Char('\n'), pos + searched);
        if (nl >= 0) {
            // The returned line keeps its '\n'.
            QString line = buffer.mid(pos, nl + 1 - pos);
            pos = nl + 1;
            return line;
        }
        searched = buffer.size() - pos;
        if (!fill())
            break;
    }
    // A last line without a line end is returned as it is; nothing is returned only once every
    // character has been handed out.
    if (pos >= buffer.size())
        return std::nullopt;
    QString rest = buffer.mid(pos);
    pos = buffer.size();
    return rest;
}

QString TextHandle::readAll()
{
    while (fill()) {
    }
    QString rest = buffer.mid(pos);
    pos = buffer.size();
    return rest;
}

// The byte-order mark goes out once, before the first text. A short write is not thrown but
// remembered for flush().
void TextHandle::write(const QString &text)
{
    QByteArray bytes;
    if (!wroteAny && withBom)
        bytes = utf8Bom;
    wroteAny = true;
    if (lineTerminator == QLatin1String("\n")) {
        bytes += encoder->fromUnicode(text);
    } else {
        QString translated = text;
        translated.replace(QLatin1Char('\n'), lineTerminator);
        bytes += encoder->fromUnicode(translated);
    }
    if (f->write(bytes) != bytes.size())
        writeFailed = true;
}

// False if this flush or any earlier write failed.
bool TextHandle::flush()
{
    if (!f->flush())
        writeFailed = true;
    return !writeFailed;
}

ChunkSequence::ChunkSequence(TextHandle *handle, int sliceSize)
    : handle(handle), sliceSize(sliceSize)
{
}

// The do-while always reads at least once, so a slice size of 0 or less gives one line per chunk.
// With 5 lines and a slice size of 2 the chunks hold 2, 2 and 1 lines, then nothing.
std::optional<QString> ChunkSequence::next()
{
    if (!handle)
        return std::nullopt;
    QString chunk;
    int lines = 0;
    do {
        std::optional<QString> line = handle->readLine();
        if (!line) {
            // Clearing the handle makes every later call return nothing without reading again.
            handle = nullptr; // the sequence ends when a read returns no line
            break;
        }
        chunk += *line;
        ++lines;
    } while (lines < sliceSize);
    if (lines == 0)
        return std::nullopt;
    return chunk;
}

// ---------------------------------------------------------------- FileIO

FileIO::FileIO(const QVariant &) {}
FileIO::~FileIO() = default;

// Each key is computed once, not at every comparison. Sorting indices with stable_sort keeps
// strings with equal keys, such as "A" and "a", in input order, and the originals are returned
// with their case.
QStringList FileIO::natural_sort(const QStringList &mylist)
{
    const int n = mylist.size();
    std::vector<QString> keys;
    keys.reserve(n);
    for (const QString &s : mylist)
        keys.push_back(naturalSortKey(s));
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return naturalCompareLowered(keys[a], keys[b]) < 0;
    });
    QStringList sorted;
    sorted.reserve(n);
    for (int i : order)
        sorted.append(mylist.at(i));
    return sorted;
}

// Keeps the first of each duplicate, in input order; comparison is exact and case-sensitive.
QStringList FileIO::getUniqueEntries(const QStringList &seq)
{
    QSet<QString> seen;
    seen.reserve(seq.size());
    QStringList unique;
    unique.reserve(seq.size());
    for (const QString &s : seq) {
        if (seen.contains(s))
            continue;
        seen.insert(s);
        unique.append(s);
    }
    return unique;
}

FileWalker FileIO::walkFilePaths(const QString &dname, int fullpath, int limit) const
{
    // Only 1 asks for full paths; any other value gives bare names.
    return FileWalker(dname, fullpath == 1, limit);
}

SubDirWalker FileIO::get_sub_dirs(const QString &dname, int, int limit) const
{
    // The second argument is ignored.
    return SubDirWalker(dname, limit);
}

QString FileIO::getBasePath(const QString &path) { return pathFolder(path); }
QString FileIO::getFileNameOnly(const QString &path) { return pathFileName(path); }
QString FileIO::getFileNameOnlyNoExt(const QString &path) { return pathStem(path); }

std::unique_ptr<TextHandle> FileIO::getFileHandle(const QString &fname)
{
    return getReadFileHandle(fname);
}

// The bool argument is ignored.
std::unique_ptr<TextHandle> FileIO::getReadFileHandle(const QString &fname, const QString &encoding,
                                                      bool)
{
    return openText(fname, encoding, QIODevice::ReadOnly);
}

std::unique_ptr<TextHandle> FileIO::getWriteFileHandle(const QString &fname, const QString &encoding,
                                                       bool)
{
    // An existing file is emptied on opening.
    return openText(fname, encoding, QIODevice::WriteOnly | QIODevice::Truncate);
}

ChunkSequence FileIO::yieldFileChunks(TextHandle *fh, int sliceSize)
{
    return ChunkSequence(fh, sliceSize);
}

std::optional<ChunkSequence> FileIO::genFileChunks(const QString &path, int sliceSize)
{
    // The handle is owned by the member fh, and the returned sequence reads through it; a later
    // call replaces and so closes the earlier handle.
    fh = getFileHandle(path);
    if (!fh)
        return std::nullopt;
    return yieldFileChunks(fh.get(), sliceSize);
}
