/*
 * Checks how GetBaseNames settles on an installed or a development layout from a BaseFacts value
 * whose file checks look only at a given list of paths, so the Linux, other Unix, Windows and
 * macOS layouts can all be tried on one machine. Each data-driven slot is paired with a _data
 * function whose columns it fetches in the same order, and factsFor supplies the fixed source
 * folder and install folder names the rows' expectations are built on. installedDataDir,
 * get_uppath and the path joins are also tested on their own. The last test builds GetBaseNames
 * from the real running test binary, which runs from the build tree.
 */
#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "helper_GetBaseNames.h"

Q_DECLARE_METATYPE(BaseOs)

namespace {

// Facts for one case: the source folder is D:\src\quodex on Windows and /src/quodex elsewhere, the
// install folders are the relative bin and share/quodex, and a path exists only if it appears in
// existing, compared as an exact string.
BaseFacts factsFor(BaseOs os, const QString &exe, const QStringList &existing)
{
    BaseFacts f;
    f.os = os;
    f.exePath = exe;
    f.sourceDir = os == BaseOs::Windows ? QStringLiteral("D:\\src\\quodex") : QStringLiteral("/src/quodex");
    f.installBinDir = QStringLiteral("bin");
    f.installDataDir = QStringLiteral("share/quodex");
    // The set is captured by value in the lambda, so the check stays valid after this function
    // returns.
    const QSet<QString> files(existing.begin(), existing.end());
    f.fileExists = [files](const QString &p) { return files.contains(p); };
    return f;
}

} // namespace

class TestBaseNames : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void installedDataFolder_data();
    void installedDataFolder();
    void uppath_data();
    void uppath();
    void joins_data();
    void joins();
    void runningProgramFindsHelp();
};

// Each row gives the executable's folder and the files that exist; where help.pdf is absent from
// the installed data folder, the expected layout is the development one, with resources in the
// source tree's to_include folder and the source folder as application base.
void TestBaseNames::layout_data()
{
    QTest::addColumn<BaseOs>("os");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("application");

    // /usr/bin with bindir bin and datadir share/quodex gives /usr/share/quodex, where help.pdf
    // exists, so installed is true and the executable's folder is the application base.
    QTest::newRow("linux installed") << BaseOs::Linux << "/usr/bin" << QStringList{"/usr/share/quodex/help.pdf"}
                                     << true << "/usr/share/quodex" << "/usr/share/quodex" << "/usr/bin";
    QTest::newRow("linux /usr/local") << BaseOs::Linux << "/usr/local/bin"
                                      << QStringList{"/usr/local/share/quodex/help.pdf"} << true
                                      << "/usr/local/share/quodex" << "/usr/local/share/quodex" << "/usr/local/bin";
    QTest::newRow("linux build tree") << BaseOs::Linux << "/src/quodex/build/bin"
                                      << QStringList{"/src/quodex/to_include/help.pdf"} << false << "/src/quodex"
                                      << "/src/quodex/to_include" << "/src/quodex";
    // The data folder lacks help.pdf, so the fallback is the source tree even though the
    // executable sits in /usr/bin.
    QTest::newRow("linux data folder without help") << BaseOs::Linux << "/usr/bin" << QStringList{} << false
                                                    << "/src/quodex" << "/src/quodex/to_include" << "/src/quodex";
    QTest::newRow("other unix installed") << BaseOs::OtherUnix << "/opt/q/bin"
                                          << QStringList{"/opt/q/share/quodex/help.pdf"} << true
                                          << "/opt/q/share/quodex" << "/opt/q/share/quodex" << "/opt/q/bin";
    // On Windows the installed data folder is the executable's own folder, so help.pdf beside it
    // marks an install.
    QTest::newRow("windows installed") << BaseOs::Windows << "C:\\Program Files\\Quodex"
                                       << QStringList{"C:\\Program Files\\Quodex\\help.pdf"} << true
                                       << "C:\\Program Files\\Quodex" << "C:\\Program Files\\Quodex"
                                       << "C:\\Program Files\\Quodex";
    // No help.pdf anywhere is listed, yet the development layout is still expected, with backslash
    // separators.
    QTest::newRow("windows build tree") << BaseOs::Windows << "D:\\src\\quodex\\build\\bin" << QStringList{}
                                        << false << "D:\\src\\quodex" << "D:\\src\\quodex\\to_include"
                                        << "D:\\src\\quodex";
    // The home of an installed bundle is the folder holding it, not a folder inside.
    QTest::newRow("macos bundle") << BaseOs::MacOS << "/Applications/Quodex.app/Contents/MacOS"
                                  << QStringList{"/Applications/Quodex.app/Contents/Resources/help.pdf"} << true
                                  << "/Applications/Quodex.app/Contents/Resources"
                                  << "/Applications/Quodex.app/Contents/Resources" << "/Applications";
    // The build-tree bundle has no Resources/help.pdf listed, so the bundle path does not by
    // itself make an install.
    QTest::newRow("macos build tree") << BaseOs::MacOS << "/src/quodex/build/bin/quodex.app/Contents/MacOS"
                                      << QStringList{} << false << "/src/quodex" << "/src/quodex/to_include"
                                      << "/src/quodex";
}

void TestBaseNames::layout()
{
    QFETCH(BaseOs, os);
    QFETCH(QString, exe);
    QFETCH(QStringList, existing);
    QFETCH(bool, installed);
    QFETCH(QString, source);
    QFETCH(QString, resource);
    QFETCH(QString, application);

    // to_include names the source-tree folder that holds resources in a development layout.
    const GetBaseNames names(factsFor(os, exe, existing), QStringLiteral("to_include"));
    QCOMPARE(names.installed, installed);
    QCOMPARE(names.exe_path, exe);
    QCOMPARE(names.source_path, source);
    QCOMPARE(names.resource_base_path, resource);
    QCOMPARE(names.application_base_path, application);
    // The separator comes from the case's os, not from the machine running the test.
    const QString sep = os == BaseOs::Windows ? "\\" : "/";
    QCOMPARE(names.resource_path("help.pdf"), resource + sep + "help.pdf");
}

void TestBaseNames::installedDataFolder_data()
{
    QTest::addColumn<BaseOs>("os");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("bindir");
    QTest::addColumn<QString>("datadir");
    QTest::addColumn<QString>("expected");
    // Removing bindir's single level from /usr/bin leaves the prefix /usr, and share/quodex is
    // appended to it.
    QTest::newRow("prefix/bin") << BaseOs::Linux << "/usr/bin" << "bin" << "share/quodex" << "/usr/share/quodex";
    // lib/exec has two levels, so /opt/q/lib/exec loses two and gives /opt/q/share/quodex.
    QTest::newRow("two-level bindir") << BaseOs::Linux << "/opt/q/lib/exec" << "lib/exec" << "share/quodex"
                                      << "/opt/q/share/quodex";
    // The prefix of /bin is the root, so only a slash is kept before share/quodex.
    QTest::newRow("root prefix") << BaseOs::Linux << "/bin" << "bin" << "share/quodex" << "/share/quodex";
    // An absolute datadir is used as it is, whatever the executable's folder.
    QTest::newRow("absolute datadir") << BaseOs::Linux << "/usr/bin" << "bin" << "/var/lib/quodex"
                                      << "/var/lib/quodex";
    // An absolute bindir gives no installed data folder, shown by the empty expected string.
    QTest::newRow("absolute bindir") << BaseOs::Linux << "/usr/bin" << "/usr/bin" << "share/quodex" << "";
    QTest::newRow("windows beside the exe") << BaseOs::Windows << "C:\\Q" << "bin" << "share/quodex" << "C:\\Q";
    // On macOS the bundle's Contents/Resources is used and the bindir and datadir are not
    // involved.
    QTest::newRow("macos resources") << BaseOs::MacOS << "/A/X.app/Contents/MacOS" << "bin" << "share/quodex"
                                     << "/A/X.app/Contents/Resources";
}

void TestBaseNames::installedDataFolder()
{
    QFETCH(BaseOs, os);
    QFETCH(QString, exe);
    QFETCH(QString, bindir);
    QFETCH(QString, datadir);
    QFETCH(QString, expected);
    BaseFacts f = factsFor(os, exe, {});
    f.installBinDir = bindir;
    f.installDataDir = datadir;
    QCOMPARE(installedDataDir(f), expected);
}

void TestBaseNames::uppath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    // Three levels off /Applications/X.app/Contents/MacOS drop MacOS, Contents and X.app.
    QTest::newRow("bundle") << "/Applications/X.app/Contents/MacOS" << 3 << "/" << "/Applications";
    QTest::newRow("one") << "/a/b/c" << 1 << "/" << "/a/b";
    QTest::newRow("windows") << "C:\\a\\b" << 1 << "\\" << "C:\\a";
    QTest::newRow("zero removes nothing") << "/a/b" << 0 << "/" << "/a/b";
    // Asking for more levels than the path has gives an empty string rather than a root or the
    // path itself.
    QTest::newRow("more than there are") << "a/b" << 5 << "/" << "";
    // Only the separator given counts, so C:/a/b has no backslash to cut at and gives an empty
    // string.
    QTest::newRow("slash is no separator on windows") << "C:/a/b" << 1 << "\\" << "";
}

void TestBaseNames::uppath()
{
    QFETCH(QString, path);
    QFETCH(int, level);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    // The separator column holds a one-character string, of which only the first character is
    // passed on.
    QCOMPARE(GetBaseNames::get_uppath(path, level, separator.at(0)), expected);
}

void TestBaseNames::joins_data()
{
    QTest::addColumn<BaseOs>("os");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("application");
    // An empty relative path still ends both bases with a separator.
    QTest::newRow("posix empty") << BaseOs::Linux << "" << "/src/quodex/to_include/" << "/src/quodex/";
    QTest::newRow("posix file") << BaseOs::Linux << "help.pdf" << "/src/quodex/to_include/help.pdf"
                                << "/src/quodex/help.pdf";
    QTest::newRow("windows empty") << BaseOs::Windows << "" << "D:\\src\\quodex\\to_include\\"
                                   << "D:\\src\\quodex\\";
    QTest::newRow("windows file") << BaseOs::Windows << "help.pdf" << "D:\\src\\quodex\\to_include\\help.pdf"
                                  << "D:\\src\\quodex\\help.pdf";
}

void TestBaseNames::joins()
{
    QFETCH(BaseOs, os);
    QFETCH(QString, relative);
    QFETCH(QString, resource);
    QFETCH(QString, application);
    // /nowhere/bin with no existing files gives the development layout, so both bases are built
    // from the source folder.
    const GetBaseNames names(factsFor(os, "/nowhere/bin", {}), QStringLiteral("to_include"));
    QCOMPARE(names.resource_path(relative), resource);
    QCOMPARE(names.application_path(relative), application);
}

void TestBaseNames::runningProgramFindsHelp()
{
    // The tests run from the build tree: a development start.
    const GetBaseNames names;
    QVERIFY(!names.installed);
    // Canonical paths let the two folders compare equal even when spelt differently or reached
    // through a link; QUODEX_SOURCE_DIR is defined for the test's build.
    QCOMPARE(QDir(names.source_path).canonicalPath(), QDir(QStringLiteral(QUODEX_SOURCE_DIR)).canonicalPath());
    // exe_path is expected with native separators, e.g. backslashes on Windows.
    QCOMPARE(names.exe_path, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // On failure the message shows the path that was tried.
    QVERIFY2(QFileInfo(names.resource_path("help.pdf")).isFile(), qPrintable(names.resource_path("help.pdf")));
    // application_path with no argument still ends in the platform's separator, as in the joins
    // cases.
    QVERIFY(names.application_path().endsWith(QDir::separator()));
}

QTEST_GUILESS_MAIN(TestBaseNames)
#include "test_basenames.moc"
