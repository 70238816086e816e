// Speed of the input list and the folder scan against the toolkit's floor.
//
//   bench_lists mktree DIR FILES   make a tree of FILES files below DIR
//   bench_lists add N RUNS         ListWidgetDragDrop::addFiles of N paths vs QListWidget::addItems
//   bench_lists walk DIR RUNS      FileIO::walkFilePaths over DIR (every file)
//   bench_lists scan DIR RUNS      FileIOGUI::openDir over DIR (walk, keep valid types, natural order)
//
// Each timed mode prints "<name> <median seconds> <count>" per measured item.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>

#include "ListWidgetDragDrop.h"
#include "helper_FileIO.h"
#include "helper_FileIOGUI.h"

namespace {

// Sorts a copy and takes the element at size/2. That is the middle for odd counts and the upper of
// the two middle values for even ones (4 runs give index 2). runs must be at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char *const kinds[] = {".pdf", ".docx", ".txt", ".odt", ".PDF"};

// Returns the number of files made, or -1 at the first folder or file that cannot be created.
int makeTree(const QString &root, int files)
{
    // 10 top folders, 10 sub-folders each, files spread evenly; names that
    // exercise the natural order (numbers of different lengths, mixed case).
    const int folders = 100;
    int made = 0;
    for (int f = 0; f < folders && made < files; ++f) {
        const QString dir = QStringLiteral("%1/Part %2/chapter%3").arg(root).arg(f / 10).arg(f % 10);
        if (!QDir().mkpath(dir))
            return -1;
        // Spreads what is left over the folders left, so remainders go to later folders: 250 files
        // gives 2 each to folders 0-49 and 3 each to folders 50-99. With fewer than 100 files, the
        // early folders are made but stay empty.
        const int here = (files - made) / (folders - f);
        for (int i = 0; i < here; ++i, ++made) {
            // Creates empty files such as "scan report 0.pdf" and "Scan report 1.docx". Every
            // third file uses lowercase "scan", and the extensions cycle every five files.
            QFile out(QStringLiteral("%1/%2 report %3%4")
                          .arg(dir, i % 3 ? QStringLiteral("Scan") : QStringLiteral("scan"))
                          .arg(i)
                          .arg(QLatin1String(kinds[i % 5])));
            if (!out.open(QIODevice::WriteOnly))
                return -1;
        }
    }
    return made;
}

// Makes n distinct path strings (each holds i), shuffled with a fixed seed so every run gets the
// same unsorted order. No files are created.
QStringList samplePaths(int n)
{
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths.append(QStringLiteral("/home/user/Documents/Project %1/scans/Page %2 of batch%3.pdf")
                         .arg(i % 37)
                         .arg(i)
                         .arg(i % 101));
    std::mt19937 rng(12345);
    std::shuffle(paths.begin(), paths.end(), rng);
    return paths;
}

int benchAdd(int n, int runs)
{
    const QStringList paths = samplePaths(n);
    std::vector<double> ours;
    std::vector<double> floor;
    // Each run gets fresh widgets that are shown, with events flushed before the timer starts, so
    // creation and first show are not timed. The flush after the call counts the work the
    // insertion queues.
    for (int r = 0; r < runs; ++r) {
        {
            QListWidget plain;
            plain.show();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            plain.addItems(paths);
            QCoreApplication::processEvents();
            floor.push_back(t.nsecsElapsed() / 1e9);
        }
        {
            ListWidgetDragDrop list;
            list.show();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            list.addFiles(paths);
            QCoreApplication::processEvents();
            ours.push_back(t.nsecsElapsed() / 1e9);
            // addFiles must keep every one of the distinct paths; if it does not, the mode fails
            // with 1.
            if (list.count() != n)
                return 1;
        }
    }
    std::printf("floor_addItems %.6f %d\n", median(floor), n);
    std::printf("addFiles %.6f %d\n", median(ours), n);
    return 0;
}

int benchWalk(const QString &dir, int runs)
{
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // Times the full walk, pulling each path with next(). count is the total from the last
        // run.
        FileWalker walker = FileIO().walkFilePaths(dir);
        count = 0;
        while (walker.next())
            ++count;
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    std::printf("walkFilePaths %.6f %d\n", median(times), count);
    return 0;
}

int benchScan(const QString &dir, int runs)
{
    // Replaces the folder dialog, so openDir gets dir without asking.
    FileIOGUI::dialogs().getExistingDirectory = [dir](QWidget *, const QString &, const QString &) {
        return dir;
    };
    FileIOGUI gui(nullptr, {QStringLiteral(".txt"), QStringLiteral(".docx"), QStringLiteral(".pdf")});
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const std::optional<QStringList> files = gui.openDir(nullptr);
        times.push_back(t.nsecsElapsed() / 1e9);
        // count is -1 when openDir returns no list.
        count = files ? files->size() : -1;
    }
    std::printf("openDir %.6f %d\n", median(times), count);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses QApplication because the add mode shows widgets. Every mode needs four arguments;
    // anything else prints the usage and returns 2.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("mktree")) {
        const int made = makeTree(args[2], args[3].toInt());
        std::printf("made %d\n", made);
        return made < 0 ? 1 : 0;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("add"))
        return benchAdd(args[2].toInt(), args[3].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("walk"))
        return benchWalk(args[2], args[3].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("scan"))
        return benchScan(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: bench_lists mktree DIR FILES | add N RUNS | walk DIR RUNS | scan DIR RUNS\n");
    return 2;
}
