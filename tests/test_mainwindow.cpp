// The main window end to end, driven as a person would: files come in through
// the open dialogs (answered by the test) and real drops, Start and Stop are
// clicked, and the results are read back from the widgets and from disk.
#include <QtTest>

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QScreen>
#include <QWheelEvent>
#include <QSemaphore>
#include <QStatusBar>
#include <QToolBar>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include "fixtures.h"
#include "extraction_process.h"
#include "helper_FileIOGUI.h"
#include "mainwindow.h"

namespace {

// Closes every message box that appears and remembers its title and text,
// so that no box ever waits for a person.
class MessageBoxCatcher : public QObject {
public:
    // One record per caught box, copied while the box still exists so tests can read it after the
    // box has been closed; the icon lets tests tell warnings from information.
    struct Box {
        QString title, text, informativeText;
        QMessageBox::Icon icon;
    };
    // Every box caught, in the order seen; it only grows, and init builds a new catcher per test,
    // so counts start at zero each test. Tests read last() or index from a size taken before an
    // action.
    QList<Box> boxes;

    // Polling is used because a modal box runs its own event loop: the timer lives in the GUI
    // thread and still fires inside that nested loop, so a box opened with exec() is seen and
    // ended there.
    MessageBoxCatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // The isVisible check stops a box from being recorded twice, since done() hides it
            // before the next tick.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    boxes.append({box->windowTitle(), box->text(), box->informativeText(), box->icon()});
                    // done(Ok) ends the box with Ok whatever buttons it offers, so code that
                    // branches on the answer always takes the Ok path.
                    box->done(QMessageBox::Ok);
                }
            }
        });
        // Every 10 ms, but only while the GUI thread handles events, as it does in QTRY loops,
        // QApplication::exec or a nested box loop.
        timer.start(10);
    }
    // Counts boxes whose title matches exactly, so a longer title that merely contains the asked
    // one is not counted; used with QTRY to wait for a box.
    int count(const QString &title) const
    {
        int n = 0;
        for (const Box &b : boxes)
            n += b.title == title;
        return n;
    }

private:
    // Owned by the catcher, so polling stops when the catcher is destroyed; cleanup destroys the
    // window first so boxes shown while it closes are still caught.
    QTimer timer;
};

// Stands in for the open dialogs and records what they were asked.
struct DialogScript {
    // The answer of each file dialog call; an empty list acts as a cancelled dialog.
    QStringList files;
    // The answer of each folder dialog call; an empty string acts as a cancelled dialog.
    QString folder;
    // Caption and starting folder of the latest call of either kind, so tests can check where the
    // next dialog opens.
    QString lastCaption, lastDir;
    // Counts calls of both kinds together.
    int calls = 0;

    // Replaces both function objects in the shared dialog table. The lambdas capture this, so the
    // script must outlive every call; it is a member of the test object, init assigns a fresh
    // value to the same object before installing, and cleanup restores the standard dialogs.
    void install()
    {
        FileDialogs &d = FileIOGUI::dialogs();
        // The filter argument is ignored; only the caption and folder are recorded.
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

// Delivers a drop without a real drag session by sending the enter and drop events directly, in
// the order a real drag would, so handlers that act at enter also run.
void dropPaths(QWidget *list, const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    // Callers pass the file list, an item view, so the cast holds; in a scroll area the viewport
    // is the widget that receives the drag and drop events.
    QWidget *target = static_cast<QAbstractScrollArea *>(list)->viewport();
    // The centre keeps the position inside the viewport, whatever its size.
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Both events were sent synchronously and do not own the MIME data, so it is freed only after
    // both have been handled.
    delete mime;
}

// An absent cell becomes an empty string, so the list always has one entry per column and
// comparisons show the row's full shape.
QStringList tableRow(QTableWidget *t, int row)
{
    QStringList r;
    for (int c = 0; c < t->columnCount(); ++c)
        r << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return r;
}

// "<missing>" makes a failed comparison print a visible marker instead of an empty text, which
// could match an empty expectation.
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
    // DirectConnection runs the lambda in the worker thread at the moment of the emit, so blocking
    // on proceed holds the worker itself before its next document; a queued connection would block
    // the GUI thread instead.
    WorkerGate(WorkThread *worker, int holdAt) : holdAt(holdAt)
    {
        connect(worker, &WorkThread::processed, this, [this](const QString &) {
            // Every notice is counted, but only the holdAt-th one blocks: with holdAt 2 and ten
            // files, notices 1 and 3 to 10 pass and the worker waits inside notice 2.
            if (++seen == this->holdAt) {
                // reached tells the test thread that the hold point has come; the worker then
                // waits on proceed until release().
                reached.release();
                proceed.acquire();
            }
        }, Qt::DirectConnection);
    }
    // Gives up after 30 s and returns false, for instance when the run has fewer notices than
    // holdAt.
    bool waitReached() { return reached.tryAcquire(1, 30000); }
    // Releases the worker once something has asked it to stop: for a stop
    // that blocks the GUI thread until the worker has ended.
    std::thread releaseOnStop(WorkThread *worker)
    {
        // Spins with yield until a stop is requested, then releases once. The thread captures this
        // and the worker, so both must outlive it, and the caller must join it.
        return std::thread([this, worker] {
            while (!worker->isStopRequested())
                std::this_thread::yield();
            release();
        });
    }
    // Adds one permit; a release given before the worker reaches the hold point lets it pass
    // without blocking, because the semaphore keeps the count.
    void release() { proceed.release(); }

private:
    int holdAt;
    // Atomic because only the worker thread increments it, while the object belongs to the GUI
    // thread.
    std::atomic<int> seen{0};
    // Both start with no permits, so the worker blocks and waitReached waits until the other side
    // releases.
    QSemaphore reached, proceed;
};

} // namespace

// Creates the parent folders first. A fixture that cannot be written ends the whole test run with
// qFatal, since no result would mean anything. The path is returned so a call can name the file it
// makes.
QString writeText(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!Fixtures::writeFile(path, data))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// Hidden and system entries are listed too, so a hidden partial output would still break an exact
// comparison; sorting by name makes the order stable.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Whether the row's cells lie inside the table's viewport, as far as up and down go.
bool rowInView(QTableWidget *t, int row)
{
    // visualItemRect is in viewport coordinates: a negative top means the row is scrolled above
    // the view, and a bottom past the viewport height means it is below; a row only partly visible
    // counts as out of view. Column 0 must hold an item.
    const QRect cell = t->visualItemRect(t->item(row, 0));
    return cell.top() >= 0 && cell.bottom() <= t->viewport()->height();
}

// Waits for the n-th "All the files have been processed." box of the test.
#define WAIT_FOR_END_NOTICE(n) QTRY_VERIFY_WITH_TIMEOUT(boxes->count("Information") >= (n), 60000)

// Each test slot runs between init and cleanup with its own temporary folder, window, box catcher
// and dialog script.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formHasItsWidgetsAndTexts();
    void menusInOrder();
    void opensAt768x432Centred();

    void convertsThreeFilesWithProgress();
    void outputMenuChoosesTheForms();
    void oneFileForTwoDocumentsOfOneStem();
    void menusOpenWithTheirMnemonics_data();
    void menusOpenWithTheirMnemonics();
    void filesGivenToTheProgram();
    void emptyListSaysWhatItTakes();
    void desktopFileOffersEveryFormat();
    void outputMenuWritesElementsAndChunks();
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

    void runTellsWhyFilesFailed();
    void runSummary_data();
    void runSummary();
    void closingDuringRunEndsTheProgram_data();
    void closingDuringRunEndsTheProgram();
    void missingHelperStopsStart();
    void columnsReadableAndNewestRowInView();
    void keysInMenusAndTabOrder();
    void droppedFolderIsScannedLikeOpenDir();
    void openDirOnConvertedFolder();
    void helpThatCannotOpenSaysSo_data();
    void helpThatCannotOpenSaysSo();

private:
    // Every fixture is written under this folder, and the window writes its outputs into txt/, md/
    // and similar folders next to the inputs.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<MessageBoxCatcher> boxes;
    DialogScript dialogs;

    // The name is relative to the temporary folder and may hold sub-folders, which are created;
    // the fixture gets the one text in its list.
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
    // Sets the scripted answer and then fires the menu action; an empty list makes the dialog look
    // cancelled.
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
        // Disconnected at once, because the lambda holds a reference to the local gate, and a
        // later run would otherwise write through a dangling reference.
        disconnect(c);
        return gate;
    }
};

// The help and helper overrides are cleared before the window is built, so a previous test's paths
// cannot reach this one.
void TestMainWindow::init()
{
    MainWindow::helpDocumentOverride().clear();
    Containment::setHelperPath(QString());
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Reset before install, so no answers or counts from the previous test remain; the lambdas
    // keep pointing at this same member.
    dialogs = DialogScript();
    dialogs.install();
    // The catcher exists before the window, so boxes shown while it is built are also caught.
    boxes = std::make_unique<MessageBoxCatcher>();
    w = std::make_unique<MainWindow>();
    // These identity strings are what aboutShowsIdentity expects in the About text.
    w->setCopyright("2022");
    w->setReleaseDate("June 4, 2022");
    w->setInitialDescription(
        "This application converts files (in PDF and DOCX format) into plain text files.");
    w->setWindowTitle("Quodex");
    w->show();
    // Waits until the window is exposed, so clicks, keys and grabs reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void TestMainWindow::cleanup()
{
    // The window goes first, while the catcher still polls; the temporary folder goes last, after
    // the window has stopped using its files.
    w.reset();
    boxes.reset();
    FileIOGUI::dialogs() = FileDialogs::standard();
    MainWindow::helpDocumentOverride().clear();
    Containment::setHelperPath(QString());
    dir.reset();
}

void TestMainWindow::formHasItsWidgetsAndTexts()
{
    struct Label {
        const char *name, *text;
    };
    // Each label is looked up by object name and checked against its starting text; both counters
    // start at "0".
    for (const Label &l : {Label{"label_3", "Input Files"}, Label{"labelUserFilesCount", "0"},
                           Label{"label", "Output Files"}, Label{"labelResultsCount", "0"},
                           Label{"label_5", "Files Processed"}}) {
        auto *label = w->findChild<QLabel *>(l.name);
        // The label's name is the failure message, so a missing label is named.
        QVERIFY2(label, l.name);
        QCOMPARE(label->text(), QString(l.text));
    }
    // qobject_cast checks that the list and the table are the window's own subclasses, not plain
    // widgets.
    QVERIFY(qobject_cast<ListWidgetDragDrop *>(w->findChild<QWidget *>("listWidgetFileview")));
    QVERIFY(qobject_cast<TableWidgetCopyContents *>(w->findChild<QWidget *>("tableWidgetResults")));
    QCOMPARE(w->pushButtonStart->text(), QString("Start"));
    QCOMPARE(w->pushButtonStop->text(), QString("Stop"));
    QVERIFY(w->pushButtonStart->isEnabled());
    // Stop is enabled before any run; after a run it is disabled, as
    // convertsThreeFilesWithProgress checks.
    QVERIFY(w->pushButtonStop->isEnabled());
    QCOMPARE(w->progressBar->value(), 0);
    QCOMPARE(w->label_5->font().family(), QString("Calibri"));
    QVERIFY(w->label_5->font().bold());
    QCOMPARE(w->label_5->minimumWidth(), 100);
    QCOMPARE(w->progressBar->minimumWidth(), 140);
    // The window has neither a status bar nor a tool bar.
    QVERIFY(w->findChildren<QStatusBar *>().isEmpty());
    QVERIFY(w->findChildren<QToolBar *>().isEmpty());

    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(t->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < 3; ++c) {
        headers << t->horizontalHeaderItem(c)->text();
        // Each header is checked to be left-aligned as well as named.
        QCOMPARE(Qt::Alignment(t->horizontalHeaderItem(c)->textAlignment()), Qt::Alignment(Qt::AlignLeft));
    }
    QCOMPARE(headers, (QStringList{"Input File", "Output File", "Status"}));
    QVERIFY(!t->isSortingEnabled());
    // Neither the table nor the list can be edited in place.
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(w->listWidgetFileview->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestMainWindow::menusInOrder()
{
    // Separators show as "---", so the expected lists show where the lines fall.
    auto texts = [](QMenu *m) {
        QStringList t;
        for (QAction *a : m->actions())
            t << (a->isSeparator() ? QString("---") : a->text());
        return t;
    };
    QStringList bar;
    for (QAction *a : w->menubar->actions())
        bar << a->text();
    // Menu bar texts keep their "&" markers, the mnemonics that menusOpenWithTheirMnemonics uses.
    QCOMPARE(bar, (QStringList{"&File", "&Output", "&Help"}));
    QCOMPARE(texts(w->outputMenu()), (QStringList{"Plain Text (txt)", "Markdown (md)", "Elements (jsonl)", "Chunks (jsonl)",
                                                  "---", "Keep Extensions in Names (a.pdf.txt)"}));
    QCOMPARE(texts(w->menuFile),
             (QStringList{"Open File(s)...", "Open Dir...", "---", "Close File(s)", "---", "Quit"}));
    QCOMPARE(texts(w->menuHelp), (QStringList{"Help", "---", "About..."}));
    // Open uses the platform's standard key sequence instead of a fixed one.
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
    // The frame's centre is compared with the centre of the primary screen's available area, which
    // excludes panels.
    QCOMPARE(fresh.frameGeometry().center(), avail.center());
}

void TestMainWindow::convertsThreeFilesWithProgress()
{
    const QString a = makePdf("docs/a.pdf", "Alpha page");
    const QString b = makeDocx("docs/b.docx", {"Bravo", "", "Charlie"});
    const QString c = makePdf("docs/c10.pdf", "Tenth");
    // Given in the order c, b, a; the rows below come out a, b, c10, so the run goes through the
    // files sorted.
    openThroughMenu({c, b, a});
    // The first dialog opens in "." with this caption.
    QCOMPARE(dialogs.lastCaption, QString("Open Target file(s)"));
    QCOMPARE(dialogs.lastDir, QString("."));
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
    // Opening through the menu sets the output counter to "0".
    QCOMPARE(w->labelResultsCount->text(), QString("0"));

    QList<int> progress;
    // Records each change of the bar; with three files it goes 33, 66, 100, the whole percent of
    // 1/3, 2/3 and 3/3, with no steps between.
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
    QCOMPARE(boxes->boxes.last().informativeText, QString("3 files: 3 created, 0 failed."));

    QCOMPARE(progress, (QList<int>{33, 66, 100}));
    // Each recorded text is the counter just after the window showed that row, so the counter
    // counts up as each row arrives.
    QCOMPARE(counters, (QList<QString>{"1", "2", "3"}));
    QCOMPARE(w->labelResultsCount->text(), QString("3"));
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(tableRow(t, 0), (QStringList{"a.pdf", "a.txt", "Created"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"b.docx", "b.txt", "Created"}));
    QCOMPARE(tableRow(t, 2), (QStringList{"c10.pdf", "c10.txt", "Created"}));
    QCOMPARE(Qt::Alignment(t->item(0, 0)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);

    // Outputs go into a txt folder beside each input, not beside the program.
    QVERIFY(readFile(dir->filePath("docs/txt/a.txt")).contains("Alpha page"));
    // Paragraphs end with a newline each, and the empty middle paragraph stays as a blank line.
    QCOMPARE(readFile(dir->filePath("docs/txt/b.txt")), QString("Bravo\n\nCharlie\n"));
    QVERIFY(readFile(dir->filePath("docs/txt/c10.txt")).contains("Tenth"));

    // After a run, Start is enabled again, Stop is disabled and no busy cursor is left.
    QVERIFY(w->pushButtonStart->isEnabled());
    QVERIFY(!w->pushButtonStop->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The next open dialog starts where these files came from.
    openThroughMenu({});
    // Both sides are made canonical so a temporary path reached through a symbolic link still
    // compares equal.
    QCOMPARE(QDir(dialogs.lastDir).canonicalPath(), QDir(dir->filePath("docs")).canonicalPath());
}

// The Output menu: plain text checked at start, one entry always checked;
// each checked form is written, and the table shows each file written.
void TestMainWindow::outputMenuChoosesTheForms()
{
    const QList<QAction *> entries = w->outputMenu()->actions();
    // Four forms, one separator, then the choice of names, in that order.
    QCOMPARE(entries.size(), 6); // the forms, a line, the choice of names
    QAction *text = entries.at(0);
    QAction *markdown = entries.at(1);
    QVERIFY(text->isCheckable() && text->isChecked());
    QVERIFY(markdown->isCheckable() && !markdown->isChecked());
    // Triggering the only checked form leaves it checked, so at least one form is always chosen.
    text->trigger(); // the last one checked stays checked
    QVERIFY(text->isChecked());

    const QString b = makeDocx("docs/b.docx", {"Bravo", "", "Charlie"});
    const QString a = makePdf("docs/a.pdf", "Alpha page");
    openThroughMenu({a, b});
    markdown->trigger();
    QList<int> progress;
    connect(w->progressBar, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QTableWidget *t = w->tableWidgetResults;
    // Two documents with two forms each give four rows.
    QCOMPARE(t->rowCount(), 4);
    // Each document read once, its two files side by side.
    QCOMPARE(tableRow(t, 0), (QStringList{"a.pdf", "a.txt", "Created"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"a.pdf", "a.md", "Created"}));
    QCOMPARE(tableRow(t, 2), (QStringList{"b.docx", "b.txt", "Created"}));
    QCOMPARE(tableRow(t, 3), (QStringList{"b.docx", "b.md", "Created"}));
    // The bar counts output files, not documents: four files step 25, 50, 75, 100.
    QCOMPARE(progress, (QList<int>{25, 50, 75, 100}));
    // The summary counts 2 documents but 4 files created.
    QCOMPARE(boxes->boxes.last().informativeText, QString("2 files: 4 created, 0 failed."));
    QCOMPARE(readFile(dir->filePath("docs/txt/b.txt")), QString("Bravo\n\nCharlie\n"));
    // For this document the Markdown output equals the plain text output.
    QCOMPARE(readFile(dir->filePath("docs/md/b.md")), QString("Bravo\n\nCharlie\n"));
    QVERIFY(readFile(dir->filePath("docs/md/a.md")).startsWith(QLatin1String("Alpha page\n")));

    // Markdown alone: nothing more in txt/.
    text->trigger();
    QVERIFY(!text->isChecked());
    markdown->trigger(); // the only one checked: stays
    QVERIFY(markdown->isChecked());
    // Removed so the check at the end shows that the run with Markdown alone did not write it
    // again.
    QVERIFY(QFile::remove(dir->filePath("docs/txt/a.txt")));
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(2);
    // Each run empties the table first, so only the second run's two rows are left.
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(tableRow(t, 0), (QStringList{"a.pdf", "a.md", "Created"}));
    QVERIFY(!QFileInfo::exists(dir->filePath("docs/txt/a.txt")));
}

// a.docx and a.pdf both want txt/a.txt: the first in the list writes it,
// the later fails with a reason that names it; with the Output menu's
// choice of names that keep the extension, each gets a file.
void TestMainWindow::oneFileForTwoDocumentsOfOneStem()
{
    const QString docx = makeDocx("docs/a.docx", {"From the DOCX"});
    const QString pdf = makePdf("docs/a.pdf", "From the PDF");
    openThroughMenu({docx, pdf});
    QAction *keep = w->keepExtensionAction();
    // Off at start, so outputs are named after the stem alone.
    QVERIFY(keep->isCheckable() && !keep->isChecked());
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(tableRow(t, 0), (QStringList{"a.docx", "a.txt", "Created"}));
    // A failed row shows "-" for its output and keeps the reason in the status cell's tooltip.
    QCOMPARE(tableRow(t, 1), (QStringList{"a.pdf", "-", "Failed"}));
    QVERIFY2(t->item(1, 2)->toolTip().contains("txt/a.txt is written from a.docx in this run"),
             qPrintable(t->item(1, 2)->toolTip()));
    QCOMPARE(boxes->boxes.last().informativeText, QString("2 files: 1 created, 1 failed."));
    // The first writer's text stays; the later document does not overwrite it.
    QCOMPARE(readFile(dir->filePath("docs/txt/a.txt")), QString("From the DOCX\n"));

    // With the extension kept in names, the two outputs no longer clash.
    keep->trigger();
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(2);
    QCOMPARE(tableRow(t, 0), (QStringList{"a.docx", "a.docx.txt", "Created"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"a.pdf", "a.pdf.txt", "Created"}));
    QCOMPARE(readFile(dir->filePath("docs/txt/a.docx.txt")), QString("From the DOCX\n"));
    QVERIFY(readFile(dir->filePath("docs/txt/a.pdf.txt")).startsWith(QLatin1String("From the PDF")));
    // Open Dir leaves out what the window wrote under either name.
    w->closeFiles();
    // .txt is among the scanned extensions, yet the three outputs in txt/ are left out: the scan
    // knows the window's outputs by more than their extension.
    QStringList scanned = scanFolder(dir->filePath("docs"), {".txt", ".docx", ".pdf"});
    for (QString &file : scanned)
        file = QFileInfo(file).fileName();
    scanned.sort();
    QCOMPARE(scanned, (QStringList{"a.docx", "a.pdf"}));
}

void TestMainWindow::menusOpenWithTheirMnemonics_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << "menuFile";
    QTest::newRow("Alt+O") << int(Qt::Key_O) << "output";
    QTest::newRow("Alt+H") << int(Qt::Key_H) << "menuHelp";
}

// Alt and a menu's underlined letter open it, as on any desktop.
void TestMainWindow::menusOpenWithTheirMnemonics()
{
    QFETCH(int, key);
    QFETCH(QString, menu);
    // The row's name picks the menu that should open.
    QMenu *expected = menu == "output" ? w->outputMenu() : menu == "menuFile" ? w->menuFile : w->menuHelp;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Alt with the letter goes to the window, as a person pressing it would send it.
    QTest::keyClick(w.get(), Qt::Key(key), Qt::AltModifier);
    // QTRY because the popup opens only after the key has been handled.
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(expected));
    // Closed so the next row starts without an open popup.
    expected->close();
}

// quodex FILE...: the files and folders given go into the list as a drop's
// would, a folder scanned, relative names against the current folder.
void TestMainWindow::filesGivenToTheProgram()
{
    const QString a = makePdf("docs/a.pdf", "Alpha");
    const QString b = makeDocx("docs/sub/b.docx", {"Bravo"});
    const QString c = makeDocx("other/c.docx", {"Charlie"});
    // The first argument, the program name, is skipped, and so are "--" and the empty argument;
    // the file URL becomes a local path; relative names are resolved against the given folder and
    // cleaned; a folder stays a single entry here.
    QCOMPARE(pathsFromArguments({"quodex", "docs/a.pdf", "--", "file://" + c, "", "./docs/sub"}, dir->path()),
             (QStringList{a, c, QDir::cleanPath(dir->filePath("docs/sub"))}));
    // openPaths scans the folder, so b from docs/sub joins; the list comes out sorted, a, b, c,
    // although c was given first.
    w->openPaths(pathsFromArguments({"quodex", "other/c.docx", dir->filePath("docs")}, dir->path()));
    QCOMPARE(w->listWidgetFileview->getFileNames(), (QStringList{a, b, c}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
}

void TestMainWindow::emptyListSaysWhatItTakes()
{
    QCOMPARE(ListWidgetDragDrop::placeholderText(), QString("Drop documents or folders here"));
    // Drawn only while the list is empty: the empty list shows more than
    // its background, a full one no hint.
    const auto inked = [this] {
        const QImage image = w->listWidgetFileview->viewport()->grab().toImage();
        // The pixel at (1, 1) is taken as the background, and every pixel of another colour counts
        // as ink.
        const QRgb background = image.pixel(1, 1);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != background;
        return n;
    };
    // More than 50 inked pixels means the hint text is drawn on the empty list.
    QVERIFY(inked() > 50);
    w->listWidgetFileview->addFiles({"/nowhere/x.pdf"});
    const int withItem = inked();
    w->listWidgetFileview->removeAllFiles();
    // After emptying, the image differs from the one with an item, so the hint is drawn again.
    QVERIFY(inked() != withItem);
}

// The .desktop file offers Quodex for every format it reads, as the system's
// MIME database names the extension's type.
void TestMainWindow::desktopFileOffersEveryFormat()
{
    // QUODEX_SOURCE_DIR is the source folder given by the build, so the file is read from the
    // source tree.
    const QString desktop = readFile(QStringLiteral(QUODEX_SOURCE_DIR "/packaging/quodex.desktop"));
    // %F lets the desktop pass several files or folders at once.
    QVERIFY(desktop.contains("\nExec=quodex %F\n"));
    QString line;
    for (const QString &l : desktop.split('\n'))
        if (l.startsWith("MimeType="))
            line = l.mid(9);
    // SkipEmptyParts drops the empty part after the trailing ';'.
    const QSet<QString> offered = QSet<QString>::fromList(line.split(';', Qt::SkipEmptyParts));
    QVERIFY(!offered.isEmpty());
    const QMimeDatabase db;
    int known = 0;
    QStringList missing;
    for (const QString &extension : documentExtensions()) {
        // MatchExtension judges by the name alone, so "x" with the extension, such as "x.pdf", is
        // enough and no file is needed.
        const QMimeType type = db.mimeTypeForFile("x" + extension, QMimeDatabase::MatchExtension);
        // The default type and text/plain are skipped, since neither is a type of that format's
        // own.
        if (type.isDefault() || type.name() == "text/plain")
            continue; // the system knows no type of its own for it
        ++known;
        bool listed = offered.contains(type.name());
        // A type also counts as offered when the desktop file lists one of its aliases.
        for (const QString &alias : type.aliases())
            listed = listed || offered.contains(alias);
        if (!listed)
            missing << extension + " is " + type.name();
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    // More than ten extensions had types of their own, so an empty loop cannot pass the test.
    QVERIFY(known > 10);
}

// Elements and chunks from the menu: each in its own folder, from one
// reading of each document, the table a row for each file.
void TestMainWindow::outputMenuWritesElementsAndChunks()
{
    const QList<QAction *> entries = w->outputMenu()->actions();
    QCOMPARE(entries.size(), 6);
    QAction *text = entries.at(0);
    QAction *elements = entries.at(2);
    QAction *chunks = entries.at(3);
    QVERIFY(elements->isCheckable() && !elements->isChecked() && chunks->isCheckable() && !chunks->isChecked());
    const QString b = makeDocx("docs/b.docx", {"Bravo", "", "Charlie"});
    const QString a = makePdf("docs/a.pdf", "Alpha page");
    openThroughMenu({a, b});
    elements->trigger();
    chunks->trigger();
    // Plain text can be unchecked here because two other forms are checked.
    text->trigger(); // the two new forms alone
    QVERIFY(!text->isChecked());
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 4);
    // Elements and chunks both name their file a.jsonl; they differ by folder, jsonl/ and chunks/.
    QCOMPARE(tableRow(t, 0), (QStringList{"a.pdf", "a.jsonl", "Created"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"a.pdf", "a.jsonl", "Created"}));
    QCOMPARE(tableRow(t, 3), (QStringList{"b.docx", "b.jsonl", "Created"}));
    QVERIFY(!QFileInfo::exists(dir->filePath("docs/txt/b.txt")));
    const QStringList lines = readFile(dir->filePath("docs/jsonl/b.jsonl")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One document record and one line per non-empty paragraph: the empty middle paragraph gives
    // no element, so three lines.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QLatin1String("{\"type\":\"document\",")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QLatin1String("\"type\":\"paragraph\"")) && lines.at(1).contains(QLatin1String("\"text\":\"Bravo\"")),
             qPrintable(lines.at(1)));
    // Both paragraphs form one chunk joined by a blank line: "Bravo", two newlines and "Charlie"
    // make 5 + 2 + 7 = 14 characters, from elements e1 and e2.
    QCOMPARE(readFile(dir->filePath("docs/chunks/b.jsonl")),
             QString("{\"id\":\"c1\",\"text\":\"Bravo\\n\\nCharlie\",\"path\":[],\"pages\":[],"
                     "\"elements\":[\"e1\",\"e2\"],\"characters\":14}\n"));
    const QString pdfElements = readFile(dir->filePath("docs/jsonl/a.jsonl"));
    // PDF elements carry their page number, here 1.
    QVERIFY2(pdfElements.contains(QLatin1String("\"page\":1,\"text\":\"Alpha page\"")), qPrintable(pdfElements));
}

void TestMainWindow::startWithNoFilesWarns()
{
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    // The warning box is counted by its exact title.
    QTRY_COMPARE(boxes->count("Quodex Warning"), 1);
    QCOMPARE(boxes->boxes.last().text, QString("No files loaded."));
    // No worker is made and the bar stays at 0.
    QVERIFY(!w->currentWorker());
    QCOMPARE(w->progressBar->value(), 0);
}

void TestMainWindow::dropLeavesOutputCounterEmptyMenuSetsZero()
{
    const QString a = makePdf("a.pdf", "A");
    const QString b = makePdf("b.pdf", "B");
    // Dropped as b then a and listed as a, b: drops are sorted too.
    dropPaths(w->listWidgetFileview, {b, a});
    QCOMPARE(w->listWidgetFileview->getFileNames(), (QStringList{a, b}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("2"));
    // A drop blanks the output counter, while opening through the menu sets it to "0".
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
    // Both files are found, although they lie in a sub-folder of the chosen one.
    QCOMPARE(w->listWidgetFileview->getFileCount(), 2);
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
    // The next dialog starts in the folder of the first file found, a sub-folder.
    w->actionOpen_Dir->trigger();
    QCOMPARE(QDir(dialogs.lastDir).canonicalPath(), QDir(dir->filePath("tree/sub")).canonicalPath());
}

void TestMainWindow::cancelledDialogChangesNothing()
{
    openThroughMenu({makePdf("a.pdf", "A")});
    // A value no open would leave, so a cancelled dialog that still reset the counter would show.
    w->labelResultsCount->setText("7");
    dialogs.files.clear();
    w->actionOpen_File->trigger();
    dialogs.folder = QString();
    w->actionOpen_Dir->trigger();
    QCOMPARE(w->listWidgetFileview->getFileCount(), 1);
    QCOMPARE(w->labelResultsCount->text(), QString("7"));
    // Cancelling shows no box.
    QVERIFY(boxes->boxes.isEmpty());
}

void TestMainWindow::closeFilesRemovesSelectedOrAll()
{
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files << makePdf(QString("f%1.pdf").arg(i), "x");
    openThroughMenu(files);
    // Set to a non-zero value so the reset done by Close File(s) is visible.
    w->progressBar->setValue(40);
    ListWidgetDragDrop *list = w->listWidgetFileview;
    // The second and fourth entries, so f2 and f4 are removed.
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    w->actionClose_Files->trigger();
    QCOMPARE(list->getFileNames(), (QStringList{files[0], files[2], files[4]}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("3"));
    QCOMPARE(w->labelResultsCount->text(), QString("0"));
    QCOMPARE(w->progressBar->value(), 0);

    // With no entry selected, Close File(s) removes them all.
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
    // Held inside the second notice, before the third document starts.
    auto gate = startHeldAt(2);
    QVERIFY(gate && gate->waitReached());
    // Stop is clicked while the worker is held, so it sees the stop before taking the third
    // document.
    QTest::mouseClick(w->pushButtonStop, Qt::LeftButton);
    gate->release();
    WAIT_FOR_END_NOTICE(1);

    // The bar ends at 100 even for a stopped run.
    QCOMPARE(w->progressBar->value(), 100);
    QCOMPARE(w->tableWidgetResults->rowCount(), 2);
    QCOMPARE(tableRow(w->tableWidgetResults, 1), (QStringList{"doc2.pdf", "doc2.txt", "Created"}));
    QVERIFY(QFile::exists(dir->filePath("txt/doc2.txt")));
    for (int i = 3; i <= 10; ++i)
        QVERIFY(!QFile::exists(dir->filePath(QString("txt/doc%1.txt").arg(i))));
    QCOMPARE(boxes->boxes.last().text, QString("All the files have been processed."));
    // The 8 not reached are 10 files less 2 created and 0 failed.
    QCOMPARE(boxes->boxes.last().informativeText, QString("10 files: 2 created, 0 failed, 8 not reached (stopped)."));
}

void TestMainWindow::startTwiceWithListUnchanged()
{
    openThroughMenu({makePdf("a.pdf", "A"), makePdf("b.pdf", "B"), makePdf("c.pdf", "C")});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QCOMPARE(w->labelResultsCount->text(), QString("3"));

    // The second run is held at its first notice.
    auto gate = startHeldAt(1);
    QVERIFY(gate && gate->waitReached());
    // The started notice has emptied the table, the counter waits for the first row.
    QTRY_VERIFY(!w->pushButtonStart->isEnabled());
    QCOMPARE(w->tableWidgetResults->rowCount(), 0);
    // The counter keeps the previous run's 3 until the new run's first row arrives.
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
    // The bar keeps the last run's 100, while table and counter are reset.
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
    // Held inside the fifth notice the window has four rows: r5's row has not come yet.
    auto gate = startHeldAt(5);
    QVERIFY(gate && gate->waitReached());
    QTRY_COMPARE(w->tableWidgetResults->rowCount(), 4);

    // A drop during the run empties the table and blanks the output counter.
    dropPaths(w->listWidgetFileview, {makePdf("late.pdf", "Late")});
    QCOMPARE(w->tableWidgetResults->rowCount(), 0);
    QCOMPARE(w->labelResultsCount->text(), QString(""));
    // Six files plus the late one.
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
    // The counter reaches 6 though the table holds only 2 rows: it counts the run's outputs, not
    // the rows shown.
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
    // Begins like a PDF header but holds no PDF structure.
    g.write("%PDF-1.4 this is not really a PDF");
    g.close();
    const QString good = makeDocx("good.docx", {"Fine"});
    // Dropped as notes, broken, good; the table lists them sorted, broken, good, notes.
    dropPaths(w->listWidgetFileview, {notes, broken, good});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QTableWidget *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(tableRow(t, 0), (QStringList{"broken.pdf", "-", "Failed"}));
    QCOMPARE(tableRow(t, 1), (QStringList{"good.docx", "good.txt", "Created"}));
    QCOMPARE(tableRow(t, 2), (QStringList{"notes.txt", "-", "Failed"}));
    // Failed entries leave no output file.
    QVERIFY(!QFile::exists(dir->filePath("txt/notes.txt")));
    QVERIFY(!QFile::exists(dir->filePath("txt/broken.txt")));
}

void TestMainWindow::helpOpensHelpPdf()
{
    // A stand-in viewer first on PATH records the argument it was given.
    const QString bin = dir->filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    const QString record = dir->filePath("viewer-args");
    // The script writes each argument it gets on a line of its own into the record file.
    QFile script(bin + "/xdg-open");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Put first on PATH so this script is found before any installed viewer.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    w->actionHelp->trigger();
    // Restored at once; the record is read straight away, so the help action has waited for the
    // viewer by the time trigger returns.
    qputenv("PATH", oldPath);

    // The expected argument is the resource path of help.pdf, passed to the viewer unchanged.
    const QString expected = GetBaseNames().resource_path("help.pdf");
    QCOMPARE(readFile(record), expected + "\n");
    QCOMPARE(QFileInfo(expected).fileName(), QString("help.pdf"));
    QVERIFY(boxes->boxes.isEmpty());
}

void TestMainWindow::aboutShowsIdentity()
{
    // Set before the action, since the About text is built from these values.
    QCoreApplication::setApplicationName("Quodex");
    QCoreApplication::setApplicationVersion("2.0.2");
    QCoreApplication::setOrganizationName("Veltrane");
    w->actionAbout->trigger();
    QTRY_COMPARE(boxes->count("About Quodex"), 1);
    // A newline followed by twelve spaces separates the lines of the About text.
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
    // Kept so the worker can be checked after the window has closed.
    WorkThread *worker = w->currentWorker();
    // Let the worker go only once closing has asked it to stop; closing
    // blocks the GUI thread, so the release comes from another thread.
    std::thread releaser([&] {
        while (!worker->isStopRequested())
            std::this_thread::yield();
        gate->release();
    });
    // Returns only after the worker has ended, once the other thread has released it.
    w->close();
    releaser.join();
    // Closing waited for the worker: it stopped after the document in hand.
    QVERIFY(worker->isFinished());
    // Only q1, the document in hand when closing began, was written.
    QVERIFY(QFile::exists(dir->filePath("txt/q1.txt")));
    QVERIFY(!QFile::exists(dir->filePath("txt/q2.txt")));
    // Reset here after the checks; the window is already closed.
    w.reset();
}

void TestMainWindow::runTellsWhyFilesFailed()
{
    const QString good = makeDocx("in/good.docx", {"Fine"});
    const QString locked = dir->filePath("in/locked.pdf");
    QVERIFY(Fixtures::writeLockedPdf(locked, {"Secret"}));
    const QString notes = writeText(dir->filePath("in/notes.txt"), "plain");
    // An unknown extension with short content, so the run cannot take it as any format it reads.
    const QString sheet = writeText(dir->filePath("in/sheet.xyz"), "PK");
    // Dropped in reverse order; the rows come out sorted, good, locked, notes, sheet.
    dropPaths(w->listWidgetFileview, {sheet, notes, locked, good});
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    QCOMPARE(boxes->boxes.last().informativeText, QString("4 files: 1 created, 3 failed."));

    // The cells keep the Part's texts; the tooltips name in full what they shorten.
    const QString output = dir->filePath("in/txt/good.txt");
    const QString lockedWhy = "the PDF is locked with a password";
    const QString notesWhy = "a text file: nothing to convert";
    const QString sheetWhy = "not a PDF, DOCX, HTML, EPUB, PPTX, XLSX, RTF, ODT, ODS, ODP, DOC, XLS, PPT, WordPerfect, Works, "
                             "Classic Mac, Pages, Keynote, Numbers, AbiWord, FictionBook or e-book document";
    struct Row {
        QStringList cells, tips;
    };
    // Tooltips: the first column always holds the full input path; a created row holds the full
    // output path in both other cells, a failed row its reason in both.
    const QList<Row> rows{
        {{"good.docx", "good.txt", "Created"}, {good, output, output}},
        {{"locked.pdf", "-", "Failed"}, {locked, lockedWhy, lockedWhy}},
        {{"notes.txt", "-", "Failed"}, {notes, notesWhy, notesWhy}},
        {{"sheet.xyz", "-", "Failed"}, {sheet, sheetWhy, sheetWhy}},
    };
    TableWidgetCopyContents *t = w->tableWidgetResults;
    QCOMPARE(t->rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(tableRow(t, r), rows[r].cells);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t->item(r, c)->toolTip(), rows[r].tips[c]);
    }
    QVERIFY(!QFile::exists(dir->filePath("in/txt/notes.txt")));

    // A double-click on a failed row, Return on another, Enter on the created one.
    const auto cellCentre = [&](int r, int c) { return t->visualItemRect(t->item(r, c)).center(); };
    const int before = boxes->boxes.size();
    // The first click selects the row, then the double-click opens its box.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 1));
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(1, 1));
    // Selects the notes row so that Return acts on it.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(2, 0));
    QTest::keyClick(t, Qt::Key_Return);
    // Two Up presses move from row 2 to row 0, the created one, for the keypad Enter.
    QTest::keyClick(t, Qt::Key_Up);
    QTest::keyClick(t, Qt::Key_Up);
    QTest::keyClick(t, Qt::Key_Enter, Qt::KeypadModifier);
    // Three boxes: one each for the double-click, Return and Enter.
    QTRY_COMPARE(boxes->boxes.size(), before + 3);
    const auto box = [&](int i) { return boxes->boxes.at(before + i); };
    QCOMPARE(box(0).title, QString("Quodex"));
    QCOMPARE(box(0).text, locked + "\n" + lockedWhy);
    // A failed row's box is a warning with the path and the reason on two lines; a created row's
    // box is information with the input and output paths.
    QCOMPARE(box(0).icon, QMessageBox::Warning);
    QCOMPARE(box(1).title, QString("Quodex"));
    QCOMPARE(box(1).text, notes + "\n" + notesWhy);
    QCOMPARE(box(1).icon, QMessageBox::Warning);
    QCOMPARE(box(2).title, QString("Quodex"));
    QCOMPARE(box(2).text, good + "\n" + output);
    QCOMPARE(box(2).icon, QMessageBox::Information);
}

void TestMainWindow::runSummary_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("summary");
    QTest::newRow("all reached") << 80 << 70 << 10 << "80 files: 70 created, 10 failed.";
    // The 198 not reached are 320 less 104 created and 18 failed.
    QTest::newRow("stopped") << 320 << 104 << 18 << "320 files: 104 created, 18 failed, 198 not reached (stopped).";
    // One file takes the singular "file".
    QTest::newRow("one file") << 1 << 0 << 1 << "1 file: 0 created, 1 failed.";
    // Stopped before any document: all 2 are not reached.
    QTest::newRow("stopped before the first") << 2 << 0 << 0 << "2 files: 0 created, 0 failed, 2 not reached (stopped).";
}

void TestMainWindow::runSummary()
{
    QFETCH(int, files);
    QFETCH(int, created);
    QFETCH(int, failed);
    QFETCH(QString, summary);
    // :: calls the free function, which this slot's own name would otherwise hide.
    QCOMPARE(::runSummary(files, created, failed), summary);
}

void TestMainWindow::closingDuringRunEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the window's close") << "close";
    QTest::newRow("File, Quit") << "menu";
    QTest::newRow("Ctrl+Q") << "key";
}

// As the program's main loop runs: closing during a run ends the loop with 0,
// after the document in hand, and leaves no box behind and no partial file.
void TestMainWindow::closingDuringRunEndsTheProgram()
{
    QFETCH(QString, how);
    QStringList files;
    for (int i = 1; i <= 4; ++i)
        files << makePdf(QString("e%1.pdf").arg(i), QString("End %1").arg(i));
    openThroughMenu(files);
    // Active, so the Ctrl+Q row's key reaches the window.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Held inside the second notice, e2 being the document in hand.
    auto gate = startHeldAt(2);
    QVERIFY(gate && gate->waitReached());
    WorkThread *worker = w->currentWorker();
    // Releases the worker once closing asks it to stop, since closing blocks the GUI thread.
    std::thread releaser = gate->releaseOnStop(worker);

    // A zero timer runs the close from inside exec below, so the loop it ends is that one and exec
    // returns its code.
    QTimer::singleShot(0, w.get(), [&] {
        if (how == "close")
            w->close();
        else if (how == "menu")
            w->actionQuit->trigger();
        else
            QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    });
    // Should the loop never end, this fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    // After 60 s the loop is ended with 99, which fails the code check.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    const int code = QApplication::exec();
    guard.stop();
    // Joined after exec, when the worker has been released.
    releaser.join();
    // Whatever the run still had queued for the window changes nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // 0 means closing ended the loop, not the guard.
    QCOMPARE(code, 0);
    QVERIFY(worker->isFinished());
    QVERIFY(!w->isVisible());
    // No end notice is shown when the window is closed during a run.
    QCOMPARE(boxes->count("Information"), 0);
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->metaObject()->className()));
    // Only e1 and e2: the document in hand is finished, none after it begun, and hidden entries
    // count, so a partial file would show.
    QCOMPARE(entriesOf(dir->filePath("txt")), (QStringList{"e1.txt", "e2.txt"}));
    QVERIFY(readFile(dir->filePath("txt/e2.txt")).contains("End 2"));
}

void TestMainWindow::missingHelperStopsStart()
{
    openThroughMenu({makePdf("a.pdf", "A")});
    const QString missing = dir->filePath("bin/quodex-extract");
    // A helper path that does not exist; the problem text names it.
    Containment::setHelperPath(missing);
    const QString problem = Containment::helperProblem();
    QVERIFY(problem.contains(missing));
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    // Reset right after the click; the helper was checked during the click, and the box is then
    // awaited.
    Containment::setHelperPath(QString());
    QTRY_COMPARE(boxes->count("Quodex"), 1);
    QCOMPARE(boxes->boxes.last().text, problem);
    QCOMPARE(boxes->boxes.last().icon, QMessageBox::Warning);
    QVERIFY(!w->currentWorker());
    QVERIFY(w->pushButtonStart->isEnabled());
    // Start refused before any output folder was created.
    QVERIFY(!QFile::exists(dir->filePath("txt")));
}

// At the default size every column stays readable, during a run and after it,
// and the newest row stays in view until the user scrolls up.
void TestMainWindow::columnsReadableAndNewestRowInView()
{
    QCOMPARE(w->size(), QSize(768, 432));
    QStringList files;
    // Thirty long names, more rows than the view holds at the default size.
    for (int i = 1; i <= 30; ++i)
        files << makeDocx(QString("a rather long folder name/quarterly report of the northern region %1.docx").arg(i),
                          {"Q"});
    openThroughMenu(files);
    TableWidgetCopyContents *t = w->tableWidgetResults;
    const auto columnsReadable = [&] {
        const int status = 2;
        // The right edge of the status column within the viewport means no horizontal scrolling is
        // needed to read it.
        const int right = t->horizontalHeader()->sectionViewportPosition(status) + t->columnWidth(status);
        // The width of "Created" is taken as the least a column may be.
        const int needed = t->fontMetrics().horizontalAdvance("Created");
        return right <= t->viewport()->width() && t->columnWidth(status) > needed
            && t->columnWidth(0) > needed && t->columnWidth(1) > needed;
    };

    // Held at the 26th notice, 25 rows are shown, one fewer, as in changingListDuringRun.
    auto gate = startHeldAt(26);
    QVERIFY(gate && gate->waitReached());
    QTRY_COMPARE(t->rowCount(), 25);
    QVERIFY(columnsReadable());
    QVERIFY(rowInView(t, 24));
    // The first row is scrolled out: the view follows the newest row.
    QVERIFY(!rowInView(t, 0));
    // The user turns the mouse wheel back to the top (a turn scrolls a page
    // at most); the rows that follow leave the view there.
    const QPoint at = t->viewport()->rect().center();
    // At most ten events, each of five wheel notches (120 per notch), stopping once the first row
    // is in view.
    for (int turn = 0; turn < 10 && !rowInView(t, 0); ++turn) {
        QWheelEvent wheel(at, t->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * 5), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t->viewport(), &wheel);
    }
    QVERIFY(rowInView(t, 0));
    gate->release();
    WAIT_FOR_END_NOTICE(1);
    QCOMPARE(t->rowCount(), 30);
    // After the user scrolled to the top, new rows no longer pull the view down.
    QVERIFY(rowInView(t, 0));
    QVERIFY(!rowInView(t, 29));
    QVERIFY(columnsReadable());
    QCOMPARE(t->textElideMode(), Qt::ElideMiddle);
    // The cells elide in the middle, and the tooltip keeps the full path.
    QCOMPARE(t->item(0, 0)->toolTip(), files.first());
}

void TestMainWindow::keysInMenusAndTabOrder()
{
    QCOMPARE(w->actionQuit->shortcut(), QKeySequence("Ctrl+Q"));
    QCOMPARE(w->actionHelp->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(w->actionOpen_File->shortcut(), QKeySequence(QKeySequence::Open));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    // Ctrl+O opens the file dialog, F1 the help (missing here, so it says so).
    const QStringList files{makePdf("k1.pdf", "1"), makePdf("k2.pdf", "2"), makePdf("k3.pdf", "3")};
    dialogs.files = files;
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    // Ctrl+O made exactly one dialog call.
    QCOMPARE(dialogs.calls, 1);
    QCOMPARE(w->listWidgetFileview->getFileCount(), 3);
    // Points the help at a file that does not exist, so F1 leads to a warning box.
    MainWindow::helpDocumentOverride() = dir->filePath("no-help.pdf");
    QTest::keyClick(w.get(), Qt::Key_F1);
    QTRY_COMPARE(boxes->count("Quodex"), 1);

    // Delete removes the selected entries.
    ListWidgetDragDrop *list = w->listWidgetFileview;
    // Activated again, since the box may have taken activation.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
    // A click on the second entry selects only it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->getFileNames(), (QStringList{files[0], files[2]}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("2"));

    // Tab: list, Start, Stop, table, and on round again.
    QList<QWidget *> order{list};
    // Four Tab presses from the list go round once and back to it.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget();
    }
    QCOMPARE(order, (QList<QWidget *>{list, w->pushButtonStart, w->pushButtonStop, w->tableWidgetResults, list}));
}

void TestMainWindow::droppedFolderIsScannedLikeOpenDir()
{
    const QString tree = dir->filePath("tree");
    const QString b = makePdf("tree/b.pdf", "B");
    const QString a = makeDocx("tree/sub/a.docx", {"A"});
    const QString c = writeText(dir->filePath("tree/c.txt"), "c");
    writeText(dir->filePath("tree/d.PDF"), "d");
    writeText(dir->filePath("tree/e.xyz"), "e");
    const QString loose = makePdf("loose.pdf", "L");
    dropPaths(w->listWidgetFileview, {tree, loose});
    // The loose file comes first, then the folder's b, c, a; d.PDF and e.xyz are not taken, while
    // c.txt is.
    QCOMPARE(w->listWidgetFileview->getFileNames(), (QStringList{loose, b, c, a}));
    QCOMPARE(w->labelUserFilesCount->text(), QString("4"));
    // The same entries as Open Dir on that folder gives.
    w->actionClose_Files->trigger();
    dialogs.folder = tree;
    w->actionOpen_Dir->trigger();
    // Open Dir on the same folder gives the folder's entries in the same order.
    QCOMPARE(w->listWidgetFileview->getFileNames(), (QStringList{b, c, a}));
}

void TestMainWindow::openDirOnConvertedFolder()
{
    QStringList docs;
    for (int i = 1; i <= 3; ++i)
        docs << makePdf(QString("conv/p%1.pdf").arg(i), "P") << makeDocx(QString("conv/d%1.docx").arg(i), {"D"});
    // A text file of the user's own inside the output folder.
    const QString mine = writeText(dir->filePath("conv/txt/my notes.txt"), "kept");
    dialogs.folder = dir->filePath("conv");
    w->actionOpen_Dir->trigger();
    // Six documents and the user's notes make 7.
    QCOMPARE(w->listWidgetFileview->getFileCount(), 7);
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    WAIT_FOR_END_NOTICE(1);
    // The notes file fails, as a text file has nothing to convert.
    QCOMPARE(boxes->boxes.last().informativeText, QString("7 files: 6 created, 1 failed."));

    // Again on the converted folder: its outputs are no documents, the user's own text stays.
    w->actionClose_Files->trigger();
    // The scripted folder is still conv, so the same folder is scanned again.
    w->actionOpen_Dir->trigger();
    QStringList expected = docs;
    expected << mine;
    // The six outputs written by the run are left out; the user's notes stay, in natural order.
    QCOMPARE(w->listWidgetFileview->getFileNames(), FileIO::natural_sort(expected));
}

void TestMainWindow::helpThatCannotOpenSaysSo_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("viewerExit");
    QTest::addColumn<QString>("why");
    QTest::newRow("help.pdf missing") << false << 0 << "the file is missing";
    QTest::newRow("the viewer fails") << true << 4 << "xdg-open failed with exit code 4";
}

void TestMainWindow::helpThatCannotOpenSaysSo()
{
    QFETCH(bool, present);
    QFETCH(int, viewerExit);
    QFETCH(QString, why);
    const QString help = dir->filePath("share/help.pdf");
    // Only the case with a present file writes it; the other case leaves the path missing.
    if (present)
        writeText(help, "%PDF-1.4");
    MainWindow::helpDocumentOverride() = help;
    const QString bin = dir->filePath("bin");
    // The viewer script exits with the row's code, 0 in the missing case.
    writeText(bin + "/xdg-open", QString("#!/bin/sh\nexit %1\n").arg(viewerExit).toUtf8());
    // Made executable for the owner so PATH lookup can run it.
    QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    w->actionHelp->trigger();
    qputenv("PATH", oldPath);
    // Either failure is reported in one box, a warning that names the path and the reason.
    QTRY_COMPARE(boxes->count("Quodex"), 1);
    QCOMPARE(boxes->boxes.last().icon, QMessageBox::Warning);
    QVERIFY2(boxes->boxes.last().text.contains(help), qPrintable(boxes->boxes.last().text));
    QVERIFY2(boxes->boxes.last().text.contains(why), qPrintable(boxes->boxes.last().text));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
