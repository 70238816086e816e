#pragma once

#include <memory>
#include <utility>

#include <QList>
#include <QStringList>
#include <QTableWidget>
#include <QVariantList>
#include <QVector>

class QMimeData;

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

signals:
    void doubleClickAction(int row, int column, const QString &value);

public slots:
    void getValue(int row, int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
