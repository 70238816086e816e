/*
 * A sortable results table that copies the selected block of cells, with its headers, to the
 * clipboard as tab-separated lines. A double-click, or Return/Enter on the current cell, emits
 * doubleClickAction with the cell's text. fitColumnsToWidth measures the width each column wants
 * into wantedWidths and sets fitting. applyColumnWidths squeezes those widths into the view
 * through fitColumnWidths, and resizeEvent repeats that once fitting is set. addHeaderRow and
 * addDictTuples fill the table, and getContents plus the converters turn the whole table into
 * text.
 */
#include "TableWidgetCopyContents.h"

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QXmlStreamReader>

TableWidgetCopyContents::TableWidgetCopyContents(QWidget *parent) : QTableWidget(parent)
{
    setSortingEnabled(true);
    connect(this, &QTableWidget::cellDoubleClicked, this, &TableWidgetCopyContents::getValue);
}

QVector<int> fitColumnWidths(const QVector<int> &wanted, int available)
{
    QVector<int> widths = wanted;
    if (wanted.size() < 2)
        return widths;
    const int shared = wanted.size() - 1;
    QVector<int> order(shared);
    for (int i = 0; i < shared; ++i)
        order[i] = i;
    // Sorting the non-last columns narrowest first lets a narrow column take only what it wants
    // and pass what it leaves over to the wider ones.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return wanted.at(a) < wanted.at(b); });
    // The last column keeps its wanted width. If that alone exceeds the room, the others get 0.
    int left = std::max(0, available - wanted.last());
    // For wanted [100, 30, 60, 50] and available 200: left = 150; column 1 gets min(30, 150/3) =
    // 30, left = 120; column 2 gets min(60, 120/2) = 60, left = 60; column 0 gets min(100, 60) =
    // 60. The result is [60, 30, 60, 50].
    for (int k = 0; k < shared; ++k) {
        const int i = order.at(k);
        widths[i] = std::min(wanted.at(i), left / (shared - k));
        left -= widths.at(i);
    }
    return widths;
}

void TableWidgetCopyContents::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        return;
    }
    // Only plain Return or Enter is taken; the keypad modifier is allowed. Without a valid current
    // cell, the key is consumed and nothing happens.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            getValue(current.row(), current.column());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TableWidgetCopyContents::fitColumnsToWidth(int firstNewRow)
{
    // From now on, resizeEvent fits the widths again.
    fitting = true;
    // A full measure is done when asked for, or when the column count differs from the last
    // measure's.
    if (firstNewRow <= 0 || wantedWidths.size() != columnCount()) {
        wantedWidths = QVector<int>(columnCount(), 0);
        firstNewRow = 0;
    }
    // One extra pixel per cell when the grid is drawn.
    const int grid = showGrid() ? 1 : 0;
    for (int c = 0; c < columnCount(); ++c) {
        // Starts from the earlier rows' width and the header's hint, so an incremental call never
        // narrows a column.
        int wanted = std::max(wantedWidths.at(c), horizontalHeader()->sectionSizeHint(c));
        for (int r = firstNewRow; r < rowCount(); ++r) {
            if (item(r, c))
                wanted = std::max(wanted, sizeHintForIndex(model()->index(r, c)).width() + grid);
        }
        wantedWidths[c] = wanted;
    }
    applyColumnWidths();
}

void TableWidgetCopyContents::applyColumnWidths()
{
    // Room for a vertical scroll bar is kept all the time, so that the last
    // column is not pushed out when one appears.
    int available = viewport()->width();
    // A visible scroll bar already takes its room from the viewport, so its width is subtracted
    // only while it is hidden.
    if (!verticalScrollBar()->isVisible())
        available -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QVector<int> widths = fitColumnWidths(wantedWidths, available);
    for (int c = 0; c < widths.size(); ++c)
        setColumnWidth(c, widths.at(c));
}

void TableWidgetCopyContents::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // Widths are refitted only after fitColumnsToWidth has run and while its measures still match
    // the columns.
    if (fitting && wantedWidths.size() == columnCount())
        applyColumnWidths();
}

std::pair<QStringList, TableWidgetCopyContents::TextTable>
TableWidgetCopyContents::getTextTableNew(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return {};
    // Bounding rectangle of all indexes. For cells (2,1) and (4,3), that is 3 rows by 3 columns.
    int top = indexes.first().row();
    int bottom = top;
    int left = indexes.first().column();
    int right = left;
    for (const QModelIndex &index : indexes) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const int columns = right - left + 1;
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers.append(QString());
    // Each row starts as a copy of headers while every header is still empty, so rows are all
    // empty strings.
    TextTable block(bottom - top + 1, headers);
    for (const QModelIndex &index : indexes) {
        const int c = index.column() - left;
        // a column without a header item has an empty header, not its number
        if (const QTableWidgetItem *header = horizontalHeaderItem(index.column()))
            headers[c] = header->text();
        const QTableWidgetItem *cell = item(index.row(), index.column());
        // Cells in the rectangle that are not selected, or that have no item, stay empty.
        block[index.row() - top][c] = cell ? cell->text() : QString();
    }
    return {headers, block};
}

void TableWidgetCopyContents::copyTableItems()
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    const auto [headers, block] = getTextTableNew(indexes);
    QStringList lines;
    lines.reserve(block.size() + 1);
    lines.append(headers.join(QLatin1Char('\t')));
    for (const QStringList &row : block)
        lines.append(row.join(QLatin1Char('\t')));
    // The header line comes first, then one line per row, each ending in a newline.
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TableWidgetCopyContents::resetRows()
{
    // Column headers and the column count are kept.
    clearContents();
    setRowCount(0);
}

void TableWidgetCopyContents::getValue(int row, int col)
{
    // A cell without an item emits nothing.
    if (const QTableWidgetItem *cell = item(row, col))
        emit doubleClickAction(row, col, cell->text());
}

std::unique_ptr<QMimeData> TableWidgetCopyContents::getContents(bool remove_tags) const
{
    TextTable table;
    QStringList headers;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem *header = horizontalHeaderItem(c);
        headers.append(header ? header->text() : QString());
    }
    table.append(headers);
    // Rows in the model's current order, which follows any sort.
    for (int r = 0; r < rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem *cell = item(r, c);
            row.append(cell ? cell->text() : QString());
        }
        table.append(row);
    }
    QString text = convertTableToTextTable(table);
    // remove_tags throws on text that is not well-formed. The exception leaves this method.
    if (remove_tags)
        text = TableWidgetCopyContents::remove_tags(text);
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

QString TableWidgetCopyContents::convertTableToTextTable(const TextTable &textTable)
{
    QString text;
    for (const QStringList &row : textTable)
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QString TableWidgetCopyContents::convertTableToHTMLTable(const TextTable &textTable)
{
    QString html = QStringLiteral("<table>");
    for (const QStringList &row : textTable) {
        html += QLatin1String("<tr>");
        for (const QString &cell : row)
            html += QLatin1String("<td>") + cell + QLatin1String("</td>");
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table>");
    return html;
}

QString TableWidgetCopyContents::remove_tags(const QString &text)
{
    // Wrapped in one element, the text cannot carry a document type, so no
    // entity can be declared, let alone fetched from outside.
    QXmlStreamReader reader(QStringLiteral("<span>") + text + QStringLiteral("</span>"));
    QString plain;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            plain += reader.text();
    }
    // Checked after the loop, since the reader reaches its end on the first error.
    if (reader.hasError())
        throw std::runtime_error(reader.errorString().toStdString());
    return plain;
}

void TableWidgetCopyContents::addHeaderRow(const QVariantList &headers)
{
    for (int i = 0; i < headers.size(); ++i) {
        // Each column is inserted at position i, so columns already present end up after the new
        // ones.
        insertColumn(i);
        auto *header = new QTableWidgetItem(headers.at(i).toString());
        header->setTextAlignment(Qt::AlignLeft);
        setHorizontalHeaderItem(i, header);
    }
}

void TableWidgetCopyContents::addDictTuples(const QList<QVariantList> &dictTuples)
{
    // A sorted table would move a row as soon as its first cell is set, and the
    // row's other cells would land in another row.
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    const int first = rowCount();
    // New rows are appended after the existing ones. A shorter tuple leaves its trailing cells
    // without items.
    setRowCount(first + dictTuples.size());
    for (int r = 0; r < dictTuples.size(); ++r) {
        const QVariantList &values = dictTuples.at(r);
        for (int c = 0; c < values.size(); ++c) {
            auto *cell = new QTableWidgetItem;
            // The value keeps its variant type as display data rather than being turned into a
            // string.
            cell->setData(Qt::DisplayRole, values.at(c));
            setItem(first + r, c, cell);
        }
    }
    // Turning sorting back on re-sorts by the current sort column, new rows included.
    setSortingEnabled(sorting);
    resizeColumnsToContents();
}

void TableWidgetCopyContents::resetTable()
{
    clearContents();
    setRowCount(0);
    // Unlike resetRows, this also drops the columns and their headers.
    setColumnCount(0);
}

QList<int> TableWidgetCopyContents::getSelectedRowIndexes() const
{
    // Each selected cell gives an index, so the set keeps each row once. The order of values() is
    // not defined.
    QSet<int> rows;
    const QModelIndexList indexes = selectedIndexes();
    for (const QModelIndex &index : indexes)
        rows.insert(index.row());
    return rows.values();
}
