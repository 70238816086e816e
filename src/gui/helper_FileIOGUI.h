#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "helper_FileIO.h"

class QWidget;

// Every file below folder whose extension is exactly one of validExtensions
// (A.PDF is not .pdf), in natural order, less the text files this program
// wrote there: a folder converted before must not offer its results as
// documents.
QStringList scanFolder(const QString &folder, const QStringList &validExtensions);

// The toolkit's standard file dialogs, replaceable so that tests can answer a
// dialog the way a person would without one appearing.
struct FileDialogs {
    std::function<QStringList(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter)> getOpenFileNames;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)> getOpenFileName;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)> getSaveFileName;
    // Folders only.
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>
        getExistingDirectory;

    static FileDialogs standard();
};

// The file dialogs of the program, with the file-type filters built from the
// valid extensions; chosen files come back in natural order.
class FileIOGUI {
public:
    explicit FileIOGUI(QWidget *parent = nullptr,
                       const QStringList &validExtensions = {QStringLiteral(".txt"),
                                                             QStringLiteral(".TXT")},
                       const QString &label = QStringLiteral("Corpus Files"));

    // Rebuilds the filter list from the label and the valid extensions.
    void setFileType();
    QStringList filters() const { return filterList; }
    // The filters as the file dialogs take them, joined by ";;".
    QString filterString() const;

    QStringList openFiles(QWidget *parent, const QString &caption = QStringLiteral("Open file(s)"),
                          const QString &directory = QStringLiteral("."));
    // scanFolder of the chosen folder. Empty optional when the folder chooser
    // was cancelled or named no existing path.
    std::optional<QStringList> openDir(QWidget *parent,
                                       const QString &caption = QStringLiteral("Open File Directory"),
                                       const QString &directory = QStringLiteral("."),
                                       const QString &fileName = QString());
    QString openFile(QWidget *parent, const QString &caption = QStringLiteral("Open file"),
                     const QString &directory = QStringLiteral("."));
    QString saveFile(QWidget *parent, const QString &caption = QStringLiteral("Save file"),
                     const QString &directory = QStringLiteral("."), const QString &fileName = QString());
    // The chosen folder if it exists.
    std::optional<QString> getDirectoryName(QWidget *parent,
                                            const QString &windowLabel = QStringLiteral("Open File Directory"),
                                            const QString &directory = QStringLiteral("."));

    // The dialogs every FileIOGUI uses; tests swap in their own answers.
    static FileDialogs &dialogs();

    QStringList validExtensions;
    QString label;

private:
    QStringList filterList;
};
