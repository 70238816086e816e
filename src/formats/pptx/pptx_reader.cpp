/*
 * Reads a PPTX package into document events. The root relationships lead to the presentation part,
 * whose sldId elements give the slides' relationship ids in order, and each id is looked up among
 * the presentation's relationships to find its slide part. Each slide becomes one numbered page,
 * read by pptx::SlideReader with the placeholders its layout and master pass down. A notes slide,
 * where there is one, is buffered and written after an empty block only when it gave something.
 * Inherited reads each layout or master once however many slides share it, and one set of diagram
 * parts read serves every slide and notes slide, so each diagram's text is given once.
 */
#include "package_info.h"
#include "pptx_reader.h"

#include <map>
#include <memory>
#include <set>

#include "ExtractionError.h"
#include "page_reader.h"
#include "locked_package.h"
#include "readers.h"
#include "relationships.h"
#include "safe_xml.h"
#include "slide_reader.h"

using namespace ooxml;
using package::Package;
using package::PartDevice;

namespace {

// The relationship ids of the slides, in the presentation's order.
std::vector<QString> slideIds(Package &package, const QString &presentationPart)
{
    const std::unique_ptr<PartDevice> part = package.open(presentationPart);
    // The root relationships named this part, so its absence is an error rather than an empty
    // presentation.
    if (!part)
        throw ExtractionError(QStringLiteral("the presentation part %1 is missing").arg(presentationPart));
    std::vector<QString> ids;
    QXmlStreamReader xml(part.get());
    package::readTokens(
        xml, presentationPart,
        [&](const QXmlStreamReader &x) {
            if (x.name() != QLatin1String("sldId"))
                return;
            // r:id, in whichever namespace the file's version names it
            for (const QXmlStreamAttribute &a : x.attributes()) {
                // The sldId's unnamespaced id is a number, not a relationship id, so an attribute
                // named id counts only when it has a namespace.
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    ids.push_back(a.value().toString());
            }
        },
        [](const QXmlStreamReader &) {}, [](const QXmlStreamReader &) {});
    if (xml.hasError())
        package::throwXmlError(presentationPart, xml);
    part->finish();
    return ids;
}

// Layouts' and masters' placeholders, each part read once.
class Inherited {
public:
    explicit Inherited(Package &package) : package_(package) {}

    // The placeholders a part's shapes inherit: its layout's, then that
    // layout's master's.
    std::vector<const pptx::Placeholders *> of(const std::vector<Relationship> &relationships)
    {
        std::vector<const pptx::Placeholders *> chain;
        // Without a layout relationship the chain stays empty: nothing is inherited and no master
        // is looked for.
        const std::optional<QString> layout = targetOfType(relationships, QLatin1String("/slideLayout"));
        if (!layout)
            return chain;
        chain.push_back(&placeholders(*layout));
        // The master is found through the layout's own relationships, which are read again on
        // every call; only the placeholders are kept.
        const std::optional<QString> master =
            targetOfType(readRelationships(package_, *layout), QLatin1String("/slideMaster"));
        if (master)
            chain.push_back(&placeholders(*master));
        return chain;
    }

private:
    // A std::map keeps its elements where they are as others are added, so the pointers handed out
    // in chains stay valid as long as this object lives.
    const pptx::Placeholders &placeholders(const QString &part)
    {
        auto it = read_.find(part);
        if (it == read_.end())
            it = read_.emplace(part, pptx::readPlaceholders(package_, part)).first;
        return it->second;
    }

    Package &package_;
    std::map<QString, pptx::Placeholders> read_;
};

} // namespace

void read_pptx(const QString &path, DocumentSink &sink)
{
    package::refuseEncryptedPackage(path);
    Package package(path, QStringLiteral("a PPTX"));
    const std::optional<QString> presentation =
        targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!presentation)
        throw ExtractionError(QStringLiteral("the file is damaged: it has no presentation part"));
    const std::vector<QString> ids = slideIds(package, *presentation);
    const std::vector<Relationship> related = readRelationships(package, *presentation);
    ReaderProgress::tick();

    Inherited inherited(package);
    std::set<QString> diagramsRead;
    // Counts only the slides actually read, so an id with no relationship or an external target
    // leaves no gap in the page numbers.
    int number = 0;
    for (const QString &id : ids) {
        const Relationship *slide = relationshipOf(related, QStringRef(&id));
        if (!slide || slide->external)
            continue;
        sink.beginPage(++number);
        const std::vector<Relationship> slideRelated = readRelationships(package, slide->target);
        // false: read as a slide, with its title and graphic frames.
        pptx::SlideReader(package, slide->target, false, inherited.of(slideRelated), diagramsRead).read(sink);
        // The speaker's notes, after an empty block.
        if (const std::optional<QString> notes = targetOfType(slideRelated, QLatin1String("/notesSlide"))) {
            // Buffered so that notes giving no events leave out the empty separating block as
            // well.
            EventBuffer text;
            // Notes are read with no inherited placeholders, so their shapes without offsets stay
            // unplaced and their text gets no inherited list styles.
            pptx::SlideReader(package, *notes, true, {}, diagramsRead).read(text);
            if (!text.empty()) {
                sink.beginBlock(Doc::Block());
                sink.endBlock();
                text.replay(sink);
            }
        }
        sink.endPage(number);
        ReaderProgress::tick();
    }
}

void installPptxReader()
{
    Readers::install(Format::Id::Pptx, read_pptx);
    Describers::install(Format::Id::Pptx, package::describeOoxml);
}
