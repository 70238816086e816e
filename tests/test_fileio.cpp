/*
 * Checks FileIO's helpers: natural sorting and de-duplication of name lists, path splitting and
 * joining under POSIX and Windows rules, folder walks that yield paths one at a time, and text
 * handles that read lines, chunks and whole files or write them in a given encoding. Every test
 * writes its files under the one QTemporaryDir with writeBytes, pulls the sequence under test into
 * a list with drain, and compares. Where the walk's order is not the point, both sides go through
 * sortedCopy. Data slots fill QTest tables that the matching slot reads with QFETCH.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "helper_FileIO.h"

namespace {

// Creates the parent folders first; a failed open makes QVERIFY2 fail the test and return from
// this helper only, so the caller goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Returns a marker instead of failing, so a comparison against it shows the problem in its
// message.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Calls next() until it yields nothing, consuming the sequence; a walker passed by reference is
// left exhausted.
QStringList drain(PathSequence &seq)
{
    QStringList out;
    while (std::optional<QString> p = seq.next())
        out.append(*p);
    return out;
}

// Lets a temporary, such as FileIO().walkFilePaths(root), be drained in one call; inside, seq is
// an lvalue and goes to the overload above.
QStringList drain(PathSequence &&seq) { return drain(seq); }

// Taken by value so the caller's list keeps its order; used where only the set of entries is
// checked.
QStringList sortedCopy(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void naturalSort_data();
    void naturalSort();
    void uniqueEntries_data();
    void uniqueEntries();
    void pathRules_data();
    void pathRules();
    void hasExtension_data();
    void hasExtension();
    void join_data();
    void join();
    void nameHelpers_data();
    void nameHelpers();

    void walkLimit_data();
    void walkLimit();
    void walkOrderIsTopDownFilesFirst();
    void walkIsLazy();
    void walkLinks();
    void walkBareNamesAndNothingCases();
    void walkSkipsUnreadableFolder();
    void walkJoinsWithWindowsSeparator();
    void subDirs();

    void readHandle_data();
    void readHandle();
    void refusals_data();
    void refusals();
    void writeHandle();
    void encodingErrorsReachCaller();
    void chunks_data();
    void chunks();
    void genFileChunks();

private:
    // Shared by every slot; each walk test uses its own subfolder, and the file tests reuse fixed
    // names, overwriting them.
    QTemporaryDir tmp;
};

void TestFileIO::naturalSort_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    // Forty-digit runs are past any 64-bit integer, so numbers must be compared as digit strings:
    // d40a and d40b differ only in the last digit, and d39 has one digit fewer.
    const QString d40a = QStringLiteral("1234567890123456789012345678901234567890");
    const QString d40b = QStringLiteral("1234567890123456789012345678901234567891");
    const QString d39 = QStringLiteral("999999999999999999999999999999999999999");

    QTest::newRow("file2 before file10") << QStringList{"file10", "file2"} << QStringList{"file2", "file10"};
    QTest::newRow("case folded") << QStringList{"img12.png", "img2.png", "IMG1.png"}
                                 << QStringList{"IMG1.png", "img2.png", "img12.png"};
    // Equal after case folding, so both rows keep input order: the sort is stable.
    QTest::newRow("File2 file2 keep order") << QStringList{"file2", "File2"} << QStringList{"file2", "File2"};
    QTest::newRow("File2 file2 keep order 2") << QStringList{"File2", "file2"} << QStringList{"File2", "file2"};
    // "a" is a prefix of "a1"; the shorter key sorts first.
    QTest::newRow("shorter key first") << QStringList{"a1", "a"} << QStringList{"a", "a1"};
    // 01 and 1 have the same value, so input order decides, both ways.
    QTest::newRow("x01 x1 stable") << QStringList{"x01", "x1"} << QStringList{"x01", "x1"};
    QTest::newRow("x1 x01 stable") << QStringList{"x1", "x01"} << QStringList{"x1", "x01"};
    // a shared start that ends inside a digit run must not split the run
    QTest::newRow("shared start inside a number") << QStringList{"x100", "x19"} << QStringList{"x19", "x100"};
    // Equal up to "a10b", then the runs 10 and 2 compare by value.
    QTest::newRow("shared start up to a later number") << QStringList{"a10b10", "a10b2"}
                                                       << QStringList{"a10b2", "a10b10"};
    // Leading zeros are dropped for the value: 010 is ten, above 9.
    QTest::newRow("leading zeros by value") << QStringList{"x010", "x9"} << QStringList{"x9", "x010"};
    QTest::newRow("Emile emile stable") << QStringList{"Émile", "émile"} << QStringList{"Émile", "émile"};
    QTest::newRow("emile Emile stable") << QStringList{"émile", "Émile"} << QStringList{"émile", "Émile"};
    // Lower-casing beyond A-Z: É must become é before comparing.
    QTest::newRow("full lower-case mapping") << QStringList{"Éz", "éa"} << QStringList{"éa", "Éz"};
    QTest::newRow("40 digit runs by value")
        << QStringList{"n" + d40b, "n" + d40a, "n" + d39}
        << QStringList{"n" + d39, "n" + d40a, "n" + d40b};
    // With its zeros stripped, the second run has 39 digits, so it sorts before the 40-digit one.
    QTest::newRow("40 digits with leading zeros")
        << QStringList{"n" + d40a, "n000" + d39}
        << QStringList{"n000" + d39, "n" + d40a};
    // Where a digit run meets a text piece, the digits go first, whether at the start or after a
    // shared "a".
    QTest::newRow("number piece before text piece") << QStringList{"a", "1"} << QStringList{"1", "a"};
    QTest::newRow("text piece ends before digits") << QStringList{"ab", "a1"} << QStringList{"a1", "ab"};
    // By code point: U+FF01 sorts before U+1F600, though its UTF-16 unit is larger.
    QTest::newRow("code point, not UTF-16 unit")
        << QStringList{QString::fromUtf8("a\xF0\x9F\x98\x80"), QString::fromUtf8("a\xEF\xBC\x81")}
        << QStringList{QString::fromUtf8("a\xEF\xBC\x81"), QString::fromUtf8("a\xF0\x9F\x98\x80")};
    // The whole path is one key: the folder part decides before the file name.
    QTest::newRow("paths") << QStringList{"b/file10.pdf", "b/file2.pdf", "a/Z.pdf"}
                           << QStringList{"a/Z.pdf", "b/file2.pdf", "b/file10.pdf"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
    // The empty string sorts before any other.
    QTest::newRow("empty string first") << QStringList{"a", ""} << QStringList{"", "a"};
}

void TestFileIO::naturalSort()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    QCOMPARE(FileIO::natural_sort(input), expected);
}

void TestFileIO::uniqueEntries_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    // Duplicates are dropped, and the first occurrence of each string keeps its place.
    QTest::newRow("repeat dropped") << QStringList{"text_1.txt", "text_2.txt", "text_1.txt"}
                                    << QStringList{"text_1.txt", "text_2.txt"};
    // Strings are compared exactly, with no case folding and no path normalising, so "A.pdf" and
    // "./a.pdf" stay.
    QTest::newRow("exact strings") << QStringList{"a.pdf", "A.pdf", "a.pdf", "./a.pdf"}
                                   << QStringList{"a.pdf", "A.pdf", "./a.pdf"};
    QTest::newRow("order of first occurrences") << QStringList{"c", "b", "c", "a", "b"}
                                                << QStringList{"c", "b", "a"};
    // The empty string is an entry like any other, kept once.
    QTest::newRow("empty string kept once") << QStringList{"", "x", ""} << QStringList{"", "x"};
}

void TestFileIO::uniqueEntries()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    QCOMPARE(FileIO::getUniqueEntries(input), expected);
}

void TestFileIO::pathRules_data()
{
    // Each row checks five helpers on one path under the rules its windows column picks.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("display");

    QTest::newRow("a.b.pdf") << "/d/a.b.pdf" << false << "a.b.pdf" << "/d" << ".pdf" << "a.b" << "a.b.pdf";
    // A leading dot does not start an extension: ".pdf" and "..pdf" have none, and the stem is the
    // whole name.
    QTest::newRow(".pdf") << "/d/.pdf" << false << ".pdf" << "/d" << "" << ".pdf" << ".pdf";
    QTest::newRow("..pdf") << "/d/..pdf" << false << "..pdf" << "/d" << "" << "..pdf" << "..pdf";
    QTest::newRow("no dot") << "/d/README" << false << "README" << "/d" << "" << "README" << "README";
    QTest::newRow("dot in folder only") << "/d.x/README" << false << "README" << "/d.x" << "" << "README"
                                        << "README";
    // A trailing dot is an extension of its own, ".", leaving the stem "a".
    QTest::newRow("trailing dot") << "a." << false << "a." << "" << "." << "a" << "a.";
    QTest::newRow("bare name") << "a.pdf" << false << "a.pdf" << "" << ".pdf" << "a" << "a.pdf";
    QTest::newRow("root file") << "/a.pdf" << false << "a.pdf" << "/" << ".pdf" << "a" << "a.pdf";
    // Doubled separators count as one: the folder is "a", not "a/".
    QTest::newRow("doubled separator") << "a//b.pdf" << false << "b.pdf" << "a" << ".pdf" << "b" << "b.pdf";
    // A trailing separator makes the name empty; the folder drops the separator, and the display
    // name falls back to the last folder, "sub".
    QTest::newRow("folder entry") << "/docs/sub/" << false << "" << "/docs/sub" << "" << "" << "sub";
    QTest::newRow("empty") << "" << false << "" << "" << "" << "" << "";
    // The root keeps its separator as its folder and has no display name.
    QTest::newRow("root") << "/" << false << "" << "/" << "" << "" << "";
    // Under POSIX a backslash is an ordinary character, so everything after "C:/" is one name.
    QTest::newRow("backslash is a name on posix") << "C:/docs\\sub\\a.pdf" << false << "docs\\sub\\a.pdf"
                                                  << "C:" << ".pdf" << "docs\\sub\\a" << "docs\\sub\\a.pdf";
    // Under Windows both separators split, while the folder keeps them as written.
    QTest::newRow("win mixed separators") << "C:/docs\\sub\\a.pdf" << true << "a.pdf" << "C:/docs\\sub"
                                          << ".pdf" << "a" << "a.pdf";
    QTest::newRow("win folder with slash") << "C:/docs/" << true << "" << "C:/docs" << "" << "" << "docs";
    // Drive roots, bare drives and share roots are folders with no name, and keep a trailing
    // separator if one is written.
    QTest::newRow("win drive root") << "C:\\" << true << "" << "C:\\" << "" << "" << "";
    QTest::newRow("win bare drive") << "C:" << true << "" << "C:" << "" << "" << "";
    QTest::newRow("win file at drive root") << "C:\\a.pdf" << true << "a.pdf" << "C:\\" << ".pdf" << "a"
                                            << "a.pdf";
    // "C:a.pdf" is relative to the drive, so the drive alone is its folder.
    QTest::newRow("win drive relative") << "C:a.pdf" << true << "a.pdf" << "C:" << ".pdf" << "a" << "a.pdf";
    QTest::newRow("win share root") << "\\\\server\\share" << true << "" << "\\\\server\\share" << "" << ""
                                    << "";
    QTest::newRow("win share root slash") << "\\\\server\\share\\" << true << "" << "\\\\server\\share\\"
                                          << "" << "" << "";
    // A file on a share has the share root, with its separator, as its folder.
    QTest::newRow("win file on share") << "\\\\server\\share\\r.docx" << true << "r.docx"
                                       << "\\\\server\\share\\" << ".docx" << "r" << "r.docx";
    QTest::newRow("win .pdf") << "C:\\d\\.pdf" << true << ".pdf" << "C:\\d" << "" << ".pdf" << ".pdf";
}

void TestFileIO::pathRules()
{
    QFETCH(QString, path);
    QFETCH(bool, windows);
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QFETCH(QString, extension);
    QFETCH(QString, stem);
    QFETCH(QString, display);
    // The same path can thus be checked under both rule sets, as the backslash rows do.
    const PathRules rules = windows ? PathRules::windows() : PathRules::posix();
    QCOMPARE(pathFileName(path, rules), fileName);
    QCOMPARE(pathFolder(path, rules), folder);
    QCOMPARE(pathExtension(path, rules), extension);
    QCOMPARE(pathStem(path, rules), stem);
    QCOMPARE(pathDisplayName(path, rules), display);
}

void TestFileIO::hasExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("expected");
    // Only the last dot of the file name counts, with exact case; a leading-dot name has no
    // extension, and a dot in a folder name does not count.
    QTest::newRow("b.pdf") << "/d/b.pdf" << false << true;
    QTest::newRow("exact case only") << "/d/d.PDF" << false << false;
    QTest::newRow("other type") << "/d/e.odt" << false << false;
    QTest::newRow("dot file") << "/d/.pdf" << false << false;
    QTest::newRow("dots only before") << "/d/..pdf" << false << false;
    QTest::newRow("last dot counts") << "/d/a.pdf.bak" << false << false;
    QTest::newRow("dot in folder") << "/d.pdf/README" << false << false;
    QTest::newRow("windows folder dot") << "C:\\d.pdf\\README" << true << false;
    QTest::newRow("windows mixed") << "C:/docs\\sub\\a.docx" << true << true;
}

void TestFileIO::hasExtension()
{
    QFETCH(QString, path);
    QFETCH(bool, windows);
    QFETCH(bool, expected);
    const PathRules rules = windows ? PathRules::windows() : PathRules::posix();
    QCOMPARE(pathHasExtension(path, {".txt", ".docx", ".pdf"}, rules), expected);
}

void TestFileIO::join_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("expected");
    QTest::newRow("posix") << "/d" << "a.txt" << false << "/d/a.txt";
    // A separator is added only when the folder does not already end in one.
    QTest::newRow("posix ends with separator") << "/d/" << "a.txt" << false << "/d/a.txt";
    // An empty name still gets its separator, making a folder path.
    QTest::newRow("empty name ends with separator") << "/d" << "" << false << "/d/";
    // Windows rules join with a backslash even after forward slashes, but a folder ending in "/"
    // gets none added.
    QTest::newRow("windows after forward slashes") << "C:/docs" << "sub" << true << "C:/docs\\sub";
    QTest::newRow("windows after slash") << "C:/docs/" << "sub" << true << "C:/docs/sub";
    QTest::newRow("windows empty name") << "C:\\app" << "" << true << "C:\\app\\";
}

void TestFileIO::join()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, windows);
    QFETCH(QString, expected);
    QCOMPARE(pathJoin(folder, name, windows ? PathRules::windows() : PathRules::posix()), expected);
}

void TestFileIO::nameHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("nameOnly");
    QTest::addColumn<QString>("noExt");
    // For these plain POSIX paths, the values match the pathRules rows: leading-dot names keep
    // their whole name as stem, and a bare name has an empty base.
    QTest::newRow("a.b.pdf") << "/x/y/a.b.pdf" << "/x/y" << "a.b.pdf" << "a.b";
    QTest::newRow(".pdf") << "/x/.pdf" << "/x" << ".pdf" << ".pdf";
    QTest::newRow("..pdf") << "/x/..pdf" << "/x" << "..pdf" << "..pdf";
    QTest::newRow("report.docx") << "report.docx" << "" << "report.docx" << "report";
}

void TestFileIO::nameHelpers()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, nameOnly);
    QFETCH(QString, noExt);
    QCOMPARE(FileIO::getBasePath(path), base);
    QCOMPARE(FileIO::getFileNameOnly(path), nameOnly);
    QCOMPARE(FileIO::getFileNameOnlyNoExt(path), noExt);
}

void TestFileIO::walkLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expected");
    QTest::newRow("limit 3 of 10") << 3 << 3;
    QTest::newRow("no limit") << -1 << 10;
    // A limit of zero or below means no limit; 7 is reached after the four top-level files, inside
    // a sub-folder.
    QTest::newRow("limit 0 means none") << 0 << 10;
    QTest::newRow("limit above count") << 25 << 10;
    QTest::newRow("limit reached in sub-folder") << 7 << 7;
}

void TestFileIO::walkLimit()
{
    QFETCH(int, limit);
    QFETCH(int, expected);
    // Rows share this folder and rewrite the same ten files: four at the top and three each in s0
    // and s1.
    const QString root = tmp.filePath("limit");
    for (int i = 0; i < 4; ++i)
        writeBytes(root + QStringLiteral("/f%1.txt").arg(i), "x");
    for (int i = 0; i < 6; ++i)
        writeBytes(root + QStringLiteral("/s%1/g%2.txt").arg(i % 2).arg(i), "x");

    const QStringList all = drain(FileIO().walkFilePaths(root));
    QCOMPARE(all.size(), 10);
    // The second argument 1 gives full paths, as 0 gives bare names in
    // walkBareNamesAndNothingCases; the third is the limit.
    const QStringList got = drain(FileIO().walkFilePaths(root, 1, limit));
    QCOMPARE(got.size(), expected);
    // a limited walk is the start of the full walk
    QCOMPARE(got, all.mid(0, expected));
    QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), expected);
}

void TestFileIO::walkOrderIsTopDownFilesFirst()
{
    const QString root = tmp.filePath("order");
    writeBytes(root + "/a1.txt", "x");
    writeBytes(root + "/a2.txt", "x");
    writeBytes(root + "/m/b1.txt", "x");
    writeBytes(root + "/m/deep/c1.txt", "x");
    writeBytes(root + "/m/deep/c2.txt", "x");
    writeBytes(root + "/m/zz.txt", "x");
    writeBytes(root + "/n/d1.txt", "x");
    // The hidden folder and file are walked like any other.
    writeBytes(root + "/.hidden/h.txt", "x");
    writeBytes(root + "/.h.txt", "x");

    const QStringList got = drain(FileIO().walkFilePaths(root));
    const QStringList expectedSet{root + "/a1.txt", root + "/a2.txt", root + "/.h.txt",
                                  root + "/m/b1.txt", root + "/m/zz.txt", root + "/m/deep/c1.txt",
                                  root + "/m/deep/c2.txt", root + "/n/d1.txt", root + "/.hidden/h.txt"};
    // The set is checked sorted; the order rules are checked below through the folder of each
    // path.
    QCOMPARE(sortedCopy(got), sortedCopy(expectedSet));

    // The folder's own files come first; each sub-folder's files before its
    // own sub-folders; every sub-tree is produced in one piece.
    auto group = [&root](const QString &p) {
        // The path relative to root without its file name: "" for the root's own files, "m/deep"
        // for c1.txt.
        const QString rel = p.mid(root.size() + 1);
        return rel.section('/', 0, -2);
    };
    QStringList groups;
    for (const QString &p : got) {
        const QString g = group(p);
        // A new folder begins whenever the group changes; if it was seen before, its files came in
        // two pieces.
        if (groups.isEmpty() || groups.last() != g) {
            QVERIFY2(!groups.contains(g), qPrintable("folder produced in two pieces: " + g));
            groups.append(g);
        }
    }
    // The root's own files come before any sub-folder's.
    QCOMPARE(groups.first(), QString());
    // m/deep directly follows m: a sub-folder is walked before the next sibling of its parent.
    QVERIFY(groups.indexOf("m") + 1 == groups.indexOf("m/deep"));
}

void TestFileIO::walkIsLazy()
{
    const QString root = tmp.filePath("lazy");
    writeBytes(root + "/a.txt", "x");
    writeBytes(root + "/sub/b.txt", "x");
    FileWalker walker = FileIO().walkFilePaths(root);
    // Only the root has been listed when the first path comes; c.txt, added afterwards, is still
    // found.
    QCOMPARE(walker.next(), std::optional<QString>(root + "/a.txt"));
    // The sub-folder is listed only when the walk reaches it.
    writeBytes(root + "/sub/c.txt", "x");
    const QStringList rest = drain(walker);
    QCOMPARE(sortedCopy(rest), QStringList({root + "/sub/b.txt", root + "/sub/c.txt"}));
    QCOMPARE(walker.next(), std::nullopt);
}

void TestFileIO::walkLinks()
{
    const QString root = tmp.filePath("links");
    const QString outside = tmp.filePath("links-target");
    writeBytes(outside + "/inside.txt", "x");
    writeBytes(root + "/real.txt", "x");
    QVERIFY(QFile::link(outside, root + "/dirlink"));
    QVERIFY(QFile::link(root + "/real.txt", root + "/filelink.txt"));
    QVERIFY(QFile::link(root + "/missing", root + "/broken"));
    // A loop back to the root would never end if links were followed.
    QVERIFY(QFile::link(root, root + "/loop"));

    // Links to folders, one outside the root and one back to it, are not entered; links to files
    // and a dangling link are listed as files.
    const QStringList got = drain(FileIO().walkFilePaths(root));
    QCOMPARE(sortedCopy(got),
             sortedCopy({root + "/real.txt", root + "/filelink.txt", root + "/broken"}));
}

void TestFileIO::walkBareNamesAndNothingCases()
{
    const QString root = tmp.filePath("bare");
    writeBytes(root + "/a.txt", "x");
    writeBytes(root + "/s/b.txt", "x");
    // With 0 as the second argument only bare names are produced, even for the sub-folder's file.
    QCOMPARE(sortedCopy(drain(FileIO().walkFilePaths(root, 0))), QStringList({"a.txt", "b.txt"}));
    // A missing folder, a file in place of the folder and no folder at all each give an empty
    // walk.
    QCOMPARE(drain(FileIO().walkFilePaths(tmp.filePath("no-such-folder"))), QStringList());
    QCOMPARE(drain(FileIO().walkFilePaths(root + "/a.txt")), QStringList());
    QCOMPARE(drain(FileIO().walkFilePaths()), QStringList());
    // trailing separator: no doubled separator
    QCOMPARE(drain(FileIO().walkFilePaths(root + "/s/")), QStringList({root + "/s/b.txt"}));
}

void TestFileIO::walkSkipsUnreadableFolder()
{
    const QString root = tmp.filePath("unreadable");
    writeBytes(root + "/a.txt", "x");
    writeBytes(root + "/locked/secret.txt", "x");
    writeBytes(root + "/open/b.txt", "x");
    // All permissions are removed; if the folder can still be listed, the test cannot show
    // anything and is skipped, after the rights are restored.
    QFile::setPermissions(root + "/locked", QFileDevice::Permissions());
    if (QDir(root + "/locked").entryList(QDir::Files).size() > 0) {
        QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner);
        QSKIP("running with rights that read any folder");
    }
    const QStringList got = drain(FileIO().walkFilePaths(root));
    // Rights come back before checking, so a failed comparison still leaves a folder the temporary
    // directory can delete.
    QFile::setPermissions(root + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The unreadable folder is passed over silently; its siblings are still walked.
    QCOMPARE(sortedCopy(got), sortedCopy({root + "/a.txt", root + "/open/b.txt"}));
}

void TestFileIO::walkJoinsWithWindowsSeparator()
{
    const QString root = tmp.filePath("docs");
    writeBytes(root + "/sub/a.docx", "x");
    writeBytes(root + "/sub/inner/b.pdf", "x");
    // Built directly with root, true, no limit and Windows rules; each piece added to root is
    // joined with a backslash, while root keeps its forward slashes.
    FileWalker walker(root, true, -1, PathRules::windows());
    QCOMPARE(sortedCopy(drain(walker)),
             sortedCopy({root + "\\sub\\a.docx", root + "\\sub\\inner\\b.pdf"}));
}

void TestFileIO::subDirs()
{
    const QString root = tmp.filePath("subdirs");
    writeBytes(root + "/one/x.txt", "x");
    writeBytes(root + "/two/y.txt", "x");
    writeBytes(root + "/file.txt", "x");
    QVERIFY(QFile::link(root + "/one", root + "/link"));
    // Only folders are listed, including a link to one, which walkFilePaths does not enter; files
    // are left out.
    QCOMPARE(sortedCopy(drain(FileIO().get_sub_dirs(root))),
             sortedCopy({root + "/one", root + "/two", root + "/link"}));
    // Same argument order as the walk: the last argument limits the count.
    QCOMPARE(drain(FileIO().get_sub_dirs(root, 1, 2)).size(), 2);
    QCOMPARE(drain(FileIO().get_sub_dirs(tmp.filePath("no-such"))), QStringList());
    QCOMPARE(drain(FileIO().get_sub_dirs()), QStringList());
}

void TestFileIO::readHandle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // Each line keeps its line feed; a last line without one comes without it.
    QTest::newRow("plain") << QByteArray("a\nb\n") << QStringList{"a\n", "b\n"};
    QTest::newRow("no final line feed") << QByteArray("a\nb") << QStringList{"a\n", "b"};
    // A byte-order mark is dropped only at the very start; one later in the text is kept as a
    // character.
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBFhi\n") << QStringList{"hi\n"};
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("later FEFF kept") << QByteArray("x\xEF\xBB\xBF\n") << QStringList{QString::fromUtf8("x\xEF\xBB\xBF\n")};
    // CR LF and a lone CR both become a line feed; in CR CR LF the first CR ends a line and the CR
    // LF ends the next, empty one.
    QTest::newRow("CR LF, CR and LF") << QByteArray("a\r\nb\rc\nd") << QStringList{"a\n", "b\n", "c\n", "d"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a\n", "\n", "b"};
    QTest::newRow("empty lines") << QByteArray("\n\n") << QStringList{"\n", "\n"};
    QTest::newRow("UTF-8 text") << QByteArray("\xC3\xA9t\xC3\xA9\n") << QStringList{QString::fromUtf8("été\n")};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // Line ends and characters cut by the read buffer's boundary.
    const QByteArray big(65535, 'a');
    // The CR is byte 65536 and its LF byte 65537, so a reader working in pieces at that boundary
    // must still join them into one line end; the next row does the same with a two-byte
    // character.
    QTest::newRow("CR LF across the buffer") << big + "\r\nz" << QStringList{QString(big) + "\n", "z"};
    QTest::newRow("character across the buffer")
        << QByteArray(65535, 'b') + "\xC3\xA9\n" << QStringList{QString(QByteArray(65535, 'b')) + QString::fromUtf8("é\n")};
}

void TestFileIO::readHandle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = tmp.filePath("read.txt");
    writeBytes(path, bytes);

    std::unique_ptr<TextHandle> h = FileIO::getFileHandle(path);
    QVERIFY(h);
    QStringList got;
    while (std::optional<QString> line = h->readLine())
        got.append(*line);
    QCOMPARE(got, lines);

    // A second handle reads everything in one go and must give the lines joined.
    std::unique_ptr<TextHandle> all = FileIO::getReadFileHandle(path);
    QVERIFY(all);
    QCOMPARE(all->readAll(), lines.join(QString()));
}

void TestFileIO::refusals_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("forWriting");
    QTest::newRow("missing file") << "nothing-here.txt" << false;
    QTest::newRow("folder as file") << "afolder" << false;
    QTest::newRow("write into missing folder") << "no-folder/out.txt" << true;
    QTest::newRow("write onto a folder") << "afolder" << true;
    QTest::newRow("empty name") << "" << false;
}

void TestFileIO::refusals()
{
    QFETCH(QString, relative);
    QFETCH(bool, forWriting);
    QDir(tmp.path()).mkpath("afolder");
    // An empty name is passed as an empty QString, since tmp.filePath("") would name the temporary
    // folder itself.
    const QString path = relative.isEmpty() ? QString() : tmp.filePath(relative);
    if (forWriting) {
        // A refusal is a null handle, not an exception.
        QVERIFY(!FileIO::getWriteFileHandle(path));
    } else {
        QVERIFY(!FileIO::getFileHandle(path));
        QVERIFY(!FileIO::getReadFileHandle(path));
    }
}

void TestFileIO::writeHandle()
{
    const QString path = tmp.filePath("written.txt");
    // The longer old content shows the file is truncated, not overwritten in place.
    writeBytes(path, "old contents that are longer than the new ones");
    {
        std::unique_ptr<TextHandle> h = FileIO::getWriteFileHandle(path);
        QVERIFY(h);
        h->write(QString::fromUtf8("é\nb"));
        h->write("\n");
        // The handle is dropped at the end of the block, closing the file before its bytes are
        // read.
        QVERIFY(h->flush());
    }
#ifdef Q_OS_WIN
    const QByteArray eol("\r\n");
#else
    const QByteArray eol("\n");
#endif
    // UTF-8 output starts with a byte-order mark, and each "\n" is written as the platform's line
    // end.
    QCOMPARE(readBytes(path), QByteArray("\xEF\xBB\xBF\xC3\xA9") + eol + "b" + eol);

    // read back through a handle: the mark is skipped
    std::unique_ptr<TextHandle> r = FileIO::getFileHandle(path);
    QVERIFY(r);
    // Reading back drops the mark and turns the line ends back into "\n".
    QCOMPARE(r->readAll(), QString::fromUtf8("é\nb\n"));

    // an encoding without a mark writes none
    {
        std::unique_ptr<TextHandle> h = FileIO::getWriteFileHandle(path, "ISO-8859-1");
        QVERIFY(h);
        h->write(QString::fromUtf8("é"));
    }
    // Latin-1 output is one byte per character and has no mark.
    QCOMPARE(readBytes(path), QByteArray("\xE9"));
    std::unique_ptr<TextHandle> latin = FileIO::getReadFileHandle(path, "ISO-8859-1");
    QVERIFY(latin);
    QCOMPARE(latin->readAll(), QString::fromUtf8("é"));
}

void TestFileIO::encodingErrorsReachCaller()
{
    const QString path = tmp.filePath("enc.txt");
    writeBytes(path, "ok\n");
    // An unknown encoding name throws when the handle is made, not later.
    QVERIFY_EXCEPTION_THROWN(FileIO::getReadFileHandle(path, "no-such-encoding"), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(FileIO::getWriteFileHandle(path, "no-such-encoding"), std::invalid_argument);

    writeBytes(path, "good line\nbad \xFF\xFE line\n");
    // Opening succeeds; the invalid bytes throw only when the text is read.
    std::unique_ptr<TextHandle> h = FileIO::getFileHandle(path);
    QVERIFY(h);
    QVERIFY_EXCEPTION_THROWN(h->readAll(), std::runtime_error);

    // A multi-byte character cut off by the end of the file also throws.
    writeBytes(path, "cut \xC3");
    std::unique_ptr<TextHandle> cut = FileIO::getFileHandle(path);
    QVERIFY(cut);
    QVERIFY_EXCEPTION_THROWN(cut->readAll(), std::runtime_error);
}

void TestFileIO::chunks_data()
{
    QTest::addColumn<int>("sliceSize");
    QTest::addColumn<QStringList>("expected");
    // The file mixes CR LF, LF and CR; each chunk is sliceSize lines with line ends made "\n", and
    // the last one holds what is left.
    QTest::newRow("2 over 5 lines") << 2 << QStringList{"1\n2\n", "3\n4\n", "5\n"};
    QTest::newRow("1 over 5 lines") << 1 << QStringList{"1\n", "2\n", "3\n", "4\n", "5\n"};
    QTest::newRow("5 over 5 lines") << 5 << QStringList{"1\n2\n3\n4\n5\n"};
    QTest::newRow("10 over 5 lines") << 10 << QStringList{"1\n2\n3\n4\n5\n"};
}

void TestFileIO::chunks()
{
    QFETCH(int, sliceSize);
    QFETCH(QStringList, expected);
    const QString path = tmp.filePath("five.txt");
    writeBytes(path, "1\r\n2\n3\r4\n5\n");
    std::unique_ptr<TextHandle> h = FileIO::getFileHandle(path);
    QVERIFY(h);
    // yieldFileChunks takes the raw handle; h owns it and must outlive seq.
    ChunkSequence seq = FileIO::yieldFileChunks(h.get(), sliceSize);
    QStringList got;
    while (std::optional<QString> c = seq.next())
        got.append(*c);
    QCOMPARE(got, expected);
}

void TestFileIO::genFileChunks()
{
    FileIO io;
    // A missing file gives an empty optional instead of a sequence.
    QVERIFY(!io.genFileChunks(tmp.filePath("missing.txt"), 2));
    const QString path = tmp.filePath("three.txt");
    writeBytes(path, "\xEF\xBB\xBF" "a\nb\nc");
    std::optional<ChunkSequence> seq = io.genFileChunks(path, 2);
    QVERIFY(seq);
    // On success the opened handle is kept in io.fh.
    QVERIFY(io.fh);
    // The leading mark is dropped, and the last chunk is the single unterminated line "c".
    QCOMPARE(seq->next(), std::optional<QString>("a\nb\n"));
    QCOMPARE(seq->next(), std::optional<QString>("c"));
    QCOMPARE(seq->next(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "test_fileio.moc"
