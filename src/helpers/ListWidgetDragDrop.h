#pragma once

#include <QListWidget>
#include <QStringList>

// The input list: full paths kept beside the shown file names, without
// duplicates and in natural order.
class ListWidgetDragDrop : public QListWidget {
    Q_OBJECT
public:
    explicit ListWidgetDragDrop(QWidget *parent = nullptr);

    void addFiles(const QStringList &items);
    void removeFiles();
    void removeAllFiles();
    QStringList getFileNames() const;
    int getFileCount() const;

signals:
    void signalFileListChanged();

private:
    QStringList fileNames;
    bool displayFullPath = false;
};
