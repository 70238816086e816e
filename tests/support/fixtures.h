#pragma once

// Builders for the documents the tests convert. Every fixture is made at test
// time from text kept in the test sources; nothing is downloaded.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace Fixtures {

// A PDF with one page per string, drawn with QPdfWriter in DejaVu Sans so that
// Poppler reads the same words back. Line feeds start new lines; an empty
// string gives a blank page.
bool writePdf(const QString &path, const QStringList &pageTexts);

// A piece of text drawn at a position, in points from the top left of the
// printable area (the baseline's left end).
struct PlacedText {
    qreal x = 0;
    qreal y = 0;
    QString text;
};
// A PDF with one page per list, each piece drawn where it says.
bool writePdfPlaced(const QString &path, const QList<QList<PlacedText>> &pages);

// A picture of a scanned A4 page: the text's lines drawn in black on white
// at dpi, with a margin, in grey.
QImage scannedPicture(const QString &text, int dpi = 300, int pointSize = 14);

// A page of writeMixedPdf: its text drawn as text, or (scanned) only as a
// picture of it, without a text layer.
struct MixedPage {
    QString text;
    bool scanned = false;
};
bool writeMixedPdf(const QString &path, const QList<MixedPage> &pages);

// A page of writeTextLayerPdf, drawn in Helvetica: its text layer says what
// it shows (Sound), or something else: through a font whose map to Unicode
// is wrong (WrongMap: each letter read as the next one, "Dear" as "Efbs"),
// or as a scan of shown under an invisible text layer of the bytes layer,
// read in the font's WinAnsi encoding (ScanUnderLayer: a bad OCR layer, or
// Chinese bytes in a Western font).
struct TextLayerPage {
    enum Kind { Sound, WrongMap, ScanUnderLayer };
    QString shown;
    Kind kind = Sound;
    QByteArray layer;
};
bool writeTextLayerPdf(const QString &path, const QList<TextLayerPage> &pages);

// A copy of a PDF with its encryption changed by qpdf, e.g.
// {"--encrypt", "user", "owner", "256", "--"}.
bool qpdfCopy(const QString &input, const QString &output, const QStringList &qpdfArguments);
// A PDF that needs the user password "user" to open.
bool writeLockedPdf(const QString &path, const QStringList &pageTexts);
// A PDF that opens without a password but forbids extracting its text.
bool writeCopyForbiddenPdf(const QString &path, const QStringList &pageTexts);

struct ZipEntry {
    QString name;
    QByteArray data;
    int compressionLevel = 6; // deflate level, 0 to store
    bool bzip2 = false;       // bzip2 instead of deflate: far higher ratios, for zip bombs
};
// A zip archive written with libzip.
bool writeZip(const QString &path, const QList<ZipEntry> &entries);
// A zip archive of one stored entry whose headers claim declaredSize bytes,
// whatever data holds: a package that lies about its sizes.
bool writeZipClaimingSize(const QString &path, const QString &name, const QByteArray &data,
                          quint32 declaredSize);

// The WordprocessingML namespaces the fixtures declare: w, r, mc, wp, wps, a, v, m, dgm.
QByteArray wordDocumentXml(const QByteArray &bodyXml);
// <w:p><w:r><w:t>text</w:t></w:r></w:p> with the text escaped.
QByteArray wordParagraph(const QString &text);

// A part the main part relates to, beside it in its folder.
struct DocxPart {
    QString type;   // the relationship type's last segment: "numbering", "styles", "diagramData"
    QString name;   // relative to the main part's folder: "numbering.xml", "diagrams/data1.xml"
    QByteArray xml; // the whole part
    QString id;     // the relationship id; empty: one is made up
    bool external = false; // a hyperlink's: name is its address, and no part is written
};

// A part whose root element (e.g. "w:numbering") declares the namespaces of
// wordDocumentXml, holding innerXml.
QByteArray wordPartXml(const QByteArray &root, const QByteArray &innerXml);

struct DocxOptions {
    QString mainPart = QStringLiteral("word/document.xml");
    QByteArray footnotesXml; // the w:footnote elements; empty: no footnotes part
    QByteArray endnotesXml;  // the w:endnote elements; empty: no endnotes part
    QList<DocxPart> parts;   // styles, numbering, settings, diagrams...
    QList<ZipEntry> extraEntries;
    bool withPackageRelationships = true; // _rels/.rels
};
// The parts a structured DOCX fixture relates to: styles "H1", "H2" (Word's
// "heading 1" and "heading 2") and "T" (Title); numbering 1, a decimal list
// starting at 4 with a bulleted second level; footnote 4, " The note.".
DocxOptions structuredDocxOptions();
// A minimal package whose main part holds bodyXml inside <w:body>.
bool writeDocxXml(const QString &path, const QByteArray &bodyXml, const DocxOptions &options = {});
// A package with one plain paragraph per string.
bool writeDocx(const QString &path, const QStringList &paragraphs);

// An EPUB book: mimetype, META-INF/container.xml, OEBPS/content.opf, and
// the chapters (whole XHTML documents) as OEBPS/chN.xhtml, in its spine in
// order; with a dc:title unless empty. Extra entries are added as they are.
struct EpubOptions {
    QString title = QStringLiteral("A Book");
    QByteArray extraManifest; // more <item> elements
    QByteArray extraSpine;    // more <itemref> elements, after the chapters
    QList<ZipEntry> extraEntries;
};
bool writeEpub(const QString &path, const QList<QByteArray> &chapters, const EpubOptions &options = {});
// A chapter's XHTML document holding bodyXml in its <body>.
QByteArray xhtmlDocument(const QByteArray &bodyXml);
// A presentation's slide: its shapes (the p:spTree's children), its notes
// page's shapes when it has one, and parts it relates to (beside it in
// ppt/slides/, e.g. "../diagrams/data1.xml").
struct PptxSlide {
    PptxSlide(const QByteArray &shapes = {}, const QByteArray &notesShapes = {}, const QList<DocxPart> &slideParts = {},
              bool isHidden = false)
        : shapesXml(shapes), notesShapesXml(notesShapes), parts(slideParts), hidden(isHidden)
    {
    }
    QByteArray shapesXml;
    QByteArray notesShapesXml;
    QList<DocxPart> parts;
    bool hidden = false;
};
// The namespaces the slides declare: a, p, r, dgm.
bool writePptxXml(const QString &path, const QList<PptxSlide> &slides, const QList<ZipEntry> &extraEntries = {});
// A p:sp text box at (x, y) holding one a:p per string; placeholder a
// p:ph's type ("title", "body"), none when empty.
QByteArray pptxShape(const QStringList &paragraphs, qint64 x, qint64 y, const QString &placeholder = QString());
// One slide of one text box, a paragraph per string.
bool writePptx(const QString &path, const QStringList &paragraphs);

// A workbook's sheet: its name and what its worksheet holds (sheetData,
// mergeCells...).
struct XlsxSheet {
    QString name;
    QByteArray worksheetXml;
};
struct XlsxOptions {
    QByteArray sharedStringsXml; // the si elements; empty: no shared strings part
    QByteArray stylesXml;        // the styleSheet's children; empty: no styles part
    bool date1904 = false;
    QList<ZipEntry> extraEntries; // drawings, charts, a sheet's relationships
};
bool writeXlsxXml(const QString &path, const QList<XlsxSheet> &sheets, const XlsxOptions &options = {});
// One sheet named "Sheet1", a row per string, each in column A as an inline string.
bool writeXlsx(const QString &path, const QStringList &rows);
// An OpenDocument package of the kind its extension names (.odt, .ods,
// .odp): a paragraph per string, in a sheet's rows or on one slide.
bool writeOpenDocument(const QString &path, const QStringList &paragraphs);

// An AbiWord document: sectionXml inside its <section>, with the styles
// "Heading 1" and "Heading 2" and a bulleted (1) and a numbered (2) list.
QByteArray abiWordDocument(const QByteArray &sectionXml);
// A FictionBook 2 book: bodyXml as its <body>, notesXml (sections) as its
// notes' body when not empty.
QByteArray fictionBook(const QByteArray &bodyXml, const QByteArray &notesXml = QByteArray());
// A PalmDoc e-book (.pdb), its text uncompressed, a paragraph a line.
QByteArray palmDoc(const QStringList &paragraphs);
// A Lotus 1-2-3 worksheet as Works and 1-2-3 for DOS saved them (.wks):
// rows of cells, each a label, or a number where it reads as one.
QByteArray lotusWorksheet(const QList<QStringList> &rows);
// A document of the kind its extension names (.abw, .fb2, .pdb, .wps as a
// worksheet): a paragraph per string (a row each in a worksheet).
bool writeLiberationDocument(const QString &path, const QStringList &paragraphs);

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

} // namespace Fixtures
