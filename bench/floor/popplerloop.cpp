// bench_popplerloop: the least a Poppler-based converter has to do, as the
// floor that quodex-convert's sequential overhead is measured against.
// Each page's words in Poppler's reading order (Page::textList, the order
// pdftotext prints; Page::text interleaves columns), a space where Poppler saw
// one, a line break after a line's last word, pages joined by form feeds, one
// UTF-8 file per input written whole. No checks, no temporary file.
//
//   bench_popplerloop OUTDIR FILE.pdf...   -> OUTDIR/<stem>.txt

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
            if (page) {
                const QList<Poppler::TextBox *> words = page->textList();
                for (const Poppler::TextBox *w : words) {
                    text += w->text();
                    if (!w->nextWord()) text += QLatin1Char('\n');
                    else if (w->hasSpaceAfter()) text += QLatin1Char(' ');
                }
                qDeleteAll(words);
            }
            text += QLatin1Char('\f');
        }
        QFile out(args[1] + QLatin1Char('/') + QFileInfo(args[a]).completeBaseName() + QStringLiteral(".txt"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) ++failed;
    }
    return failed ? 1 : 0;
}
