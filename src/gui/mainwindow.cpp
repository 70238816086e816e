/*
 * Runs the main window. Documents gathered in the list are handed to a WorkThread, each of its
 * notices becomes a progress step or a result row, and the run's end restores the controls and
 * sums up. startProcessing resets the per-run counters, connects the worker and starts it.
 * rememberResultDetails parks a row's full paths in pendingDetails, which the next results notice
 * uses up through addResultRow. threadFinished, closeEvent and stopAndWait share running and
 * closedDuringRun, so a close during a run stops the worker and suppresses the end notice.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <utility>

#include "formats.h"
#include "extraction_process.h"
#include "helper_FileIO.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

HelpOpenCommand helpOpenCommand(HelpPlatform platform, const QString &helpPath)
{
    // On Windows program stays empty and only the flag is set, so helpHelp takes its shell branch
    // there. The path is always the single argument.
    HelpOpenCommand c;
    switch (platform) {
    case HelpPlatform::Windows:
        c.shellOpenVerb = true;
        break;
    case HelpPlatform::MacOS:
        c.program = QStringLiteral("open");
        break;
    case HelpPlatform::Other:
        c.program = QStringLiteral("xdg-open");
        break;
    }
    c.arguments = QStringList{helpPath};
    return c;
}

QString aboutText(const QString &appName, const QString &version, const QString &releaseDate,
                  const QString &copyrightYear, const QString &organisation,
                  const QString &description)
{
    // join puts the newline and twelve spaces between pieces, so the name line is unindented and
    // the description comes last.
    const QString indent = QStringLiteral("\n") + QString(12, QLatin1Char(' '));
    return QStringList{
        QStringLiteral("%1 %2").arg(appName, version),
        QStringLiteral("Released %1").arg(releaseDate),
        QStringLiteral("Copyright \u00a9 %1 %2").arg(copyrightYear, organisation),
        description,
    }.join(indent);
}

int progressPercent(int processed, int total)
{
    // Zero or negative totals give 0 rather than dividing by zero.
    if (total <= 0)
        return 0;
    // The result truncates: 1 of 8 gives 12.5, so 12; 2 of 3 gives 66.
    return static_cast<int>(static_cast<double>(processed) / total * 100.0);
}

QString runSummary(int files, int created, int failed)
{
    QString text = QStringLiteral("%1 %2: %3 created, %4 failed")
                       .arg(files)
                       .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                       .arg(created)
                       .arg(failed);
    // With 80 files, 50 created and 5 failed, 25 were not reached and the clause is added. Zero or
    // negative remainders add nothing, giving "80 files: 70 created, 10 failed.".
    const int notReached = files - created - failed;
    if (notReached > 0)
        text += QStringLiteral(", %1 not reached (stopped)").arg(notReached);
    return text + QLatin1Char('.');
}

QString helpOpenFailure(const QString &program, int executeResult)
{
    switch (executeResult) {
    // Only 0 gives an empty string, which helpHelp takes as success. Any other value is reported
    // as an exit code.
    case 0:
        return QString();
    case -2:
        return QStringLiteral("%1 cannot be started").arg(program);
    case -1:
        return QStringLiteral("%1 crashed").arg(program);
    default:
        return QStringLiteral("%1 failed with exit code %2").arg(program).arg(executeResult);
    }
}

namespace {

// Where a result row keeps what its cells leave out, on its first item.
constexpr int InputPathRole = Qt::UserRole;
// These roles follow Qt::UserRole, so they stay clear of Qt's own roles. All three sit on column
// 0's item only.
constexpr int OutputPathRole = Qt::UserRole + 1;
constexpr int ReasonRole = Qt::UserRole + 2;

} // namespace

QString &MainWindow::helpDocumentOverride()
{
    // A function-local static holds one path for the whole program, made on first use and returned
    // by reference so tests can assign it.
    static QString path;
    return path;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);

    getBaseNames = std::make_unique<GetBaseNames>();
    // The process's working directory becomes application_path for the rest of the program, before
    // any dialog or worker runs.
    QDir::setCurrent(getBaseNames->application_path());

    tableWidgetResults->setColumnCount(3);
    tableWidgetResults->setHorizontalHeaderLabels(
        {QStringLiteral("Input File"), QStringLiteral("Output File"), QStringLiteral("Status")});
    tableWidgetResults->setSortingEnabled(false);
    tableWidgetResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < tableWidgetResults->columnCount(); ++c)
        tableWidgetResults->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft);
    tableWidgetResults->resizeColumnsToContents();
    // Every column stays in view at any width: long names are shortened in
    // the middle, where a name is least telling, and the tooltip has it whole.
    tableWidgetResults->setTextElideMode(Qt::ElideMiddle);
    tableWidgetResults->horizontalHeader()->setStretchLastSection(true);
    tableWidgetResults->setWordWrap(false);
    // Tab leaves the table instead of walking its cells.
    tableWidgetResults->setTabKeyNavigation(false);
    tableWidgetResults->fitColumnsToWidth();

    progressBar->setValue(0);
    listWidgetFileview->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // ".txt" plus the document extensions are the accepted names. The drop handler below scans
    // folders against the same object's validExtensions.
    fileIOGUI = std::make_unique<FileIOGUI>(nullptr, QStringList{QStringLiteral(".txt")} + documentExtensions());
    // This is the folder the next open dialog starts in, replaced by the first chosen file's
    // folder after each pick.
    tarFilesCwd = QStringLiteral(".");
    // A dropped folder is taken as Open Dir takes the chosen one.
    listWidgetFileview->setFolderScan(
        [this](const QString &folder) { return scanFolder(folder, fileIOGUI->validExtensions); });

    actionHelp->setVisible(true);
    makeOutputMenu();
    setConnections();

    resize(768, 432);
    // Centering uses frameGeometry, so it must follow the resize to center the final size.
    center();
}

// Stops and waits first, so the worker's thread has ended before the unique_ptr destroys its
// QThread.
MainWindow::~MainWindow() { stopAndWait(); }

QStringList pathsFromArguments(const QStringList &arguments, const QString &folder)
{
    QStringList paths;
    const QDir base(folder);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A "--" is skipped wherever it appears; arguments after it are still taken.
        if (argument.isEmpty() || argument == QLatin1String("--"))
            continue;
        const QUrl url(argument);
        const QString path = argument.startsWith(QLatin1String("file://")) && url.isLocalFile() ? url.toLocalFile() : argument;
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}

void MainWindow::openPaths(const QStringList &paths)
{
    if (!paths.isEmpty())
        listWidgetFileview->addPaths(paths);
}

void MainWindow::setConnections()
{
    actionOpen_File->setShortcut(QKeySequence::Open);
    // Ctrl+Q and F1 on every system (Cmd+Q on macOS), whatever its own
    // standard sequences for Quit and Help say.
    actionQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actionHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // labelType only fills the dialog title, as in "Open Target file(s)".
    connect(actionOpen_File, &QAction::triggered, this, [this] { openFiles(QStringLiteral("Target")); });
    connect(actionOpen_Dir, &QAction::triggered, this, [this] { openDir(QStringLiteral("Target")); });
    connect(actionClose_Files, &QAction::triggered, this, &MainWindow::closeFiles);
    connect(actionQuit, &QAction::triggered, this, &MainWindow::quitProgram);
    connect(actionHelp, &QAction::triggered, this, &MainWindow::helpHelp);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);
    connect(pushButtonStart, &QPushButton::clicked, this, &MainWindow::startProcessing);
    connect(listWidgetFileview, &ListWidgetDragDrop::signalFileListChanged, this, &MainWindow::updateList);
    // The column and text the table sends are ignored; the details live on the row's first item.
    connect(tableWidgetResults, &TableWidgetCopyContents::doubleClickAction, this,
            [this](int row, int, const QString &) { showRowDetails(row); });
}

void MainWindow::makeOutputMenu()
{
    menuOutput = new QMenu(QStringLiteral("&Output"), menubar);
    // The menu is placed just before Help.
    menubar->insertMenu(menuHelp->menuAction(), menuOutput);
    for (const OutputForm &form : outputForms()) {
        QAction *action = menuOutput->addAction(form.name);
        action->setCheckable(true);
        // Only the first form added starts checked, since outputActions is empty only then.
        action->setChecked(outputActions.empty());
        outputActions.emplace_back(form.id, action);
        // Unchecking the last checked form checks it again.
        connect(action, &QAction::toggled, this, [this, action](bool checked) {
            // Re-checking emits toggled(true), which this handler ignores, so it cannot loop.
            if (!checked && chosenOutputForms().empty())
                action->setChecked(true);
        });
    }
    menuOutput->addSeparator();
    // Off: a.docx and a.pdf in one folder both want txt/a.txt, and the
    // later one in the list fails; on, each keeps a file of its own.
    actionKeepExtension = menuOutput->addAction(QStringLiteral("Keep Extensions in Names (a.pdf.txt)"));
    actionKeepExtension->setCheckable(true);
}

std::vector<OutputForm::Id> MainWindow::chosenOutputForms() const
{
    std::vector<OutputForm::Id> forms;
    // Forms come back in menu order, which is outputForms' order.
    for (const auto &[form, action] : outputActions) {
        if (action->isChecked())
            forms.push_back(form);
    }
    return forms;
}

void MainWindow::setCopyright(const QString &year) { copyrightYear = year; }
void MainWindow::setReleaseDate(const QString &date) { releaseDate = date; }
void MainWindow::setInitialDescription(const QString &text) { description = text; }

void MainWindow::center()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen the window keeps its position. availableGeometry leaves out taskbars and
    // docks.
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::openFiles(const QString &labelType)
{
    const QStringList files =
        fileIOGUI->openFiles(this, QStringLiteral("Open %1 file(s)").arg(labelType), tarFilesCwd);
    // A cancelled dialog gives an empty list and leaves the list, folder and results untouched.
    if (files.isEmpty())
        return;
    tarFilesCwd = pathFolder(files.first());
    listWidgetFileview->addFiles(files);
    labelUserFilesCount->setText(QString::number(listWidgetFileview->count()));
    // initializeDisplay also rewrites the count from getFileCount and clears the previous run's
    // rows.
    initializeDisplay();
}

void MainWindow::openDir(const QString &labelType)
{
    const std::optional<QStringList> files =
        fileIOGUI->openDir(this, QStringLiteral("Open %1 Directory").arg(labelType), tarFilesCwd);
    // No value and an empty list are both treated as nothing chosen.
    if (!files || files->isEmpty())
        return;
    tarFilesCwd = pathFolder(files->first());
    listWidgetFileview->addFiles(*files);
    labelUserFilesCount->setText(QString::number(listWidgetFileview->count()));
    initializeDisplay();
}

void MainWindow::closeFiles()
{
    listWidgetFileview->removeFiles();
    labelUserFilesCount->setText(QString::number(listWidgetFileview->count()));
    // The bar is reset here; initializeDisplay does not touch it.
    progressBar->setValue(0);
    initializeDisplay();
}

void MainWindow::initializeDisplay()
{
    labelUserFilesCount->setText(QString::number(listWidgetFileview->getFileCount()));
    labelResultsCount->setText(QStringLiteral("0"));
    // Rows are removed from the last one down.
    for (int row = tableWidgetResults->rowCount() - 1; row >= 0; --row)
        tableWidgetResults->removeRow(row);
    listWidgetFileview->repaint();
}

void MainWindow::updateList()
{
    labelUserFilesCount->setText(QString::number(listWidgetFileview->getFileCount()));
    // The results count is blanked, not set to 0, since the shown rows no longer match the list.
    labelResultsCount->setText(QString());
    tableWidgetResults->resetRows();
}

void MainWindow::startProcessing()
{
    const QStringList files = listWidgetFileview->getFileNames();
    if (files.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Quodex Warning"), QStringLiteral("No files loaded."));
        return;
    }
    // Without its reader a run would fail every document, or be stalled by
    // the first one that hangs: it does not start.
    const QString problem = Containment::helperProblem();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Quodex"), problem);
        return;
    }
    progressBar->setValue(0);

    // The previous worker has finished (Start is disabled while one runs);
    // destroying it waits for its thread all the same.
    workThread = std::make_unique<WorkThread>(files);
    WorkThread *worker = workThread.get();
    const std::vector<OutputForm::Id> forms = chosenOutputForms();
    worker->setForms(forms);
    worker->setKeepExtension(actionKeepExtension->isChecked());
    connect(worker, &QThread::started, this, &MainWindow::threadStarted);
    connect(worker, &QThread::finished, this, &MainWindow::threadFinished);
    connect(worker, &WorkThread::processed, this, &MainWindow::fileProcessed);
    connect(worker, &WorkThread::resultDetails, this, &MainWindow::rememberResultDetails);
    connect(worker, &WorkThread::results, this, &MainWindow::showResults);
    // A direct connection calls mystop at once, in the thread that handles the click.
    connect(pushButtonStop, &QPushButton::clicked, worker, &WorkThread::mystop, Qt::DirectConnection);
    numberOfFiles = files.size();
    // A row, and a step of the bar, per document and form.
    progressSteps = files.size() * int(forms.size());
    processedFiles = 0;
    createdFiles = 0;
    failedFiles = 0;
    // The counters, the parked details and both flags are reset before start, so nothing from the
    // previous run reaches this one.
    pendingDetails.reset();
    running = true;
    closedDuringRun = false;
    // Emitted before start, so observers are connected before the worker can send anything.
    emit workerCreated(worker);
    worker->start();
}

void MainWindow::threadStarted()
{
    pushButtonStart->setEnabled(false);
    progressBar->setValue(0);
    tableWidgetResults->clearContents();
    tableWidgetResults->setRowCount(0);
    tableWidgetResults->setSortingEnabled(false);
    pushButtonStop->setEnabled(true);
    // Override cursors stack, so this must be paired with the single restoreOverrideCursor in
    // threadFinished.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::fileProcessed(const QString &)
{
    // The file name is ignored; each notice is one step of progressSteps.
    ++processedFiles;
    progressBar->setValue(progressPercent(processedFiles, progressSteps));
}

void MainWindow::rememberResultDetails(const QString &input, const QString &output, const QString &reason)
{
    // Only the latest details are kept if two arrive before a results notice.
    pendingDetails = Details{input, output, reason};
}

void MainWindow::showResults(const QStringList &results)
{
    // Only the exact text "Created" in the third column counts as created. Anything else,
    // including a missing column that value turns into an empty string, counts as failed.
    if (results.value(2) == QLatin1String("Created"))
        ++createdFiles;
    else
        ++failedFiles;
    addResultRow(results);
    // The count shown is processedFiles, not the number of rows.
    labelResultsCount->setText(QString::number(processedFiles));
}

void MainWindow::addResultRow(const QStringList &row)
{
    TableWidgetCopyContents *t = tableWidgetResults;
    // The newest row stays in view, unless the user has scrolled up to read.
    const QScrollBar *bar = t->verticalScrollBar();
    // Measured before inserting, since the new row raises the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    // exchange takes the details and clears them, so a later row without its own details cannot
    // reuse these.
    const std::optional<Details> details = std::exchange(pendingDetails, std::nullopt);
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < row.size(); ++c) {
        auto *item = new QTableWidgetItem();
        item->setData(Qt::DisplayRole, row.at(c));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (details) {
            // Each cell names in full what it shortens: the document, the
            // written file, or why there is none.
            const QString detail = c == 0                   ? details->input
                : details->output.isEmpty()                  ? details->reason
                : details->reason.isEmpty()                  ? details->output
                                                             : details->output + QLatin1Char('\n') + details->reason;
            item->setToolTip(detail);
            if (c == 0) {
                // Stored only on the first cell, which showRowDetails reads. Rows added without
                // details lack InputPathRole and are ignored there.
                item->setData(InputPathRole, details->input);
                item->setData(OutputPathRole, details->output);
                item->setData(ReasonRole, details->reason);
            }
        }
        t->setItem(r, c, item);
    }
    t->fitColumnsToWidth(r);
    if (atEnd)
        t->scrollToBottom();
}

void MainWindow::showRowDetails(int row)
{
    const QTableWidgetItem *first = tableWidgetResults->item(row, 0);
    // A missing item or a row without stored details opens no box.
    if (!first || first->data(InputPathRole).isNull())
        return;
    const QString input = first->data(InputPathRole).toString();
    const QString output = first->data(OutputPathRole).toString();
    // An empty output means the row failed, so the reason is shown as a warning.
    if (output.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Quodex"),
                             input + QLatin1Char('\n') + first->data(ReasonRole).toString());
    else
    {
        // A note beside a written file goes on a third line only when present.
        const QString note = first->data(ReasonRole).toString();
        QMessageBox::information(this, QStringLiteral("Quodex"),
                                 input + QLatin1Char('\n') + output + (note.isEmpty() ? QString() : QLatin1Char('\n') + note));
    }
}

void MainWindow::threadFinished()
{
    QApplication::restoreOverrideCursor();
    // Reached after a stop too, so the bar reads 100 and Start comes back either way.
    tableWidgetResults->setSortingEnabled(false);
    // The columns as wide as their contents, as far as the view allows.
    tableWidgetResults->fitColumnsToWidth();
    progressBar->setValue(100);
    pushButtonStop->setEnabled(false);
    pushButtonStart->setEnabled(true);
    // running is cleared before the early return, so the next close is not marked as during a run.
    running = false;
    if (closedDuringRun)
        return;
    QMessageBox notice(QMessageBox::Information, QStringLiteral("Information"),
                       QStringLiteral("All the files have been processed."), QMessageBox::Ok, this);
    notice.setInformativeText(runSummary(numberOfFiles, createdFiles, failedFiles));
    notice.exec();
}

void MainWindow::helpHelp()
{
    // The path comes from the override when set, otherwise from help.pdf through resource_path.
    const GetBaseNames baseNames;
    const QString helpPath = helpDocumentOverride().isEmpty()
        ? baseNames.resource_path(QStringLiteral("help.pdf"))
        : helpDocumentOverride();
    const auto cannotOpen = [&](const QString &why) {
        QMessageBox::warning(this, QStringLiteral("Quodex"),
                             QStringLiteral("The help document cannot be opened.\n%1\n%2").arg(helpPath, why));
    };
    // Checking first gives a plain "missing" message instead of a launcher error.
    if (!QFileInfo(helpPath).isFile()) {
        cannotOpen(QStringLiteral("the file is missing"));
        return;
    }
#if defined(Q_OS_WIN)
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::Windows, helpPath);
#elif defined(Q_OS_MACOS)
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::MacOS, helpPath);
#else
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::Other, helpPath);
#endif
    if (cmd.shellOpenVerb) {
#ifdef Q_OS_WIN
        // ShellExecuteW returns at once and hands the file to its associated program; the window
        // does not wait for it.
        const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(
            nullptr, L"open", reinterpret_cast<LPCWSTR>(helpPath.utf16()), nullptr, nullptr, SW_SHOWNORMAL));
        // Values up to 32 are errors.
        if (code <= 32)
            cannotOpen(QStringLiteral("the system cannot open it (error %1)").arg(code));
#endif
        return;
    }
    // The path goes to the viewer as one argument; no shell ever sees it.
    const QString failure = helpOpenFailure(cmd.program, QProcess::execute(cmd.program, cmd.arguments));
    if (!failure.isEmpty())
        cannotOpen(failure);
}

void MainWindow::helpAbout()
{
    QMessageBox::about(this, QStringLiteral("About %1").arg(QApplication::applicationName()),
                       aboutText(QApplication::applicationName(), QApplication::applicationVersion(),
                                 releaseDate, copyrightYear, QApplication::organizationName(),
                                 description));
}

void MainWindow::stopAndWait()
{
    // Quitting during a run: the document in hand is finished and written,
    // nothing after it is started.
    if (workThread) {
        // Before the first Start workThread is null and nothing happens.
        workThread->mystop();
        // wait blocks until the thread ends, and the stop request lets the thread end sooner.
        workThread->wait();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing during a run ends the program: the run stops after the
    // document in hand, and its end is announced to no one, since a box
    // left without its window would keep the program alive.
    if (running)
        closedDuringRun = true;
    // The flag is set before waiting, because threadFinished still runs when the queued finished
    // notice arrives and must find it set to skip the box.
    stopAndWait();
    QMainWindow::closeEvent(event);
}

void MainWindow::quitProgram()
{
    // Through close, so that quitting during a run ends as closing does.
    if (!close())
        return;
    // Closing the last window ends the program by itself; a second quit
    // would be left pending.
    bool othersShown = false;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        // Another visible window of a normal kind would keep the program running after this one
        // closes. Popups, tooltips and the desktop do not count.
        othersShown |= top != this && top->isVisible() && type != Qt::Popup && type != Qt::ToolTip
            && type != Qt::Desktop;
    }
    // An explicit quit is needed only when closing this window will not end the program by itself.
    if (othersShown || !QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}
