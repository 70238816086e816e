#include "helper_DOCXtoText.h"

#include <atomic>
#include <limits>
#include <list>
#include <memory>

#include "docx_parts.h"
#include "helper_PageReader.h"
#include "helper_TextLimit.h"
#include "locked_package.h"
#include "readers.h"
#include "relationships.h"
#include "story_reader.h"
#include "text_writer.h"

using namespace docx;
using namespace ooxml;
using package::Package;
using package::PartDevice;

namespace {

// The mark of a note reference: its number in the format of its section,
// else of the document's settings.
QString markOf(const Document &document, const std::vector<NoteFormats> &sections, const NoteReference &ref)
{
    auto formatOf = [&ref](const NoteFormats &f) -> const NoteFormat & {
        return ref.endnote ? f.endnotes : f.footnotes;
    };
    QString format;
    if (size_t(ref.section) < sections.size())
        format = formatOf(sections[size_t(ref.section)]).format;
    if (format.isEmpty())
        format = formatOf(document.settings).format;
    if (format.isEmpty())
        format = ref.endnote ? QStringLiteral("lowerRoman") : QStringLiteral("decimal");
    // Numbers run on through the sections: the first start given counts.
    std::optional<int> start;
    for (const NoteFormats &s : sections) {
        if ((start = formatOf(s).start))
            break;
    }
    if (!start)
        start = formatOf(document.settings).start;
    const qint64 n = qint64(start.value_or(1)) + ref.ordinal - 1;
    return DocxNumbering::formatNumber(format, int(qBound<qint64>(std::numeric_limits<int>::min(), n,
                                                                   std::numeric_limits<int>::max())));
}

// Puts each note reference's mark in place of its placeholder.
void placeMarks(const Document &document, const std::vector<NoteFormats> &sections, QString &line)
{
    if (!line.contains(kMarkPlaceholder))
        return;
    QString out;
    out.reserve(line.size());
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) != kMarkPlaceholder) {
            out += line.at(i);
            continue;
        }
        const int close = line.indexOf(kMarkPlaceholder, i + 1);
        if (close < 0)
            break;
        const size_t index = size_t(line.midRef(i + 1, close - i - 1).toULongLong());
        if (index < document.references.size())
            out += markOf(document, sections, document.references[index]);
        i = close;
    }
    line = out;
}

std::atomic<qint64> mostHeldChars{qint64(16) << 20};

// The note formats of every section of the body, read ahead of its text:
// the body once more, for its section properties alone.
std::vector<NoteFormats> sectionsOf(Package &package, const std::vector<Relationship> &related,
                                    const QString &mainPart)
{
    Document scan(package);
    scan.sectionsOnly = true;
    const std::unique_ptr<PartDevice> part = package.open(mainPart);
    if (!part)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(mainPart));
    StoryReader(scan, related).read(*part, mainPart, [](QString &&) {});
    return scan.sections;
}

} // namespace

qint64 docx_held_chars() { return mostHeldChars.load(std::memory_order_relaxed); }
void set_docx_held_chars(qint64 chars) { mostHeldChars.store(chars, std::memory_order_relaxed); }

// A paragraph's line as a block, its line breaks and tabs as such.
void giveBlock(const QString &line, DocumentSink &sink)
{
    sink.beginBlock(Doc::Block());
    int from = 0;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            continue;
        if (i > from)
            sink.text(line.mid(from, i - from));
        if (c == QLatin1Char('\n'))
            sink.lineBreak();
        else
            sink.tab();
        from = i + 1;
    }
    if (from < line.size())
        sink.text(from == 0 ? line : line.mid(from));
    sink.endBlock();
}

void read_docx(const QString &path, DocumentSink &sink)
{
    package::refuseEncryptedPackage(path);
    Package package(path);

    const std::optional<QString> mainPart =
        targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!mainPart)
        throw ExtractionError(QStringLiteral("the package has no main document part"));
    const std::unique_ptr<PartDevice> body = package.open(*mainPart);
    if (!body)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(*mainPart));

    const std::vector<Relationship> related = readRelationships(package, *mainPart);
    Document document(package);
    document.styles = readOptional([&] { return readStyles(package, targetOfType(related, QLatin1String("/styles"))); });
    document.lists = readOptional([&] {
        return readNumbering(package, targetOfType(related, QLatin1String("/numbering")), document.styles);
    });
    document.settings =
        readOptional([&] { return readSettings(package, targetOfType(related, QLatin1String("/settings"))); });

    const auto give = [&](QString &line) { giveBlock(line, sink); };

    // A line with a note reference cannot be given until the marks' formats
    // are known, and those come with the sections, after the text they
    // govern: from the first such line on, the lines wait for the body's
    // end, or, when they would fill the memory, for a reading of its
    // sections ahead.
    std::optional<std::vector<NoteFormats>> sectionsAhead;
    std::list<QString> held;
    qint64 heldChars = 0;
    StoryReader(document, related).read(*body, *mainPart, [&](QString &&line) {
        if (!sectionsAhead && (!held.empty() || line.contains(kMarkPlaceholder))) {
            heldChars += line.size();
            held.push_back(std::move(line));
            if (heldChars <= mostHeldChars.load(std::memory_order_relaxed))
                return;
            sectionsAhead = sectionsOf(package, related, *mainPart);
            for (QString &waiting : held) {
                placeMarks(document, *sectionsAhead, waiting);
                give(waiting);
            }
            held.clear();
            return;
        }
        placeMarks(document, sectionsAhead ? *sectionsAhead : document.sections, line);
        give(line);
    });
    for (QString &waiting : held) {
        placeMarks(document, document.sections, waiting);
        give(waiting);
    }
    held.clear();
    ReaderProgress::tick(); // a part read
    for (const NoteReference &ref : document.references) {
        std::map<QString, QString> &marks = ref.endnote ? document.endnoteMarks : document.footnoteMarks;
        marks.emplace(ref.id, markOf(document, document.sections, ref)); // the first reference to a note numbers it
    }

    // Then the notes, after an empty line; a note may refer to another.
    bool notesBegun = false;
    for (const QLatin1String type : {QLatin1String("/footnotes"), QLatin1String("/endnotes")}) {
        const std::optional<QString> notesPart = targetOfType(related, type);
        if (!notesPart)
            continue;
        const std::unique_ptr<PartDevice> notes = package.open(*notesPart);
        if (!notes)
            continue;
        StoryReader(document, readRelationships(package, *notesPart)).read(*notes, *notesPart, [&](QString &&line) {
            if (!notesBegun) {
                sink.beginNotes();
                notesBegun = true;
            }
            placeMarks(document, document.sections, line);
            give(line);
        });
        ReaderProgress::tick();
    }
    if (notesBegun)
        sink.endNotes();
}

QString convert_docx_to_txt(const QString &path)
{
    QString text;
    stream_docx_text(path, [&text](const QString &piece) { text += piece; });
    return text;
}

void stream_docx_text(const QString &path, const std::function<void(const QString &piece)> &sink)
{
    TextWriter writer(Format::Layout::Flowing, TextLimit::guard(sink));
    read_docx(path, writer);
    writer.finish();
}

void installDocxReader()
{
    Readers::install(Format::Id::Docx, read_docx);
}
