/*
 * Tests a table widget that copies its selection to the clipboard as tab-separated text with a
 * header line, signals double-clicks and Return presses on filled cells, fits column widths to the
 * view, resets rows or the whole table, adds header columns and rows of values, and turns tables
 * into text or HTML and mark-up into plain text. Before each test function or data row, init
 * builds and shows a fresh three-column table with three rows, and cleanup destroys it, so indexes
 * mean the same in every test. The click helper sends real mouse clicks to cell centres; a few
 * tests build their own local table.
 */
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>

#include "TableWidgetCopyContents.h"

using TextTable = TableWidgetCopyContents::TextTable;

namespace {

// A row and column pair for the click helper and for the clicks column of copySelection_data.
struct Cell {
    int row;
    int column;
};

} // namespace

// These declarations let QList<Cell> and Qt::Key be typed columns in data tables and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(QList<Cell>)
Q_DECLARE_METATYPE(Qt::Key)

class TestTableWidget : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void copySelection_data();
    void copySelection();
    void copyWithNothingSelected();
    void copyWithoutHeaderItem();
    void otherKeysReachTheTable();
    void doubleClick_data();
    void doubleClick();
    void returnActsAsDoubleClick_data();
    void returnActsAsDoubleClick();
    void fitColumnWidths_data();
    void fitColumnWidths();
    void columnsFitTheView_data();
    void columnsFitTheView();
    void resetRows();
    void contents();
    void textAndHtmlTables_data();
    void textAndHtmlTables();
    void removeTags_data();
    void removeTags();
    void removeTagsRejects_data();
    void removeTagsRejects();
    void headerRow();
    void dictTuples();
    void dictTuplesInSortedTable();
    void resetTableAndSelectedRows();

private:
    void click(const Cell &cell, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // init replaces it and cleanup drops it, so selections and added rows or columns never carry
    // over between tests.
    std::unique_ptr<TableWidgetCopyContents> t;
};

// The results table as the main window sets it up, with three result rows.
void TestTableWidget::init()
{
    // Sorting is turned off before rows go in so they keep their given order; tests rely on row 1
    // holding b.docx and row 2 holding c.pdf.
    t = std::make_unique<TableWidgetCopyContents>();
    t->setSortingEnabled(false);
    t->setColumnCount(3);
    t->setHorizontalHeaderLabels({"Input File", "Output File", "Status"});
    t->addDictTuples({{"a.pdf", "a.txt", "Created"}, {"b.docx", "b.txt", "Created"}, {"c.pdf", "-", "Failed"}});
    t->resize(600, 300);
    t->show();
    // Waiting for exposure ensures visualRect and the simulated clicks land on laid-out cells.
    QVERIFY(QTest::qWaitForWindowExposed(t.get()));
}

void TestTableWidget::cleanup() { t.reset(); }

void TestTableWidget::click(const Cell &cell, Qt::KeyboardModifiers mods)
{
    // visualRect is in viewport coordinates, which is why the click goes to the viewport and not
    // to the table itself.
    const QRect rect = t->visualRect(t->model()->index(cell.row, cell.column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, rect.center());
}

void TestTableWidget::copySelection_data()
{
    QTest::addColumn<QList<Cell>>("clicks");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QString>("clipboard");

    // Header text appears only for columns holding a selected cell, and every row of the
    // selection's bounding box is written, with unselected cells as empty fields. Example:
    // Ctrl-selecting (0,0) and (2,2) gives three columns and three rows, a blank middle header,
    // a.pdf alone on row 0, an all-empty row 1 and Failed alone on row 2.
    QTest::newRow("whole row 2") << QList<Cell>{{2, 0}, {2, 2}} << true
                                 << "Input File\tOutput File\tStatus\nc.pdf\t-\tFailed\n";
    QTest::newRow("corners (0,0) and (2,2)") << QList<Cell>{{0, 0}, {2, 2}} << false
                                             << "Input File\t\tStatus\na.pdf\t\t\n\t\t\n\t\tFailed\n";
    QTest::newRow("one cell") << QList<Cell>{{1, 1}} << false << "Output File\nb.txt\n";
    QTest::newRow("block of two columns") << QList<Cell>{{0, 1}, {1, 2}} << true
                                          << "Output File\tStatus\na.txt\tCreated\nb.txt\tCreated\n";
    QTest::newRow("selection order does not matter") << QList<Cell>{{2, 2}, {0, 0}} << false
                                                     << "Input File\t\tStatus\na.pdf\t\t\n\t\t\n\t\tFailed\n";
}

void TestTableWidget::copySelection()
{
    QFETCH(QList<Cell>, clicks);
    QFETCH(bool, range);
    QFETCH(QString, clipboard);
    // The first click selects alone; later clicks use Shift to extend a range or Ctrl to add
    // single cells.
    for (int i = 0; i < clicks.size(); ++i)
        click(clicks.at(i), i == 0 ? Qt::NoModifier : (range ? Qt::ShiftModifier : Qt::ControlModifier));
    // Seeding the clipboard stops a copy that writes nothing from passing on an earlier result;
    // copyWithNothingSelected expects this seed to survive.
    QApplication::clipboard()->setText("before");
    QTest::keySequence(t.get(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void TestTableWidget::copyWithNothingSelected()
{
    t->clearSelection();
    QApplication::clipboard()->setText("before");
    QTest::keySequence(t.get(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
}

void TestTableWidget::copyWithoutHeaderItem()
{
    // a fourth column with no header item and an empty cell; texts go in unescaped
    t->setColumnCount(4);
    t->setItem(0, 3, new QTableWidgetItem("x\ty"));
    click({0, 2});
    click({1, 3}, Qt::ShiftModifier);
    QTest::keySequence(t.get(), QKeySequence(QKeySequence::Copy));
    // The missing header item gives an empty header field, and the tab inside x\ty is copied as
    // is, so that row reads as three fields.
    QCOMPARE(QApplication::clipboard()->text(), QString("Status\t\nCreated\tx\ty\nCreated\t\n"));
}

void TestTableWidget::otherKeysReachTheTable()
{
    click({0, 0});
    QTest::keyClick(t.get(), Qt::Key_Down);
    // Moving down from row 0 shows that keys other than Copy still get the normal table handling.
    QCOMPARE(t->currentRow(), 1);
}

void TestTableWidget::doubleClick_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("sent");
    QTest::newRow("filled cell") << 1 << 2 << true;
    QTest::newRow("cell without item") << 3 << 1 << false;
}

void TestTableWidget::doubleClick()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, sent);
    t->setRowCount(4); // row 3 has no items
    // With edit triggers off, a double-click does not open an editor on the cell.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QSignalSpy spy(t.get(), &TableWidgetCopyContents::doubleClickAction);
    const QRect rect = t->visualRect(t->model()->index(row, column));
    // a person's double-click: the first click, then the second one
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // Only cells holding an item signal; the signal carries the row, the column and the item's
    // text.
    QCOMPARE(spy.count(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(spy.first(), QVariantList({row, column, t->item(row, column)->text()}));
}

void TestTableWidget::returnActsAsDoubleClick_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers() << true;
    QTest::newRow("Enter of the keypad") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::newRow("Ctrl+Return is not it") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
}

void TestTableWidget::returnActsAsDoubleClick()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, sent);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    click({0, 0});
    QTest::keyClick(t.get(), Qt::Key_Down); // the keyboard moves to the cell
    QTest::keyClick(t.get(), Qt::Key_Right);
    QSignalSpy spy(t.get(), &TableWidgetCopyContents::doubleClickAction);
    // Down then Right from (0,0) leaves the current cell at (1,1), whose text is b.txt; plain
    // Return and keypad Enter signal, Ctrl+Return does not.
    QTest::keyClick(t.get(), key, modifiers);
    QCOMPARE(spy.count(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(spy.first(), QVariantList({1, 1, QString("b.txt")}));
}

// The last column keeps its wanted width and the rest share what remains. Example: wanted 900,
// 700, 60 in 460 leaves 400 after the last, split 200 and 200; with 900, 120, 60 the 120 fits
// under its 200 share and keeps it, so the first gets 280. With only 40 the others drop to 0, and
// a single column keeps its width.
void TestTableWidget::fitColumnWidths_data()
{
    QTest::addColumn<QVector<int>>("wanted");
    QTest::addColumn<int>("available");
    QTest::addColumn<QVector<int>>("widths");
    QTest::newRow("all fit") << QVector<int>{100, 80, 60} << 500 << QVector<int>{100, 80, 60};
    QTest::newRow("both long: equal shares") << QVector<int>{900, 700, 60} << 460 << QVector<int>{200, 200, 60};
    QTest::newRow("a short one keeps its width") << QVector<int>{900, 120, 60} << 460
                                                 << QVector<int>{280, 120, 60};
    QTest::newRow("not even the last fits") << QVector<int>{300, 200, 60} << 40 << QVector<int>{0, 0, 60};
    QTest::newRow("one column") << QVector<int>{300} << 100 << QVector<int>{300};
}

void TestTableWidget::fitColumnWidths()
{
    QFETCH(QVector<int>, wanted);
    QFETCH(int, available);
    QFETCH(QVector<int>, widths);
    // The :: prefix calls the free function rather than this slot of the same name.
    QCOMPARE(::fitColumnWidths(wanted, available), widths);
}

void TestTableWidget::columnsFitTheView_data()
{
    QTest::addColumn<QString>("longName");
    QTest::newRow("short names") << "d.pdf";
    QTest::newRow("a name wider than the view") << QString(120, 'n') + ".pdf";
}

// The last column is never pushed out of view, whatever the names; the rows
// come one by one as in a run, then the table is narrowed.
void TestTableWidget::columnsFitTheView()
{
    QFETCH(QString, longName);
    // The test expects fitting to keep the status column in view with a stretched last section and
    // middle elision, both set before the first fit.
    t->horizontalHeader()->setStretchLastSection(true);
    t->setTextElideMode(Qt::ElideMiddle);
    t->fitColumnsToWidth();
    // The status column counts as shown when its right edge lies inside the viewport and it is at
    // least as wide as the size hint of its row-0 cell.
    const auto lastColumnShown = [&] {
        const int status = 2;
        const int right = t->horizontalHeader()->sectionViewportPosition(status) + t->columnWidth(status);
        return right <= t->viewport()->width()
            && t->columnWidth(status) >= t->sizeHintForIndex(t->model()->index(0, status)).width();
    };
    for (int i = 0; i < 30; ++i) {
        const int r = t->rowCount();
        t->addDictTuples({{i == 20 ? longName : QString("e%1.pdf").arg(i), QString("e%1.txt").arg(i), "Created"}});
        // fitColumnsToWidth gets the index of the row just added; row 20 carries the data row's
        // long name.
        t->fitColumnsToWidth(r);
        QVERIFY2(lastColumnShown(), qPrintable(QString("after row %1").arg(r)));
    }
    t->resize(300, 300);
    // QTRY_VERIFY keeps processing events until the resize is laid out or its timeout passes.
    QTRY_VERIFY(lastColumnShown());
    // Narrowing must not squeeze the first column away entirely.
    QVERIFY(t->columnWidth(0) > 0);
}

// resetRows empties the rows but keeps the column count and header items, unlike resetTable below,
// which also drops the columns.
void TestTableWidget::resetRows()
{
    t->resetRows();
    QCOMPARE(t->rowCount(), 0);
    QCOMPARE(t->columnCount(), 3);
    QCOMPARE(t->horizontalHeaderItem(2)->text(), QString("Status"));
}

void TestTableWidget::contents()
{
    t->setColumnCount(4);
    t->setItem(1, 3, new QTableWidgetItem("<b>bold</b> &amp; more"));
    // getContents hands back a QMimeData the caller owns, covering the whole table with its header
    // line; the header-less fourth column gives empty fields, and with true each cell has its tags
    // stripped and entities decoded.
    const std::unique_ptr<QMimeData> plain = t->getContents(false);
    QCOMPARE(plain->text(), QString("Input File\tOutput File\tStatus\t\n"
                                    "a.pdf\ta.txt\tCreated\t\n"
                                    "b.docx\tb.txt\tCreated\t<b>bold</b> &amp; more\n"
                                    "c.pdf\t-\tFailed\t\n"));
    const std::unique_ptr<QMimeData> stripped = t->getContents(true);
    QCOMPARE(stripped->text(), QString("Input File\tOutput File\tStatus\t\n"
                                       "a.pdf\ta.txt\tCreated\t\n"
                                       "b.docx\tb.txt\tCreated\tbold & more\n"
                                       "c.pdf\t-\tFailed\t\n"));
}

// Neither conversion escapes cell text, and an empty table gives empty text but still an empty
// table element.
void TestTableWidget::textAndHtmlTables_data()
{
    QTest::addColumn<TextTable>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("two rows") << TextTable{{"a", "b"}, {"c", ""}} << "a\tb\nc\t\n"
                              << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td></td></tr></table>";
    QTest::newRow("not escaped") << TextTable{{"<i>", "&"}} << "<i>\t&\n"
                                 << "<table><tr><td><i></td><td>&</td></tr></table>";
    QTest::newRow("empty") << TextTable{} << "" << "<table></table>";
}

void TestTableWidget::textAndHtmlTables()
{
    QFETCH(TextTable, table);
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(TableWidgetCopyContents::convertTableToTextTable(table), text);
    QCOMPARE(TableWidgetCopyContents::convertTableToHTMLTable(table), html);
}

// The expectations follow an XML reading of the text: tags removed, named and numeric character
// references decoded, CR and CRLF turned into LF, CDATA content kept literally, comments and
// processing instructions dropped.
void TestTableWidget::removeTags_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "no mark-up" << "no mark-up";
    QTest::newRow("tags") << "<b>bold</b> and <i>it<u>al</u></i>" << "bold and ital";
    QTest::newRow("entities") << "a &amp; b &lt;c&gt; &quot;&apos;" << "a & b <c> \"'";
    QTest::newRow("character references") << "&#233;&#x4E2D;" << QString::fromUtf8("é中");
    QTest::newRow("line ends") << "a\r\nb\rc\nd" << "a\nb\nc\nd";
    QTest::newRow("CDATA") << "<![CDATA[<x> & y]]>" << "<x> & y";
    QTest::newRow("comments and instructions dropped") << "a<!-- c -->b<?pi x?>" << "ab";
    QTest::newRow("empty") << "" << "";
}

void TestTableWidget::removeTags()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TableWidgetCopyContents::remove_tags(input), expected);
}

// Unbalanced tags, a bare less-than or ampersand, an entity XML does not predefine such as nbsp,
// and a DOCTYPE declaring an external entity must each throw std::runtime_error rather than yield
// text.
void TestTableWidget::removeTagsRejects_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("unclosed") << "<b>bold";
    QTest::newRow("stray close") << "text</b>";
    QTest::newRow("bare less-than") << "a < b";
    QTest::newRow("bare ampersand") << "a & b";
    QTest::newRow("undeclared entity") << "a&nbsp;b";
    QTest::newRow("external entity") << "<!DOCTYPE s [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>&e;";
}

void TestTableWidget::removeTagsRejects()
{
    QFETCH(QString, input);
    QVERIFY_EXCEPTION_THROWN(TableWidgetCopyContents::remove_tags(input), std::runtime_error);
}

void TestTableWidget::headerRow()
{
    TableWidgetCopyContents table;
    table.setColumnCount(1);
    table.setHorizontalHeaderItem(0, new QTableWidgetItem("Old"));
    // The new values become header columns placed before the existing ones: two values plus the
    // old column give three, with Old shifted to the end and the number shown as text.
    table.addHeaderRow({"Name", 42});
    QCOMPARE(table.columnCount(), 3);
    QStringList texts;
    for (int c = 0; c < 3; ++c)
        texts.append(table.horizontalHeaderItem(c)->text());
    QCOMPARE(texts, QStringList({"Name", "42", "Old"}));
    // Inserted headers are left-aligned, and an empty list adds no columns.
    QCOMPARE(table.horizontalHeaderItem(0)->textAlignment(), int(Qt::AlignLeft));
    table.addHeaderRow({});
    QCOMPARE(table.columnCount(), 3);
}

// A row shorter than the column count leaves the rest of its cells without items, and numbers are
// stored as numeric display data rather than as text.
void TestTableWidget::dictTuples()
{
    TableWidgetCopyContents table;
    table.setSortingEnabled(false);
    table.setColumnCount(3);
    table.addDictTuples({{"x", 1}});
    table.addDictTuples({{"y", 2, 2.5}, {"z"}});
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.item(0, 0)->text(), QString("x"));
    QCOMPARE(table.item(0, 1)->data(Qt::DisplayRole), QVariant(1));
    QVERIFY(!table.item(0, 2));
    QCOMPARE(table.item(1, 2)->data(Qt::DisplayRole), QVariant(2.5));
    QCOMPARE(table.item(2, 0)->text(), QString("z"));
    QVERIFY(!table.item(2, 1));
}

void TestTableWidget::dictTuplesInSortedTable()
{
    // Sorting is on after construction: each row's cells must still stay together.
    TableWidgetCopyContents table;
    table.setColumnCount(2);
    table.sortByColumn(0, Qt::AscendingOrder);
    table.addDictTuples({{"b", "second"}, {"a", "first"}, {"c", "third"}});
    QCOMPARE(table.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        QVERIFY2(table.item(r, 0) && table.item(r, 1), "a row lost a cell");
        const QString key = table.item(r, 0)->text();
        const QString value = table.item(r, 1)->text();
        const QString expected = key == "a" ? "first" : key == "b" ? "second" : "third";
        QCOMPARE(value, expected);
    }
    // Adding rows must leave sorting switched on afterwards.
    QVERIFY(table.isSortingEnabled());
}

void TestTableWidget::resetTableAndSelectedRows()
{
    click({0, 0});
    click({0, 2}, Qt::ControlModifier);
    click({2, 1}, Qt::ControlModifier);
    // Row 0 has two selected cells but is reported once; the order is not fixed, so the list is
    // sorted before comparing.
    QList<int> rows = t->getSelectedRowIndexes();
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, QList<int>({0, 2}));

    // resetTable, unlike resetRows, also removes every column.
    t->resetTable();
    QCOMPARE(t->rowCount(), 0);
    QCOMPARE(t->columnCount(), 0);
}

// QTEST_MAIN supplies main, creating the application object these widget tests need before running
// the slots.
QTEST_MAIN(TestTableWidget)
#include "test_tablewidget.moc"
