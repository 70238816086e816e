#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

// The toolkit's standard file dialogs, replaceable so that tests can answer a
// dialog the way a person would without one appearing.
struct FileDialogs {
    std::function<QStringList(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter)> getOpenFileNames;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)> getOpenFileName;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter)> getSaveFileName;
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>
        getExistingDirectory;

    static FileDialogs standard();
};

class FileIOGUI {
public:
    explicit FileIOGUI(QWidget *parent = nullptr,
                       const QStringList &validExtensions = {QStringLiteral(".txt"),
                                                             QStringLiteral(".TXT")},
                       const QString &label = QStringLiteral("Corpus Files"));

    QStringList openFiles(QWidget *parent, const QString &caption = QStringLiteral("Open file(s)"),
                          const QString &directory = QStringLiteral("."));
    // Empty optional when the folder chooser was cancelled or named no folder.
    std::optional<QStringList> openDir(QWidget *parent,
                                       const QString &caption = QStringLiteral("Open File Directory"),
                                       const QString &directory = QStringLiteral("."),
                                       const QString &fileName = QString());

    // The dialogs every FileIOGUI uses; tests swap in their own answers.
    static FileDialogs &dialogs();

private:
    QStringList validExtensions;
    QString label;
    QStringList filters;
};
