// One run of the window, timed as a person would see it: the program's own
// window (set up as src/gui/main.cpp does), a folder dropped on its input
// list, Start clicked, and the clock stopped when the end notice shows.
//
//   bench_window FOLDER [HELPER]
//
// HELPER is the quodex-extract to read PDFs with (default: ../bin/quodex-extract
// beside this program, where the build puts it; the window itself looks
// beside its own binary). Prints "SECONDS<TAB>FILES<TAB>SUMMARY" with the
// end notice's counts; exits 1 when anything but the end notice appears, or
// when no notice comes within the time limit (QUODEX_BENCH_WINDOW_LIMIT
// seconds, default 600).
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "extraction_process.h"
#include "helper_PDFtoText.h"
#include "helper_SetupMain.h"
#include "mainwindow.h"

namespace {

const QString endNotice = QStringLiteral("All the files have been processed.");

// Watches for message boxes: the end notice stops the clock, anything else
// is a failed run. Either way the box is answered so nothing waits for a person.
class NoticeWatch : public QObject {
public:
    QElapsedTimer clock;
    double seconds = -1;
    QString summary;
    QString unexpected;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(obj)) {
                if (box->text() == endNotice && seconds < 0) {
                    seconds = clock.nsecsElapsed() / 1e9;
                    summary = box->informativeText();
                } else {
                    unexpected = box->text() + QLatin1Char(' ') + box->informativeText();
                }
                QMetaObject::invokeMethod(box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(obj, event);
    }
};

// What a drop from a file manager sends: enter, then the drop, on the viewport.
void dropPath(QAbstractScrollArea *list, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QWidget *target = list->viewport();
    const QPoint pos = target->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_window FOLDER [HELPER]\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QString helper = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString();

    // What src/gui/main.cpp does, to the letter, so that this is the window
    // a person gets: same resources, style, font and identity.
    Q_INIT_RESOURCE(resources);
    installPdfReader();
    const SetupMainOptions options = quodexMainOptions();
    auto setup = setupMain<MainWindow>(argc, argv, options);
    MainWindow *w = setup.window.get();

    // The window finds its reader beside its own binary; this one lives elsewhere.
    if (helper.isEmpty())
        helper = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/quodex-extract"));
    Containment::setHelperPath(QDir::cleanPath(helper));
    // As the window's main does: the helper zygote loads while documents are chosen.
    Containment::startZygote();

    NoticeWatch watch;
    qApp->installEventFilter(&watch);
    if (!QTest::qWaitForWindowExposed(w)) {
        std::fprintf(stderr, "bench_window: the window was not shown\n");
        return 1;
    }
    dropPath(w->listWidgetFileview, folder);
    const int files = w->listWidgetFileview->getFileCount();
    if (files == 0) {
        std::fprintf(stderr, "bench_window: the drop of %s listed no files\n", qPrintable(folder));
        return 1;
    }

    bool ok = true;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] {
        ok = false;
        QCoreApplication::quit();
    });
    limit.start(qEnvironmentVariableIntValue("QUODEX_BENCH_WINDOW_LIMIT") > 0
                    ? qEnvironmentVariableIntValue("QUODEX_BENCH_WINDOW_LIMIT") * 1000 : 600 * 1000);

    watch.clock.start();
    QTest::mouseClick(w->pushButtonStart, Qt::LeftButton);
    if (watch.seconds < 0 && watch.unexpected.isEmpty())
        setup.app->exec();
    qApp->removeEventFilter(&watch);

    if (!watch.unexpected.isEmpty()) {
        std::fprintf(stderr, "bench_window: %s\n", qPrintable(watch.unexpected));
        return 1;
    }
    if (!ok || watch.seconds < 0) {
        std::fprintf(stderr, "bench_window: no end notice\n");
        return 1;
    }
    std::printf("%.6f\t%d\t%s\n", watch.seconds, files, qPrintable(watch.summary));
    return 0;
}
