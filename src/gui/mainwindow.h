#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>
#include <QMenu>
#include <QStringList>

#include "output_forms.h"
#include "helper_FileIOGUI.h"
#include "helper_GetBaseNames.h"
#include "ui_mainwindow.h"
#include "workthread.h"

// How the help document is handed to the system's viewer.
struct HelpOpenCommand {
    bool shellOpenVerb = false; // Windows: ShellExecute with "open", returns at once
    QString program;            // elsewhere: a program run with the path as its one argument
    QStringList arguments;
};
enum class HelpPlatform { Windows, MacOS, Other };
HelpOpenCommand helpOpenCommand(HelpPlatform platform, const QString &helpPath);

// The About box text: name and version, release date, copyright, description,
// each piece after the first on a new line indented by twelve spaces.
QString aboutText(const QString &appName, const QString &version, const QString &releaseDate,
                  const QString &copyrightYear, const QString &organisation,
                  const QString &description);

// The progress bar's value after `processed` of `total` files, truncated.
int progressPercent(int processed, int total);

// The end notice's counts: "80 files: 70 created, 10 failed.", and after a
// stop how many were not reached.
QString runSummary(int files, int created, int failed);

// Why the help document did not open, from what the opener gave back
// (QProcess::execute's result: -2 not started, -1 crashed, else the exit
// code); empty when it opened.
QString helpOpenFailure(const QString &program, int executeResult);

// The paths of the window's command line (quodex FILE..., as a file manager's
// "Open with" starts it): each made absolute against folder, a file:// address
// as its local path; the program's own name and "--" left out.
QStringList pathsFromArguments(const QStringList &arguments, const QString &folder);

class MainWindow : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setCopyright(const QString &copyrightYear);
    void setReleaseDate(const QString &releaseDate);
    void setInitialDescription(const QString &text);
    void center();

    WorkThread *currentWorker() const { return workThread.get(); }

    // The forms the Output menu has checked, in its order: at least one.
    std::vector<OutputForm::Id> chosenOutputForms() const;
    QMenu *outputMenu() const { return menuOutput; }
    // The Output menu's check item for names that keep the extension.
    QAction *keepExtensionAction() const { return actionKeepExtension; }

    // The help document helpHelp opens; empty (the default) for help.pdf in
    // the resource folder. For tests.
    static QString &helpDocumentOverride();

public slots:
    void openFiles(const QString &labelType);
    // Files and folders given to the program: into the list, as a drop.
    void openPaths(const QStringList &paths);
    void openDir(const QString &labelType);
    void closeFiles();
    void initializeDisplay();
    void updateList();
    void startProcessing();
    void threadStarted();
    void fileProcessed(const QString &filename);
    void showResults(const QStringList &results);
    void rememberResultDetails(const QString &input, const QString &output, const QString &reason);
    // The box with a row's full paths, and why it failed.
    void showRowDetails(int row);
    void threadFinished();
    void helpHelp();
    void helpAbout();

signals:
    // Sent with each run's worker before it starts, so observers can connect to it.
    void workerCreated(WorkThread *worker);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setConnections();
    // The Output menu: a checkable entry per form, the first checked, one
    // always left checked; not remembered between starts.
    void makeOutputMenu();
    void addResultRow(const QStringList &row);
    void stopAndWait();
    void quitProgram();

    QString copyrightYear;
    QString releaseDate;
    QString description;

    std::unique_ptr<GetBaseNames> getBaseNames;
    std::unique_ptr<FileIOGUI> fileIOGUI;
    QString tarFilesCwd;
    std::unique_ptr<WorkThread> workThread;
    QMenu *menuOutput = nullptr;
    QAction *actionKeepExtension = nullptr;
    std::vector<std::pair<OutputForm::Id, QAction *>> outputActions;
    int numberOfFiles = 0;
    int progressSteps = 0;
    int processedFiles = 0;
    int createdFiles = 0;
    int failedFiles = 0;
    // What the worker said of the row that its next results notice brings.
    struct Details {
        QString input, output, reason;
    };
    std::optional<Details> pendingDetails;
    // From Start until the run's end has been handled.
    bool running = false;
    // Closed during a run: its end is no longer announced.
    bool closedDuringRun = false;
};
