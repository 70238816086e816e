#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>

#include "helper_FileIO.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>
#endif

HelpOpenCommand helpOpenCommand(HelpPlatform platform, const QString &helpPath)
{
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
    if (total <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(processed) / total * 100.0);
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);

    getBaseNames = std::make_unique<GetBaseNames>();
    QDir::setCurrent(getBaseNames->application_path());

    tableWidgetResults->setColumnCount(3);
    tableWidgetResults->setHorizontalHeaderLabels(
        {QStringLiteral("Input File"), QStringLiteral("Output File"), QStringLiteral("Status")});
    tableWidgetResults->setSortingEnabled(false);
    tableWidgetResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < tableWidgetResults->columnCount(); ++c)
        tableWidgetResults->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft);
    tableWidgetResults->resizeColumnsToContents();

    progressBar->setValue(0);
    listWidgetFileview->setEditTriggers(QAbstractItemView::NoEditTriggers);

    fileIOGUI = std::make_unique<FileIOGUI>(
        nullptr, QStringList{QStringLiteral(".txt"), QStringLiteral(".docx"), QStringLiteral(".pdf")});
    tarFilesCwd = QStringLiteral(".");

    actionHelp->setVisible(true);
    setConnections();

    resize(768, 432);
    center();
}

MainWindow::~MainWindow() { stopAndWait(); }

void MainWindow::setConnections()
{
    actionOpen_File->setShortcut(QKeySequence::Open);
    connect(actionOpen_File, &QAction::triggered, this, [this] { openFiles(QStringLiteral("Target")); });
    connect(actionOpen_Dir, &QAction::triggered, this, [this] { openDir(QStringLiteral("Target")); });
    connect(actionClose_Files, &QAction::triggered, this, &MainWindow::closeFiles);
    connect(actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(actionHelp, &QAction::triggered, this, &MainWindow::helpHelp);
    connect(actionAbout, &QAction::triggered, this, &MainWindow::helpAbout);
    connect(pushButtonStart, &QPushButton::clicked, this, &MainWindow::startProcessing);
    connect(listWidgetFileview, &ListWidgetDragDrop::signalFileListChanged, this, &MainWindow::updateList);
}

void MainWindow::setCopyright(const QString &year) { copyrightYear = year; }
void MainWindow::setReleaseDate(const QString &date) { releaseDate = date; }
void MainWindow::setInitialDescription(const QString &text) { description = text; }

void MainWindow::center()
{
    QScreen *screen = QGuiApplication::primaryScreen();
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
    if (files.isEmpty())
        return;
    tarFilesCwd = pathFolder(files.first());
    listWidgetFileview->addFiles(files);
    labelUserFilesCount->setText(QString::number(listWidgetFileview->count()));
    initializeDisplay();
}

void MainWindow::openDir(const QString &labelType)
{
    const std::optional<QStringList> files =
        fileIOGUI->openDir(this, QStringLiteral("Open %1 Directory").arg(labelType), tarFilesCwd);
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
    progressBar->setValue(0);
    initializeDisplay();
}

void MainWindow::initializeDisplay()
{
    labelUserFilesCount->setText(QString::number(listWidgetFileview->getFileCount()));
    labelResultsCount->setText(QStringLiteral("0"));
    for (int row = tableWidgetResults->rowCount() - 1; row >= 0; --row)
        tableWidgetResults->removeRow(row);
    listWidgetFileview->repaint();
}

void MainWindow::updateList()
{
    labelUserFilesCount->setText(QString::number(listWidgetFileview->getFileCount()));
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
    progressBar->setValue(0);

    // The previous worker has finished (Start is disabled while one runs);
    // destroying it waits for its thread all the same.
    workThread = std::make_unique<WorkThread>(files);
    WorkThread *worker = workThread.get();
    connect(worker, &QThread::started, this, &MainWindow::threadStarted);
    connect(worker, &QThread::finished, this, &MainWindow::threadFinished);
    connect(worker, &WorkThread::processed, this, &MainWindow::fileProcessed);
    connect(worker, &WorkThread::results, this, &MainWindow::showResults);
    connect(pushButtonStop, &QPushButton::clicked, worker, &WorkThread::mystop, Qt::DirectConnection);
    numberOfFiles = files.size();
    processedFiles = 0;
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::fileProcessed(const QString &)
{
    ++processedFiles;
    progressBar->setValue(progressPercent(processedFiles, numberOfFiles));
}

void MainWindow::showResults(const QStringList &results)
{
    addResultRow(results);
    labelResultsCount->setText(QString::number(processedFiles));
}

void MainWindow::addResultRow(const QStringList &row)
{
    const int r = tableWidgetResults->rowCount();
    tableWidgetResults->insertRow(r);
    for (int c = 0; c < row.size(); ++c) {
        auto *item = new QTableWidgetItem();
        item->setData(Qt::DisplayRole, row.at(c));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        tableWidgetResults->setItem(r, c, item);
    }
}

void MainWindow::threadFinished()
{
    QApplication::restoreOverrideCursor();
    tableWidgetResults->setSortingEnabled(false);
    tableWidgetResults->resizeColumnsToContents();
    progressBar->setValue(100);
    pushButtonStop->setEnabled(false);
    pushButtonStart->setEnabled(true);
    QMessageBox::information(this, QStringLiteral("Information"),
                             QStringLiteral("All the files have been processed."));
}

void MainWindow::helpHelp()
{
    const GetBaseNames baseNames;
    const QString helpPath = baseNames.resource_path(QStringLiteral("help.pdf"));
#if defined(Q_OS_WIN)
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::Windows, helpPath);
#elif defined(Q_OS_MACOS)
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::MacOS, helpPath);
#else
    const HelpOpenCommand cmd = helpOpenCommand(HelpPlatform::Other, helpPath);
#endif
    if (cmd.shellOpenVerb) {
#ifdef Q_OS_WIN
        ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(helpPath.utf16()), nullptr, nullptr,
                      SW_SHOWNORMAL);
#endif
        return;
    }
    // The path goes to the viewer as one argument; no shell ever sees it.
    QProcess::execute(cmd.program, cmd.arguments);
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
        workThread->mystop();
        workThread->wait();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    stopAndWait();
    QMainWindow::closeEvent(event);
}
