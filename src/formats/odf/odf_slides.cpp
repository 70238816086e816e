// Shapes: in a text document a frame's blocks follow the paragraph that
// anchors it; on a slide each shape is held until the slide ends, then given
// in reading order (the title first, then from the top, then from the left),
// and the slide's notes after an empty block.
#include "odf_body.h"

#include <algorithm>

#include "odf_chart.h"
#include "odf_math.h"
#include "page_reader.h"

namespace odf {

namespace {

// A length ("2.5cm", "72pt") in millimetres; 0 when it says none.
double millimetres(const QStringRef &length)
{
    int i = 0;
    while (i < length.size() && (length.at(i).isDigit() || length.at(i) == QLatin1Char('.')
                                 || length.at(i) == QLatin1Char('-') || length.at(i) == QLatin1Char('+')))
        ++i;
    const double v = length.left(i).toDouble();
    const QStringRef unit = length.mid(i).trimmed();
    if (unit == QLatin1String("cm"))
        return v * 10;
    if (unit == QLatin1String("in") || unit == QLatin1String("inch"))
        return v * 25.4;
    if (unit == QLatin1String("pt"))
        return v * 25.4 / 72;
    if (unit == QLatin1String("pc"))
        return v * 25.4 / 6;
    if (unit == QLatin1String("px"))
        return v * 25.4 / 96;
    return v; // mm, or no unit
}

// Where a shape placed by a transform alone stands: its translate's x and y.
void translation(const QStringRef &transform, double &x, double &y)
{
    const int at = transform.indexOf(QLatin1String("translate"));
    if (at < 0)
        return;
    const int open = transform.indexOf(QLatin1Char('('), at);
    const int close = transform.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0)
        return;
    const QVector<QStringRef> parts =
        transform.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 2) {
        x = millimetres(parts.at(0));
        y = millimetres(parts.at(1));
    }
}

bool isShape(const QStringRef &name)
{
    static const char *const shapes[] = {"frame", "custom-shape", "rect", "ellipse", "circle", "line", "polyline",
                                         "polygon", "regular-polygon", "path", "connector", "caption", "measure",
                                         "control"};
    for (const char *s : shapes) {
        if (name == QLatin1String(s))
            return true;
    }
    return false;
}

} // namespace

void BodyReader::giveObject(const QString &href, DocumentSink &to)
{
    const QByteArray content = objectContent_(href);
    if (content.isEmpty())
        return;
    if (isChart(content)) {
        // A chart's title is a paragraph in a text, a heading under a slide's or a sheet's.
        readChart(content, to, mode_ == Mode::Text ? 0 : 2);
        return;
    }
    // A formula gives its text, as an equation of its own where it stands.
    const QString text = mathmlText(content);
    if (!text.isEmpty()) {
        Doc::Block equation;
        equation.kind = Doc::BlockKind::Equation;
        to.beginBlock(equation);
        to.text(text);
        to.endBlock();
    }
}

BodyReader::Kind BodyReader::drawElement(const QXmlStreamReader &xml)
{
    const QStringRef name = xml.name();
    if (name == QLatin1String("object") && objectContent_) {
        giveObject(xml.attributes().value(ns::xlink, QStringLiteral("href")).toString(), out());
        return Kind::Skipped;
    }
    if (name == QLatin1String("object") || name == QLatin1String("object-ole") || name == QLatin1String("plugin")
        || name == QLatin1String("applet") || name == QLatin1String("page-thumbnail"))
        return Kind::Skipped; // embedded documents and pictures of pages
    if (mode_ == Mode::Slides && name == QLatin1String("page")) {
        if (inSlide_)
            return Kind::Skipped;
        beginSlide();
        return Kind::Slide;
    }
    const bool shape = isShape(name) || name == QLatin1String("g");
    if (!shape)
        return inParagraph() ? Kind::Inline : Kind::Other;
    if (inParagraph()) {
        // A frame's blocks follow the paragraph it stands in.
        if (frameBuffers_ >= kMaxFrameDepth)
            return Kind::Skipped;
        Paragraph &p = paragraphs_.back();
        if (!p.after)
            p.after = std::make_unique<EventBuffer>();
        sinks_.push_back(p.after.get());
        ++frameBuffers_;
        return Kind::Frame;
    }
    if (mode_ == Mode::Sheet && inSheet_)
        return Kind::Skipped; // pictures and charts over the cells
    if (inSlide_ && !inSlideNotes_ && shapesOpen_ == 0 && name != QLatin1String("g")) {
        beginShape(xml);
        return Kind::Shape;
    }
    return Kind::Other; // a group, or a shape inside one: its text in place
}

void BodyReader::beginSlide()
{
    inSlide_ = true;
    pageSink_ = sinks_.back();
    pageSink_->beginPage(++page_);
    shapes_.clear();
    slideNotes_.clear();
}

void BodyReader::beginShape(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    Shape s;
    QString kind = a.value(ns::presentation, QStringLiteral("class")).toString();
    if (kind.isEmpty())
        kind = styles_.presentationClass(a.value(ns::presentation, QStringLiteral("style-name")).toString());
    s.title = kind == QLatin1String("title");
    if (a.hasAttribute(ns::svg, QStringLiteral("x")) || a.hasAttribute(ns::svg, QStringLiteral("y"))) {
        s.x = millimetres(a.value(ns::svg, QStringLiteral("x")));
        s.y = millimetres(a.value(ns::svg, QStringLiteral("y")));
    } else {
        translation(a.value(ns::draw, QStringLiteral("transform")), s.x, s.y);
    }
    s.events = std::make_unique<EventBuffer>();
    sinks_.push_back(s.events.get());
    shapes_.push_back(std::move(s));
    ++shapesOpen_;
}

bool BodyReader::inSlideTitle() const
{
    // The title shape's own text, not a frame's inside it.
    return inSlide_ && !inSlideNotes_ && shapesOpen_ > 0 && !shapes_.empty() && shapes_.back().title
        && sinks_.back() == shapes_.back().events.get();
}

void BodyReader::endSlide()
{
    std::stable_sort(shapes_.begin(), shapes_.end(), [](const Shape &a, const Shape &b) {
        if (a.title != b.title)
            return a.title;
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    });
    for (const Shape &s : shapes_) {
        if (s.events->showsAnything()) // a drawing's empty paragraph is no line
            s.events->replay(*pageSink_);
    }
    if (slideNotes_.showsAnything()) {
        pageSink_->beginBlock(Doc::Block());
        pageSink_->endBlock();
        slideNotes_.replay(*pageSink_);
    }
    shapes_.clear();
    slideNotes_.clear();
    pageSink_->endPage(page_);
    inSlide_ = false;
    ReaderProgress::tick();
}

} // namespace odf
