#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QStringList>
#include <QTableWidget>
#include <QVariantList>
#include <QVector>

class QMimeData;

// Column widths that keep every column in `available` pixels: the last
// column keeps the width it wants, and the others share the rest, each
// getting all it wants when that is no more than an equal share of what the
// wider ones leave. Columns that all fit keep what they want.
QVector<int> fitColumnWidths(const QVector<int> &wanted, int available);

// The results table: copies the selected block of cells, with its column
// headers, to the clipboard as tab-separated text.
class TableWidgetCopyContents : public QTableWidget {
    Q_OBJECT
public:
    using TextTable = QVector<QStringList>;

    explicit TableWidgetCopyContents(QWidget *parent = nullptr);

    void copyTableItems();
    void resetRows();

    // The headers and cell texts of the rectangle spanned by the indexes (at
    // least one); cells and headers without a selected cell stay empty.
    std::pair<QStringList, TextTable> getTextTableNew(const QModelIndexList &indexes) const;
    // The whole table, headers first, as plain text.
    std::unique_ptr<QMimeData> getContents(bool remove_tags = false) const;
    static QString convertTableToTextTable(const TextTable &textTable);
    static QString convertTableToHTMLTable(const TextTable &textTable);
    // The text content of the mark-up; throws std::runtime_error with the XML
    // reader's message when it is not well-formed.
    static QString remove_tags(const QString &text);

    void addHeaderRow(const QVariantList &headers);
    void addDictTuples(const QList<QVariantList> &dictTuples);
    void resetTable();
    QList<int> getSelectedRowIndexes() const;

    // Widths from the contents, kept within the view (fitColumnWidths); the
    // texts of squeezed columns are elided. Measures the rows from
    // firstNewRow on and keeps what earlier calls measured for the rows
    // before it, so a growing table is measured one row at a time; 0
    // measures every row. Once called, a resize of the table fits again.
    void fitColumnsToWidth(int firstNewRow = 0);

signals:
    void doubleClickAction(int row, int column, const QString &value);

public slots:
    void getValue(int row, int col);

protected:
    // Copy copies the selection; Return or Enter on the current cell acts as
    // a double-click on it.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();

    bool fitting = false;
    QVector<int> wantedWidths;
};
