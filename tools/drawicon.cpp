// Draws the application icon: a green tile with a page whose lines of text
// come out as plain lines, the program's one job at a glance.
// Run once to regenerate src/resources/icons/veltrane_green.png.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QImage img(499, 504, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The tile.
    QLinearGradient tile(0, 0, 0, 504);
    tile.setColorAt(0, QColor(0x3d, 0xb3, 0x6b));
    tile.setColorAt(1, QColor(0x1e, 0x7d, 0x45));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 10, 483, 484), 96, 96);

    // The page with its folded corner.
    const QRectF page(112, 72, 240, 320);
    const qreal fold = 64;
    QPainterPath sheet;
    sheet.moveTo(page.left(), page.top());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.right(), page.bottom());
    sheet.lineTo(page.left(), page.bottom());
    sheet.closeSubpath();
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawPath(sheet.translated(8, 10));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xc8, 0xe6, 0xd0));
    p.drawPath(corner);

    // Lines of text on the page.
    p.setBrush(QColor(0x1e, 0x7d, 0x45));
    const qreal widths[] = {120, 176, 150, 176, 100, 164};
    for (int i = 0; i < 6; ++i)
        p.drawRoundedRect(QRectF(page.left() + 32, page.top() + 96 + i * 34, widths[i], 14), 7, 7);

    // The arrow out of the page, to the plain lines.
    p.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(330, 300);
    arrow.lineTo(380, 300);
    arrow.lineTo(380, 270);
    arrow.lineTo(440, 330);
    arrow.lineTo(380, 390);
    arrow.lineTo(380, 360);
    arrow.lineTo(330, 360);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x1e, 0x7d, 0x45), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    p.end();

    return img.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
