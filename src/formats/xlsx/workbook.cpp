/*
 * Builds the Workbook from the workbook part and the parts it relates to. readWorkbook collects
 * each sheet's name and relationship id and the date system, then resolves the ids to parts
 * through the workbook's relationships. It then loads shared strings and styles when relationships
 * name those parts. readStreamed opens a part, streams its tokens to three callbacks and raises
 * any XML error. readStyles fills styles and styleFormats in step, so one cellXfs index reaches
 * both a number kind and a parsed format, and each numFmtId is parsed once.
 */
#include "workbook.h"

#include <map>

#include "ExtractionError.h"
#include "relationships.h"
#include "safe_xml.h"

using namespace ooxml;
using package::Package;
using package::PartDevice;

namespace xlsx {

namespace {

bool isTrue(const QStringRef &v)
{
    // Only "1" or "true" count; a missing attribute gives false.
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// Reads a part as it inflates, token by token; nothing when it is missing.
template <typename Start, typename End, typename Text>
void readStreamed(Package &package, const QString &partName, Start start, End end, Text text)
{
    const std::unique_ptr<PartDevice> part = package.open(partName);
    if (!part)
        return;
    QXmlStreamReader xml(part.get());
    package::readTokens(xml, partName, start, end, text);
    // finish is reached only when the part parsed without error.
    if (xml.hasError())
        package::throwXmlError(partName, xml);
    part->finish();
}

// Each string item's text: its runs' text joined, phonetic guides left out.
std::vector<QString> readSharedStrings(Package &package, const QString &partName)
{
    std::vector<QString> strings;
    QString current;
    bool inText = false;
    int inPhonetic = 0;
    readStreamed(
        package, partName,
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            // Each si starts a new string, and the text of every t inside it outside phonetic runs
            // is joined, so rich-text runs become one string.
            if (name == QLatin1String("si"))
                current.clear();
            else if (name == QLatin1String("rPh"))
                ++inPhonetic;
            else if (name == QLatin1String("t") && !inPhonetic)
                inText = true;
        },
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            if (name == QLatin1String("t")) {
                inText = false;
            } else if (name == QLatin1String("rPh")) {
                inPhonetic = std::max(0, inPhonetic - 1);
            } else if (name == QLatin1String("si")) {
                // Too many strings fail the whole read instead of being cut short.
                if (strings.size() >= kMostSharedStrings)
                    throw ExtractionError(QStringLiteral("the workbook has too many shared strings"));
                // Unescaping happens once on the joined text, after all its runs are in.
                strings.push_back(unescapeXString(current));
                current.clear();
            }
        },
        [&](const QXmlStreamReader &x) {
            if (inText)
                current += x.text();
        });
    return strings;
}

// The number kind and format of each cell format (cellXfs), by its number
// format: the workbook's own code for the id, else the built-in one.
void readStyles(Package &package, const QString &partName, Workbook &book)
{
    // Later numFmt elements with the same id replace earlier ones.
    std::map<int, QString> custom;
    std::map<int, int> formatIndex; // numFmtId -> book.formats
    bool inCellFormats = false;
    // The first request for an id parses its code and appends it to formats; later requests reuse
    // that index. An empty code is read as "General".
    const auto formatFor = [&](int id) {
        const auto known = formatIndex.find(id);
        if (known != formatIndex.end())
            return known->second;
        const auto it = custom.find(id);
        // Custom codes are looked up when each xf is read, so only numFmt elements earlier in the
        // part apply.
        QString code = it != custom.end() ? it->second : NumberFormat::builtInCode(id);
        book.formats.emplace_back(code.isEmpty() ? QStringLiteral("General") : code);
        const int index = int(book.formats.size()) - 1;
        formatIndex[id] = index;
        return index;
    };
    readStreamed(
        package, partName,
        [&](const QXmlStreamReader &x) {
            const QStringRef name = x.name();
            const QXmlStreamAttributes a = x.attributes();
            if (name == QLatin1String("numFmt") && custom.size() < kMostStyles) {
                custom[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
            } else if (name == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && name == QLatin1String("xf") && book.styles.size() < kMostStyles) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                const auto it = custom.find(id);
                // Both vectors grow together, so they always have the same length.
                book.styles.push_back(it != custom.end() ? kindOfCode(it->second) : builtInKind(id));
                book.styleFormats.push_back(formatFor(id));
            }
        },
        [&](const QXmlStreamReader &x) {
            if (x.name() == QLatin1String("cellXfs"))
                inCellFormats = false;
        },
        [](const QXmlStreamReader &) {});
}

} // namespace

Workbook readWorkbook(Package &package, const QString &workbookPart)
{
    Workbook book;
    std::vector<std::pair<QString, QString>> named; // name, relationship id
    // The part is opened only to test that it exists; the device is not kept.
    if (!package.open(workbookPart))
        throw ExtractionError(QStringLiteral("the workbook part %1 is missing").arg(workbookPart));
    readStreamed(
        package, workbookPart,
        [&](const QXmlStreamReader &x) {
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("workbookPr")) {
                book.date1904 = isTrue(a.value(QLatin1String("date1904")));
            } else if (x.name() == QLatin1String("sheet") && named.size() < 100000) {
                QString id;
                for (const QXmlStreamAttribute &attribute : a) {
                    // Takes an attribute named id only when it has a namespace, as in r:id; an
                    // unqualified id is ignored.
                    if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                        id = attribute.value().toString();
                }
                named.emplace_back(a.value(QLatin1String("name")).toString(), id);
            }
        },
        [](const QXmlStreamReader &) {}, [](const QXmlStreamReader &) {});

    const std::vector<Relationship> related = readRelationships(package, workbookPart);
    for (const auto &[name, id] : named) {
        const Relationship *r = relationshipOf(related, QStringRef(&id));
        // A sheet whose id matches no relationship keeps an empty part and is given without a
        // table.
        book.sheets.push_back({name, r ? r->target : QString()});
    }
    if (const std::optional<QString> strings = targetOfType(related, QLatin1String("/sharedStrings")))
        book.sharedStrings = readSharedStrings(package, *strings);
    if (const std::optional<QString> styles = targetOfType(related, QLatin1String("/styles")))
        readStyles(package, *styles, book);
    return book;
}

} // namespace xlsx
