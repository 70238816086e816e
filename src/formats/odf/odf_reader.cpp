#include "package_info.h"
#include "odf_reader.h"

#include <QFile>
#include <QFileInfo>

#include "ExtractionError.h"
#include "page_reader.h"
#include "odf_body.h"
#include "odf_math.h"
#include "readers.h"
#include "safe_xml.h"
#include "zip_package.h"

using namespace odf;

namespace {

const QString kContent = QStringLiteral("content.xml");

// Whether the manifest says content.xml is encrypted.
bool contentEncrypted(package::Package &zip)
{
    const std::optional<QByteArray> manifest = zip.read(QStringLiteral("META-INF/manifest.xml"));
    if (!manifest)
        return false;
    bool encrypted = false;
    bool inContentEntry = false;
    try {
        package::readPart(
            *manifest, QStringLiteral("META-INF/manifest.xml"),
            [&](const QXmlStreamReader &xml) {
                if (xml.namespaceUri() != ns::manifest)
                    return;
                if (xml.name() == QLatin1String("file-entry"))
                    inContentEntry = xml.attributes().value(ns::manifest, QStringLiteral("full-path")) == kContent;
                else if (xml.name() == QLatin1String("encryption-data") && inContentEntry)
                    encrypted = true;
            },
            [&](const QXmlStreamReader &xml) {
                if (xml.name() == QLatin1String("file-entry"))
                    inContentEntry = false;
            });
    } catch (const ExtractionError &) {
        // A broken manifest says nothing either way: the content will tell.
    }
    return encrypted;
}

// The body, then the notes: each kind of note a reading of its own, so that
// nothing of the body waits for them.
template <typename Open>
void readBody(Styles &styles, DocumentSink &sink, Open open,
              const std::function<QByteArray(const QString &)> &objectContent = {})
{
    BodyReader body(styles, sink, Pass::Body);
    body.setObjectContent(objectContent);
    open([&](QIODevice &device, const QString &name, const std::function<void()> &check) {
        body.read(device, name, check);
    });
    ReaderProgress::tick();
    if (!body.sawFootnotes() && !body.sawEndnotes())
        return;
    sink.beginNotes();
    for (const Pass pass : {Pass::Footnotes, Pass::Endnotes}) {
        if (!(pass == Pass::Footnotes ? body.sawFootnotes() : body.sawEndnotes()))
            continue;
        BodyReader notes(styles, sink, pass);
        notes.setObjectContent(objectContent);
        open([&](QIODevice &device, const QString &name, const std::function<void()> &check) {
            notes.read(device, name, check);
        });
        ReaderProgress::tick();
    }
    sink.endNotes();
}

void readPackage(const QString &path, DocumentSink &sink)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
        if (!file.peek(4).startsWith("PK"))
            throw ExtractionError(QStringLiteral("the file is not an OpenDocument package (not a zip package)"));
    }
    std::unique_ptr<package::Package> opened;
    try {
        opened = std::make_unique<package::Package>(path);
    } catch (const ExtractionError &e) {
        // It begins as a zip package does: the rest is what is wrong.
        if (e.reason().contains(QLatin1String("not a zip package")))
            throw ExtractionError(QStringLiteral("the file is damaged: its zip archive cannot be read"));
        throw;
    }
    package::Package &zip = *opened;
    if (contentEncrypted(zip))
        throw ExtractionError(QStringLiteral("the document is locked with a password"));
    Styles styles;
    if (const std::unique_ptr<package::PartDevice> part = zip.open(QStringLiteral("styles.xml"))) {
        NullSink none;
        try {
            BodyReader(styles, none, Pass::Body).read(*part, QStringLiteral("styles.xml"), [&] { part->finish(); });
        } catch (const ExtractionError &) {
            // Without its styles a document still reads, its lists with bullets.
        }
    }
    if (!zip.open(kContent))
        throw ExtractionError(QStringLiteral("the file is damaged: it has no content part (content.xml)"));
    // An embedded object is a folder of the package ("./Object 1"): a
    // formula's MathML, a chart.
    const auto objectContent = [&zip](const QString &href) -> QByteArray {
        QString folder = href;
        if (folder.startsWith(QLatin1String("./")))
            folder = folder.mid(2);
        if (folder.isEmpty() || folder.contains(QLatin1String("..")) || folder.startsWith(QLatin1Char('/')))
            return QByteArray();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        try {
            const std::optional<QByteArray> xml = zip.read(folder + QStringLiteral("/content.xml"));
            return xml ? *xml : QByteArray();
        } catch (const ExtractionError &) {
            return QByteArray(); // a damaged object leaves the text without it
        }
    };
    readBody(
        styles, sink,
        [&](const auto &read) {
            const std::unique_ptr<package::PartDevice> part = zip.open(kContent);
            read(*part, kContent, [&] { part->finish(); });
            part->finish();
        },
        objectContent);
}

void readFlat(const QString &path, DocumentSink &sink)
{
    Styles styles;
    const QString name = QFileInfo(path).fileName();
    readBody(styles, sink, [&](const auto &read) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ExtractionError(QStringLiteral("cannot open the file: %1").arg(file.errorString()));
        // The limit of a package's part holds for the one part a flat file is.
        if (zip_uint64_t(file.size()) > package::kMaxPartSize)
            throw ExtractionError(QStringLiteral("the file is too large (over 256 MiB)"));
        read(file, name, [] {});
    });
}

} // namespace

void read_odf(const QString &path, DocumentSink &sink)
{
    // Packaged or flat as the content says (a package named .fodt, a flat
    // file named .odt), else as the name does.
    QByteArray start;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            start = file.read(4096);
    }
    const bool flatName = QFileInfo(path).suffix().toLower().startsWith(QLatin1Char('f'));
    if (!start.startsWith("PK") && (flatName || start.contains("<office:document")))
        readFlat(path, sink);
    else
        readPackage(path, sink);
}

void installOdfReader()
{
    for (const Format::Id id : {Format::Id::Odt, Format::Id::Ods, Format::Id::Odp})
    {
        Readers::install(id, read_odf);
        Describers::install(id, package::describeOdf);
    }
}
