// bench_makescans OUTDIR TRUTHDIR COUNT: COUNT image-only PDFs of one A4 page
// each, text drawn into a grey picture as a scanner would give it (several
// fonts and sizes, 300 or 200 dpi, a slight skew, speckle noise), and the
// text drawn in TRUTHDIR/<stem>.txt. Deterministic: the same files each run.

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

const char *const kWords[] = {
    "the", "report", "of", "contract", "between", "parties", "shall", "payment", "within", "thirty", "days",
    "invoice", "number", "customer", "account", "balance", "period", "March", "April", "agreement", "signed",
    "delivery", "goods", "services", "terms", "conditions", "notice", "written", "office", "department",
    "quarterly", "sales", "region", "northern", "costs", "level", "branch", "manager", "meeting", "minutes",
    "approved", "budget", "year", "total", "amount", "value", "rate", "percent", "and", "for", "with", "from",
    "to", "in", "on", "by", "is", "was", "are", "will", "be", "this", "that", "which", "all", "any", "each",
};

// Draws words from kWords, raises the first letter and ends with a full stop, with no commas or
// line breaks.
QString paragraph(QRandomGenerator &rng, int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QString::fromLatin1(kWords[rng.bounded(int(sizeof kWords / sizeof *kWords))]);
    list.first()[0] = list.first()[0].toUpper();
    return list.join(QLatin1Char(' ')) + QLatin1Char('.');
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Needs exactly three arguments; otherwise it exits with 2 and no message.
    if (argc != 4)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString truth = QString::fromLocal8Bit(argv[2]);
    const int count = atoi(argv[3]);
    QDir().mkpath(out);
    QDir().mkpath(truth);
    QStringList families;
    const QStringList have = QFontDatabase().families();
    for (const char *f : {"DejaVu Sans", "DejaVu Serif", "FreeSerif", "Liberation Sans", "FreeSans", "DejaVu Sans Mono"})
        if (have.contains(QLatin1String(f)))
            families << QLatin1String(f);
    if (families.isEmpty())
        return 1;
    const int sizes[] = {10, 11, 12, 14, 16};
    // One fixed-seed stream serves the whole run, so each file's text and speckle depend on every
    // draw before it. A run with a larger COUNT therefore repeats the same first files.
    QRandomGenerator rng(15);
    for (int n = 0; n < count; ++n) {
        // Every third file (n % 3 == 2) is 200 dpi and the rest are 300. Fonts cycle by n, and
        // each size serves two files in a row.
        const int dpi = n % 3 == 2 ? 200 : 300;
        const QString family = families.at(n % families.size());
        const int size = sizes[(n / 2) % 5];
        // n % 4 gives -1.5, -0.5, 0.5 and 1.5, times 0.4, so the skew is -0.6, -0.2, 0.2 or 0.6
        // degrees.
        const double skew = (n % 4 - 1.5) * 0.4; // degrees: -0.6 to 0.6
        QStringList paragraphs;
        // Each file has 4 to 6 paragraphs of 25 to 49 words.
        for (int p = 0; p < 4 + n % 3; ++p)
            paragraphs << paragraph(rng, 25 + rng.bounded(25));
        const QString text = paragraphs.join(QStringLiteral("\n\n"));

        // The size is A4 in inches times dpi: 2481 × 3507 pixels at 300 dpi.
        const QSize page(qRound(8.27 * dpi), qRound(11.69 * dpi));
        QImage image(page, QImage::Format_RGB32);
        // Dots per metre give the image its dpi, so the point size is drawn at its physical size
        // on the page.
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Rotates about the page centre, so the skew tilts the text evenly rather than around
            // a corner.
            painter.translate(page.width() / 2.0, page.height() / 2.0);
            painter.rotate(skew);
            painter.translate(-page.width() / 2.0, -page.height() / 2.0);
            QFont font(family);
            font.setPointSize(size);
            painter.setFont(font);
            painter.setPen(QColor(30, 30, 30));
            // Margins are one inch. Qt decides where the drawn lines wrap, while the truth keeps
            // each paragraph on one line.
            painter.drawText(QRect(dpi, dpi, page.width() - 2 * dpi, page.height() - 2 * dpi),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        // The speckle below is applied after grey conversion, setting single pixels to 60-199. It
        // hits about one pixel in 2000, which is 4350 pixels at 300 dpi.
        QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // Speckle: a scanner's dust and paper grain.
        for (int i = 0; i < page.width() * page.height() / 2000; ++i)
            grey.setPixel(rng.bounded(page.width()), rng.bounded(page.height()), rng.bounded(60, 200));

        const QString stem = QStringLiteral("scan%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        QPdfWriter writer(out + QLatin1Char('/') + stem + QStringLiteral(".pdf"));
        writer.setCreator(QStringLiteral("Quodex bench"));
        // At 72 dpi the writer's units are points, so the image is scaled over the whole A4 page
        // in points with zero margins.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        QPainter pdf(&writer);
        pdf.drawImage(QRectF(QPointF(0, 0), writer.pageLayout().fullRect(QPageLayout::Point).size()), grey);
        pdf.end();

        QFile file(truth + QLatin1Char('/') + stem + QStringLiteral(".txt"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The truth holds the paragraphs separated by blank lines, plus a final newline.
        file.write(text.toUtf8() + '\n');
    }
    return 0;
}
