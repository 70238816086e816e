#include "formats.h"

#include "helper_FileIO.h"

const std::vector<Format> &formats()
{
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
    };
    return table;
}

const Format *formatOfExtension(const QString &extension)
{
    for (const Format &f : formats()) {
        if (f.extensions.contains(extension))
            return &f;
    }
    return nullptr;
}

const Format *formatFor(const QString &path)
{
    const QString extension = pathExtension(path).toLower();
    return extension.isEmpty() ? nullptr : formatOfExtension(extension);
}

const Format &format(Format::Id id)
{
    for (const Format &f : formats()) {
        if (f.id == id)
            return f;
    }
    Q_UNREACHABLE();
}

QStringList documentExtensions()
{
    QStringList all;
    for (const Format &f : formats())
        all += f.extensions;
    return all;
}

QString unknownFormatReason()
{
    // Paged formats first, then flowing ones: "not a PDF, DOCX, ... document".
    QStringList names;
    for (const bool paged : {true, false}) {
        for (const Format &f : formats()) {
            if (f.paged() == paged)
                names << f.name;
        }
    }
    const QString last = names.takeLast();
    return QStringLiteral("not a %1 document")
        .arg(names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last);
}
