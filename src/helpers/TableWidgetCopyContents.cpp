/*
 * Sets up the results table with sorting switched on and lets resetRows empty it for a new run.
 */
#include "TableWidgetCopyContents.h"

TableWidgetCopyContents::TableWidgetCopyContents(QWidget *parent) : QTableWidget(parent)
{
    setSortingEnabled(true);
}

void TableWidgetCopyContents::resetRows()
{
    clearContents();
    setRowCount(0);
}
