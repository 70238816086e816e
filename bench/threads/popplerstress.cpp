// popplerstress: Poppler-Qt5 read from several threads at once, the way
// ConversionEngine reads: every thread opens its own Poppler::Document from
// its own QFile, and reads either a share of one PDF's pages or whole PDFs of
// its own. Every page's text is compared with a sequential read done first.
// Built plainly and with ThreadSanitizer by bench/threads/run, and run under
// helgrind there too (which sees inside libpoppler, TSan does not).
//
//   popplerstress ROUNDS THREADS FILE.pdf...
// Exit status 0 when every page matched in every round, 1 otherwise.

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <poppler-qt5.h>

namespace {

void quiet(const QString &, const QVariant &) {}

struct Opened {
    QFile file;
    std::unique_ptr<Poppler::Document> doc;
};

std::unique_ptr<Opened> open(const QString &path)
{
    auto o = std::make_unique<Opened>();
    o->file.setFileName(path);
    if (!o->file.open(QIODevice::ReadOnly))
        return nullptr;
    o->doc.reset(Poppler::Document::load(&o->file));
    if (!o->doc || o->doc->isLocked())
        return nullptr;
    return o;
}

QString pageText(Poppler::Document &doc, int i)
{
    std::unique_ptr<Poppler::Page> page(doc.page(i));
    if (!page)
        return QStringLiteral("<no page>");
    QString text;
    const QList<Poppler::TextBox *> words = page->textList(Poppler::Page::Rotate0);
    for (const Poppler::TextBox *w : words) {
        text += w->text();
        if (!w->nextWord())
            text += QLatin1Char('\n');
        else if (w->hasSpaceAfter())
            text += QLatin1Char(' ');
    }
    qDeleteAll(words);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: popplerstress ROUNDS THREADS FILE.pdf...\n");
        return 2;
    }
    Poppler::setDebugErrorFunction(quiet, QVariant());
    const int rounds = args[1].toInt();
    const int threads = args[2].toInt();
    const QStringList files = args.mid(3);

    std::vector<std::vector<QString>> reference(size_t(files.size()));
    long pages = 0;
    for (int f = 0; f < files.size(); ++f) {
        std::unique_ptr<Opened> o = open(files[f]);
        if (!o)
            continue;
        for (int i = 0; i < o->doc->numPages(); ++i)
            reference[size_t(f)].push_back(pageText(*o->doc, i));
        pages += o->doc->numPages();
    }

    std::atomic<long> compared{0};
    std::atomic<long> mismatches{0};
    auto check = [&](int f, int i, const QString &text) {
        ++compared;
        if (text != reference[size_t(f)][size_t(i)]) {
            ++mismatches;
            std::fprintf(stderr, "mismatch: %s page %d\n", qPrintable(files[f]), i + 1);
        }
    };

    for (int round = 0; round < rounds; ++round) {
        // One PDF at a time, its pages dealt out: thread t reads t, t+T, ...
        for (int f = 0; f < files.size(); ++f) {
            if (reference[size_t(f)].size() < 2)
                continue;
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) {
                pool.emplace_back([&, f, t] {
                    std::unique_ptr<Opened> o = open(files[f]);
                    if (!o) {
                        ++mismatches;
                        return;
                    }
                    for (int i = t; i < int(reference[size_t(f)].size()); i += threads)
                        check(f, i, pageText(*o->doc, i));
                });
            }
            for (std::thread &th : pool)
                th.join();
        }
        // Whole PDFs, each thread its own, taken from a shared counter.
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int f; (f = next++) < files.size();) {
                    if (reference[size_t(f)].empty())
                        continue;
                    std::unique_ptr<Opened> o = open(files[f]);
                    if (!o) {
                        ++mismatches;
                        continue;
                    }
                    for (int i = 0; i < o->doc->numPages(); ++i)
                        check(f, i, pageText(*o->doc, i));
                }
            });
        }
        for (std::thread &th : pool)
            th.join();
    }
    std::printf("%d files, %ld pages, %d rounds on %d threads: %ld page reads compared, %ld mismatches\n",
                int(files.size()), pages, rounds, threads, compared.load(), mismatches.load());
    return mismatches == 0 ? 0 : 1;
}
