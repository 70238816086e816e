#pragma once

#include <QTableWidget>

// The results table: copies the selected block of cells, with its column
// headers, to the clipboard as tab-separated text.
class TableWidgetCopyContents : public QTableWidget {
    Q_OBJECT
public:
    explicit TableWidgetCopyContents(QWidget *parent = nullptr);

    void resetRows();
};
