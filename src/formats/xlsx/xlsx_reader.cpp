#include "xlsx_reader.h"

#include "ExtractionError.h"
#include "page_reader.h"
#include "locked_package.h"
#include "output_forms.h"
#include "readers.h"
#include "relationships.h"
#include "sheet_reader.h"
#include "workbook.h"

using package::Package;

void read_xlsx(const QString &path, DocumentSink &sink)
{
    package::refuseEncryptedPackage(path);
    Package package(path, QStringLiteral("an XLSX"));
    const std::optional<QString> workbookPart =
        ooxml::targetOfType(ooxml::readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!workbookPart)
        throw ExtractionError(QStringLiteral("the package has no workbook part"));
    xlsx::Workbook book = xlsx::readWorkbook(package, *workbookPart);
    book.shownValues = !writerOptions().rawSheetValues;
    ReaderProgress::tick();

    int number = 0;
    for (const xlsx::Sheet &sheet : book.sheets) {
        sink.beginPage(++number);
        sink.beginBlock(Doc::Block());
        sink.text(sheet.name);
        sink.endBlock();
        if (!sheet.part.isEmpty())
            xlsx::readSheet(package, sheet.part, book, sink);
        sink.endPage(number);
        ReaderProgress::tick();
    }
}

void installXlsxReader()
{
    Readers::install(Format::Id::Xlsx, read_xlsx);
}
