#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDirIterator;
class QFile;
class QTextCodec;
class QTextDecoder;
class QTextEncoder;

// How one operating system splits paths: on Windows both '/' and '\\' separate
// components and '\\' joins them; elsewhere only '/'. Every path rule takes the
// rules as an argument so that each system's behaviour can be tested anywhere.
struct PathRules {
    bool backslashSeparates = false;
    QChar joinSeparator = QLatin1Char('/');

    static PathRules posix() { return {false, QLatin1Char('/')}; }
    static PathRules windows() { return {true, QLatin1Char('\\')}; }
    static PathRules native()
    {
#ifdef Q_OS_WIN
        return windows();
#else
        return posix();
#endif
    }
    bool isSeparator(QChar c) const
    {
        return c == QLatin1Char('/') || (backslashSeparates && c == QLatin1Char('\\'));
    }
};

// The text after the last separator ("" when the path ends with one).
QString pathFileName(const QString &path, const PathRules &rules = PathRules::native());
// The text before the last separator; "" for a bare name; the root stays a root.
QString pathFolder(const QString &path, const PathRules &rules = PathRules::native());
// The file name's extension with its dot: from the last dot on, provided some
// character other than a dot comes before it (a.b.pdf -> .pdf; .pdf and ..pdf -> "").
QString pathExtension(const QString &path, const PathRules &rules = PathRules::native());
// Whether the extension is exactly (case counts) one of the given ones.
bool pathHasExtension(const QString &path, const QStringList &extensions,
                      const PathRules &rules = PathRules::native());
// The file name without its extension.
QString pathStem(const QString &path, const PathRules &rules = PathRules::native());
// The last component, a trailing separator ignored ("C:/docs/" -> "docs");
// "" for an empty path or a root (a drive, a share such as \\server\share).
QString pathDisplayName(const QString &path, const PathRules &rules = PathRules::native());
// folder + separator + name; the separator is left out when folder already ends
// with one, and an empty name gives the folder followed by a separator.
QString pathJoin(const QString &folder, const QString &name,
                 const PathRules &rules = PathRules::native());

// Natural order: digit runs compare by value (any length), the text between
// them by code point after full Unicode lower-casing. Returns <0, 0 or >0.
// Both arguments must already be lower-cased (see naturalSortKey).
int naturalCompareLowered(const QString &a, const QString &b);
QString naturalSortKey(const QString &s);

// A lazy sequence of paths: each next() produces one more, or nothing at the end.
class PathSequence {
public:
    virtual ~PathSequence() = default;
    virtual std::optional<QString> next() = 0;
};

// Every file below a folder, top-down: a folder's files (in the order the system
// lists them) before its sub-folders, depth first. Links to folders are not
// followed and unreadable folders are skipped.
class FileWalker : public PathSequence {
public:
    FileWalker(const QString &dname, bool fullpath, int limit,
               const PathRules &rules = PathRules::native());
    ~FileWalker() override;
    FileWalker(FileWalker &&) noexcept;
    FileWalker &operator=(FileWalker &&) noexcept;

    std::optional<QString> next() override;

private:
    bool loadNextFolder();

    PathRules rules;
    bool fullpath;
    int limit;
    int produced = 0;
    // A folder as the system lists it (its bytes on Unix, '/' joins
    // everywhere) and as it is produced (the rules' separator joins).
    struct Folder {
#ifdef Q_OS_UNIX
        QByteArray listed;
#else
        QString listed;
#endif
        QString shown;
    };
    // folders still to list, the next one last
    std::vector<Folder> pending;
    // the files of the folder being produced
    QString currentFolder;
    QStringList currentFiles;
    int currentIndex = 0;
};

// The folders directly inside a folder (links to folders included), joined to it.
class SubDirWalker : public PathSequence {
public:
    SubDirWalker(const QString &dname, int limit, const PathRules &rules = PathRules::native());
    ~SubDirWalker() override;
    SubDirWalker(SubDirWalker &&) noexcept;
    SubDirWalker &operator=(SubDirWalker &&) noexcept;

    std::optional<QString> next() override;

private:
    PathRules rules;
    QString dname;
    int limit;
    int produced = 0;
    std::unique_ptr<QDirIterator> it;
};

// An open text file. Reading decodes the whole stream and turns CR LF, CR and
// LF into one line feed; writing puts each line feed out as the platform's line
// end. With "utf-8-sig" (the default) a leading byte-order mark is skipped on
// reading and written before the first text on writing. Text that is invalid
// in the encoding throws std::runtime_error when it is met.
class TextHandle {
public:
    TextHandle(std::unique_ptr<QFile> file, QTextCodec *codec, bool withBom);
    ~TextHandle();
    TextHandle(const TextHandle &) = delete;
    TextHandle &operator=(const TextHandle &) = delete;

    // The next line with its line feed (none after a last line without one);
    // nothing at the end of the file.
    std::optional<QString> readLine();
    QString readAll();
    void write(const QString &text);
    // false when the system refused a write so far or refuses the flush.
    bool flush();
    QFile &file() { return *f; }

    // The line end written for each line feed.
    QString lineTerminator;

private:
    bool fill();

    std::unique_ptr<QFile> f;
    QTextCodec *codec;
    bool withBom;
    std::unique_ptr<QTextDecoder> decoder;
    std::unique_ptr<QTextEncoder> encoder;
    QString buffer;
    int pos = 0;
    bool atStart = true;
    bool lastWasCR = false;
    bool eof = false;
    bool wroteAny = false;
    bool writeFailed = false;
};

// The chunks of an open text file: each is the next sliceSize lines joined,
// every line with its line feed.
class ChunkSequence {
public:
    ChunkSequence(TextHandle *handle, int sliceSize);
    std::optional<QString> next();

private:
    TextHandle *handle;
    int sliceSize;
};

// Stateless helpers for paths and text files.
class FileIO {
public:
    explicit FileIO(const QVariant &ignored = QVariant());
    ~FileIO();

    // A new list in natural order; stable for strings with equal keys.
    static QStringList natural_sort(const QStringList &mylist);
    // First occurrences in order, compared as exact strings.
    static QStringList getUniqueEntries(const QStringList &seq);

    FileWalker walkFilePaths(const QString &dname = QString(), int fullpath = 1,
                             int limit = -1) const;
    SubDirWalker get_sub_dirs(const QString &dname = QString(), int fullpath = 1,
                              int limit = -1) const;

    static QString getBasePath(const QString &path);
    static QString getFileNameOnly(const QString &path);
    static QString getFileNameOnlyNoExt(const QString &path);

    // Empty when the system refuses to open the file. An encoding name that
    // the toolkit does not know throws std::invalid_argument.
    static std::unique_ptr<TextHandle> getFileHandle(const QString &fname);
    static std::unique_ptr<TextHandle> getReadFileHandle(const QString &fname,
                                                         const QString &encoding = QStringLiteral("utf-8-sig"),
                                                         bool encodingFinder = false);
    static std::unique_ptr<TextHandle> getWriteFileHandle(const QString &fname,
                                                          const QString &encoding = QStringLiteral("utf-8-sig"),
                                                          bool encodingFinder = false);

    static ChunkSequence yieldFileChunks(TextHandle *fh, int sliceSize);
    // Opens the file into fh; empty when it cannot be opened.
    std::optional<ChunkSequence> genFileChunks(const QString &path, int sliceSize);

    std::unique_ptr<TextHandle> fh;
};
