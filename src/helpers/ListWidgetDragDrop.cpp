/*
 * Keeps the input paths in fileNames and rebuilds the shown list from them on every add or clear,
 * then sends signalFileListChanged so listeners can read getFileNames or getFileCount.
 */
#include "ListWidgetDragDrop.h"

ListWidgetDragDrop::ListWidgetDragDrop(QWidget *parent) : QListWidget(parent) {}

void ListWidgetDragDrop::addFiles(const QStringList &items)
{
    fileNames += items;
    // addItems below adds the whole of fileNames, so the old rows must go first or each earlier
    // file would be shown again.
    clear();
    addItems(fileNames);
    emit signalFileListChanged();
}

void ListWidgetDragDrop::removeFiles() { removeAllFiles(); }

void ListWidgetDragDrop::removeAllFiles()
{
    fileNames.clear();
    clear();
    emit signalFileListChanged();
}

QStringList ListWidgetDragDrop::getFileNames() const { return fileNames; }
int ListWidgetDragDrop::getFileCount() const { return fileNames.size(); }
