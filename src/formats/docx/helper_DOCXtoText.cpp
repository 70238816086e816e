/*
 * Reads a DOCX package into a DocumentSink. It finds the main document part through the package
 * relationships, loads styles, numbering and settings, streams the body's lines through
 * StoryReader, and then reads the footnotes and endnotes parts. A note reference arrives as a
 * placeholder holding an index into document.references, and placeMarks swaps it for a formatted
 * mark once the sections' note formats are known. For that reason the lines from the first
 * reference on are held back. After the body, its references fill the footnote and endnote mark
 * maps, so the notes read next can show them; giveLine and giveParagraph turn each Line into sink
 * calls.
 */
#include "package_info.h"
#include "helper_DOCXtoText.h"

#include <atomic>
#include <limits>
#include <list>
#include <memory>

#include "docx_parts.h"
#include "page_reader.h"
#include "text_limit.h"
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
    // Picks the footnote or the endnote half of a NoteFormats, as the reference needs.
    auto formatOf = [&ref](const NoteFormats &f) -> const NoteFormat & {
        return ref.endnote ? f.endnotes : f.footnotes;
    };
    QString format;
    // A negative section turns into a huge size_t here, so it falls back to the settings just as
    // an out-of-range one does.
    if (size_t(ref.section) < sections.size())
        format = formatOf(sections[size_t(ref.section)]).format;
    if (format.isEmpty())
        format = formatOf(document.settings).format;
    if (format.isEmpty())
        format = ref.endnote ? QStringLiteral("lowerRoman") : QStringLiteral("decimal");
    // Numbers run on through the sections: the first start given counts.
    std::optional<int> start;
    for (const NoteFormats &s : sections) {
        // The loop assigns each section's optional start in turn. If no section gives one, the
        // last empty value is what is left.
        if ((start = formatOf(s).start))
            break;
    }
    if (!start)
        start = formatOf(document.settings).start;
    // The sum is taken in 64 bits and then clamped, so a damaged start near INT_MAX cannot
    // overflow. For example, start 3 and ordinal 2 give 4.
    const qint64 n = qint64(start.value_or(1)) + ref.ordinal - 1;
    return DocxNumbering::formatNumber(format, int(qBound<qint64>(std::numeric_limits<int>::min(), n,
                                                                   std::numeric_limits<int>::max())));
}

// Puts each note reference's mark, between its markers, in place of its
// placeholder.
void placeMarks(const Document &document, const std::vector<NoteFormats> &sections, QString &line)
{
    // A line without any reference is left untouched and is not copied.
    if (!line.contains(kMarkPlaceholder))
        return;
    QString out;
    out.reserve(line.size());
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) != kMarkPlaceholder) {
            out += line.at(i);
            continue;
        }
        // A placeholder pair comes from StoryReader::noteReference: the placeholder, a decimal
        // index, then the placeholder again. Without a closing placeholder the loop stops, and the
        // rest of the line is not copied.
        const int close = line.indexOf(kMarkPlaceholder, i + 1);
        if (close < 0)
            break;
        // If the index is past the end of references, nothing is written for the pair.
        const size_t index = size_t(line.midRef(i + 1, close - i - 1).toULongLong());
        if (index < document.references.size())
            out += QChar(Marker::NoteOn) + markOf(document, sections, document.references[index])
                + QChar(Marker::NoteOff);
        // The loop's ++i then moves past the closing placeholder.
        i = close;
    }
    line = out;
}

// 16 << 20, that is 16,777,216 characters. The value is atomic so it can be read and set from any
// thread, and relaxed order is enough for a single independent limit.
std::atomic<qint64> mostHeldChars{qint64(16) << 20};

// The note formats of every section of the body, read ahead of its text:
// the body once more, for its section properties alone.
std::vector<NoteFormats> sectionsOf(Package &package, const std::vector<Relationship> &related,
                                    const QString &mainPart)
{
    // A separate Document with sectionsOnly set, whose lines are discarded. Only scan.sections is
    // kept.
    Document scan(package);
    scan.sectionsOnly = true;
    const std::unique_ptr<PartDevice> part = package.open(mainPart);
    if (!part)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(mainPart));
    StoryReader(scan, related).read(*part, mainPart, [](Line &&) {});
    return scan.sections;
}

} // namespace

// Relaxed loads and stores: the limit orders no other memory.
qint64 docx_held_chars() { return mostHeldChars.load(std::memory_order_relaxed); }
void set_docx_held_chars(qint64 chars) { mostHeldChars.store(chars, std::memory_order_relaxed); }

// A paragraph's text as its block's events: its markers as styles, links,
// equations and note references, its line breaks and tabs as such.
void giveParagraph(const Line &line, DocumentSink &sink)
{
    // Text between control characters goes out as one text call, in the style in force at that
    // point.
    sink.beginBlock(line.block);
    const QString &text = line.text;
    Doc::Style style;
    int bold = 0, italic = 0;
    int from = 0;
    // Emits text[from, to). When the paragraph holds no control character at all, the whole string
    // is passed without a copy.
    const auto give = [&](int to) {
        if (to > from)
            sink.text(from == 0 && to == text.size() ? text : text.mid(from, to - from), style);
    };
    for (int i = 0; i < text.size(); ++i) {
        // Only characters below 0x20 can be breaks, tabs or markers. Other control characters stay
        // in the emitted text.
        const ushort c = text.at(i).unicode();
        if (c >= 0x20)
            continue;
        if (c != '\n' && c != '\t' && !Marker::is(text.at(i)))
            continue;
        // Flushes the text before the control character, which is itself never emitted as text.
        give(i);
        from = i + 1;
        switch (c) {
        case '\n': sink.lineBreak(); break;
        case '\t': sink.tab(); break;
        case Marker::BoldOn: ++bold; break;
        // Bold and italic counts nest, and a stray off marker cannot push them below zero.
        case Marker::BoldOff: bold = std::max(0, bold - 1); break;
        case Marker::ItalicOn: ++italic; break;
        case Marker::ItalicOff: italic = std::max(0, italic - 1); break;
        case Marker::LinkOn: {
            // The link address runs from after LinkOn to LinkAddressEnd. Without an end, only
            // LinkOn is skipped and the address text stays as plain text.
            const int end = text.indexOf(QChar(Marker::LinkAddressEnd), from);
            if (end < 0)
                break;
            style.link = text.mid(from, end - from);
            i = end;
            from = end + 1;
            break;
        }
        case Marker::LinkOff: style.link.clear(); break;
        case Marker::MathOn: style.math = Doc::Style::Math::Inline; break;
        case Marker::DisplayOn: style.math = Doc::Style::Math::Display; break;
        case Marker::MathOff:
        case Marker::DisplayOff: style.math = Doc::Style::Math::None; break;
        case Marker::NoteOn: {
            const int end = text.indexOf(QChar(Marker::NoteOff), from);
            if (end < 0)
                break;
            // The mark between NoteOn and NoteOff goes out as a note reference, not as text.
            sink.noteReference(text.mid(from, end - from));
            i = end;
            from = end + 1;
            break;
        }
        default: break;
        }
        // The style is recomputed after every control character, so the next span takes the
        // current counts.
        style.bold = bold > 0;
        style.italic = italic > 0;
    }
    give(text.size());
    sink.endBlock();
}

// Maps each Line kind to the matching sink call, one for one.
void giveLine(const Line &line, DocumentSink &sink)
{
    switch (line.kind) {
    case Line::Kind::Paragraph: giveParagraph(line, sink); break;
    case Line::Kind::TableBegin: sink.beginTable(Doc::Table{line.grid}); break;
    case Line::Kind::TableEnd: sink.endTable(); break;
    case Line::Kind::RowBegin: sink.beginRow(); break;
    case Line::Kind::RowEnd: sink.endRow(); break;
    case Line::Kind::CellBegin: sink.beginCell(line.span, 1); break;
    case Line::Kind::CellEnd: sink.endCell(); break;
    case Line::Kind::NoteBegin: sink.beginNote(line.text); break;
    case Line::Kind::NoteEnd: sink.endNote(); break;
    }
}

// Order of work: refuse encryption, find and open the main part, read styles, numbering and
// settings, stream the body, number the notes, then stream the notes parts.
void read_docx(const QString &path, DocumentSink &sink)
{
    package::refuseEncryptedPackage(path);
    Package package(path);

    // The package-level relationships (the empty source part) name the main document part.
    const std::optional<QString> mainPart =
        targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    if (!mainPart)
        throw ExtractionError(QStringLiteral("the file is damaged: it has no main document part"));
    // Opened before the styles are read, so a missing body fails first.
    const std::unique_ptr<PartDevice> body = package.open(*mainPart);
    if (!body)
        throw ExtractionError(QStringLiteral("the main document part %1 is missing").arg(*mainPart));

    // With the external ones: hyperlinks lead there.
    const std::vector<Relationship> related = readRelationships(package, *mainPart, true);
    Document document(package);
    // Numbering is read after the styles because it takes document.styles.
    document.styles = readOptional([&] { return readStyles(package, targetOfType(related, QLatin1String("/styles"))); });
    document.lists = readOptional([&] {
        return readNumbering(package, targetOfType(related, QLatin1String("/numbering")), document.styles);
    });
    document.settings =
        readOptional([&] { return readSettings(package, targetOfType(related, QLatin1String("/settings"))); });

    // Only paragraphs carry placeholders; structural lines go straight to giveLine.
    const auto give = [&](Line &line, const std::vector<NoteFormats> &sections) {
        if (line.kind == Line::Kind::Paragraph)
            placeMarks(document, sections, line.text);
        giveLine(line, sink);
    };

    // A line with a note reference cannot be given until the marks' formats
    // are known, and those come with the sections, after the text they
    // govern: from the first such line on, the lines wait for the body's
    // end, or, when they would fill the memory, for a reading of its
    // sections ahead.
    std::optional<std::vector<NoteFormats>> sectionsAhead;
    std::list<Line> held;
    qint64 heldChars = 0;
    StoryReader(document, related).read(*body, *mainPart, [&](Line &&line) {
        // Holding starts at the first line with a placeholder and then takes every later line,
        // even ones without marks, so the order is kept. Once sectionsAhead is set, no line is
        // held again.
        if (!sectionsAhead && (!held.empty() || line.text.contains(kMarkPlaceholder))) {
            heldChars += line.text.size();
            held.push_back(std::move(line));
            if (heldChars <= mostHeldChars.load(std::memory_order_relaxed))
                return;
            // Over the limit, the body is read a second time for its sections alone. The waiting
            // lines are given with those sections, and every later line uses them too.
            sectionsAhead = sectionsOf(package, related, *mainPart);
            for (Line &waiting : held)
                give(waiting, *sectionsAhead);
            held.clear();
            return;
        }
        // Before any reference, the partial document.sections is enough, since such lines have no
        // placeholder.
        give(line, sectionsAhead ? *sectionsAhead : document.sections);
    });
    // At the body's end, document.sections is complete for the lines still waiting.
    for (Line &waiting : held)
        give(waiting, document.sections);
    held.clear();
    ReaderProgress::tick(); // a part read
    for (const NoteReference &ref : document.references) {
        std::map<QString, QString> &marks = ref.endnote ? document.endnoteMarks : document.footnoteMarks;
        // The marks use the complete sections, and noteMark looks them up by the note's id while
        // the notes parts are read.
        marks.emplace(ref.id, markOf(document, document.sections, ref)); // the first reference to a note numbers it
    }

    // Then the notes, after an empty line; a note may refer to another. A
    // note begins where its first paragraph does: one without any gives
    // nothing.
    bool notesBegun = false;
    // Holds a note's NoteBegin until its first content line. noteOpen records whether that begin
    // was given, so the matching NoteEnd is given too.
    std::optional<Line> noteBegin;
    bool noteOpen = false;
    // Footnotes come before endnotes. notesBegun and the note state are shared across both parts.
    for (const QLatin1String type : {QLatin1String("/footnotes"), QLatin1String("/endnotes")}) {
        const std::optional<QString> notesPart = targetOfType(related, type);
        if (!notesPart)
            continue;
        const std::unique_ptr<PartDevice> notes = package.open(*notesPart);
        if (!notes)
            continue;
        // Each notes part has its own relationships, external ones included, for its hyperlinks.
        StoryReader(document, readRelationships(package, *notesPart, true)).read(*notes, *notesPart, [&](Line &&line) {
            if (line.kind == Line::Kind::NoteBegin) {
                noteBegin = std::move(line);
                return;
            }
            if (line.kind == Line::Kind::NoteEnd) {
                noteBegin.reset();
                if (noteOpen)
                    giveLine(line, sink);
                noteOpen = false;
                return;
            }
            // beginNotes is sent only with the first content line of any note, so a document whose
            // notes are all empty gives no notes section.
            if (!notesBegun) {
                sink.beginNotes();
                notesBegun = true;
            }
            if (noteBegin) {
                giveLine(*noteBegin, sink);
                noteBegin.reset();
                noteOpen = true;
            }
            // Note lines also pass through placeMarks, since a note may refer to another note.
            give(line, document.sections);
        });
        ReaderProgress::tick();
    }
    if (notesBegun)
        sink.endNotes();
}

QString convert_docx_to_txt(const QString &path)
{
    QString text;
    // Collects every piece that stream_docx_text gives, in order.
    stream_docx_text(path, [&text](const QString &piece) { text += piece; });
    return text;
}

void stream_docx_text(const QString &path, const std::function<void(const QString &piece)> &sink)
{
    // The pieces reach the caller's sink through TextLimit::guard. finish is called after
    // read_docx has returned.
    TextWriter writer(Format::Layout::Flowing, TextLimit::guard(sink));
    read_docx(path, writer);
    writer.finish();
}

void installDocxReader()
{
    // Registers both the reader and the describer for the Docx format id.
    Readers::install(Format::Id::Docx, read_docx);
    Describers::install(Format::Id::Docx, package::describeOoxml);
}
