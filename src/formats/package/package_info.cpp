/*
 * Reads what OOXML, OpenDocument and EPUB files say of themselves into a DocumentInfo. A generic
 * readPart walks one XML part, handing each element's end to a Take callback as its local name and
 * its own trimmed text, and each start to an optional Start callback. The describe functions route
 * those names to fields, mostly through set, which keeps the first non-empty value, so the order
 * of reading decides which value stays. Page counts come from the presentation's or workbook's
 * lists, an ODS's statistics or an ODP's draw:page elements.
 */
#include "package_info.h"

#include <functional>

#include <QFile>
#include <QXmlStreamReader>

#include "safe_xml.h"
#include "zip_package.h"

namespace package {

namespace {

// A part's elements as (namespace-less name, text) to take, the text of an
// element being all its own characters; nothing for a part that is missing
// or not well-formed (its fields then stay empty).
using Take = std::function<void(const QXmlStreamReader &xml, const QString &name, const QString &text)>;
using Start = std::function<void(const QXmlStreamReader &xml)>;

// A stack holds one text per open element, and characters go only to the innermost, so in
// <a>x<b>y</b>z</a> b is taken with "y" and a with "xz".
void readPart(QIODevice *device, const QString &part, const Take &take, const Start &start = Start())
{
    if (!device)
        return;
    // A DTD still throws ExtractionError, through readTokens.
    QXmlStreamReader xml(device);
    QStringList texts;
    readTokens(
        xml, part,
        [&](QXmlStreamReader &x) {
            texts.push_back(QString());
            if (start)
                start(x);
        },
        [&](QXmlStreamReader &x) {
            if (texts.isEmpty())
                return;
            take(x, x.name().toString(), texts.takeLast().trimmed());
        },
        [&](QXmlStreamReader &x) {
            if (!texts.isEmpty())
                texts.last() += x.text();
        });
}

void readPart(Package &zip, const QString &part, const Take &take, const Start &start = Start())
{
    // open returns null for a missing part, read here as nothing, but throws ExtractionError for a
    // part over the package's limits.
    const std::unique_ptr<PartDevice> device = zip.open(part);
    readPart(device.get(), part, take, start);
}

void set(QString &field, const QString &value)
{
    // Only an empty field takes a value, so the first non-empty one wins; an empty value leaves
    // the field open for the next.
    if (field.isEmpty())
        field = value.simplified();
}

void addKeyword(QString &keywords, const QString &word)
{
    if (word.trimmed().isEmpty())
        return;
    // Example: "a", " " and "b  c" give "a, b c"; blank words are skipped.
    if (!keywords.isEmpty())
        keywords += QLatin1String(", ");
    keywords += word.simplified();
}

// Dublin Core's and the Office documents' core names, shared by core.xml,
// meta.xml and an EPUB's metadata.
void takeCore(DocumentInfo &info, const QString &name, const QString &text)
{
    // OOXML's creator and created and ODF's initial-creator and creation-date fill the same
    // fields; with set, whichever the part gives first stays.
    if (name == QLatin1String("title"))
        set(info.title, text);
    else if (name == QLatin1String("creator") || name == QLatin1String("initial-creator"))
        set(info.author, text);
    else if (name == QLatin1String("subject"))
        set(info.subject, text);
    else if (name == QLatin1String("created") || name == QLatin1String("creation-date"))
        set(info.created, isoDate(text));
}

} // namespace

void describeOoxml(const QString &path, DocumentInfo &info)
{
    Package zip(path, QStringLiteral("an Office Open XML"));
    // Package throws here when the file is no zip, as "the file is not an Office Open XML document
    // (not a zip package)".
    readPart(zip, QStringLiteral("docProps/core.xml"), [&](const QXmlStreamReader &, const QString &name, const QString &text) {
        takeCore(info, name, text);
        if (name == QLatin1String("keywords"))
            set(info.keywords, text);
        else if (name == QLatin1String("modified"))
            set(info.modified, isoDate(text));
    });
    // These are plain assignments, so the last Application and AppVersion elements win.
    QString application, version;
    readPart(zip, QStringLiteral("docProps/app.xml"), [&](const QXmlStreamReader &, const QString &name, const QString &text) {
        if (name == QLatin1String("Application"))
            application = text.simplified();
        else if (name == QLatin1String("AppVersion"))
            version = text.simplified();
    });
    // "LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/..." names its
    // version itself; Office's "Microsoft Office Word" gives it apart.
    if (!application.isEmpty())
        info.producer = version.isEmpty() || application.contains(QLatin1Char('/')) ? application
                                                                                  : application + QLatin1Char(' ') + version;
    // The slides and sheets as the presentation and the workbook list them.
    const auto count = [&](const QString &part, const char *element) {
        // Counts end elements of that local name at any depth: each p:sldId gives one page.
        int n = 0;
        readPart(zip, part, [&](const QXmlStreamReader &, const QString &name, const QString &) {
            n += name == QLatin1String(element) ? 1 : 0;
        });
        return n;
    };
    if (info.kind == QLatin1String("pptx"))
        info.pages = count(QStringLiteral("ppt/presentation.xml"), "sldId");
    else if (info.kind == QLatin1String("xlsx"))
        info.pages = count(QStringLiteral("xl/workbook.xml"), "sheet");
}

void describeOdf(const QString &path, DocumentInfo &info)
{
    // Only a date in the Dublin Core namespace is taken as modified.
    const Take take = [&](const QXmlStreamReader &xml, const QString &name, const QString &text) {
        takeCore(info, name, text);
        if (name == QLatin1String("keyword"))
            addKeyword(info.keywords, text);
        else if (name == QLatin1String("date") && xml.namespaceUri() == QLatin1String("http://purl.org/dc/elements/1.1/"))
            set(info.modified, isoDate(text));
        else if (name == QLatin1String("generator"))
            set(info.producer, text);
    };
    int pages = 0;
    const Start start = [&](const QXmlStreamReader &xml) {
        // An ODS counts its sheets from the statistic's table-count attribute; a missing or empty
        // one leaves pages unchanged.
        if (xml.name() == QLatin1String("document-statistic") && info.kind == QLatin1String("ods")) {
            const QStringRef tables = xml.attributes().value(QLatin1String("meta:table-count"));
            if (!tables.isEmpty())
                info.pages = tables.toInt();
        } else if (xml.name() == QLatin1String("page") && info.kind == QLatin1String("odp")
                   && xml.namespaceUri() == QLatin1String("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")) {
            // One page per draw:page start, across every part read with this Start.
            ++pages;
        }
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ExtractionError(QStringLiteral("cannot open the file"));
    // A zip starts with "PK"; anything else is read whole as one flat XML document, its meta and
    // body in one pass.
    if (file.peek(2) != "PK") {
        // A flat OpenDocument: its office:meta, then its body's pages.
        readPart(&file, QStringLiteral("the document"), take, start);
    } else {
        // Closed before libzip opens the same path on its own.
        file.close();
        Package zip(path, QStringLiteral("an OpenDocument"));
        readPart(zip, QStringLiteral("meta.xml"), take, start);
        if (info.kind == QLatin1String("odp"))
            readPart(zip, QStringLiteral("content.xml"), [](const QXmlStreamReader &, const QString &, const QString &) {}, start);
    }
    // Replaces pages with the count, even when it is zero.
    if (info.kind == QLatin1String("odp"))
        info.pages = pages;
}

void describeEpub(const QString &path, DocumentInfo &info)
{
    Package zip(path, QStringLiteral("an EPUB"));
    QString opf;
    // Only the first rootfile's full-path is kept.
    readPart(zip, QStringLiteral("META-INF/container.xml"), [](const QXmlStreamReader &, const QString &, const QString &) {},
             [&opf](const QXmlStreamReader &xml) {
                 if (opf.isEmpty() && xml.name() == QLatin1String("rootfile"))
                     opf = xml.attributes().value(QLatin1String("full-path")).toString();
             });
    // Without a rootfile there is no package document to read, and info stays as it was.
    if (opf.isEmpty())
        return;
    bool inMetadata = false;
    QString property;
    readPart(
        zip, opf,
        [&](const QXmlStreamReader &, const QString &name, const QString &text) {
            // The end of metadata itself clears the flag first, so its own text is never taken.
            if (name == QLatin1String("metadata"))
                inMetadata = false;
            if (!inMetadata)
                return;
            // dc:subject is a book's topics; dc:description says what it is about.
            if (name == QLatin1String("subject"))
                addKeyword(info.keywords, text);
            else
                takeCore(info, name, text);
            // A subject has already gone to keywords; description fills subject, dc:date the
            // creation date, and a meta with property dcterms:modified the modified date.
            if (name == QLatin1String("subject"))
                ;
            else if (name == QLatin1String("description"))
                set(info.subject, text);
            else if (name == QLatin1String("date"))
                set(info.created, isoDate(text));
            else if (name == QLatin1String("meta") && property == QLatin1String("dcterms:modified"))
                set(info.modified, isoDate(text));
        },
        [&](const QXmlStreamReader &xml) {
            // Set at metadata's start and cleared at its end, so only elements inside it count.
            if (xml.name() == QLatin1String("metadata"))
                inMetadata = true;
            if (!inMetadata || xml.name() != QLatin1String("meta"))
                return;
            // Kept until this meta's end, where Take sees it; a meta without a property attribute
            // clears it.
            property = xml.attributes().value(QLatin1String("property")).toString();
            // EPUB 2's <meta name="generator" content="..."/>
            if (xml.attributes().value(QLatin1String("name")) == QLatin1String("generator"))
                set(info.producer, xml.attributes().value(QLatin1String("content")).toString());
        });
}

} // namespace package
