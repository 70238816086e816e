#pragma once

// One slide's (or notes page's) shape tree, read into its shapes' events and
// given in reading order.

#include <map>
#include <set>
#include <vector>

#include <QString>
#include <QXmlStreamReader>

#include "document_sink.h"
#include "event_buffer.h"
#include "relationships.h"
#include "zip_package.h"

namespace pptx {

// Where a layout's or master's placeholder stands, by its type and index.
struct Placeholder {
    QString type;
    QString idx;
    qint64 x = 0;
    qint64 y = 0;
};
using Placeholders = std::vector<Placeholder>;

// The placeholders of a layout or master part that say where they stand.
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
