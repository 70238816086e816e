// The main window end to end, driven as a person would: files come in through
// the open dialogs (answered by the test) and real drops, Start and Stop are
// clicked, and the results are read back from the widgets and from disk.
#include <QtTest>

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSemaphore>
#include <QStatusBar>
#include <QToolBar>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include "fixtures.h"
#include "helper_FileIOGUI.h"
#include "mainwindow.h"

namespace {

// Closes every message box that appears and remembers its title and text,
// so that no box ever waits for a person.
class MessageBoxCatcher : public QObject {
public:
    struct Box {
        QString title, text;
    };
    QList<Box> boxes;

    MessageBoxCatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    boxes.append({box->windowTitle(), box->text()});
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer.start(10);
    }
    int count(const QString &title) const
    {
        int n = 0;
        for (const Box &b : boxes)
            n += b.title == title;
        return n;
    }

private:
    QTimer timer;
};

// Stands in for the open dialogs and records what they were asked.
struct DialogScript {
    QStringList files;
    QString folder;
    QString lastCaption, lastDir;
    int calls = 0;

    void install()
    {
        FileDialogs &d = FileIOGUI::dialogs();
        d.getOpenFileNames = [this](QWidget *, const QString &caption, const QString &dir, const QString &) {
            ++calls;
            lastCaption = caption;
            lastDir = dir;
            return files;
        };
        d.getExistingDirectory = [this](QWidget *, const QString &caption, const QString &dir) {
            ++calls;
            lastCaption = caption;
            lastDir = dir;
            return folder;
        };
    }
};

void dropPaths(QWidget *list, const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    QWidget *target = static_cast<QAbstractScrollArea *>(list)->viewport();
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    delete mime;
}

QStringList tableRow(QTableWidget *t, int row)
{
    QStringList r;
    for (int c = 0; c < t->columnCount(); ++c)
        r << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return r;
}

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// Holds the worker thread inside its n-th `processed` notice until released, so
// a test can act at an exact point of a run.
class WorkerGate : public QObject {
public:
    WorkerGate(WorkThread *worker, int holdAt) : holdAt(holdAt)
    {
        connect(worker, &WorkThread::processed, this, [this](const QString &) {
            if (++seen == this->holdAt) {
                reached.release();
                proceed.acquire();
            }
        }, Qt::DirectConnection);
    }
    bool waitReached() { return reached.tryAcquire(1, 30000); }
    void release() { proceed.release(); }

private:
    int holdAt;
    std::atomic<int> seen{0};
    QSemaphore reached, proceed;
};

} // namespace

// Waits for the n-th "All the files have been processed." box of the test.
#define WAIT_FOR_END_NOTICE(n) QTRY_VERIFY_WITH_TIMEOUT(boxes->count("Information") >= (n), 60000)

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formHasItsWidgetsAndTexts();
    void menusInOrder();
    void opensAt768x432Centred();

    void convertsThreeFilesWithProgress();
    void startWithNoFilesWarns();
    void dropLeavesOutputCounterEmptyMenuSetsZero();
    void openDirScansAndFollowsFolder();
    void cancelledDialogChangesNothing();
    void closeFilesRemovesSelectedOrAll();
    void stopAfterSecondOfTen();
    void startTwiceWithListUnchanged();
    void openingFilesAfterRunKeepsBarAt100();
    void changingListDuringRun();
    void unconvertibleEntriesFail();
    void helpOpensHelpPdf();
    void aboutShowsIdentity();
    void closingDuringRunFinishesDocumentInHand();

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<MessageBoxCatcher> boxes;
    DialogScript dialogs;

    QString makePdf(const QString &name, const QString &text)
    {
        const QString p = dir->filePath(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        if (!Fixtures::writePdf(p, {text}))
            qFatal("cannot write fixture %s", qPrintable(p));
        return p;
    }
    QString makeDocx(const QString &name, const QStringList &paragraphs)
    {
        const QString p = dir->filePath(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        if (!Fixtures::writeDocx(p, paragraphs))
            qFatal("cannot write fixture %s", qPrintable(p));
        return p;
    }
    void openThroughMenu(const QStringList &files)
    {
        dialogs.files = files;
        w->actionOpen_File->trigger();
    }
    // Clicks Start with the run's worker held inside its holdAt-th notice.
    std::unique_ptr<WorkerGate> startHeldAt(int holdAt)
    {
        std::unique_ptr<WorkerGate> gate;
        auto c = connect(w.get(), &MainWindow::workerCreated, this,
                         [&](WorkThread *worker) { gate = std::make_unique<WorkerGate>(worker, holdAt); });
        QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
        disconnect(c);
        return gate;
    }
};

void TestMainWindow::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    dialogs = DialogScript();
    dialogs.install();
    boxes = std::make_unique<MessageBoxCatcher>();
    w = std::make_unique<MainWindow>();
    w->setCopyright("2022");
    w->setReleaseDate("June 4, 2022");
    w->setInitialDescription(
        "This application converts files (in PDF and DOCX format) into plain text files.");
    w->setWindowTitle("Quodex");
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void TestMainWindow::cleanup()
{
    w.reset();
    boxes.reset();
    FileIOGUI::dialogs() = FileDialogs::standard();
    dir.reset();
}

void TestMainWindow::formHasItsWidgetsAndTexts()
{
    struct Label {
        const char *name, *text;
    };
    for (const Label &l : {Label{"label_3", "Input Files"}, Label{"labelUserFilesCount", "0"},
                           Label{"label", "Output Files"}, Label{"labelResultsCount", "0"},
                           Label{"label_5", "Files Processed"}}) {
        auto *label = w->findChild<QLabel *>(l.name);
        QVERIFY2(label, l.name);
        QCOMPARE(label->text(), QString(l.text));
    }
    QVERIFY(qobject_cast<ListWidgetDragDrop *>(w->findChild<QWidget *>("listWidgetFileview")));
    QVERIFY(qobject_cast<TableWidgetCopyContents *>(w->findChild<QWidget *>("tableWidgetResults")));
    QCOMPARE(w->pushButtonStart->text(), QString("Start"));
    QCOMPARE(w->pushButtonStop->text(), QString("Stop"));
    QVERIFY(w->pushButtonStart->isEnabled());
    QVERIFY(w->pushButtonStop->isEnabled());
    QCOMPARE(w->progressBar->value(), 0);
    QCOMPARE(w->label_5->font().family(), QString("Calibri"));
    QVERIFY(w->label_5->font().bold());
    QCOMPARE(w->label_5->minimumWidth(), 100);
    QCOMPARE(w->progressBar->minimumWidth(), 140);
    QVERIFY(w->findChildren<QStatusBar *>().isEmpty());
    QVERIFY(w->findChildren<QToolBar *>().isEmpty());

    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(t->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < 3; ++c) {
        headers << t->horizontalHeaderItem(c)->text();
        QCOMPARE(Qt::Alignment(t->horizontalHeaderItem(c)->textAlignment()), Qt::Alignment(Qt::AlignLeft));
    }
    QCOMPARE(headers, (QStringList{"Input File", "Output File", "Status"}));
    QVERIFY(!t->isSortingEnabled());
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(w->listWidgetFileview->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestMainWindow::menusInOrder()
{
    auto texts = [](QMenu *m) {
        QStringList t;
        for (QAction *a : m->actions())
            t << (a->isSeparator() ? QString("---") : a->text());
        return t;
    };
    QStringList bar;
    for (QAction *a : w->menubar->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{"File", "Help"}));
    QCOMPARE(texts(w->menuFile),
             (QStringList{"Open File(s)...", "Open Dir...", "---", "Close File(s)", "---", "Quit"}));
    QCOMPARE(texts(w->menuHelp), (QStringList{"Help", "---", "About..."}));
    QCOMPARE(w->actionOpen_File->shortcut(), QKeySequence(QKeySequence::Open));
    QVERIFY(w->actionHelp->isVisible());
}

void TestMainWindow::opensAt768x432Centred()
{
    QCOMPARE(w->size(), QSize(768, 432));
    // Centring happens at construction, before the system has added its frame,
    // so a window not yet shown is the one to measure.
    MainWindow fresh;
    QCOMPARE(fresh.size(), QSize(768, 432));
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(fresh.frameGeometry().center(), avail.center());
}

void TestMainWindow::convertsThreeFilesWithProgress()
{
    const QString a = makePdf("docs/a.pdf", "Alpha page");
    const QString b = makeDocx("docs/b.docx", {"Bravo", "", "Charlie"});
    const QString c = makePdf("docs/c10.pdf", "Tenth");
    openThroughMenu({c, b, a});
    QCOMPARE(dialogs.lastCaption, QString("Open Target file(s)"));
    QCOMPARE(dialogs.lastDir, QString("."));
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
    QCOMPARE(w->labelResultsCount->text(), QString("0"));

    QList<int> progress;
    connect(w->progressBar, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
    // Connected after the window, so each row's notice reaches this reader
    // right after the window has shown the row.
    QList<QString> counters;
    connect(w.get(), &MainWindow::workerCreated, this, [&](WorkThread *worker) {
        connect(worker, &WorkThread::results, this, [&] { counters << w->labelResultsCount->text(); });
    });

    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QCOMPARE(boxes->boxes.last().text, QString("All the files have been processed."));

    QCOMPARE(progress, (QList<int>{33, 66, 100}));
    QCOMPARE(counters, (QList<QString>{"1", "2", "3"}));
    QCOMPARE(w->labelResultsCount->text(), QString("3"));
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(tableRow(t, 0), (QStringList{"a.pdf", "a.txt", "Created"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"b.docx", "b.txt", "Created"}));
    QCOMPARE(tableRow(t, 2), (QStringList{"c10.pdf", "c10.txt", "Created"}));
    QCOMPARE(Qt::Alignment(t->item(0, 0)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);

    QVERIFY(readFile(dir->filePath("docs/txt/a.txt")).contains("Alpha page"));
    QCOMPARE(readFile(dir->filePath("docs/txt/b.txt")), QString("Bravo\n\nCharlie\n"));
    QVERIFY(readFile(dir->filePath("docs/txt/c10.txt")).contains("Tenth"));

    QVERIFY(w->pushButtonStart->isEnabled());
    QVERIFY(!w->pushButtonStop->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The next open dialog starts where these files came from.
    openThroughMenu({});
    QCOMPARE(QDir(dialogs.lastDir).canonicalPath(), QDir(dir->filePath("docs")).canonicalPath());
}

void TestMainWindow::startWithNoFilesWarns()
{
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    QTRY_COMPARE(boxes->count("Quodex Warning"), 1);
    QCOMPARE(boxes->boxes.last().text, QString("No files loaded."));
    QVERIFY(!w->currentWorker());
    QCOMPARE(w->progressBar->value(), 0);
}

void TestMainWindow::dropLeavesOutputCounterEmptyMenuSetsZero()
{
    const QString a = makePdf("a.pdf", "A");
    const QString b = makePdf("b.pdf", "B");
    dropPaths(w->listWidgetFileview, {b, a});
    QCOMPARE(w->listWidgetFileview->getFileNames(), (QStringList{a, b}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("2"));
    QCOMPARE(w->labelResultsCount->text(), QString(""));

    openThroughMenu({makePdf("c.pdf", "C")});
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
}

void TestMainWindow::openDirScansAndFollowsFolder()
{
    makePdf("tree/sub/x.pdf", "X");
    makeDocx("tree/sub/y.docx", {"Y"});
    dialogs.folder = dir->filePath("tree");
    w->actionOpen_Dir->trigger();
    QCOMPARE(dialogs.lastCaption, QString("Open Target Directory"));
    QCOMPARE(w->listWidgetFileview->getFileCount(), 2);
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
    // The next dialog starts in the folder of the first file found, a sub-folder.
    w->actionOpen_Dir->trigger();
    QCOMPARE(QDir(dialogs.lastDir).canonicalPath(), QDir(dir->filePath("tree/sub")).canonicalPath());
}

void TestMainWindow::cancelledDialogChangesNothing()
{
    openThroughMenu({makePdf("a.pdf", "A")});
    w->labelResultsCount->setText("7");
    dialogs.files.clear();
    w->actionOpen_File->trigger();
    dialogs.folder = QString();
    w->actionOpen_Dir->trigger();
    QCOMPARE(w->listWidgetFileview->getFileCount(), 1);
    QCOMPARE(w->labelResultsCount->text(), QString("7"));
    QVERIFY(boxes->boxes.isEmpty());
}

void TestMainWindow::closeFilesRemovesSelectedOrAll()
{
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << makePdf(QString("f%1.pdf").arg(i), "x");
    openThroughMenu(files);
    w->progressBar->setValue(40);
    ListWidgetDragDrop *list = w->listWidgetFileview;
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    w->actionClose_Files->trigger();
    QCOMPARE(list->getFileNames(), (QStringList{files[0], files[2], files[4]}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
    QCOMPARE(w->progressBar->value(), 0);

    w->actionClose_Files->trigger();
    QCOMPARE(list->getFileCount(), 0);
    QCOMPARE(w->labelUserFilesCount->text(), QString("0"));
}

void TestMainWindow::stopAfterSecondOfTen()
{
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files << makePdf(QString("doc%1.pdf").arg(i), QString("Document %1").arg(i));
    openThroughMenu(files);
    auto gate = startHeldAt(2);
    QVERIFY(gate && gate->waitReached());
    QTest::mouseClick(w->pushButtonStop, Qt::LeftButton);
    gate->release();
    WAIT_FOR_END_NOTICE(1);

    QCOMPARE(w->progressBar->value(), 100);
    QCOMPARE(w->tableWidgetResults->rowCount(), 2);
    QCOMPARE(tableRow(w->tableWidgetResults, 1), (QStringList{"doc2.pdf", "doc2.txt", "Created"}));
    QVERIFY(QFile::exists(dir->filePath("txt/doc2.txt")));
    for (int i = 3; i <= 10; ++i)
        QVERIFY(!QFile::exists(dir->filePath(QString("txt/doc%1.txt").arg(i))));
    QCOMPARE(boxes->boxes.last().text, QString("All the files have been processed."));
}

void TestMainWindow::startTwiceWithListUnchanged()
{
    openThroughMenu({makePdf("a.pdf", "A"), makePdf("b.pdf", "B"), makePdf("c.pdf", "C")});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QCOMPARE(w->labelResultsCount->text(), QString("3"));

    auto gate = startHeldAt(1);
    QVERIFY(gate && gate->waitReached());
    // The started notice has emptied the table, the counter waits for the first row.
    QTRY_VERIFY(!w->pushButtonStart->isEnabled());
    QCOMPARE(w->tableWidgetResults->rowCount(), 0);
    QCOMPARE(w->labelResultsCount->text(), QString("3"));
    gate->release();
    WAIT_FOR_END_NOTICE(2);
    QCOMPARE(w->tableWidgetResults->rowCount(), 3);
    QCOMPARE(w->labelResultsCount->text(), QString("3"));
}

void TestMainWindow::openingFilesAfterRunKeepsBarAt100()
{
    openThroughMenu({makePdf("a.pdf", "A")});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    openThroughMenu({makePdf("b.pdf", "B")});
    QCOMPARE(w->progressBar->value(), 100);
    QCOMPARE(w->tableWidgetResults->rowCount(), 0);
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
}

void TestMainWindow::changingListDuringRun()
{
    QStringList files;
    for (int i = 1; i <= 6; ++i)
        files << makePdf(QString("r%1.pdf").arg(i), QString("Run %1").arg(i));
    openThroughMenu(files);
    auto gate = startHeldAt(5);
    QVERIFY(gate && gate->waitReached());
    QTRY_COMPARE(w->tableWidgetResults->rowCount(), 4);

    // A drop during the run empties the table and blanks the output counter.
    dropPaths(w->listWidgetFileview, {makePdf("late.pdf", "Late")});
    QCOMPARE(w->tableWidgetResults->rowCount(), 0);
    QCOMPARE(w->labelResultsCount->text(), QString(""));
    QCOMPARE(w->labelUserFilesCount->text(), QString("7"));
    // Close File(s) during the run resets the bar; the run's next notice sets it again.
    w->actionClose_Files->trigger();
    QCOMPARE(w->progressBar->value(), 0);
    QCOMPARE(w->labelResultsCount->text(), QString("0"));

    gate->release();
    WAIT_FOR_END_NOTICE(1);
    // The run went on with its own six paths; its later rows follow in the emptied table.
    QCOMPARE(w->tableWidgetResults->rowCount(), 2);
    QCOMPARE(tableRow(w->tableWidgetResults, 0).first(), QString("r5.pdf"));
    QCOMPARE(w->labelResultsCount->text(), QString("6"));
    QVERIFY(QFile::exists(dir->filePath("txt/r6.txt")));
    QVERIFY(!QFile::exists(dir->filePath("txt/late.txt")));
}

void TestMainWindow::unconvertibleEntriesFail()
{
    const QString notes = dir->filePath("notes.txt");
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("plain");
    f.close();
    const QString broken = dir->filePath("broken.pdf");
    QFile g(broken);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("%PDF-1.4 this is not really a PDF");
    g.close();
    const QString good = makeDocx("good.docx", {"Fine"});
    dropPaths(w->listWidgetFileview, {notes, broken, good});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(tableRow(t, 0), (QStringList{"broken.pdf", "-", "Failed"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"good.docx", "good.txt", "Created"}));
    QCOMPARE(tableRow(t, 2), (QStringList{"notes.txt", "-", "Failed"}));
    QVERIFY(!QFile::exists(dir->filePath("txt/notes.txt")));
    QVERIFY(!QFile::exists(dir->filePath("txt/broken.txt")));
}

void TestMainWindow::helpOpensHelpPdf()
{
    // A stand-in viewer first on PATH records the argument it was given.
    const QString bin = dir->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString record = dir->filePath("viewer-args");
    QFile script(bin + "/xdg-open");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    w->actionHelp->trigger();
    qputenv("PATH", oldPath);

    const QString expected = GetBaseNames().resource_path("help.pdf");
    QCOMPARE(readFile(record), expected + "\n");
    QCOMPARE(QFileInfo(expected).fileName(), QString("help.pdf"));
    QVERIFY(boxes->boxes.isEmpty());
}

void TestMainWindow::aboutShowsIdentity()
{
    QCoreApplication::setApplicationName("Quodex");
    QCoreApplication::setApplicationVersion("2.0.2");
    QCoreApplication::setOrganizationName("Veltrane");
    w->actionAbout->trigger();
    QTRY_COMPARE(boxes->count("About Quodex"), 1);
    const QString pad = "\n" + QString(12, ' ');
    QCOMPARE(boxes->boxes.last().text,
             "Quodex 2.0.2" + pad + "Released June 4, 2022" + pad + "Copyright \u00a9 2022 Veltrane" + pad
                 + "This application converts files (in PDF and DOCX format) into plain text files.");
}

void TestMainWindow::closingDuringRunFinishesDocumentInHand()
{
    QStringList files;
    for (int i = 1; i <= 4; ++i)
        files << makePdf(QString("q%1.pdf").arg(i), "Quit");
    openThroughMenu(files);
    auto gate = startHeldAt(1);
    QVERIFY(gate && gate->waitReached());
    WorkThread *worker = w->currentWorker();
    // Let the worker go only once closing has asked it to stop; closing
    // blocks the GUI thread, so the release comes from another thread.
    std::thread releaser([&] {
        while (!worker->isStopRequested())
            std::this_thread::yield();
        gate->release();
    });
    w->close();
    releaser.join();
    // Closing waited for the worker: it stopped after the document in hand.
    QVERIFY(worker->isFinished());
    QVERIFY(QFile::exists(dir->filePath("txt/q1.txt")));
    QVERIFY(!QFile::exists(dir->filePath("txt/q2.txt")));
    w.reset();
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
