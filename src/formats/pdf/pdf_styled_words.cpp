#include "pdf_styled_words.h"
#include "pdf_rulings.h"

#include <Catalog.h>
#include <GfxState.h>
#include <PDFDoc.h>
#include <StructElement.h>
#include <StructTreeRoot.h>
#include <TextOutputDev.h>

#include <map>

#include <QHash>
#include <vector>


namespace {

// What the name says after a subset tag ("ABCDEF+"), in lower case.
QString bareName(const QString &name)
{
    const int plus = name.indexOf(QLatin1Char('+'));
    return (plus == 6 ? name.mid(plus + 1) : name).toLower();
}

// Poppler's text reader that also keeps the straight lines a page strokes,
// and the rectangles it fills thin (a rule drawn as a bar), in the words'
// space: a table's rules.
class RulingsDevice : public TextOutputDev {
public:
    explicit RulingsDevice(bool wanted) : TextOutputDev(nullptr, false, 0, false, false), wanted_(wanted) {}
    QVector<QLineF> rulings;
    bool tooMany = false;

    void stroke(GfxState *state) override
    {
        keep(state, false);
        TextOutputDev::stroke(state);
    }
    void fill(GfxState *state) override
    {
        keep(state, true);
        TextOutputDev::fill(state);
    }
    void eoFill(GfxState *state) override
    {
        keep(state, true);
        TextOutputDev::eoFill(state);
    }

private:
    const bool wanted_;

    void add(const QLineF &line)
    {
        if (rulings.size() >= PdfRulings::kMostRulings) {
            tooMany = true;
            return;
        }
        rulings.append(line);
    }

    void keep(GfxState *state, bool filled)
    {
        const GfxPath *path = state->getPath();
        if (!wanted_ || tooMany || !path)
            return;
        for (int s = 0; s < path->getNumSubpaths(); ++s) {
            const GfxSubpath *sub = path->getSubpath(s);
            const int n = sub->getNumPoints();
            // A rule is a line or a rectangle; a path of more points is a
            // curve or a diagram's shape drawn in straight pieces.
            if (n < 2 || n > 5)
                continue;
            QVector<QPointF> points;
            bool curved = false;
            for (int i = 0; i < n; ++i) {
                double x, y;
                state->transform(sub->getX(i), sub->getY(i), &x, &y);
                points.append(QPointF(x, y));
                curved = curved || sub->getCurve(i);
            }
            if (curved)
                continue;
            if (filled) {
                // A thin rectangle: the line along its middle.
                if (n < 4 || n > 5)
                    continue;
                qreal l = points[0].x(), r = l, t = points[0].y(), b = t;
                for (const QPointF &p : points) {
                    l = std::min(l, p.x());
                    r = std::max(r, p.x());
                    t = std::min(t, p.y());
                    b = std::max(b, p.y());
                }
                bool square = true; // each side level or upright
                for (int i = 0; i + 1 < 4; ++i) {
                    const QPointF d = points[i + 1] - points[i];
                    square = square && (qAbs(d.x()) < 0.5 || qAbs(d.y()) < 0.5);
                }
                if (!square)
                    continue;
                if (b - t <= 3 && r - l > b - t) {
                    add(QLineF(l, (t + b) / 2, r, (t + b) / 2));
                } else if (r - l <= 3 && b - t > r - l) {
                    add(QLineF((l + r) / 2, t, (l + r) / 2, b));
                } else if (b - t < 0.3 * state->getPageHeight() && r - l < 0.95 * state->getPageWidth()) {
                    // A cell's or a row's shading, the gaps between such
                    // the grid's lines: its edges. Not a page's band or
                    // background.
                    add(QLineF(l, t, r, t));
                    add(QLineF(l, b, r, b));
                    add(QLineF(l, t, l, b));
                    add(QLineF(r, t, r, b));
                }
                continue;
            }
            for (int i = 0; i + 1 < n; ++i)
                add(QLineF(points[i], points[i + 1]));
            if (sub->isClosed() && n > 2 && points.first() != points.last())
                add(QLineF(points.last(), points.first()));
        }
    }
};

} // namespace

bool fontNameIsBold(const QString &name)
{
    const QString n = bareName(name);
    // TeX's bold faces are cmbx, cmb, ...; "semibold" and "demi" are bold
    // enough to be meant as emphasis.
    // URW's faces (pdfTeX's Times and Courier) name their bold "Medi".
    return n.contains(QLatin1String("bold")) || n.contains(QLatin1String("black")) || n.contains(QLatin1String("heavy"))
        || n.contains(QLatin1String("demi")) || n.startsWith(QLatin1String("cmbx")) || n.startsWith(QLatin1String("cmb1"))
        || n.endsWith(QLatin1String("-medi")) || n.endsWith(QLatin1String("-mediital")) || n.startsWith(QLatin1String("sfbx"))
        || n.startsWith(QLatin1String("sfbi"));
}

bool fontNameIsItalic(const QString &name)
{
    const QString n = bareName(name);
    // URW's "ReguItal" and "MediItal"; Adobe's "-It" and "-BoldIt".
    return n.contains(QLatin1String("ital")) || n.contains(QLatin1String("oblique")) || n.startsWith(QLatin1String("cmti"))
        || n.endsWith(QLatin1String("-it")) || n.endsWith(QLatin1String("boldit")) || n.startsWith(QLatin1String("sfti"))
        || n.startsWith(QLatin1String("sfbi")) || n.startsWith(QLatin1String("sfsl"))
        || n.startsWith(QLatin1String("cmbxti")) || n.startsWith(QLatin1String("cmsl"));
}

struct StyledWords::Open {
    PDFDoc *doc = nullptr;
    // A tagged PDF's headings by their page, read on first use.
    struct Tagged {
        const StructElement *element;
        int depth;
    };
    bool treeRead = false;
    std::map<int, std::vector<Tagged>> tagged;
    std::map<int, QVector<PdfTextRules::OutlineEntry>> headings; // their text, once read

    // The page an element's content is on: its own or an ancestor's /Pg,
    // else its first marked content's; -1 where none says.
    int pageOf(const StructElement *element) const
    {
        Ref ref;
        if (element->getPageRef(ref))
            return doc->getCatalog()->findPage(ref) - 1;
        for (unsigned i = 0; i < element->getNumChildren() && i < 64; ++i) {
            const StructElement *child = element->getChild(int(i));
            if (child && child->isContent() && child->getPageRef(ref))
                return doc->getCatalog()->findPage(ref) - 1;
        }
        return doc->getNumPages() == 1 ? 0 : -1;
    }

    void readTree()
    {
        treeRead = true;
        Catalog *catalog = doc->getCatalog();
        if (!(catalog->getMarkInfo() & Catalog::markInfoMarked))
            return;
        const StructTreeRoot *root = catalog->getStructTreeRoot();
        if (!root)
            return;
        // Depth first, with bounds: a damaged tree may be huge or deep.
        std::vector<std::pair<const StructElement *, int>> todo;
        for (unsigned i = root->getNumChildren(); i > 0; --i)
            todo.emplace_back(root->getChild(int(i - 1)), 0);
        for (int seen = 0; !todo.empty() && seen < 200000; ++seen) {
            const auto [element, nesting] = todo.back();
            todo.pop_back();
            if (!element || element->isContent())
                continue;
            const StructElement::Type type = element->getType();
            if (type >= StructElement::H1 && type <= StructElement::H6) {
                tagged[pageOf(element)].push_back({element, int(type - StructElement::H1)});
                continue;
            }
            if (type == StructElement::H) {
                tagged[pageOf(element)].push_back({element, 0});
                continue;
            }
            for (unsigned i = element->getNumChildren(); nesting < 64 && i > 0; --i)
                todo.emplace_back(element->getChild(int(i - 1)), nesting + 1);
        }
    }
};

StyledWords::StyledWords(PDFDoc &doc) : open_(new Open)
{
    open_->doc = &doc;
}

StyledWords::~StyledWords() = default;

bool StyledWords::isOk() const
{
    return open_->doc && open_->doc->isOk();
}

QVector<PdfTextRules::Word> StyledWords::page(int index, QVector<QLineF> *rulings) const
{
    QVector<PdfTextRules::Word> placed;
    if (!isOk() || index < 0 || index >= open_->doc->getNumPages())
        return placed;
    // As Poppler-Qt5's textList: no physical layout, no raw order, the
    // page upright at 72 dpi, its crop box.
    RulingsDevice device(rulings != nullptr);
    open_->doc->displayPageSlice(&device, index + 1, 72, 72, 0, false, false, false, -1, -1, -1, -1, nullptr, nullptr,
                                 nullptr, nullptr, true);
    if (rulings)
        *rulings = device.tooMany ? QVector<QLineF>() : std::move(device.rulings);
    const std::unique_ptr<TextWordList> words = device.makeWordList();
    if (!words)
        return placed;
    placed.reserve(words->getLength());
    for (int i = 0; i < words->getLength(); ++i) {
        const TextWord *word = words->get(i);
        PdfTextRules::Word w;
        for (int c = 0; c < word->getLength(); ++c) {
            const char32_t unit = *word->getChar(c);
            w.text += QString::fromUcs4(&unit, 1);
        }
        double xMin, yMin, xMax, yMax;
        word->getBBox(&xMin, &yMin, &xMax, &yMax);
        w.box = QRectF(xMin, yMin, xMax - xMin, yMax - yMin);
        w.spaceAfter = word->hasSpaceAfter();
        w.endsLine = !word->nextWord();
        w.rotation = word->getRotation() & 3;
        if (PdfTextRules::hasRightToLeft(w.text)) {
            w.characters.reserve(word->getLength());
            for (int c = 0; c < word->getLength(); ++c) {
                word->getCharBBox(c, &xMin, &yMin, &xMax, &yMax);
                w.characters.append(QRectF(xMin, yMin, xMax - xMin, yMax - yMin));
            }
        }
        if (const TextFontInfo *font = word->getFontInfo(0)) {
            const QString name = font->getFontName() ? QString::fromLatin1(font->getFontName()->c_str()) : QString();
            w.bold = font->isBold() || fontNameIsBold(name);
            w.italic = font->isItalic() || fontNameIsItalic(name);
            w.face = int(qHash(bareName(name)) & 0x3fffffff) + 1; // a subset's tag aside
        }
        placed.append(std::move(w));
    }
    return placed;
}

QVector<PdfTextRules::OutlineEntry> StyledWords::taggedHeadings(int index) const
{
    QVector<PdfTextRules::OutlineEntry> headings;
    if (!isOk())
        return headings;
    if (!open_->treeRead)
        open_->readTree();
    const auto on = open_->tagged.find(index);
    if (on == open_->tagged.end() || on->second.size() > size_t(kMostTaggedHeadings))
        return headings;
    if (const auto read = open_->headings.find(index); read != open_->headings.end())
        return read->second;
    for (const Open::Tagged &heading : on->second) {
        const std::unique_ptr<GooString> text(heading.element->getText(true));
        if (!text)
            continue;
        // Poppler gives the text as UTF-16 with its byte-order mark, or in
        // PDFDocEncoding's ASCII for plain text.
        const std::string &bytes = text->toStr();
        QString title;
        if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF) {
            for (size_t i = 2; i + 1 < bytes.size(); i += 2)
                title += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
        } else {
            title = QString::fromLatin1(bytes.data(), int(bytes.size()));
        }
        title = title.simplified();
        if (!title.isEmpty())
            headings.append({title, heading.depth});
    }
    open_->headings[index] = headings;
    return headings;
}
