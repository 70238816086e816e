#include "pdf_page_lines.h"

// Text inside a figure that the page draws (a diagram's boxes and their
// names, a chart's labels): it is the figure's, not the document's, so it
// makes no heading. For pdf_page_structure.cpp.

#include <algorithm>
#include <limits>

namespace PdfTextRules {

namespace {

constexpr qreal kLevel = 0.5; // a line this close to level or upright is so

bool across(const QLineF &l)
{
    return qAbs(l.dy()) < kLevel && qAbs(l.dx()) >= kLevel;
}

bool upright(const QLineF &l)
{
    return qAbs(l.dx()) < kLevel && qAbs(l.dy()) >= kLevel;
}

} // namespace

// The frame nearest round a box: the closest drawn line above and below it
// that runs over all its width, left and right over all its height; null
// where a side has none.
QRectF frameRound(const QRectF &box, const QVector<QLineF> &rulings, qreal slack)
{
    qreal top = std::numeric_limits<qreal>::lowest(), bottom = std::numeric_limits<qreal>::max();
    qreal left = std::numeric_limits<qreal>::lowest(), right = std::numeric_limits<qreal>::max();
    for (const QLineF &l : rulings) {
        if (across(l)) {
            const qreal x0 = std::min(l.x1(), l.x2()), x1 = std::max(l.x1(), l.x2()), y = l.y1();
            if (x0 > box.left() + slack || x1 < box.right() - slack)
                continue;
            if (y <= box.top() + slack)
                top = std::max(top, y);
            else if (y >= box.bottom() - slack)
                bottom = std::min(bottom, y);
        } else if (upright(l)) {
            const qreal y0 = std::min(l.y1(), l.y2()), y1 = std::max(l.y1(), l.y2()), x = l.x1();
            if (y0 > box.top() + slack || y1 < box.bottom() - slack)
                continue;
            if (x <= box.left() + slack)
                left = std::max(left, x);
            else if (x >= box.right() - slack)
                right = std::min(right, x);
        }
    }
    if (top == std::numeric_limits<qreal>::lowest() || bottom == std::numeric_limits<qreal>::max()
        || left == std::numeric_limits<qreal>::lowest() || right == std::numeric_limits<qreal>::max())
        return QRectF();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool inDrawing(const QRectF &box, const QVector<QLineF> &rulings, const QVector<Line> &lines, qreal body)
{
    if (rulings.size() < 8 || box.isEmpty())
        return false;
    const qreal slack = 1.0;
    // From the frame nearest round the box outwards (a diagram's box of a
    // class, then the diagram's own frame), a few frames deep.
    QRectF inside = box;
    for (int depth = 0; depth < 4; ++depth) {
        const QRectF frame = frameRound(inside, rulings, slack);
        if (frame.isNull())
            return false;
        // A frame round lines of prose (a page's border, a sidebar's box)
        // is no figure: a figure's labels are short beside its frame, or
        // smaller than the body's type.
        int prose = 0;
        for (const Line &line : lines) {
            prose += frame.contains(line.box.center()) && line.box.width() > 0.6 * frame.width()
                && line.height > 0.85 * body;
        }
        if (prose >= 3)
            return false;
        // A figure draws more inside its frame than the frame: other boxes,
        // lines between them.
        const QRectF inner = frame.adjusted(slack, slack, -slack, -slack);
        int drawn = 0;
        for (const QLineF &l : rulings) {
            if (!inner.contains(l.p1()) || !inner.contains(l.p2()))
                continue;
            // A rule under the box's own text (an underline) is not a shape.
            if (across(l) && l.y1() >= box.top() - slack && l.y1() <= box.bottom() + 2 * slack
                && std::min(l.x1(), l.x2()) >= box.left() - 2 * slack
                && std::max(l.x1(), l.x2()) <= box.right() + 2 * slack)
                continue;
            if (++drawn >= 4)
                return true;
        }
        inside = frame.adjusted(-2 * slack, -2 * slack, 2 * slack, 2 * slack);
    }
    return false;
}

} // namespace PdfTextRules
