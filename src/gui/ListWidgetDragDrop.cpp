/*
 * Keeps two parallel lists in step: the entries (full paths in fileNames) and the items, where
 * item i shows entry i. Every add merges new paths with the old ones, drops duplicates,
 * natural-sorts, and rebuilds all items from the entries. Removals take the same rows out of both
 * lists. Drops go through addPaths, which scans folders and hands the files to addFiles. Each add
 * or removal emits signalFileListChanged, and the selection helpers map selected rows back to
 * entries by index, so they rely on that row alignment.
 */
#include "ListWidgetDragDrop.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

ListWidgetDragDrop::ListWidgetDragDrop(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Files come in from outside; items are never dragged, since a moved item
    // would no longer sit at the row of its entry.
    setAcceptDrops(true);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ListWidgetDragDrop::listItemRightClicked);
}

ListWidgetDragDrop::~ListWidgetDragDrop() = default;

QString ListWidgetDragDrop::displayName(const QString &path, bool fullPath, const PathRules &rules)
{
    return fullPath ? path : pathDisplayName(path, rules);
}

// Every item is rebuilt, not just the new ones, because sorting can place a new entry at any row.
// clear() also drops the current selection.
void ListWidgetDragDrop::rebuildItems()
{
    QStringList shown;
    shown.reserve(fileNames.size());
    // No rules are passed, so names are made under the default PathRules::native().
    for (const QString &path : qAsConst(fileNames))
        shown.append(displayName(path, displayFullPath));
    clear();
    addItems(shown);
}

void ListWidgetDragDrop::addFiles(const QStringList &items)
{
    // Merge, then drop duplicates, then sort. For example, entries [a10, a2] plus new [a2, a1]
    // become [a10, a2, a1] and then [a1, a2, a10].
    fileNames = FileIO::natural_sort(FileIO::getUniqueEntries(fileNames + items));
    rebuildItems();
    emit signalFileListChanged();
}

void ListWidgetDragDrop::addPaths(const QStringList &paths)
{
    QStringList files;
    files.reserve(paths.size());
    for (const QString &path : paths) {
        // Without a folderScan, or for an empty path, the path is listed as it is. A scanned
        // folder is replaced by the files it yields, and duplicates are left for addFiles to drop.
        if (folderScan && !path.isEmpty() && QFileInfo(path).isDir())
            files.append(folderScan(path));
        else
            files.append(path);
    }
    addFiles(files);
}

QString ListWidgetDragDrop::placeholderText()
{
    return QStringLiteral("Drop documents or folders here");
}

void ListWidgetDragDrop::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // The base class paints first, and the hint is only drawn over an empty list.
    if (count() > 0)
        return;
    // The empty list tells a newcomer what it takes.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    // Centred and word-wrapped within an 8-pixel margin, in the disabled text colour.
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, placeholderText());
}

void ListWidgetDragDrop::removeFiles()
{
    QList<int> rows = getSelectedRows();
    if (!rows.isEmpty()) {
        // Rows are taken highest first so that each removal leaves the lower rows where they were.
        // With rows {1, 3}, taking row 1 first would move old row 3 to row 2. Duplicate rows are
        // dropped so that no row is taken twice.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int row : qAsConst(rows)) {
            // takeItem hands the item over, so it is deleted here, and the entry at the same row
            // goes with it.
            delete takeItem(row);
            fileNames.removeAt(row);
        }
    } else {
        // With no selection, the whole list is emptied. This is what the context menu's action
        // does when nothing is selected.
        fileNames.clear();
        clear();
    }
    emit signalFileListChanged();
}

void ListWidgetDragDrop::removeAllFiles()
{
    fileNames.clear();
    clear();
    emit signalFileListChanged();
}

QStringList ListWidgetDragDrop::getFileNames() const { return fileNames; }
int ListWidgetDragDrop::getFileCount() const { return fileNames.size(); }

QStringList ListWidgetDragDrop::getDisplayNames() const
{
    QStringList shown;
    shown.reserve(count());
    // These come from the items, so they follow displayFullPath as it was at the last rebuild.
    for (int i = 0; i < count(); ++i)
        shown.append(item(i)->text());
    return shown;
}

QList<int> ListWidgetDragDrop::getSelectedRows() const
{
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    return rows;
}

QStringList ListWidgetDragDrop::getSelectedItems() const
{
    QStringList paths;
    // Selection order, not row order. The entry is looked up by row, which relies on row i holding
    // entry i.
    for (int row : getSelectedRows())
        paths.append(fileNames.at(row));
    return paths;
}

QStringList ListWidgetDragDrop::getSelectedDisplayItems() const
{
    QStringList shown;
    for (int row : getSelectedRows())
        shown.append(item(row)->text());
    return shown;
}

QStringList ListWidgetDragDrop::getUniqueEntries(const QStringList &seq) { return FileIO::getUniqueEntries(seq); }
QStringList ListWidgetDragDrop::naturalSort(const QStringList &l) { return FileIO::natural_sort(l); }

void ListWidgetDragDrop::copyItems()
{
    // Full paths are copied, not shown names, one per line. An empty selection leaves the
    // clipboard untouched.
    const QStringList paths = getSelectedItems();
    if (paths.isEmpty())
        return;
    QApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void ListWidgetDragDrop::showWarningMessage(const QString &message)
{
    // Replacing the pointer destroys any earlier box.
    warning = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Warning"), message,
                                            QMessageBox::Ok);
    warning->setModal(true);
    warning->show();
}

void ListWidgetDragDrop::listItemRightClicked(const QPoint &QPos)
{
    const QString title = selectionModel()->selectedIndexes().size() > 1 ? QStringLiteral("Remove Items")
                                                                         : QStringLiteral("Remove Item");
    // A new menu replaces, and so destroys, the previous one. popup() returns at once.
    menu = std::make_unique<QMenu>();
    QAction *remove = menu->addAction(title);
    // The key does the same only for a selection; it never empties the list.
    if (!selectionModel()->selectedIndexes().isEmpty())
        remove->setShortcut(QKeySequence::Delete);
    // With nothing selected, removeFiles empties the list.
    connect(remove, &QAction::triggered, this, &ListWidgetDragDrop::removeFiles);
    menu->popup(mapToGlobal(QPoint(0, 0)) + QPos);
}

void ListWidgetDragDrop::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyItems();
        return;
    }
    // Unlike the menu, Delete with no selection does nothing, but the key is still consumed.
    if (event->matches(QKeySequence::Delete)) {
        if (!selectionModel()->selectedIndexes().isEmpty())
            removeFiles();
        return;
    }
    QListWidget::keyPressEvent(event);
}

namespace {

// Only lists of URLs are taken, and always as copies. Other data (items dragged
// from another view) would add items without entries, so it is refused.
void acceptUrlsAsCopy(QDropEvent *event)
{
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace

void ListWidgetDragDrop::dragEnterEvent(QDragEnterEvent *event) { acceptUrlsAsCopy(event); }
void ListWidgetDragDrop::dragMoveEvent(QDragMoveEvent *event) { acceptUrlsAsCopy(event); }

void ListWidgetDragDrop::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    addPaths(paths);
    // a copy, whatever was proposed, so that the source keeps its files
    acceptUrlsAsCopy(event);
}
