/*
 * Exercises ListWidgetDragDrop with the same calls and simulated input a user would produce:
 * adding paths, dropping URLs, clicking rows, pressing keys and opening the context menu. init
 * gives every test slot, and every data row, a fresh shown widget, and cleanup destroys it, so
 * each starts with an empty list. The helpers in the anonymous namespace send events to the
 * viewport, and paths(n) builds the sample entries most tests share. Most tests check the stored
 * full paths against the display names and count signalFileListChanged emissions with a
 * QSignalSpy.
 */
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "ListWidgetDragDrop.h"

namespace {

// Drops data on the widget the way the window system delivers a drag:
// enter, move, drop, all at the centre of the viewport.
struct DropResult {
    // Each flag records whether the widget accepted that event; dropAction is read from the drop
    // event after dispatch.
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// The caller keeps ownership of data and must keep it alive for the whole call, since all three
// events point at it.
DropResult dropOn(ListWidgetDragDrop &w, QMimeData *data, Qt::DropActions offered, Qt::DropAction proposed)
{
    DropResult r;
    QWidget *target = w.viewport();
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, offered, data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(proposed);
    QApplication::sendEvent(target, &enter);
    r.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(pos, offered, data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(proposed);
    // The move starts with the enter result as its accepted state, so a widget that leaves the
    // flag untouched reports what enter decided.
    move.setAccepted(r.enterAccepted);
    QApplication::sendEvent(target, &move);
    r.moveAccepted = move.isAccepted();
    QDropEvent drop(pos, offered, data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    // Starting the drop as ignored means dropAccepted is true only if the widget accepts it
    // itself.
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    r.dropAccepted = drop.isAccepted();
    // Reading the action after dispatch shows any action the widget set, such as a copy in place
    // of a proposed move.
    r.dropAction = drop.dropAction();
    return r;
}

void clickRow(ListWidgetDragDrop &w, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Clicks the centre of the row's rectangle in viewport coordinates; the row must exist in the
    // list.
    const QRect rect = w.visualItemRect(w.item(row));
    QTest::mouseClick(w.viewport(), Qt::LeftButton, mods, rect.center());
}

void rightClick(ListWidgetDragDrop &w, const QPoint &pos)
{
    // pos is in viewport coordinates and the global position is mapped from it, so the menu
    // position can be checked against a known point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(w.viewport(), &event);
}

// Builds "/d/f0.pdf" up to "/d/f(n-1).pdf"; for example paths(3) gives f0, f1 and f2. Up to n = 10
// the indices have one digit, so natural and plain ordering agree.
QStringList paths(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l.append(QStringLiteral("/d/f%1.pdf").arg(i));
    return l;
}

} // namespace

class TestListWidget : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addFiles_data();
    void addFiles();
    void addingAgainRebuildsAndSignals();
    void displayNames_data();
    void displayNames();
    void dropUrls();
    void dropKeepsOtherDataOut();
    void droppedFolderIsScanned();
    void deleteKey_data();
    void deleteKey();
    void removeSelectedRows();
    void removeWithoutSelectionEmpties();
    void removeAll();
    void copyWithCtrlC_data();
    void copyWithCtrlC();
    void otherKeysReachTheList();
    void contextMenu_data();
    void contextMenu();
    void warningMessage();

private:
    // Recreated in init and released in cleanup, so no selection, menu or message box carries over
    // between tests.
    std::unique_ptr<ListWidgetDragDrop> w;
};

void TestListWidget::init()
{
    w = std::make_unique<ListWidgetDragDrop>();
    w->resize(300, 400);
    w->show();
    // Waiting for exposure makes sure the rows are laid out, so visualItemRect and the simulated
    // clicks hit real items.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void TestListWidget::cleanup() { w.reset(); }

void TestListWidget::addFiles_data()
{
    // Each inner list is one addFiles call, and one signal is expected per call.
    QTest::addColumn<QList<QStringList>>("batches");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("natural order by full path")
        << QList<QStringList>{{"b/file10.pdf", "b/file2.pdf", "a/Z.pdf"}}
        << QStringList{"a/Z.pdf", "b/file2.pdf", "b/file10.pdf"} << QStringList{"Z.pdf", "file2.pdf", "file10.pdf"};
    // Repeats are dropped both inside one call and against entries already stored.
    QTest::newRow("duplicates within and across calls")
        << QList<QStringList>{{"/x/a.pdf", "/x/a.pdf"}, {"/x/b.pdf", "/x/a.pdf"}}
        << QStringList{"/x/a.pdf", "/x/b.pdf"} << QStringList{"a.pdf", "b.pdf"};
    // Entries are compared as exact strings: "/x//a.pdf" sorts before "/x/A.pdf", which sorts
    // before "/x/a.pdf", and all three stay.
    QTest::newRow("exact strings: case and separators count")
        << QList<QStringList>{{"/x/A.pdf", "/x/a.pdf", "/x//a.pdf"}}
        << QStringList{"/x//a.pdf", "/x/A.pdf", "/x/a.pdf"} << QStringList{"a.pdf", "A.pdf", "a.pdf"};
    // A trailing separator is kept in the entry but not shown: "/x/sub/" displays as "sub".
    QTest::newRow("any type and folders") << QList<QStringList>{{"/x/notes.odt", "/x/sub/"}}
                                          << QStringList{"/x/notes.odt", "/x/sub/"} << QStringList{"notes.odt", "sub"};
    // One empty batch is still one call, so one signal is expected even though nothing is added.
    QTest::newRow("nothing") << QList<QStringList>{{}} << QStringList{} << QStringList{};
}

void TestListWidget::addFiles()
{
    QFETCH(QList<QStringList>, batches);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, shown);
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    for (const QStringList &batch : batches)
        w->addFiles(batch);
    // The count equals the number of calls, whether or not a call added anything new.
    QCOMPARE(changed.count(), batches.size());
    QCOMPARE(w->getFileNames(), entries);
    QCOMPARE(w->getFileCount(), entries.size());
    QCOMPARE(w->count(), entries.size());
    QCOMPARE(w->getDisplayNames(), shown);
}

// Adding a path that is already listed leaves the entries unchanged but still emits once and
// clears the selection.
void TestListWidget::addingAgainRebuildsAndSignals()
{
    w->addFiles(paths(5));
    clickRow(*w, 2);
    QCOMPARE(w->getSelectedRows(), QList<int>{2});
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    w->addFiles({"/d/f3.pdf"});
    QCOMPARE(w->getFileNames(), paths(5));
    QCOMPARE(changed.count(), 1);
    QVERIFY(w->getSelectedRows().isEmpty());
}

void TestListWidget::displayNames_data()
{
    QTest::addColumn<QString>("path");
    // Picks PathRules::windows() or PathRules::posix(), so both rule sets are tested on any
    // platform.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("shown");
    QTest::newRow("posix file") << "/home/u/report.pdf" << false << "report.pdf";
    QTest::newRow("posix folder") << "/home/u/docs/" << false << "docs";
    // Under POSIX rules a backslash is not a separator, so the whole last component is shown.
    QTest::newRow("posix backslash is a character") << "/home/u/a\\b.pdf" << false << "a\\b.pdf";
    QTest::newRow("posix empty") << "" << false << "";
    // A bare root has no last component and displays as an empty string.
    QTest::newRow("posix root") << "/" << false << "";
    // Windows rules treat both '/' and '\\' as separators, even mixed within one path.
    QTest::newRow("windows scan path") << "C:/docs\\sub\\a.pdf" << true << "a.pdf";
    QTest::newRow("windows dropped folder") << "C:/docs/" << true << "docs";
    QTest::newRow("windows drive root") << "C:\\" << true << "";
    // A share root displays as empty both with and without the trailing separator.
    QTest::newRow("windows share root") << "\\\\server\\share" << true << "";
    QTest::newRow("windows share root, separator") << "\\\\server\\share\\" << true << "";
    QTest::newRow("windows file on share") << "\\\\server\\share\\r.docx" << true << "r.docx";
}

void TestListWidget::displayNames()
{
    QFETCH(QString, path);
    QFETCH(bool, windows);
    QFETCH(QString, shown);
    const PathRules rules = windows ? PathRules::windows() : PathRules::posix();
    QCOMPARE(ListWidgetDragDrop::displayName(path, false, rules), shown);
    // With true as the second argument, displayName must return the path unchanged under both rule
    // sets.
    QCOMPARE(ListWidgetDragDrop::displayName(path, true, rules), path);
}

void TestListWidget::dropUrls()
{
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    auto *data = new QMimeData; // owned below
    std::unique_ptr<QMimeData> owner(data);
    data->setUrls({QUrl::fromLocalFile("/home/u/file10.pdf"), QUrl::fromLocalFile("/home/u/file2.docx"),
                   QUrl::fromLocalFile("/home/u/folder/"), QUrl("https://example.org/x.pdf"),
                   QUrl::fromLocalFile("/home/u/file2.docx")});
    // A move is proposed; the drop is still taken as a copy so the source keeps its files.
    const DropResult r = dropOn(*w, data, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    QVERIFY(r.enterAccepted);
    QVERIFY(r.moveAccepted);
    QVERIFY(r.dropAccepted);
    QCOMPARE(r.dropAction, Qt::CopyAction);
    QCOMPARE(changed.count(), 1); // one call for the whole drop
    // The expected entries are sorted and deduplicated: the repeated docx URL appears once, an
    // empty entry sorts first, and file2 comes before file10.
    QCOMPARE(w->getFileNames(),
             QStringList({"", "/home/u/file2.docx", "/home/u/file10.pdf", "/home/u/folder/"}));
    QCOMPARE(w->getDisplayNames(), QStringList({"", "file2.docx", "file10.pdf", "folder"}));
}

// Drops that carry no URLs, here plain text or the item data of another list, must be refused and
// leave the list and the signal count untouched.
void TestListWidget::dropKeepsOtherDataOut()
{
    w->addFiles({"/d/a.pdf"});
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);

    // plain text, and the items of another list (what a list view drags)
    QListWidget other;
    other.addItems({"intruder"});
    // The model returns a new QMimeData that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> itemData(other.model()->mimeData({other.model()->index(0, 0)}));
    QVERIFY(itemData);
    auto text = std::make_unique<QMimeData>();
    text->setText("/d/b.pdf");
    for (QMimeData *data : {text.get(), itemData.get()}) {
        const DropResult r = dropOn(*w, data, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // Only the drop result is asserted; what enter and move report for this data is not
        // checked.
        QVERIFY(!r.dropAccepted);
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w->getFileNames(), QStringList({"/d/a.pdf"}));
    QCOMPARE(w->getDisplayNames(), QStringList({"a.pdf"}));
}

void TestListWidget::droppedFolderIsScanned()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("docs");
    // The folder must exist on disk, because only an existing folder is expected to be scanned.
    QVERIFY(QDir().mkpath(folder));
    QStringList asked;
    // The scan callback records each folder it is asked about and returns two fixed paths under
    // it, so the test can see exactly what the widget passes in.
    w->setFolderScan([&](const QString &f) {
        asked << f;
        return QStringList{f + "/z.pdf", f + "/sub/a.docx"};
    });
    std::unique_ptr<QMimeData> data(new QMimeData);
    // A file that is not there is no folder: it stays an entry.
    data->setUrls({QUrl::fromLocalFile(folder), QUrl::fromLocalFile("/d/loose.pdf"), QUrl("https://example.org/")});
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    QVERIFY(dropOn(*w, data.get(), Qt::CopyAction, Qt::CopyAction).dropAccepted);
    // The callback must run exactly once, and only for the real folder, not for the missing file
    // or the web URL.
    QCOMPARE(asked, QStringList{folder});
    QCOMPARE(changed.count(), 1);
    // The folder itself is not kept as an entry; its two scan results are merged with the other
    // entries and sorted.
    QCOMPARE(w->getFileNames(), QStringList({"", "/d/loose.pdf", folder + "/sub/a.docx", folder + "/z.pdf"}));
}

void TestListWidget::deleteKey_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("notices");
    // The first row is a plain click and later rows are Ctrl-clicks, building a multi-selection.
    QTest::newRow("two selected") << QList<int>{3, 0} << QStringList{"/d/f1.pdf", "/d/f2.pdf"} << 1;
    // With nothing selected, Delete must leave the list alone and emit nothing, unlike
    // removeFiles, which empties the list.
    QTest::newRow("none selected: the list stays") << QList<int>{} << paths(4) << 0;
}

void TestListWidget::deleteKey()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, left);
    QFETCH(int, notices);
    w->addFiles(paths(4));
    for (int i = 0; i < clicks.size(); ++i)
        clickRow(*w, clicks.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    QTest::keyClick(w.get(), Qt::Key_Delete);
    QCOMPARE(w->getFileNames(), left);
    QCOMPARE(w->getDisplayNames().size(), left.size());
    QCOMPARE(changed.count(), notices);
}

void TestListWidget::removeSelectedRows()
{
    w->addFiles(paths(6));
    clickRow(*w, 4);
    clickRow(*w, 1, Qt::ControlModifier);
    // The selection getters report rows in click order, 4 then 1, not in row order.
    QCOMPARE(w->getSelectedItems(), QStringList({"/d/f4.pdf", "/d/f1.pdf"}));
    QCOMPARE(w->getSelectedDisplayItems(), QStringList({"f4.pdf", "f1.pdf"}));
    QCOMPARE(w->getSelectedRows(), QList<int>({4, 1}));
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    w->removeFiles();
    QCOMPARE(changed.count(), 1);
    const QStringList left{"/d/f0.pdf", "/d/f2.pdf", "/d/f3.pdf", "/d/f5.pdf"};
    QCOMPARE(w->getFileNames(), left);
    QCOMPARE(w->getDisplayNames(), QStringList({"f0.pdf", "f2.pdf", "f3.pdf", "f5.pdf"}));

    // a Shift-click range
    clickRow(*w, 1);
    clickRow(*w, 3, Qt::ShiftModifier);
    w->removeFiles();
    QCOMPARE(w->getFileNames(), QStringList({"/d/f0.pdf"}));
    QCOMPARE(w->getDisplayNames(), QStringList({"f0.pdf"}));
}

// removeFiles with no selection clears every entry and emits exactly once.
void TestListWidget::removeWithoutSelectionEmpties()
{
    w->addFiles(paths(3));
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    w->removeFiles();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w->getFileCount(), 0);
    QCOMPARE(w->count(), 0);
}

void TestListWidget::removeAll()
{
    w->addFiles(paths(3));
    clickRow(*w, 1);
    QSignalSpy changed(w.get(), &ListWidgetDragDrop::signalFileListChanged);
    w->removeAllFiles();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w->getFileNames(), QStringList());
    QCOMPARE(w->count(), 0);
}

void TestListWidget::copyWithCtrlC_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("clipboard");
    // Selected paths are joined by "\n" with no trailing newline.
    QTest::newRow("two rows") << QList<int>{0, 2} << "/d/f0.pdf\n/d/f2.pdf";
    QTest::newRow("one row") << QList<int>{3} << "/d/f3.pdf";
    QTest::newRow("none: clipboard kept") << QList<int>{} << "before";
}

void TestListWidget::copyWithCtrlC()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, clipboard);
    w->addFiles(paths(4));
    for (int i = 0; i < clicks.size(); ++i)
        clickRow(*w, clicks.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    // The clipboard is set to a known text first, so the no-selection row can prove Copy left it
    // alone.
    QApplication::clipboard()->setText("before");
    // QKeySequence::Copy is the platform's standard copy shortcut, Ctrl+C on most systems.
    QTest::keySequence(w.get(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

// Keys other than Delete and Copy must still reach normal list handling: Down moves the selection
// and Ctrl+A selects all three rows.
void TestListWidget::otherKeysReachTheList()
{
    w->addFiles(paths(3));
    clickRow(*w, 0);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QCOMPARE(w->getSelectedRows(), QList<int>{1});
    QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->getSelectedRows().size(), 3);
}

void TestListWidget::contextMenu_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QKeySequence>("shortcut");
    // The title is plural only when more than one row is selected.
    QTest::newRow("three selected") << QList<int>{0, 2, 3} << "Remove Items"
                                    << QStringList{"/d/f1.pdf", "/d/f4.pdf"} << QKeySequence(QKeySequence::Delete);
    QTest::newRow("one selected") << QList<int>{4} << "Remove Item"
                                  << QStringList{"/d/f0.pdf", "/d/f1.pdf", "/d/f2.pdf", "/d/f3.pdf"}
                                  << QKeySequence(QKeySequence::Delete);
    // Delete removes only a selection, so the menu does not offer it here.
    QTest::newRow("none selected empties the list") << QList<int>{} << "Remove Item" << QStringList{}
                                                    << QKeySequence();
}

void TestListWidget::contextMenu()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, title);
    QFETCH(QStringList, left);
    QFETCH(QKeySequence, shortcut);
    w->addFiles(paths(5));
    for (int i = 0; i < clicks.size(); ++i)
        clickRow(*w, clicks.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);

    // A point in viewport coordinates, used both for the request and for the expected menu
    // position.
    const QPoint at(20, 30);
    rightClick(*w, at);
    // shown without blocking: we are back here with the menu open
    QMenu *menu = w->contextMenu();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), title);
    QCOMPARE(menu->actions().first()->shortcut(), shortcut);
    // The menu must appear at the requested point mapped to global coordinates from the widget's
    // origin.
    QCOMPARE(menu->pos(), w->mapToGlobal(QPoint(0, 0)) + at);

    // trigger runs the removal at once, so the list can be checked right after.
    menu->actions().first()->trigger();
    QCOMPARE(w->getFileNames(), left);
    QCOMPARE(w->count(), left.size());

    // the next request replaces the menu
    rightClick(*w, at);
    QVERIFY(w->contextMenu());
    // The earlier removal cleared the selection, so the replacement menu shows the singular title.
    QCOMPARE(w->contextMenu()->actions().first()->text(), QString("Remove Item"));
}

void TestListWidget::warningMessage()
{
    // The box must be shown without blocking, be modal and have no parent, which makes it a
    // top-level widget.
    w->showWarningMessage("first");
    QMessageBox *box = w->warningBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isModal());
    QCOMPARE(box->parentWidget(), nullptr);
    QCOMPARE(box->windowTitle(), QString("Warning"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->text(), QString("first"));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

    // A second warning must reuse or replace the box, so only the new text is visible.
    w->showWarningMessage("second");
    QVERIFY(w->warningBox());
    QCOMPARE(w->warningBox()->text(), QString("second"));
    QVERIFY(w->warningBox()->isVisible());
    // Counting visible message boxes among the top-level widgets proves the first warning did not
    // stay open.
    const QWidgetList tops = QApplication::topLevelWidgets();
    const auto open = std::count_if(tops.begin(), tops.end(), [](QWidget *t) {
        auto *b = qobject_cast<QMessageBox *>(t);
        return b && b->isVisible();
    });
    QCOMPARE(open, 1);
}

// QTEST_MAIN supplies main with a QApplication, which widgets and the clipboard need; the moc
// include after it is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestListWidget)
#include "test_listwidget.moc"
