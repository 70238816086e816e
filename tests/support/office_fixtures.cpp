// Presentations and workbooks for the tests, built from XML kept in the test
// sources.
#include "fixtures.h"

#include <QDir>

namespace Fixtures {

namespace {

// Opening of every .rels part; callers append Relationship elements and close it with
// "</Relationships>" themselves.
const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Prefix that rel() puts before a short relationship type such as "slide", "worksheet" or "styles"
// to form the full Type URI.
const char kOfficeRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Declarations put on the slide, notes and presentation roots, so the a:, p:, r: and dgm: prefixes
// used in shapes and in a slide's extra parts resolve.
const char kDrawingNamespaces[] =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";

// Builds one Relationship element; target goes in as UTF-8 without escaping, so it must already be
// valid inside a double-quoted attribute.
QByteArray rel(const QByteArray &id, const QByteArray &type, const QString &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kOfficeRel + type + "\" Target=\"" + target.toUtf8() + "\"/>";
}

// HTML escaping turns <, >, & and the double quote into entities, which covers both text nodes and
// the double-quoted attributes these fixtures write.
QByteArray escaped(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

// Declares content types only by extension (rels and xml), so every part in these packages, slides
// and sheets included, gets the generic XML type.
ZipEntry contentTypes()
{
    return {QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"};
}

// Wraps shapes in a root named by root ("sld" or "notes" here) with the group-shape header a shape
// tree starts with; shapes is inserted as it is and must be well-formed XML using the declared
// prefixes.
QByteArray spTree(const QByteArray &root, const QByteArray &shapes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><p:" + root + " " + kDrawingNamespaces
           + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
             "<p:grpSpPr/>" + shapes + "</p:spTree></p:cSld></p:" + root + ">";
}

} // namespace

// A text box at offset (x, y) with a fixed 100 by 100 extent and one a:p per paragraph, each
// holding a single escaped run; an empty paragraphs list gives a text body with no paragraphs, and
// an empty placeholder leaves out p:ph.
QByteArray pptxShape(const QStringList &paragraphs, qint64 x, qint64 y, const QString &placeholder)
{
    QByteArray xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>";
    // The placeholder type is inserted unescaped, unlike the paragraph text.
    if (!placeholder.isEmpty())
        xml += "<p:ph type=\"" + placeholder.toUtf8() + "\"/>";
    xml += "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + QByteArray::number(x) + "\" y=\""
           + QByteArray::number(y) + "\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>";
    for (const QString &p : paragraphs)
        xml += "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + escaped(p) + "</a:t></a:r></a:p>";
    return xml + "</p:txBody></p:sp>";
}

bool writePptxXml(const QString &path, const QList<PptxSlide> &slides, const QList<ZipEntry> &extraEntries)
{
    QList<ZipEntry> entries{contentTypes()};
    entries << ZipEntry{QStringLiteral("_rels/.rels"),
                        kRels + rel("rId1", "officeDocument", QStringLiteral("ppt/presentation.xml")) + "</Relationships>"};
    // ids gathers the sldId entries for presentation.xml and rels the presentation's
    // relationships; both are only finished after the loop has seen every slide.
    QByteArray ids, rels = kRels;
    for (int i = 0; i < slides.size(); ++i) {
        const PptxSlide &slide = slides.at(i);
        const QString name = QStringLiteral("slide%1.xml").arg(i + 1);
        // In the presentation's order, which is not the parts' names' order.
        const QByteArray id = "rIdS" + QByteArray::number(i);
        // Slide ids start at 256, so the third slide (i = 2) gets id 258 and relationship rIdS2.
        ids += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels += rel(id, "slide", QStringLiteral("slides/") + name);
        QByteArray slideXml = spTree("sld", slide.shapesXml);
        // A hidden slide gets show="0" by text replacement on the opening tag, which spTree always
        // writes as "<p:sld " followed by the namespaces.
        if (slide.hidden)
            slideXml.replace("<p:sld ", "<p:sld show=\"0\" ");
        entries << ZipEntry{QStringLiteral("ppt/slides/") + name, slideXml};
        QByteArray slideRels = kRels;
        // A notes part is written only when notes shapes are given; its id can stay the fixed rIdN
        // because each slide has a rels part of its own.
        if (!slide.notesShapesXml.isEmpty()) {
            const QString notes = QStringLiteral("notesSlide%1.xml").arg(i + 1);
            slideRels += rel("rIdN", "notesSlide", QStringLiteral("../notesSlides/") + notes);
            entries << ZipEntry{QStringLiteral("ppt/notesSlides/") + notes, spTree("notes", slide.notesShapesXml)};
        }
        for (int j = 0; j < slide.parts.size(); ++j) {
            const DocxPart &part = slide.parts.at(j);
            // A part without an id gets rIdP plus its index in the slide's list, e.g. rIdP0 for
            // the first.
            const QByteArray partId = part.id.isEmpty() ? "rIdP" + QByteArray::number(j) : part.id.toUtf8();
            // A hyperlink is an external relationship with no part of its own, so its target is
            // escaped into the rels and nothing is added to entries.
            if (part.type == QLatin1String("hyperlink")) {
                slideRels += "<Relationship Id=\"" + partId + "\" Type=\"" + kOfficeRel
                             + "hyperlink\" TargetMode=\"External\" Target=\"" + escaped(part.name) + "\"/>";
                continue;
            }
            slideRels += rel(partId, part.type.toUtf8(), part.name);
            // part.name is relative to ppt/slides; cleanPath resolves "..", so "../media/a.png"
            // becomes ppt/media/a.png while the relationship keeps the relative target.
            QString partPath = QStringLiteral("ppt/slides/") + part.name;
            partPath = QDir::cleanPath(partPath);
            entries << ZipEntry{partPath, part.xml};
        }
        entries << ZipEntry{QStringLiteral("ppt/slides/_rels/") + name + QStringLiteral(".rels"),
                            slideRels + "</Relationships>"};
    }
    entries << ZipEntry{QStringLiteral("ppt/presentation.xml"),
                        QByteArray("<?xml version=\"1.0\"?><p:presentation ") + kDrawingNamespaces
                            + "><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>"};
    entries << ZipEntry{QStringLiteral("ppt/_rels/presentation.xml.rels"), rels + "</Relationships>"};
    // Extra entries are appended after every generated part.
    entries << extraEntries;
    return writeZip(path, entries);
}

bool writePptx(const QString &path, const QStringList &paragraphs)
{
    return writePptxXml(path, {PptxSlide{pptxShape(paragraphs, 0, 0)}});
}

// One worksheet part per sheet with sheetIds counted from 1; worksheetXml is the inside of
// <worksheet>, and shared strings and styles parts are written only when their XML is non-empty.
bool writeXlsxXml(const QString &path, const QList<XlsxSheet> &sheets, const XlsxOptions &options)
{
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QList<ZipEntry> entries{contentTypes()};
    entries << ZipEntry{QStringLiteral("_rels/.rels"),
                        kRels + rel("rId1", "officeDocument", QStringLiteral("xl/workbook.xml")) + "</Relationships>"};
    QByteArray list, rels = kRels;
    for (int i = 0; i < sheets.size(); ++i) {
        const QString name = QStringLiteral("worksheets/sheet%1.xml").arg(i + 1);
        const QByteArray id = "rIdW" + QByteArray::number(i);
        // Sheet names are escaped since they go into an attribute.
        list += "<sheet name=\"" + escaped(sheets.at(i).name) + "\" sheetId=\"" + QByteArray::number(i + 1)
                + "\" r:id=\"" + id + "\"/>";
        rels += rel(id, "worksheet", name);
        entries << ZipEntry{QStringLiteral("xl/") + name, "<?xml version=\"1.0\"?><worksheet " + main + ">"
                                                              + sheets.at(i).worksheetXml + "</worksheet>"};
    }
    if (!options.sharedStringsXml.isEmpty()) {
        rels += rel("rIdStrings", "sharedStrings", QStringLiteral("sharedStrings.xml"));
        entries << ZipEntry{QStringLiteral("xl/sharedStrings.xml"),
                            "<?xml version=\"1.0\"?><sst " + main + ">" + options.sharedStringsXml + "</sst>"};
    }
    if (!options.stylesXml.isEmpty()) {
        rels += rel("rIdStyles", "styles", QStringLiteral("styles.xml"));
        entries << ZipEntry{QStringLiteral("xl/styles.xml"),
                            "<?xml version=\"1.0\"?><styleSheet " + main + ">" + options.stylesXml + "</styleSheet>"};
    }
    // date1904 adds workbookPr so serial dates count from 1904; otherwise no workbookPr element is
    // written.
    entries << ZipEntry{QStringLiteral("xl/workbook.xml"),
                        "<?xml version=\"1.0\"?><workbook " + main + ">"
                            + (options.date1904 ? QByteArray("<workbookPr date1904=\"1\"/>") : QByteArray())
                            + "<sheets>" + list + "</sheets></workbook>"};
    entries << ZipEntry{QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>"};
    entries << options.extraEntries;
    return writeZip(path, entries);
}

// One sheet named Sheet1 whose rows each hold a single inline string in column A; rows {"x", "y"}
// give cells A1 and A2 in rows 1 and 2, and an empty list gives an empty sheetData.
bool writeXlsx(const QString &path, const QStringList &rows)
{
    QByteArray data = "<sheetData>";
    for (int i = 0; i < rows.size(); ++i)
        data += "<row r=\"" + QByteArray::number(i + 1) + "\"><c r=\"A" + QByteArray::number(i + 1)
                + "\" t=\"inlineStr\"><is><t>" + escaped(rows.at(i)) + "</t></is></c></row>";
    return writeXlsxXml(path, {XlsxSheet{QStringLiteral("Sheet1"), data + "</sheetData>"}});
}

} // namespace Fixtures
