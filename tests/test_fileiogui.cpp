/*
 * Qt Test suite for FileIOGUI that never opens a real dialog. answerWith swaps every hook in the
 * shared FileIOGUI::dialogs() table for a lambda that returns fixed paths and records its
 * arguments in `shown`. Each test then calls a FileIOGUI method and checks the returned paths
 * together with the caption, start folder, filter and parent that reached the dialog. init clears
 * the record before every test function and every data row, and cleanup puts
 * FileDialogs::standard() back so no stub outlives its test. Folder scans run on real files
 * created under temporary directories.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "helper_FileIOGUI.h"

namespace {

// What a dialog was shown with.
struct Shown {
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
    // Number of dialog calls since init; openDirNothing expects exactly 1, so openDir must ask
    // once and not retry on a cancelled or missing folder.
    int count = 0;
};

// Creates the parent folders, then an empty file. A failed open fails the test, but QVERIFY
// returns only from this helper.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Extensions are written with their leading dot, as FileIOGUI receives them.
const QStringList mainWindowExtensions{".txt", ".docx", ".pdf"};

} // namespace

class TestFileIOGUI : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filters_data();
    void filters();
    void openFiles_data();
    void openFiles();
    void openDirScan();
    void openDirNothing_data();
    void openDirNothing();
    void openDirNoMatches();
    void scanLeavesOutOwnOutputs_data();
    void scanLeavesOutOwnOutputs();
    void singleFileDialogs_data();
    void singleFileDialogs();
    void directoryName_data();
    void directoryName();

private:
    // Answers every dialog with the given paths, remembering how it was shown.
    void answerWith(const QStringList &paths);

    // Shared by every test function of this object, so files from one test stay visible to later
    // ones; the tests that scan it use their own sub-folders ("scan", "nomatch").
    QTemporaryDir tmp;
    Shown shown;
};

void TestFileIOGUI::init() { shown = Shown(); }
// The dialog table is shared state, so it is restored after each test.
void TestFileIOGUI::cleanup() { FileIOGUI::dialogs() = FileDialogs::standard(); }

void TestFileIOGUI::answerWith(const QStringList &paths)
{
    auto record = [this](QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
        shown.parent = parent;
        shown.caption = caption;
        shown.dir = dir;
        shown.filter = filter;
        ++shown.count;
    };
    FileDialogs &d = FileIOGUI::dialogs();
    d.getOpenFileNames = [=](QWidget *p, const QString &c, const QString &dir, const QString &f) {
        record(p, c, dir, f);
        return paths;
    };
    d.getOpenFileName = [=](QWidget *p, const QString &c, const QString &dir, const QString &f) {
        record(p, c, dir, f);
        return paths.value(0);
    };
    d.getSaveFileName = d.getOpenFileName;
    d.getExistingDirectory = [=](QWidget *p, const QString &c, const QString &dir) {
        record(p, c, dir, QStringLiteral("<none>"));
        return paths.value(0);
    };
}

// Expected lists open with one entry under the label covering every extension in the given order.
// A known type then adds its own entry, and "All Files" always comes last. ".abc" gets no entry of
// its own, and {".txt", ".TXT"} yields a single Text entry, not two.
void TestFileIOGUI::filters_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("main window") << mainWindowExtensions << "Corpus Files"
                                 << QStringList{"Corpus Files (*.txt *.docx *.pdf)", "Text Documents (*.txt *.TXT)",
                                                "Word Documents (*.docx *.DOCX)", "PDF Documents (*.pdf *.PDF)",
                                                "All Files (*.*)"};
    QTest::newRow("defaults") << QStringList{".txt", ".TXT"} << "Corpus Files"
                              << QStringList{"Corpus Files (*.txt *.TXT)", "Text Documents (*.txt *.TXT)",
                                             "All Files (*.*)"};
    QTest::newRow("zip and unknown, own label")
        << QStringList{".abc", ".zip", ".pdf"} << "Mine"
        << QStringList{"Mine (*.abc *.zip *.pdf)", "ZIP Files (*.zip)", "PDF Documents (*.pdf *.PDF)",
                       "All Files (*.*)"};
    QTest::newRow("order follows the extensions")
        << QStringList{".pdf", ".txt"} << "Corpus Files"
        << QStringList{"Corpus Files (*.pdf *.txt)", "PDF Documents (*.pdf *.PDF)", "Text Documents (*.txt *.TXT)",
                       "All Files (*.*)"};
}

// Each of the three file dialogs must get the same list joined with ";;".
void TestFileIOGUI::filters()
{
    QFETCH(QStringList, extensions);
    QFETCH(QString, label);
    QFETCH(QStringList, expected);
    FileIOGUI gui(nullptr, extensions, label);
    QCOMPARE(gui.filters(), expected);

    // the three file dialogs get the list as one string
    answerWith({"/x/a.pdf"});
    gui.openFiles(nullptr);
    QCOMPARE(shown.filter, expected.join(";;"));
    gui.openFile(nullptr);
    QCOMPARE(shown.filter, expected.join(";;"));
    gui.saveFile(nullptr);
    QCOMPARE(shown.filter, expected.join(";;"));

    // rebuilt after a change
    gui.validExtensions = QStringList{".docx"};
    gui.setFileType();
    QCOMPARE(gui.filters(),
             QStringList({label + " (*.docx)", "Word Documents (*.docx *.DOCX)", "All Files (*.*)"}));
}

void TestFileIOGUI::openFiles_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    // Natural order: "file9" sorts before "file10", although a plain string compare would put
    // "file10" first.
    QTest::newRow("natural order") << QStringList{"/d/file10.pdf", "/d/file9.pdf"}
                                   << QStringList{"/d/file9.pdf", "/d/file10.pdf"};
    QTest::newRow("one") << QStringList{"/d/a.docx"} << QStringList{"/d/a.docx"};
    // An empty answer comes back as an empty list.
    QTest::newRow("cancelled") << QStringList{} << QStringList{};
}

void TestFileIOGUI::openFiles()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    QWidget window;
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith(chosen);
    // With no caption or folder given, the defaults are "Open file(s)" and ".".
    QCOMPARE(gui.openFiles(&window), expected);
    QCOMPARE(shown.parent, &window);
    QCOMPARE(shown.caption, QString("Open file(s)"));
    QCOMPARE(shown.dir, QString("."));

    QCOMPARE(gui.openFiles(nullptr, "Open Target file(s)", "/home/u"), expected);
    QCOMPARE(shown.caption, QString("Open Target file(s)"));
    QCOMPARE(shown.dir, QString("/home/u"));
}

// The tree mixes matches with near misses. "d.PDF" fails the case-sensitive match, ".pdf" has no
// stem, and neither "e.odt" nor "f.pdf.bak" ends in a listed extension. The scan must recurse and
// return files in natural order, so file9 precedes file10.
void TestFileIOGUI::openDirScan()
{
    const QString root = tmp.filePath("scan");
    for (const char *name : {"b.pdf", "sub/a.docx", "c.txt", "d.PDF", "e.odt", ".pdf", "sub/deep/file10.txt",
                             "sub/deep/file9.txt", "f.pdf.bak"})
        touch(root + "/" + name);

    QWidget window;
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith({root});
    const std::optional<QStringList> got = gui.openDir(&window);
    QVERIFY(got);
    QCOMPARE(*got, QStringList({root + "/b.pdf", root + "/c.txt", root + "/sub/a.docx",
                                root + "/sub/deep/file9.txt", root + "/sub/deep/file10.txt"}));
    QCOMPARE(shown.parent, &window);
    QCOMPARE(shown.caption, QString("Open File Directory"));
    // openDir's default start is "./", unlike openFiles' ".".
    QCOMPARE(shown.dir, QString("./"));

    // The start folder and the extra name are joined with "/", giving "/start/inner".
    gui.openDir(nullptr, "Open Target Directory", "/start", "inner");
    QCOMPARE(shown.caption, QString("Open Target Directory"));
    QCOMPARE(shown.dir, QString("/start/inner"));
}

void TestFileIOGUI::openDirNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << "";
    QTest::newRow("missing folder") << "/no/such/folder/anywhere";
}

// An empty answer and a path that does not exist must both give nullopt, not a scan of the working
// folder.
void TestFileIOGUI::openDirNothing()
{
    QFETCH(QString, answer);
    // The working folder holds a valid file: a cancelled chooser must not scan it.
    QVERIFY(QDir::setCurrent(tmp.path()));
    touch(tmp.filePath("here.pdf"));
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith({answer});
    QCOMPARE(gui.openDir(nullptr), std::nullopt);
    QCOMPARE(shown.count, 1);
}

// A chosen folder with no matching files gives an empty list, not nullopt. "X.PDF" is still
// skipped, since matching is case-sensitive.
void TestFileIOGUI::openDirNoMatches()
{
    const QString root = tmp.filePath("nomatch");
    touch(root + "/x.odt");
    touch(root + "/X.PDF");
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith({root});
    const std::optional<QStringList> got = gui.openDir(nullptr);
    QVERIFY(got);
    QVERIFY(got->isEmpty());
}

void TestFileIOGUI::scanLeavesOutOwnOutputs_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("a converted folder") << QStringList{"a.pdf", "b.docx", "C.PDF", "txt/a.txt", "txt/b.txt", "txt/C.txt"}
                                        << "" << QStringList{"a.pdf", "b.docx"};
    QTest::newRow("a text file of the user's own in txt") << QStringList{"a.pdf", "txt/a.txt", "txt/notes.txt"} << ""
                                                          << QStringList{"a.pdf", "txt/notes.txt"};
    QTest::newRow("documents gone, texts stay") << QStringList{"txt/a.txt", "txt/b.txt"} << ""
                                                << QStringList{"txt/a.txt", "txt/b.txt"};
    QTest::newRow("a folder not named txt") << QStringList{"a.pdf", "out/a.txt", "Txt/a.txt"} << ""
                                            << QStringList{"a.pdf", "out/a.txt", "Txt/a.txt"};
    QTest::newRow("stem of a text file, not a document") << QStringList{"a.txt", "txt/a.txt"} << ""
                                                         << QStringList{"a.txt", "txt/a.txt"};
    QTest::newRow("documents in a sub-folder") << QStringList{"sub/x.docx", "sub/txt/x.txt", "txt/x.txt"} << ""
                                               << QStringList{"sub/x.docx", "txt/x.txt"};
    QTest::newRow("a document one level further up") << QStringList{"a.pdf", "sub/txt/a.txt"} << ""
                                                     << QStringList{"a.pdf", "sub/txt/a.txt"};
    QTest::newRow("dots in the stem") << QStringList{"r.v2.pdf", "txt/r.v2.txt", "txt/r.txt"} << ""
                                      << QStringList{"r.v2.pdf", "txt/r.txt"};
    QTest::newRow("the txt folder chosen itself") << QStringList{"a.pdf", "txt/a.txt", "txt/z.txt"} << "txt"
                                                  << QStringList{"txt/z.txt"};
}

void TestFileIOGUI::scanLeavesOutOwnOutputs()
{
    QFETCH(QStringList, files);
    QFETCH(QString, scanned);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    for (const QString &f : files)
        touch(dir.filePath(f));
    QStringList expected;
    for (const QString &k : kept)
        expected << dir.filePath(k);
    // An empty `scanned` means the temporary folder itself is chosen.
    const QString folder = scanned.isEmpty() ? dir.path() : dir.filePath(scanned);
    // The free function and openDir must give identical lists.
    QCOMPARE(scanFolder(folder, mainWindowExtensions), expected);
    // Open Dir scans the same way.
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith({folder});
    QCOMPARE(gui.openDir(nullptr), std::optional<QStringList>(expected));
}

void TestFileIOGUI::singleFileDialogs_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("answer");
    QTest::newRow("open chosen") << false << "/d/a.pdf";
    QTest::newRow("open cancelled") << false << "";
    QTest::newRow("save chosen") << true << "/d/out.txt";
    QTest::newRow("save cancelled") << true << "";
}

// Save starts in "./" and joins a given folder and name into "/d/out.txt"; open starts in ".".
// Either dialog's answer, empty included, comes back unchanged.
void TestFileIOGUI::singleFileDialogs()
{
    QFETCH(bool, save);
    QFETCH(QString, answer);
    FileIOGUI gui(nullptr, mainWindowExtensions);
    answerWith({answer});
    if (save) {
        QCOMPARE(gui.saveFile(nullptr), answer);
        QCOMPARE(shown.caption, QString("Save file"));
        QCOMPARE(shown.dir, QString("./"));
        QCOMPARE(gui.saveFile(nullptr, "Save", "/d", "out.txt"), answer);
        QCOMPARE(shown.dir, QString("/d/out.txt"));
    } else {
        QCOMPARE(gui.openFile(nullptr), answer);
        QCOMPARE(shown.caption, QString("Open file"));
        QCOMPARE(shown.dir, QString("."));
    }
}

void TestFileIOGUI::directoryName_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("found");
    QTest::newRow("existing folder") << tmp.path() << true;
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("missing") << tmp.filePath("gone") << false;
}

// Built with no arguments. getDirectoryName yields a value only for a folder that exists, and it
// shares openDir's caption but starts in ".".
void TestFileIOGUI::directoryName()
{
    QFETCH(QString, answer);
    QFETCH(bool, found);
    FileIOGUI gui;
    answerWith({answer});
    const std::optional<QString> got = gui.getDirectoryName(nullptr);
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, answer);
    QCOMPARE(shown.caption, QString("Open File Directory"));
    QCOMPARE(shown.dir, QString("."));
}

// Q_OBJECT is declared in this .cpp, so the generated moc file is included below.
QTEST_MAIN(TestFileIOGUI)
#include "test_fileiogui.moc"
