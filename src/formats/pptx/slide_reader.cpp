/*
 * Reads one slide or notes part into events, and gathers the placeholders of layout and master
 * parts. SlideReader::read finds spTree and readGroup turns each shape, group and graphic frame
 * into an Item holding its own buffered events and offset; order then sorts sibling Items and
 * appends their events to the parent, so a group's text stays together at the group's place. A
 * shape without its own offset takes one from the inherited placeholders (place), and its text
 * body gets its list styles through inheritedLists. The member reader xml_ and relationships_ are
 * shared by all the read methods, each of which consumes the current element through its end by
 * way of readChildren; diagramsRead_ belongs to the caller so that it spans every slide.
 */
#include "slide_reader.h"

#include <algorithm>

#include "ExtractionError.h"
#include "drawing_text.h"
#include "safe_xml.h"
#include "smartart.h"
#include "chart_part.h"

using namespace ooxml;
using package::Package;
using package::PartDevice;

namespace pptx {

namespace {

// Groups deeper than this are left out: no real slide nests so far, and the
// reader's stack must not follow a hostile file's nesting.
constexpr int kMostGroupDepth = 32;

bool isTitle(const QString &type)
{
    return type == QLatin1String("title") || type == QLatin1String("ctrTitle");
}

} // namespace

Placeholders readPlaceholders(Package &package, const QString &partName)
{
    Placeholders found;
    const std::unique_ptr<PartDevice> part = package.open(partName);
    if (!part)
        return found;
    QXmlStreamReader xml(part.get());
    package::prepareReader(xml);
    // How many sp elements are open; the title, body and other styles count only outside every
    // shape, as a master's txStyles has them.
    int inShape = 0;
    bool hasPlaceholder = false;
    Placeholder current;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = nextToken(xml, partName);
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("sp")) {
                ++inShape;
                current = Placeholder();
                hasPlaceholder = false;
            } else if (inShape && name == QLatin1String("ph")) {
                hasPlaceholder = true;
                current.type = xml.attributes().value(QLatin1String("type")).toString();
                current.idx = xml.attributes().value(QLatin1String("idx")).toString();
            } else if (inShape && name == QLatin1String("off") && !current.placed) {
                current.placed = true;
                current.x = xml.attributes().value(QLatin1String("x")).toLongLong();
                current.y = xml.attributes().value(QLatin1String("y")).toLongLong();
            } else if (inShape && name == QLatin1String("lstStyle")) {
                current.list = readListStyle(xml, partName);
            } else if (!inShape && name == QLatin1String("titleStyle")) {
                found.titleStyle = readListStyle(xml, partName);
            } else if (!inShape && name == QLatin1String("bodyStyle")) {
                found.bodyStyle = readListStyle(xml, partName);
            } else if (!inShape && name == QLatin1String("otherStyle")) {
                found.otherStyle = readListStyle(xml, partName);
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sp") && inShape) {
            --inShape;
            // At most 1000 placeholders are kept per part, whatever the file holds.
            if (hasPlaceholder && found.shapes.size() < 1000)
                found.shapes.push_back(current);
            hasPlaceholder = false;
        }
    }
    if (xml.hasError())
        package::throwXmlError(partName, xml);
    part->finish();
    return found;
}

SlideReader::SlideReader(Package &package, const QString &partName, bool notes,
                         std::vector<const Placeholders *> inherited, std::set<QString> &diagramsRead)
    : package_(package), partName_(partName), notes_(notes), inherited_(std::move(inherited)),
      diagramsRead_(diagramsRead)
{
}

// Reads the children of the current element through its end, handing each
// start element to onStart, which returns true when it has read that
// element through its end itself.
template <typename OnStart>
void readChildren(QXmlStreamReader &xml, const QString &partName, OnStart onStart)
{
    // Depth 1 stands for the element already opened; a child that onStart leaves unread raises it
    // and that child's end lowers it again. For <a><b/></a> with onStart returning false for b:
    // depth goes 1, 2, 1, 0, and the loop stops just past </a>.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = nextToken(xml, partName);
        if (token == QXmlStreamReader::StartElement) {
            if (!onStart(xml.name()))
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

bool SlideReader::read(DocumentSink &sink)
{
    const std::unique_ptr<PartDevice> part = package_.open(partName_);
    if (!part)
        return false;
    // Read before the shapes, since tables, charts and diagrams look up their targets in it.
    relationships_ = readRelationships(package_, partName_, true);
    xml_.setDevice(part.get());
    package::prepareReader(xml_);
    Item tree;
    while (!xml_.atEnd()) {
        // Every spTree in the part is read, each into the same root item.
        if (nextToken(xml_, partName_) == QXmlStreamReader::StartElement && xml_.name() == QLatin1String("spTree"))
            readGroup(tree, 0);
    }
    if (xml_.hasError())
        package::throwXmlError(partName_, xml_);
    part->finish();
    // Events are replayed only after the part has been read through and its errors thrown, so a
    // damaged part gives the sink nothing.
    tree.events.replay(sink);
    return true;
}

void SlideReader::readGroup(Item &group, int depth)
{
    std::vector<Item> items;
    readChildren(xml_, partName_, [&](const QStringRef &name) {
        if (name == QLatin1String("sp")) {
            items.emplace_back();
            readShape(items.back());
        } else if (name == QLatin1String("grpSp")) {
            items.emplace_back();
            // A group nested too deeply still takes an empty Item, which gives no events wherever
            // it sorts.
            if (depth < kMostGroupDepth)
                readGroup(items.back(), depth + 1);
            else
                xml_.skipCurrentElement();
        } else if (name == QLatin1String("graphicFrame") && !notes_) {
            items.emplace_back();
            readFrame(items.back());
        } else if (name == QLatin1String("grpSpPr")) {
            // readOffset consumes grpSpPr through its end; its xfrm's off becomes the group's own
            // position among its siblings.
            readOffset(group);
        } else if (name == QLatin1String("pic") || name == QLatin1String("cxnSp") || name == QLatin1String("graphicFrame")
                   || name == QLatin1String("Fallback") || name == QLatin1String("nvGrpSpPr")
                   || name == QLatin1String("extLst")) {
            // Pictures and connectors have no text; of an alternative's
            // choices the first is read.
            xml_.skipCurrentElement();
        } else {
            // Elements not named here are entered, so their children are looked at in turn: an
            // AlternateContent's Choice has its shapes read, while its Fallback is skipped above.
            return false;
        }
        return true;
    });
    order(items, group.events);
}

void SlideReader::readShape(Item &item)
{
    QString type, idx;
    bool placeholder = false;
    // The ph in nvSpPr comes before txBody in file order, so type and idx are known by the time
    // the text body is read.
    readChildren(xml_, partName_, [&](const QStringRef &name) {
        if (name == QLatin1String("ph")) {
            placeholder = true;
            type = xml_.attributes().value(QLatin1String("type")).toString();
            idx = xml_.attributes().value(QLatin1String("idx")).toString();
        } else if (name == QLatin1String("spPr")) {
            readOffset(item);
            return true;
        } else if (name == QLatin1String("txBody")) {
            // In notes only body placeholders give text, so placeholders of any other type, or
            // none, give nothing.
            if (notes_ && type != QLatin1String("body"))
                xml_.skipCurrentElement();
            else
                readTextBody(xml_, partName_, relationships_, item.events, !notes_ && isTitle(type),
                             inheritedLists(type, idx, placeholder));
            return true;
        }
        return false;
    });
    item.title = !notes_ && isTitle(type);
    // Only a shape with no offset of its own looks to the layout and master.
    if (!item.placed)
        place(item, type, idx);
}

void SlideReader::readFrame(Item &item)
{
    QString type, idx;
    readChildren(xml_, partName_, [&](const QStringRef &name) {
        if (name == QLatin1String("ph")) {
            type = xml_.attributes().value(QLatin1String("type")).toString();
            idx = xml_.attributes().value(QLatin1String("idx")).toString();
        } else if (name == QLatin1String("xfrm")) {
            readOffset(item);
            return true;
        } else if (name == QLatin1String("tbl")) {
            readTable(item.events);
            return true;
        } else if (name == QLatin1String("relIds")) {
            // Returns false: only the attributes are read here, and the element is then entered
            // and left by readChildren.
            readDiagram(xml_, item.events);
        } else if (isChartElement(xml_.namespaceUri(), name)) {
            // A chart: its title and its cached data, where the frame stands.
            for (const QXmlStreamAttribute &a : xml_.attributes()) {
                // The relationship id is found by local name, whatever its namespace prefix.
                const Relationship *r = a.name() == QLatin1String("id") ? relationshipOf(relationships_, a.value()) : nullptr;
                if (r && !r->external)
                    readChart(package_, r->target, item.events);
            }
        } else if (name == QLatin1String("Fallback")) {
            xml_.skipCurrentElement();
            return true;
        }
        return false;
    });
    if (!item.placed)
        place(item, type, idx);
}

void SlideReader::readOffset(Item &item)
{
    readChildren(xml_, partName_, [&](const QStringRef &name) {
        // The first off wins; offsets deeper in the element are ignored.
        if (name == QLatin1String("off") && !item.placed) {
            item.placed = true;
            item.x = xml_.attributes().value(QLatin1String("x")).toLongLong();
            item.y = xml_.attributes().value(QLatin1String("y")).toLongLong();
        }
        return false;
    });
}

// A table's merged cells give their text once, in the first; the cells
// they cover are empty.
void SlideReader::readTable(EventBuffer &out)
{
    out.beginTable();
    readChildren(xml_, partName_, [&](const QStringRef &name) {
        if (name != QLatin1String("tr"))
            return false;
        out.beginRow();
        readChildren(xml_, partName_, [&](const QStringRef &cellName) {
            if (cellName != QLatin1String("tc"))
                return false;
            const QXmlStreamAttributes a = xml_.attributes();
            // A covered cell still gives an empty cell, so the cells after it keep their columns.
            if (a.value(QLatin1String("hMerge")) == QLatin1String("1") || a.value(QLatin1String("vMerge")) == QLatin1String("1")
                || a.value(QLatin1String("hMerge")) == QLatin1String("true")
                || a.value(QLatin1String("vMerge")) == QLatin1String("true")) {
                out.beginCell();
                out.endCell();
                xml_.skipCurrentElement();
                return true;
            }
            // A missing or unreadable span counts as 1: toInt gives 0 for "abc", and qBound raises
            // it to 1, while gridSpan="5000" is cut to 1000.
            const int columns = a.hasAttribute(QLatin1String("gridSpan")) ? a.value(QLatin1String("gridSpan")).toInt() : 1;
            const int rows = a.hasAttribute(QLatin1String("rowSpan")) ? a.value(QLatin1String("rowSpan")).toInt() : 1;
            out.beginCell(qBound(1, columns, 1000), qBound(1, rows, 1000));
            readChildren(xml_, partName_, [&](const QStringRef &inner) {
                if (inner != QLatin1String("txBody"))
                    return false;
                readTextBody(xml_, partName_, relationships_, out);
                return true;
            });
            out.endCell();
            return true;
        });
        out.endRow();
        return true;
    });
    out.endTable();
}

void SlideReader::readDiagram(const QXmlStreamReader &relIds, EventBuffer &out)
{
    const QXmlStreamAttributes attributes = relIds.attributes();
    QStringRef id;
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("dm"))
            id = a.value();
    }
    // With no dm attribute id stays empty and is looked up as it is.
    const Relationship *r = relationshipOf(relationships_, id);
    // Each diagram once: a part named by many frames must not multiply
    // the text.
    if (!r || r->external || !diagramsRead_.insert(r->target).second)
        return;
    // Each of the diagram's lines becomes a block of its own.
    for (const QString &line : ooxml::readDiagram(package_, r->target)) {
        out.beginBlock(Doc::Block());
        giveText(out, line);
        out.endBlock();
    }
}

// A shape that does not say where it stands stands where its layout's (or
// master's) placeholder does: by index, else by type.
void SlideReader::place(Item &item, const QString &type, const QString &idx) const
{
    // title and ctrTitle stand for each other.
    const auto sameType = [&](const QString &other) {
        return other == type || (isTitle(type) && isTitle(other));
    };
    // The layout comes before the master; the first part with a match gives the position.
    for (const Placeholders *placeholders : inherited_) {
        const Placeholder *found = nullptr;
        for (const Placeholder &p : placeholders->shapes) {
            // A match by index is looked for first, throughout the part.
            if (p.placed && !idx.isEmpty() && p.idx == idx) {
                found = &p;
                break;
            }
        }
        for (const Placeholder &p : placeholders->shapes) {
            // A type match is tried only when the shape has a type, or has neither type nor index;
            // a shape with an index and no type is placed by index alone. Among the matches the
            // first in the part wins.
            if (p.placed && !found && (!type.isEmpty() || idx.isEmpty()) && sameType(p.type))
                found = &p;
        }
        if (found) {
            item.placed = true;
            item.x = found->x;
            item.y = found->y;
            return;
        }
    }
}

// PresentationML's chain: the layout's placeholder of that index (else of
// that type), the master's of that type (a body for a layout's object or
// subtitle), then the master's text style for titles, bodies or other text.
std::vector<const ListStyle *> SlideReader::inheritedLists(const QString &type, const QString &idx,
                                                           bool placeholder) const
{
    std::vector<const ListStyle *> chain;
    // Notes get no inherited styles, only what their own text body says.
    if (notes_)
        return chain;
    const bool title = isTitle(type);
    // A placeholder with no type counts as a body, as do obj and subTitle, so these take the
    // master's body placeholder and bodyStyle.
    const bool body = placeholder && (type.isEmpty() || type == QLatin1String("body") || type == QLatin1String("obj")
                                      || type == QLatin1String("subTitle"));
    if (placeholder) {
        for (size_t i = 0; i < inherited_.size(); ++i) {
            const Placeholder *found = nullptr;
            const std::vector<Placeholder> &shapes = inherited_[i]->shapes;
            // A layout's by index first; a master's by type alone.
            if (i == 0 && !idx.isEmpty()) {
                for (const Placeholder &p : shapes) {
                    if (p.idx == idx) {
                        found = &p;
                        break;
                    }
                }
            }
            for (const Placeholder &p : shapes) {
                if (found)
                    break;
                // On the layout, a type match stands in only when no placeholder had the index.
                if (i == 0 && !type.isEmpty() && p.type == type)
                    found = &p; // a layout's of that type
                else if (i > 0 && (title ? isTitle(p.type) : body ? p.type == QLatin1String("body") : p.type == type))
                    found = &p; // a master's, a body standing for objects and subtitles
            }
            if (found)
                chain.push_back(&found->list);
        }
    }
    // The last part in the chain gives the text style: the master when the layout names one. A
    // shape that is no placeholder has no title type and is no body, so it gets otherStyle.
    if (!inherited_.empty()) {
        const Placeholders &master = *inherited_.back();
        chain.push_back(title ? &master.titleStyle : body ? &master.bodyStyle : &master.otherStyle);
    }
    return chain;
}

// Titles first, then top to bottom and left to right; shapes that stand
// nowhere known after the others, in the file's order.
void SlideReader::order(std::vector<Item> &items, EventBuffer &out)
{
    // stable_sort keeps the file's order among items the comparator holds equal. Titles come
    // first, then placed items before unplaced ones, then smaller y; for two items at y 100 with x
    // 500 and x 20, the one at x 20 comes first.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.title != b.title)
            return a.title;
        if (a.placed != b.placed)
            return a.placed;
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    });
    // The items' events are moved out, leaving the items empty.
    for (Item &item : items)
        out.append(std::move(item.events));
}

} // namespace pptx
