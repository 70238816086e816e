/*
 * Holds the table of document formats that Quodex reads and answers lookups on it by extension, by
 * path, by id, or as a list of every extension. Every lookup scans the one table from its start.
 * The table's order therefore sets the order the dialogs list formats in and the order of
 * documentExtensions. If an extension ever appeared under two entries, the earlier entry would
 * win.
 */
#include "formats.h"

#include "helper_FileIO.h"

const std::vector<Format> &formats()
{
    // A function-local static, built once on the first call and kept for the rest of the program.
    // This is why formatOfExtension and formatFor can hand out pointers into it, and format can
    // hand out references.
    static const std::vector<Format> table = {
        {Format::Id::Docx, QStringLiteral("docx"), QStringLiteral("DOCX"), QStringLiteral("Word Documents"),
         {QStringLiteral(".docx")}, Format::Layout::Flowing},
        {Format::Id::Pdf, QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("PDF Documents"),
         {QStringLiteral(".pdf")}, Format::Layout::Paged},
        {Format::Id::Html, QStringLiteral("html"), QStringLiteral("HTML"), QStringLiteral("Web Pages"),
         {QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".xhtml")}, Format::Layout::Flowing},
        {Format::Id::Epub, QStringLiteral("epub"), QStringLiteral("EPUB"), QStringLiteral("EPUB Books"),
         {QStringLiteral(".epub")}, Format::Layout::Flowing},
        {Format::Id::Pptx, QStringLiteral("pptx"), QStringLiteral("PPTX"), QStringLiteral("PowerPoint Presentations"),
         {QStringLiteral(".pptx")}, Format::Layout::Flowing},
        {Format::Id::Xlsx, QStringLiteral("xlsx"), QStringLiteral("XLSX"), QStringLiteral("Excel Workbooks"),
         {QStringLiteral(".xlsx"), QStringLiteral(".xlsm")}, Format::Layout::Flowing},
        {Format::Id::Rtf, QStringLiteral("rtf"), QStringLiteral("RTF"), QStringLiteral("Rich Text Documents"),
         {QStringLiteral(".rtf")}, Format::Layout::Flowing},
        // OpenDocument: a package, or the same XML as one flat file. Slides
        // and sheets are pages the reader itself begins and ends.
        {Format::Id::Odt, QStringLiteral("odt"), QStringLiteral("ODT"), QStringLiteral("OpenDocument Text"),
         {QStringLiteral(".odt"), QStringLiteral(".fodt")}, Format::Layout::Flowing},
        {Format::Id::Ods, QStringLiteral("ods"), QStringLiteral("ODS"), QStringLiteral("OpenDocument Spreadsheets"),
         {QStringLiteral(".ods"), QStringLiteral(".fods")}, Format::Layout::Flowing},
        {Format::Id::Odp, QStringLiteral("odp"), QStringLiteral("ODP"), QStringLiteral("OpenDocument Presentations"),
         {QStringLiteral(".odp"), QStringLiteral(".fodp")}, Format::Layout::Flowing},
        // Word's own names, which hold RTF, web pages and DOCX as often as
        // Word 97-2003's format: the content chooses the reader
        // (content_detection.h); Word's own format goes to LibreOffice.
        {Format::Id::Doc, QStringLiteral("doc"), QStringLiteral("DOC"), QStringLiteral("Word 97-2003 Documents"),
         {QStringLiteral(".doc"), QStringLiteral(".dot")}, Format::Layout::Flowing},
        // Excel's and PowerPoint's 97-2003 names, also read through LibreOffice.
        {Format::Id::Xls, QStringLiteral("xls"), QStringLiteral("XLS"), QStringLiteral("Excel 97-2003 Workbooks"),
         {QStringLiteral(".xls"), QStringLiteral(".xlt")}, Format::Layout::Flowing},
        {Format::Id::Ppt, QStringLiteral("ppt"), QStringLiteral("PPT"), QStringLiteral("PowerPoint 97-2003 Presentations"),
         {QStringLiteral(".ppt"), QStringLiteral(".pot"), QStringLiteral(".pps")}, Format::Layout::Flowing},
        // Older and other word processors', books' and Apple's formats, read
        // through the Document Liberation Project's libraries; sheets and
        // slides are pages the reader begins and ends.
        {Format::Id::WordPerfect, QStringLiteral("wpd"), QStringLiteral("WordPerfect"), QStringLiteral("WordPerfect Documents"),
         {QStringLiteral(".wpd"), QStringLiteral(".wp"), QStringLiteral(".wp5"), QStringLiteral(".wp6")}, Format::Layout::Flowing},
        {Format::Id::Works, QStringLiteral("works"), QStringLiteral("Works"), QStringLiteral("Microsoft Works Documents"),
         {QStringLiteral(".wps"), QStringLiteral(".wks")}, Format::Layout::Flowing},
        {Format::Id::Mac, QStringLiteral("mac"), QStringLiteral("Classic Mac"), QStringLiteral("Classic Mac Documents"),
         {QStringLiteral(".mw"), QStringLiteral(".mwii"), QStringLiteral(".mcw"), QStringLiteral(".wn"), QStringLiteral(".cwk")},
         Format::Layout::Flowing},
        {Format::Id::Pages, QStringLiteral("pages"), QStringLiteral("Pages"), QStringLiteral("Pages Documents"),
         {QStringLiteral(".pages")}, Format::Layout::Flowing},
        {Format::Id::Keynote, QStringLiteral("keynote"), QStringLiteral("Keynote"), QStringLiteral("Keynote Presentations"),
         {QStringLiteral(".key")}, Format::Layout::Flowing},
        {Format::Id::Numbers, QStringLiteral("numbers"), QStringLiteral("Numbers"), QStringLiteral("Numbers Spreadsheets"),
         {QStringLiteral(".numbers")}, Format::Layout::Flowing},
        {Format::Id::AbiWord, QStringLiteral("abw"), QStringLiteral("AbiWord"), QStringLiteral("AbiWord Documents"),
         {QStringLiteral(".abw"), QStringLiteral(".zabw")}, Format::Layout::Flowing},
        {Format::Id::FictionBook, QStringLiteral("fb2"), QStringLiteral("FictionBook"), QStringLiteral("FictionBook Books"),
         {QStringLiteral(".fb2")}, Format::Layout::Flowing},
        // Palm's (PalmDoc, eReader, Plucker, TealDoc, zTXT), Sony's BBeB and
        // Psion's TCR (libe-book has no reader of the Rocket eBook's .rb)
        {Format::Id::EBook, QStringLiteral("ebook"), QStringLiteral("e-book"), QStringLiteral("Palm and other e-books"),
         {QStringLiteral(".pdb"), QStringLiteral(".lrf"), QStringLiteral(".tcr")}, Format::Layout::Flowing},
    };
    return table;
}

const Format *formatOfExtension(const QString &extension)
{
    // Linear scan in table order. QStringList::contains compares case-sensitively here, so ".PDF"
    // finds nothing; callers must pass the extension in lower case with its dot, as formatFor
    // does.
    for (const Format &f : formats()) {
        if (f.extensions.contains(extension))
            return &f;
    }
    return nullptr;
}

const Format *formatFor(const QString &path)
{
    // Lowered so that "Report.PDF" matches ".pdf". An empty result returns null without scanning
    // the table.
    const QString extension = pathExtension(path).toLower();
    return extension.isEmpty() ? nullptr : formatOfExtension(extension);
}

const Format &format(Format::Id id)
{
    // Every Id is expected to have an entry in the table, because the loop has no other way out
    // than Q_UNREACHABLE below.
    for (const Format &f : formats()) {
        if (f.id == id)
            return f;
    }
    // Reached only when an Id is missing from the table. Q_UNREACHABLE asserts in debug builds and
    // is undefined behaviour otherwise, so a new Id needs its line in the table.
    Q_UNREACHABLE();
}

QStringList documentExtensions()
{
    // Each format's extensions in table order, appended as they are; for example, HTML adds
    // ".html", ".htm" and ".xhtml" after ".pdf".
    QStringList all;
    for (const Format &f : formats())
        all += f.extensions;
    return all;
}

QString unknownFormatReason()
{
    // Paged formats first, then flowing ones: "not a PDF, DOCX, ... document".
    QStringList names;
    // Two passes over the table, the first keeping paged formats and the second flowing ones, each
    // in table order. With the table as it stands, the first pass yields only "PDF", and the
    // second yields "DOCX", "HTML", … "FictionBook", "e-book".
    for (const bool paged : {true, false}) {
        for (const Format &f : formats()) {
            if (f.paged() == paged)
                names << f.name;
        }
    }
    // The table is never empty, so takeLast always has a name to take. With the table as it stands
    // the reason reads "not a PDF, DOCX, …, FictionBook or e-book document". If only one format
    // were listed, names would be empty after takeLast and the reason would be "not a PDF
    // document".
    const QString last = names.takeLast();
    return QStringLiteral("not a %1 document")
        .arg(names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last);
}
