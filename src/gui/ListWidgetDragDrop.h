#pragma once

#include <functional>
#include <memory>

#include <QListWidget>
#include <QStringList>

#include "helper_FileIO.h"

class QAction;
class QMenu;
class QMessageBox;

// The input list: full paths kept beside the shown file names, without
// duplicates and in natural order. Item i always shows entry i of the list;
// the items are never moved by dragging, so rows and entries cannot disagree.
class ListWidgetDragDrop : public QListWidget {
    Q_OBJECT
public:
    explicit ListWidgetDragDrop(QWidget *parent = nullptr);
    ~ListWidgetDragDrop() override;

    void addFiles(const QStringList &items);
    // Paths as a drop gives them: each folder scanned (setFolderScan), any
    // other path listed as it is.
    void addPaths(const QStringList &paths);
    // What the empty list says.
    static QString placeholderText();
    void removeFiles();
    void removeAllFiles();
    QStringList getFileNames() const;
    int getFileCount() const;
    QStringList getDisplayNames() const;
    QStringList getSelectedItems() const;
    QStringList getSelectedDisplayItems() const;
    QList<int> getSelectedRows() const;

    static QStringList getUniqueEntries(const QStringList &seq);
    static QStringList naturalSort(const QStringList &l);

    void copyItems();
    // A parentless warning box that stays open; the call does not wait for it.
    void showWarningMessage(const QString &message);

    // How a dropped folder becomes entries (the window scans it as Open Dir
    // does); without one, a dropped folder is one entry.
    void setFolderScan(std::function<QStringList(const QString &folder)> scan) { folderScan = std::move(scan); }

    // The text shown for a path under the given path rules.
    static QString displayName(const QString &path, bool fullPath,
                               const PathRules &rules = PathRules::native());

    // The latest context menu and warning box, for whoever needs to reach them.
    QMenu *contextMenu() const { return menu.get(); }
    QMessageBox *warningBox() const { return warning.get(); }

    bool displayFullPath = false;

signals:
    void signalFileListChanged();

public slots:
    void listItemRightClicked(const QPoint &QPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildItems();

    QStringList fileNames;
    std::function<QStringList(const QString &folder)> folderScan;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QMessageBox> warning;
};
