// bench_popplerloop: the least a Poppler-based converter has to do, as the
// floor that quodex-convert's sequential overhead is measured against.
// Each page's reading-order text, pages joined by form feeds, one UTF-8 file
// per input written whole.
//
//   bench_popplerloop OUTDIR FILE.pdf...   -> OUTDIR/<stem>.txt

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRectF>

#include <poppler-qt5.h>

#include <cstdio>
#include <memory>

static void quiet(const QString &, const QVariant &) {}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_popplerloop OUTDIR FILE.pdf...\n");
        return 2;
    }
    Poppler::setDebugErrorFunction(quiet, QVariant());
    int failed = 0;
    for (int a = 2; a < args.size(); ++a) {
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(args[a]));
        if (!doc || doc->isLocked()) {
            ++failed;
            continue;
        }
        QString text;
        for (int i = 0, n = doc->numPages(); i < n; ++i) {
            std::unique_ptr<Poppler::Page> page(doc->page(i));
            if (page) text += page->text(QRectF(), Poppler::Page::PhysicalLayout);
            text += QLatin1Char('\f');
        }
        QFile out(args[1] + QLatin1Char('/') + QFileInfo(args[a]).completeBaseName() + QStringLiteral(".txt"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) ++failed;
    }
    return failed ? 1 : 0;
}
