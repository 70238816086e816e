#pragma once

// One slide's (or notes page's) shape tree, read into its shapes' events and
// given in reading order.

#include <map>
#include <set>
#include <vector>

#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "drawing_text.h"
#include "event_buffer.h"
#include "relationships.h"
#include "zip_package.h"

namespace pptx {

// A layout's or master's placeholder, by its type and index: where it
// stands, and the list style its text gives the slides' placeholders.
struct Placeholder {
    QString type;
    QString idx;
    bool placed = false;
    qint64 x = 0;
    qint64 y = 0;
    ooxml::ListStyle list;
};

// What a layout or master gives the slides' shapes: its placeholders, and
// (a master) the text styles of titles, bodies and other shapes.
struct Placeholders {
    std::vector<Placeholder> shapes;
    ooxml::ListStyle titleStyle, bodyStyle, otherStyle;
};

// The placeholders of a layout or master part.
Placeholders readPlaceholders(package::Package &package, const QString &partName);

class SlideReader {
public:
    // notes: only the body placeholders' text (a notes page's own text, not
    // its slide image or number). inherited: the layout's placeholders,
    // then the master's, for shapes that do not say where they stand.
    SlideReader(package::Package &package, const QString &partName, bool notes,
                std::vector<const Placeholders *> inherited, std::set<QString> &diagramsRead);

    // Reads the part and gives its shapes' events to sink; false when the
    // part is missing.
    bool read(DocumentSink &sink);

private:
    struct Item {
        bool placed = false;
        qint64 x = 0;
        qint64 y = 0;
        bool title = false;
        ooxml::EventBuffer events;
    };

    void readGroup(Item &group, int depth);
    void readShape(Item &item);
    void readFrame(Item &item);
    void readTable(ooxml::EventBuffer &out);
    void readDiagram(const QXmlStreamReader &relIds, ooxml::EventBuffer &out);
    void readOffset(Item &item);
    void place(Item &item, const QString &type, const QString &idx) const;
    // The list styles a placeholder's text inherits, nearest first.
    std::vector<const ooxml::ListStyle *> inheritedLists(const QString &type, const QString &idx, bool placeholder) const;
    static void order(std::vector<Item> &items, ooxml::EventBuffer &out);

    package::Package &package_;
    QString partName_;
    bool notes_;
    std::vector<const Placeholders *> inherited_;
    std::set<QString> &diagramsRead_;
    std::vector<ooxml::Relationship> relationships_;
    QXmlStreamReader xml_;
};

} // namespace pptx
