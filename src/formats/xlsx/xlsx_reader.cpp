/*
 * Reads an XLSX file into the sink. It refuses an encrypted package, finds the workbook through
 * the package's root relationships, and reads the workbook. It then gives each sheet as a page
 * headed by the sheet's name, followed by its table and its charts. installXlsxReader registers
 * this reader and the shared OOXML describer for the XLSX format.
 */
#include "package_info.h"
#include "xlsx_reader.h"

#include "ExtractionError.h"
#include "page_reader.h"
#include "locked_package.h"
#include "output_forms.h"
#include "readers.h"
#include "relationships.h"
#include "chart_part.h"
#include "safe_xml.h"
#include "sheet_reader.h"
#include "sheet_titles.h"
#include "workbook.h"

using package::Package;

namespace {

// The charts drawn over a sheet (or a chart sheet): its drawing's graphic
// frames, in the drawing's order, each chart's title and cached data.
void readSheetCharts(Package &package, const QString &sheetPart, DocumentSink &sink)
{
    // A sheet without a drawing relationship has no charts.
    const std::optional<QString> drawing =
        ooxml::targetOfType(ooxml::readRelationships(package, sheetPart), QLatin1String("/drawing"));
    if (!drawing)
        return;
    // The whole drawing part is read into memory before parsing.
    const std::optional<QByteArray> data = package.read(*drawing);
    if (!data)
        return;
    const std::vector<ooxml::Relationship> related = ooxml::readRelationships(package, *drawing);
    std::vector<QString> charts;
    QXmlStreamReader xml(*data);
    package::readTokens(
        xml, *drawing,
        [&](const QXmlStreamReader &x) {
            // Charts past 1000 are ignored. Every attribute named id, in any namespace, on a chart
            // element counts if it resolves to a relationship inside the package.
            if (!ooxml::isChartElement(x.namespaceUri(), x.name()) || charts.size() >= 1000)
                return;
            for (const QXmlStreamAttribute &a : x.attributes()) {
                const ooxml::Relationship *r =
                    a.name() == QLatin1String("id") ? ooxml::relationshipOf(related, a.value()) : nullptr;
                if (r && !r->external)
                    charts.push_back(r->target);
            }
        },
        [](const QXmlStreamReader &) {}, [](const QXmlStreamReader &) {});
    if (xml.hasError())
        package::throwXmlError(*drawing, xml);
    // Charts are read only after the drawing has parsed without error.
    for (const QString &chart : charts)
        ooxml::readChart(package, chart, sink);
}

} // namespace

void read_xlsx(const QString &path, DocumentSink &sink)
{
    package::refuseEncryptedPackage(path);
    Package package(path, QStringLiteral("an XLSX"));
    const std::optional<QString> workbookPart =
        ooxml::targetOfType(ooxml::readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!workbookPart)
        throw ExtractionError(QStringLiteral("the file is damaged: it has no workbook part"));
    xlsx::Workbook book = xlsx::readWorkbook(package, *workbookPart);
    // Set after readWorkbook because only readSheet uses it.
    book.shownValues = !writerOptions().rawSheetValues;
    ReaderProgress::tick();

    int number = 0;
    for (const xlsx::Sheet &sheet : book.sheets) {
        sink.beginPage(++number);
        // The sheet's name heads it, a title over its table under it.
        Doc::Block name;
        name.kind = Doc::BlockKind::Heading;
        name.level = 1;
        sink.beginBlock(name);
        sink.text(sheet.name);
        sink.endBlock();
        // The table goes through SheetTitles, while the charts go straight to the sink.
        SheetTitles titled(sink);
        // A sheet with no part gets only its heading.
        if (!sheet.part.isEmpty()) {
            xlsx::readSheet(package, sheet.part, book, titled);
            readSheetCharts(package, sheet.part, sink);
        }
        sink.endPage(number);
        ReaderProgress::tick();
    }
}

void installXlsxReader()
{
    Readers::install(Format::Id::Xlsx, read_xlsx);
    Describers::install(Format::Id::Xlsx, package::describeOoxml);
}
