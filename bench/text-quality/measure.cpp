// Prints the text-layer measure of every page of the text files named on
// the command line (quodex-convert's output, pages ending in a form feed):
// FILE<TAB>PAGE<TAB>VERDICT<TAB>the counts. For bench/text-quality/run.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "pdf_text_quality.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    for (const QString &name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList pages = QString::fromUtf8(file.readAll()).split(QLatin1Char('\f'));
        for (int p = 0; p + 1 < pages.size() || (p == 0 && pages.size() == 1); ++p) {
            const PdfTextQuality::Measure m = PdfTextQuality::measure(pages.at(p));
            const QString why = PdfTextQuality::verdict(m);
            std::printf("%s\t%d\t%s\tchars=%d letters=%d broken=%d latin1=%d mojibake=%d outside=%d pairs=%d rare=%d\n",
                        qPrintable(name), p + 1, why.isEmpty() ? "sound" : qPrintable(why), m.characters, m.letters,
                        m.broken, m.latin1, m.mojibakePairs, m.outsideMain, m.latinPairs, m.rarePairs);
        }
    }
    return 0;
}
