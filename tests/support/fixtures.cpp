/*
 * Builds the documents the tests read: PDFs drawn with QPainter or written object by object, zip
 * packages through libzip or byte by byte, and the XML, Palm and Lotus files of smaller formats.
 * The builders layer on one another: writeDocx makes paragraph XML for writeDocxXml, which, like
 * writeEpub and writeOpenDocument, lays out entries for writeZip. The locked PDFs are a plain
 * writePdf file re-encrypted by the qpdf tool. The byte builders return content for the caller to
 * write, and the file writers report success as a bool.
 */
#include "fixtures.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QtEndian>

#include <zip.h>

#include "extraction_process.h"
#include "pdf_ocr.h"
#include "helper_DOCXtoText.h"
#include "install_formats.h"
#include "helper_PDFtoText.h"

// Tests read documents in their own process unless they pick a helper, with
// the build's OCR module, which is not beside them.
static const bool inProcessReading = (installFormats(), Containment::setHelperPath(QString()),
#ifdef QUODEX_OCR_MODULE_PATH
                                      Ocr::setModulePath(QStringLiteral(QUODEX_OCR_MODULE_PATH)),
#endif
                                      true);

namespace Fixtures {

namespace {

// All drawn text uses this one family at 12 points; where it is not installed Qt falls back to
// another family.
QFont fixtureFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    return font;
}

} // namespace

bool writePdfPlaced(const QString &path, const QList<QList<PlacedText>> &pages)
{
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Quodex tests"));
    // At 72 dots per inch a painter unit is one PDF point, so PlacedText coordinates are points
    // measured inside the 20-point margins.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(fixtureFont());
    // The first page exists once painting begins; newPage adds each later one, and an empty inner
    // list still gives a blank page.
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        for (const PlacedText &piece : pages.at(page))
            painter.drawText(QPointF(piece.x, piece.y), piece.text);
    }
    // end() finishes the file, and its result is the function's.
    return painter.end();
}

bool writePdf(const QString &path, const QStringList &pageTexts)
{
    const int lineHeight = 18; // points: 1.5 times the font size
    QList<QList<PlacedText>> pages;
    for (const QString &text : pageTexts) {
        QList<PlacedText> lines;
        int y = lineHeight;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // An empty line is not drawn but still takes its height: "a\n\nb" puts a's baseline at
            // 18 points and b's at 54.
            if (!line.isEmpty())
                lines << PlacedText{0, qreal(y), line};
            y += lineHeight;
        }
        pages << lines;
    }
    return writePdfPlaced(path, pages);
}

QImage scannedPicture(const QString &text, int dpi, int pointSize)
{
    // A4 in inches times the resolution: at 300 dpi the picture is 2481 by 3507 pixels.
    const QSize size(qRound(8.27 * dpi), qRound(11.69 * dpi)); // A4
    QImage image(size, QImage::Format_RGB32);
    // The image carries its resolution in dots per meter: 300 dpi gives 11811.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = fixtureFont();
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int margin = dpi; // an inch
    // The text wraps at word breaks inside a box one inch in from every edge.
    painter.drawText(QRect(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.end();
    // Drawn in colour, then turned to 8-bit grey, the form the scanned pages embed.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

bool writeMixedPdf(const QString &path, const QList<MixedPage> &pages)
{
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Quodex tests"));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins, painting coordinates are page points and the full rectangle is the whole A4
    // page, which a scanned page's picture is stretched to fill.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(fixtureFont());
    const QRectF page = writer.pageLayout().fullRect(QPageLayout::Point);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        if (pages.at(i).scanned) {
            painter.drawImage(QRectF(QPointF(0, 0), page.size()), scannedPicture(pages.at(i).text));
            continue;
        }
        qreal y = 72;
        for (const QString &line : pages.at(i).text.split(QLatin1Char('\n'))) {
            painter.drawText(QPointF(72, y), line);
            y += 18;
        }
    }
    return painter.end();
}

namespace {

// A PDF string literal of bytes.
QByteArray pdfString(const QByteArray &bytes)
{
    // A backslash goes before each parenthesis and backslash, the characters that would end or
    // change a literal string; other bytes go in as they are.
    QByteArray out = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

} // namespace

bool writeTextLayerPdf(const QString &path, const QList<TextLayerPage> &pages)
{
    // Each letter's code read as the next letter, z and Z as a and A.
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                            "/CMapName /Shifted-UCS def /CMapType 2 def\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "5 beginbfrange <20> <40> <0020> <41> <59> <0042> <5A> <5A> <0041> <61> <79> <0062> <7A> <7A> <0061>"
                            " endbfrange\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    // An object's number is its position here plus one: the catalog is 1, the page tree 2, the
    // font with the shifted map 3, that map 4 and the plain font 5. Each page then appends its
    // objects and takes their numbers from the list's size.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        QByteArray(), // the page tree, once the pages are known
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 4 0 R >>",
        "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray kids;
    for (const TextLayerPage &page : pages) {
        QByteArray content;
        QByteArray resources = "/Font << /F1 3 0 R /F2 5 0 R >>";
        // Visible text pages use F1, whose ToUnicode map shifts the letters so that what is
        // extracted differs from what is drawn, only on WrongMap pages; the other text pages use
        // F2.
        if (page.kind != TextLayerPage::ScanUnderLayer) {
            content = page.kind == TextLayerPage::WrongMap ? "BT /F1 14 Tf 72 770 Td 18 TL\n" : "BT /F2 14 Tf 72 770 Td 18 TL\n";
            // Each ' operator moves down by the 18-point leading before showing its string, so the
            // first baseline is at 752, not 770.
            for (const QString &line : page.shown.split(QLatin1Char('\n')))
                content += pdfString(line.toLatin1()) + " ' \n";
            content += "ET";
        } else {
            // This page is a 150 dpi picture of the shown text with the layer's text over it in
            // render mode 3, which paints nothing, so only extraction finds that text.
            const QImage picture = scannedPicture(page.shown, 150).convertToFormat(QImage::Format_Grayscale8);
            QByteArray pixels;
            for (int y = 0; y < picture.height(); ++y)
                pixels.append(reinterpret_cast<const char *>(picture.constScanLine(y)), picture.width());
            const QByteArray deflated = qCompress(pixels).mid(4); // a zlib stream after Qt's length
            objects << "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width()) + " /Height "
                           + QByteArray::number(picture.height())
                           + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "
                           + QByteArray::number(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream";
            // The image was just appended, so the list's size is its object number.
            resources += " /XObject << /Im1 " + QByteArray::number(objects.size()) + " 0 R >>";
            // The cm matrix scales the one-unit image square to the 595 by 842 point page.
            content = "q 595 0 0 842 0 0 cm /Im1 Do Q\nBT 3 Tr /F2 12 Tf 72 770 Td 16 TL\n";
            for (const QByteArray &line : page.layer.split('\n'))
                content += pdfString(line) + " ' \n";
            content += "ET";
        }
        // The page names its content stream by the number that stream just took, and the page's
        // own number, the list size after it is appended, goes into the kids.
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(objects.size())
                       + " 0 R /Resources << " + resources + " >> >>";
        kids += QByteArray::number(objects.size()) + " 0 R ";
    }
    // Filled last, when every page's number is known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    QByteArray pdf = "%PDF-1.4\n";
    // Entry 0 heads the free list, hence a size one above the object count; each object's entry
    // records the ten-digit offset where it starts, taken before it is appended.
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int n = 0; n < objects.size(); ++n) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    // startxref points at the xref keyword, which follows the last object.
    const int xrefAt = pdf.size();
    pdf += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return writeFile(path, pdf);
}

bool qpdfCopy(const QString &input, const QString &output, const QStringList &qpdfArguments)
{
    // qpdf is looked up on the PATH, its error output joins the test's own, and waitForFinished
    // returns false when it cannot be started.
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qpdf.start(QStringLiteral("qpdf"), QStringList(qpdfArguments) << input << output);
    if (!qpdf.waitForFinished(-1))
        return false;
    // 3 is qpdf's "succeeded with warnings"
    return qpdf.exitStatus() == QProcess::NormalExit && (qpdf.exitCode() == 0 || qpdf.exitCode() == 3);
}

namespace {

bool writeEncryptedPdf(const QString &path, const QStringList &pageTexts, const QStringList &encryptArguments)
{
    // The unencrypted copy is made beside the target and removed whether or not the copy worked;
    // if writePdf fails, qpdf is not run.
    const QString plain = path + QStringLiteral(".plain.pdf");
    const bool ok = writePdf(plain, pageTexts) && qpdfCopy(plain, path, encryptArguments);
    QFile::remove(plain);
    return ok;
}

} // namespace

bool writeLockedPdf(const QString &path, const QStringList &pageTexts)
{
    // qpdf's --encrypt takes the user password, the owner password and the key length, ended by
    // --, so opening needs the password "user".
    return writeEncryptedPdf(path, pageTexts,
                             {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                              QStringLiteral("256"), QStringLiteral("--")});
}

bool writeCopyForbiddenPdf(const QString &path, const QStringList &pageTexts)
{
    // An empty user password opens the file without asking, while --extract=n sets the permission
    // that forbids copying text out.
    return writeEncryptedPdf(path, pageTexts,
                             {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                              QStringLiteral("256"), QStringLiteral("--extract=n"), QStringLiteral("--")});
}

bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    // Removed first, and ZIP_TRUNCATE starts the archive empty, so nothing of an earlier file
    // remains.
    QFile::remove(path);
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ZipEntry &entry : entries) {
        // libzip reads the buffer when the archive is closed, so it must own a copy.
        void *copy = malloc(size_t(std::max(1, entry.data.size())));
        memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
        if (!source) {
            free(copy);
            zip_discard(archive);
            return false;
        }
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // A source that was not added is still ours to free. ZIP_FL_OVERWRITE lets a later entry
        // replace an earlier one of the same name instead of failing.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // bzip2 takes precedence over the level; a level of 0 stores, any other deflates, and the
        // level is passed as the compression flags either way.
        const zip_int32_t method = entry.bzip2 ? ZIP_CM_BZIP2
            : entry.compressionLevel == 0      ? ZIP_CM_STORE
                                               : ZIP_CM_DEFLATE;
        zip_set_file_compression(archive, zip_uint64_t(index), method, zip_uint32_t(entry.compressionLevel));
        // A fixed time keeps the archive the same from run to run.
        zip_file_set_dostime(archive, zip_uint64_t(index), 0, 0x5021, 0);
    }
    // The data is read and written only at close, so a problem with any entry shows up only in
    // this result.
    return zip_close(archive) == 0;
}

namespace {

quint32 crc32Of(const QByteArray &data)
{
    // The zip CRC-32 one bit at a time: the register starts at all ones and is inverted at the
    // end, and 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is
    // xored in just then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

// Writes a one-entry zip by hand so that its headers can claim any uncompressed size. The entry is
// stored, so its data and compressed size are the real bytes, while the uncompressed size field
// holds declaredSize in both headers.
bool writeZipClaimingSize(const QString &path, const QString &name, const QByteArray &data, quint32 declaredSize)
{
    const QByteArray fileName = name.toUtf8();
    const quint32 crc = crc32Of(data);
    QByteArray zip;
    // From the flags to the extra field's length, a local header and a
    // central directory entry hold the same fields.
    auto putCommonFields = [&](QByteArray &out) {
        put16(out, 0);      // flags
        put16(out, 0);      // stored
        put16(out, 0);      // time
        put16(out, 0x5021); // date
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, declaredSize);
        put16(out, quint16(fileName.size()));
        // No extra field follows the name.
        put16(out, 0);
    };
    // local file header
    put32(zip, 0x04034b50);
    // Version needed to extract: 2.0.
    put16(zip, 20);
    putCommonFields(zip);
    zip += fileName;
    zip += data;
    // central directory
    const quint32 directoryOffset = quint32(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 20);
    putCommonFields(zip);
    // Comment length, disk number, internal and external attributes, all zero.
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    put32(zip, 0); // local header offset
    zip += fileName;
    const quint32 directorySize = quint32(zip.size()) - directoryOffset;
    // end of central directory
    put32(zip, 0x06054b50);
    // One disk, one entry on it and in all, and no archive comment after the sizes.
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, directorySize);
    put32(zip, directoryOffset);
    put16(zip, 0);
    return writeFile(path, zip);
}

namespace {

// Declared on every Word part's root, so a test's XML fragments can use any of these prefixes
// without declaring them.
const char kWordNamespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";

} // namespace

QByteArray wordPartXml(const QByteArray &root, const QByteArray &innerXml)
{
    // mc:Ignorable lists wps, so a reader that does not know the shape namespace may skip its
    // markup.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + root + kWordNamespaces
        + " mc:Ignorable=\"wps\">" + innerXml + "</" + root + ">";
}

QByteArray wordDocumentXml(const QByteArray &bodyXml)
{
    return wordPartXml("w:document", "<w:body>" + bodyXml + "</w:body>");
}

QByteArray wordParagraph(const QString &text)
{
    // An empty string gives an empty paragraph element, not a run with empty text.
    if (text.isEmpty())
        return QByteArrayLiteral("<w:p/>");
    // xml:space="preserve" keeps leading and trailing spaces, and escaping makes any markup in the
    // text arrive as literal characters.
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p>";
}

namespace {

const char kWordNamespace[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const char kRelationshipsHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const char kRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray relationship(const QByteArray &id, const QByteArray &type, const QString &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + type + "\" Target=\""
        + target.toHtmlEscaped().toUtf8() + "\"/>";
}

} // namespace

DocxOptions structuredDocxOptions()
{
    DocxOptions options;
    // A footnote reference in the body finds this note by the id 4.
    options.footnotesXml = "<w:footnote w:id=\"4\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\">"
                           " The note.</w:t></w:r></w:p></w:footnote>";
    // The style ids are short, while the names are the standard heading and title names, so only
    // the name tells what each style is.
    options.parts << DocxPart{QStringLiteral("styles"), QStringLiteral("styles.xml"),
                              wordPartXml("w:styles",
                                          "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"heading 1\"/></w:style>"
                                          "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"heading 2\"/></w:style>"
                                          "<w:style w:type=\"paragraph\" w:styleId=\"T\"><w:name w:val=\"Title\"/></w:style>"),
                              QString()};
    // Level 0 counts from 4 with the label "%1.", so a first item reads "4."; level 1 is a bullet.
    options.parts << DocxPart{QStringLiteral("numbering"), QStringLiteral("numbering.xml"),
                              wordPartXml("w:numbering",
                                          "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"4\"/>"
                                          "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\">"
                                          "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u2022\"/></w:lvl></w:abstractNum>"
                                          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"),
                              QString()};
    return options;
}

bool writeDocxXml(const QString &path, const QByteArray &bodyXml, const DocxOptions &options)
{
    // The main part's relationships sit in a _rels folder beside it: word/document.xml gives
    // word/_rels/document.xml.rels, and a main part with no slash gives an empty folder and
    // _rels/document.xml.rels.
    const QString main = options.mainPart;
    const int slash = main.lastIndexOf(QLatin1Char('/'));
    const QString folder = main.left(slash + 1);
    const QString mainRels = folder + QStringLiteral("_rels/") + main.mid(slash + 1) + QStringLiteral(".rels");

    QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/" + main.toUtf8() + "\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";

    QList<ZipEntry> entries;
    entries << ZipEntry{QStringLiteral("[Content_Types].xml"), contentTypes};
    // Without the package relationships, only the content type override names the main part.
    if (options.withPackageRelationships) {
        entries << ZipEntry{QStringLiteral("_rels/.rels"),
                            kRelationshipsHead + relationship("rId1", "officeDocument", main) + "</Relationships>"};
    }
    entries << ZipEntry{main, wordDocumentXml(bodyXml)};

    QByteArray rels = kRelationshipsHead;
    // Notes and parts live in the main part's folder and are named relative to it in its
    // relationships.
    if (!options.footnotesXml.isEmpty()) {
        rels += relationship("rId1", "footnotes", QStringLiteral("footnotes.xml"));
        entries << ZipEntry{folder + QStringLiteral("footnotes.xml"),
                            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes ") + kWordNamespace
                                + ">" + options.footnotesXml + "</w:footnotes>"};
    }
    if (!options.endnotesXml.isEmpty()) {
        rels += relationship("rId2", "endnotes", QStringLiteral("endnotes.xml"));
        entries << ZipEntry{folder + QStringLiteral("endnotes.xml"),
                            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:endnotes ") + kWordNamespace
                                + ">" + options.endnotesXml + "</w:endnotes>"};
    }
    for (int i = 0; i < options.parts.size(); ++i) {
        const DocxPart &part = options.parts.at(i);
        // A part without an id gets rIdPart and its index, rIdPart0 for the first.
        const QByteArray id = part.id.isEmpty() ? "rIdPart" + QByteArray::number(i) : part.id.toUtf8();
        // An external relationship only names its target; no zip entry is written for it.
        if (part.external) {
            rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipType + part.type.toUtf8()
                + "\" TargetMode=\"External\" Target=\"" + part.name.toHtmlEscaped().toUtf8() + "\"/>";
            continue;
        }
        rels += relationship(id, part.type.toUtf8(), part.name);
        entries << ZipEntry{folder + part.name, part.xml};
    }
    rels += "</Relationships>";
    entries << ZipEntry{mainRels, rels};
    // Extra entries come last, and writeZip overwrites an entry of the same name, so a test can
    // replace any generated part.
    entries << options.extraEntries;
    return writeZip(path, entries);
}

// One w:p per string, an empty string giving an empty paragraph, with writeDocxXml's default
// options.
bool writeDocx(const QString &path, const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += wordParagraph(p);
    return writeDocxXml(path, body);
}

QByteArray xhtmlDocument(const QByteArray &bodyXml)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Chapter</title></head><body>"
           + bodyXml + "</body></html>";
}

bool writeEpub(const QString &path, const QList<QByteArray> &chapters, const EpubOptions &options)
{
    QList<ZipEntry> entries;
    // The mimetype entry goes first, where EPUB readers look for it.
    entries << ZipEntry{QStringLiteral("mimetype"), "application/epub+zip", 0};
    entries << ZipEntry{QStringLiteral("META-INF/container.xml"),
                        "<?xml version=\"1.0\"?><container version=\"1.0\" "
                        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                        "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                        "</rootfiles></container>"};
    QByteArray manifest, spine;
    // Chapter i becomes chi+1.xhtml in both the manifest and the spine, so the reading order is
    // the list's order.
    for (int i = 0; i < chapters.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        manifest += "<item id=\"ch" + n + "\" href=\"ch" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"ch" + n + "\"/>";
        entries << ZipEntry{QStringLiteral("OEBPS/ch%1.xhtml").arg(i + 1), chapters.at(i)};
    }
    QByteArray title;
    // No dc:title is written for an empty title, so a test can build a book without one.
    if (!options.title.isEmpty())
        title = "<dc:title>" + options.title.toHtmlEscaped().toUtf8() + "</dc:title>";
    // Extra manifest items and spine references follow the chapters.
    entries << ZipEntry{QStringLiteral("OEBPS/content.opf"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                        "version=\"3.0\" unique-identifier=\"id\"><metadata "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">x</dc:identifier>"
                        + title + "<dc:language>en</dc:language></metadata><manifest>" + manifest
                        + options.extraManifest + "</manifest><spine>" + spine + options.extraSpine
                        + "</spine></package>"};
    entries += options.extraEntries;
    return writeZip(path, entries);
}

bool writeOpenDocument(const QString &path, const QStringList &paragraphs)
{
    // The kind follows the lower-cased suffix: ods a spreadsheet, odp a presentation, anything
    // else text; "Sheet.ODS" gives a spreadsheet.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QByteArray kind = suffix == QLatin1String("ods") ? "spreadsheet" : suffix == QLatin1String("odp") ? "presentation" : "text";
    QByteArray body;
    for (const QString &p : paragraphs) {
        const QByteArray paragraph = "<text:p>" + p.toHtmlEscaped().toUtf8() + "</text:p>";
        // In a spreadsheet each paragraph is a row of one string cell in Sheet1; in a presentation
        // all paragraphs share one text box on one page.
        body += kind == "spreadsheet" ? "<table:table-row><table:table-cell office:value-type=\"string\">" + paragraph
                                            + "</table:table-cell></table:table-row>"
                                      : paragraph;
    }
    if (kind == "spreadsheet")
        body = "<table:table table:name=\"Sheet1\">" + body + "</table:table>";
    else if (kind == "presentation")
        body = "<draw:page draw:name=\"page1\"><draw:frame svg:x=\"1cm\" svg:y=\"1cm\"><draw:text-box>" + body
            + "</draw:text-box></draw:frame></draw:page>";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\">"
        "<office:body><office:" + kind + ">" + body + "</office:" + kind + "></office:body></office:document-content>";
    // The mimetype entry comes first and names the same kind as the body.
    return writeZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument." + kind, 0},
                           {QStringLiteral("content.xml"), content}});
}

// An unreadable file and an empty one both give an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace Fixtures

namespace Fixtures {

// Wraps a section body in an AbiWord document that declares the Normal, Heading 1 and Heading 2
// styles and lists with ids 1 and 2 for the section's paragraphs to name.
QByteArray abiWordDocument(const QByteArray &sectionXml)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE abiword PUBLIC \"-//ABISOURCE//DTD AWML 1.0 Strict//EN\" \"http://www.abisource.com/awml.dtd\">\n"
           "<abiword xmlns=\"http://www.abisource.com/awml.dtd\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " version=\"3.0.4\" fileformat=\"1.1\">\n"
           "<styles><s type=\"P\" name=\"Normal\" basedon=\"\" followedby=\"Current Settings\" props=\"font-size:12pt\"/>"
           "<s type=\"P\" name=\"Heading 1\" basedon=\"Normal\" followedby=\"Normal\" props=\"font-weight:bold\"/>"
           "<s type=\"P\" name=\"Heading 2\" basedon=\"Normal\" followedby=\"Normal\" props=\"font-weight:bold\"/></styles>\n"
           "<lists><l id=\"1\" parentid=\"0\" type=\"5\" start-value=\"0\" list-delim=\"%L\" list-decimal=\"NULL\"/>"
           "<l id=\"2\" parentid=\"0\" type=\"0\" start-value=\"1\" list-delim=\"%L.\" list-decimal=\".\"/></lists>\n"
           "<section>\n" + sectionXml + "</section>\n</abiword>\n";
}

QByteArray fictionBook(const QByteArray &bodyXml, const QByteArray &notesXml)
{
    QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
                      "<description><title-info><genre>prose</genre><author><first-name>Ann</first-name>"
                      "<last-name>Writer</last-name></author><book-title>A Book</book-title><lang>en</lang></title-info>"
                      "</description>\n<body>\n" + bodyXml + "</body>\n";
    // The notes body is written only when there are notes.
    if (!notesXml.isEmpty())
        book += "<body name=\"notes\">\n" + notesXml + "</body>\n";
    return book + "</FictionBook>\n";
}

namespace {

void putBig(QByteArray &out, quint32 value, int bytes)
{
    // Most significant byte first: 4096 in two bytes is 0x10 then 0x00, and bits above the given
    // width are dropped.
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xff);
}

} // namespace

QByteArray palmDoc(const QStringList &paragraphs)
{
    // Paragraphs become lines in Latin-1 with a final line feed; characters outside Latin-1 become
    // question marks.
    const QByteArray text = paragraphs.join(QLatin1Char('\n')).toLatin1() + '\n';
    constexpr int kRecord = 4096;
    QList<QByteArray> records;
    QByteArray header; // record 0: no compression, the text's length, its records
    putBig(header, 1, 2);
    putBig(header, 0, 2);
    putBig(header, quint32(text.size()), 4);
    // The record count rounds up: 5000 bytes of text make records of 4096 and 904 bytes, three
    // records with this header.
    putBig(header, quint32((text.size() + kRecord - 1) / kRecord), 2);
    putBig(header, kRecord, 2);
    putBig(header, 0, 4);
    records << header;
    for (int at = 0; at < text.size(); at += kRecord)
        records << text.mid(at, kRecord);
    // The 32-byte name field holds "A Book" followed by zeros.
    QByteArray pdb(32, '\0');
    pdb.replace(0, 6, QByteArray("A Book"));
    putBig(pdb, 0, 2);     // attributes
    putBig(pdb, 0, 2);     // version
    for (int i = 0; i < 6; ++i)
        putBig(pdb, 0, 4); // dates, backup, modification number, app info, sort info
    pdb += "TEXtREAd";
    putBig(pdb, 0, 4);     // unique id seed
    putBig(pdb, 0, 4);     // next record list
    putBig(pdb, quint32(records.size()), 2);
    // The header is 78 bytes, then 8 bytes per record entry and a 2-byte gap, so with three
    // records the first starts at 104 and each later one where the previous ends.
    quint32 offset = quint32(pdb.size() + 8 * records.size() + 2);
    for (int i = 0; i < records.size(); ++i) {
        putBig(pdb, offset, 4);
        // The entry's second four bytes hold the record's index.
        putBig(pdb, quint32(i), 4);
        offset += quint32(records.at(i).size());
    }
    putBig(pdb, 0, 2);
    for (const QByteArray &r : records)
        pdb += r;
    return pdb;
}

QByteArray lotusWorksheet(const QList<QStringList> &rows)
{
    // A record is a little-endian type, a little-endian length, then its data.
    const auto record = [](int type, const QByteArray &data) {
        QByteArray r;
        r += char(type & 0xff);
        r += char(type >> 8);
        r += char(data.size() & 0xff);
        r += char(data.size() >> 8);
        return r + data;
    };
    const auto littleShort = [](int v) {
        QByteArray b;
        b += char(v & 0xff);
        b += char((v >> 8) & 0xff);
        return b;
    };
    int columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, int(row.size()));
    QByteArray wks = record(0x00, littleShort(0x0406)); // BOF: 1-2-3 release 2
    // The used range runs from column 0, row 0 to the last column and row, clamped at 0 for an
    // empty sheet.
    wks += record(0x06, littleShort(0) + littleShort(0) + littleShort(std::max(0, columns - 1))
                            + littleShort(std::max(0, int(rows.size()) - 1))); // the used range
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &cell = rows.at(r).at(c);
            // Empty cells get no record at all.
            if (cell.isEmpty())
                continue;
            // Each cell's data starts with a format byte, then its column and row.
            const QByteArray at = QByteArray(1, char(0xff)) + littleShort(c) + littleShort(r);
            bool number = false;
            const int n = cell.toInt(&number);
            // Whole numbers that fit in 16 signed bits become INTEGER records: "42" does, while
            // "70000" and "4.5" go in as labels.
            if (number && n >= -32768 && n <= 32767)
                wks += record(0x0D, at + littleShort(n & 0xffff)); // INTEGER
            else
                wks += record(0x0F, at + '\'' + cell.toLatin1() + '\0'); // LABEL, left-aligned
        }
    }
    return wks + record(0x01, QByteArray()); // EOF
}

bool writeLiberationDocument(const QString &path, const QStringList &paragraphs)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray body;
    // The suffix picks the format: pdb a PalmDoc, wps or wks a one-column worksheet, fb2 a
    // FictionBook, anything else AbiWord.
    if (suffix == QLatin1String("pdb"))
        return writeFile(path, palmDoc(paragraphs));
    if (suffix == QLatin1String("wps") || suffix == QLatin1String("wks")) {
        QList<QStringList> rows;
        for (const QString &p : paragraphs)
            rows << QStringList{p};
        return writeFile(path, lotusWorksheet(rows));
    }
    for (const QString &p : paragraphs)
        body += "<p>" + p.toHtmlEscaped().toUtf8() + "</p>\n";
    if (suffix == QLatin1String("fb2"))
        return writeFile(path, fictionBook("<section>\n" + body + "</section>\n"));
    return writeFile(path, abiWordDocument(body));
}

} // namespace Fixtures
