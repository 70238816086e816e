// Writes quodex-convert's manual page and bash completion, made from its
// --help text, for the build: usage-pages man|completion OUTPUT [VERSION].

#include <QFile>
#include <QSaveFile>
#include <QString>

#include "usage_pages.h"
#include "usage_text.h"

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QByteArray what(argv[1]);
    const QByteArray usage(kUsageText);
    QByteArray out;
    if (what == "man")
        out = manPage(usage, QStringLiteral("convert documents into UTF-8 text and Markdown files"),
                      QString::fromUtf8(argc > 3 ? argv[3] : ""));
    else if (what == "completion")
        out = bashCompletion(usage);
    else
        return 2;
    QSaveFile file(QFile::decodeName(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return 1;
    return 0;
}
