/*
 * Splits a stream of document elements into size-limited text chunks and writes each chunk as one
 * JSON line through the sink. add() groups elements into sections by heading and parent, and cuts
 * oversized elements into items with itemParts and pieces. A section that fits stays whole and may
 * share a chunk with sibling sections held in merged_. A section that outgrows the limit spills
 * into open_, which putItem fills item by item, repeating sentences between its chunks.
 * endSection, flushMerged and emitChunk turn held sections into output, and finish() must be
 * called last to write what is still held; sizes count code points, including the heading prefix
 * and the separators.
 */
#include "chunking.h"

#include <algorithm>
#include <set>

#include <QRegularExpression>

#include "json_lines.h"

namespace {

const QString kSeparator = QStringLiteral("\n\n");
const QString kPathSeparator = QStringLiteral(" > ");
const QString kCellSeparator = QStringLiteral(" | ");

// A table row becomes its cells' text joined by " | "; a cell that is not a string reads as empty.
QString rowLine(const QJsonArray &row)
{
    QStringList cells;
    for (const QJsonValue &c : row)
        cells << c.toString();
    return cells.join(kCellSeparator);
}

} // namespace

// The limit is at least kMinChunkSize, and the overlap stays between 0 and a quarter of that
// limit; with a limit of 1000, an overlap of 400 becomes 250.
Chunker::Chunker(const WriterOptions &options, std::function<void(const QString &line)> sink)
    : limit_(std::max(options.chunkSize, kMinChunkSize)),
      overlap_(std::clamp(options.chunkOverlap, 0, std::max(options.chunkSize, kMinChunkSize) / 4)),
      headings_(options.chunkHeadings), sink_(std::move(sink))
{
}

qint64 Chunker::characters(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

QStringList Chunker::sentences(const QString &text)
{
    // A sentence ends at its stop (and the quotes or brackets closing after
    // it) where blanks follow, or at a line's end.
    static const QRegularExpression end(QStringLiteral("(?:[.!?\\x{2026}\\x{3002}\\x{FF01}\\x{FF1F}][\"'\\)\\]\\x{201D}\\x{2019}]*\\s+|\\n+)"));
    QStringList out;
    int from = 0;
    QRegularExpressionMatchIterator it = end.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Each sentence keeps its stop and the blanks after it, so joining the sentences gives
        // back the text exactly.
        const int to = m.capturedEnd();
        out << text.mid(from, to - from);
        from = to;
    }
    // Trailing text without a stop becomes the last sentence.
    if (from < text.size())
        out << text.mid(from);
    return out;
}

QString Chunker::prefix(const QStringList &path) const
{
    if (!headings_ || path.isEmpty())
        return QString();
    QString p = path.join(kPathSeparator);
    // A path that would leave a chunk little room: its last heading alone,
    // cut at a word if need be.
    const int most = limit_ / 2;
    if (characters(p) > most)
        p = path.last();
    if (characters(p) > most) {
        // Cuts at the last space at or before index most-1 and appends an ellipsis, so the prefix
        // stays within most characters; with no space found it cuts hard.
        int cut = p.lastIndexOf(QLatin1Char(' '), most - 1);
        p = p.left(cut > 0 ? cut : most - 1) + QChar(0x2026);
    }
    return p;
}

qint64 Chunker::chunkSize(const Chunk &chunk, const QString &more) const
{
    // Gives the size the chunk's text would have with more added. Prefix, overlap, each item and
    // more each count as a part, with a two-character separator between parts; a null more adds
    // nothing.
    qint64 n = 0;
    int parts = 0;
    const QString p = prefix(chunk.path);
    if (!p.isEmpty())
        n += characters(p), ++parts;
    if (!chunk.overlap.isEmpty())
        n += characters(chunk.overlap), ++parts;
    for (const Item &item : chunk.items)
        n += characters(item.text), ++parts;
    if (!more.isNull())
        n += characters(more), ++parts;
    return n + qint64(std::max(0, parts - 1)) * kSeparator.size();
}

QStringList Chunker::pieces(const QString &text, qint64 room, bool *over) const
{
    // Whole sentences while they fit; a sentence over the room by its
    // words; a word over it alone.
    QStringList out;
    QString part;
    // A new piece starts when a unit would pass the room, but the first unit of a piece is always
    // taken.
    const auto put = [&](const QString &unit) {
        if (!part.isEmpty() && characters(part) + characters(unit) > room) {
            out << part.trimmed();
            part.clear();
        }
        part += unit;
    };
    for (const QString &sentence : sentences(text)) {
        if (characters(sentence.trimmed()) <= room) {
            put(sentence);
            continue;
        }
        const QStringList words = sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            // A word longer than the room stands alone as its own piece and sets *over, so that
            // the caller can mark it.
            if (characters(word) > room) {
                *over = true;
                if (!part.trimmed().isEmpty())
                    out << part.trimmed();
                out << word;
                part.clear();
                continue;
            }
            put(word + QLatin1Char(' '));
        }
    }
    if (!part.trimmed().isEmpty())
        out << part.trimmed();
    return out;
}

void Chunker::itemParts(const Element &e, std::vector<Item> &into) const
{
    const QString p = prefix(section_.path);
    // Room is what an item may take beside the prefix and, if overlap is on, the overlap with its
    // separator; for example a limit of 1000, a prefix of 40 and an overlap of 100 leave
    // 1000-40-2-100-2 = 856.
    qint64 room = limit_ - characters(p) - (p.isEmpty() ? 0 : kSeparator.size());
    if (overlap_ > 0)
        room -= overlap_ + kSeparator.size();
    // The room never drops below one, so a prefix that fills the limit still lets items be made.
    room = std::max<qint64>(room, 1);
    if (e.type == QLatin1String("table")) {
        if (e.rows.isEmpty())
            return;
        const QString header = rowLine(e.rows.first().toArray());
        QString whole = header;
        for (int r = 1; r < e.rows.size(); ++r)
            whole += QLatin1Char('\n') + rowLine(e.rows.at(r).toArray());
        if (characters(whole) <= room) {
            // The fifth field marks the item as a table, which putItem uses to take no sentence
            // overlap from it.
            into.push_back({e.id, whole, e.page, false, true});
            return;
        }
        // Its rows after its header row, as many as fit in each part.
        QString part;
        const auto put = [&](const QString &line) {
            if (!part.isEmpty() && characters(part) + 1 + characters(line) > room) {
                into.push_back({e.id, part, e.page, false, true});
                part.clear();
            }
            if (part.isEmpty())
                part = characters(header) + 1 + characters(line) <= room && e.rows.size() > 1 ? header : QString();
            part += (part.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        };
        // A table of a single row treats that row as data rather than as a header.
        const int first = e.rows.size() > 1 ? 1 : 0;
        for (int r = first; r < e.rows.size(); ++r) {
            const QJsonArray row = e.rows.at(r).toArray();
            const QString line = rowLine(row);
            if (characters(line) <= room) {
                put(line);
                continue;
            }
            // A row over the limit, between its cells.
            if (!part.isEmpty())
                into.push_back({e.id, part, e.page, false, true});
            part.clear();
            QString cells;
            for (const QJsonValue &c : row) {
                const QString cell = c.toString();
                if (!cells.isEmpty() && characters(cells) + kCellSeparator.size() + characters(cell) > room) {
                    into.push_back({e.id, cells, e.page, false, true});
                    cells.clear();
                }
                if (cells.isEmpty() && characters(cell) > room) {
                    // A single cell longer than the room becomes its own item, marked as over the
                    // limit.
                    into.push_back({e.id, cell, e.page, true, true}); // a cell cannot be cut
                    continue;
                }
                cells += (cells.isEmpty() ? QString() : kCellSeparator) + cell;
            }
            if (!cells.isEmpty())
                into.push_back({e.id, cells, e.page, false, true});
        }
        if (!part.isEmpty())
            into.push_back({e.id, part, e.page, false, true});
        return;
    }
    // Text elements are trimmed, and an empty one yields no item.
    QString text = e.text.trimmed();
    if (text.isEmpty())
        return;
    if (characters(text) <= room) {
        into.push_back({e.id, text, e.page, false});
        return;
    }
    bool over = false;
    const QStringList parts = pieces(text, room, &over);
    for (const QString &part : parts)
        into.push_back({e.id, part, e.page, over && characters(part) > room});
}

void Chunker::add(const Element &e)
{
    // A heading closes the current section and opens a new one holding the heading's text; the
    // heading adds no item yet.
    if (e.heading()) {
        endSection();
        section_ = Section();
        section_.id = e.id;
        section_.parent = e.parent;
        section_.path = e.path;
        section_.heading = e.text;
        section_.headingPage = e.page;
        return;
    }
    // Slides and page breaks carry no text and are dropped.
    if (e.type == QLatin1String("slide") || e.type == QLatin1String("page_break"))
        return;
    if (e.parent != section_.id) {
        // An element of a section other than the last heading's: a note,
        // which goes with the section of the element that refers to it.
        // The notes of one section share chunks, apart from its text.
        endSection();
        section_ = Section();
        section_.id = e.parent;
        // A note section takes a parent named after the element it belongs to, so endSection
        // merges it only with sections whose parent string is the same.
        section_.parent = e.parent.isEmpty() ? QString() : QStringLiteral("notes of ") + e.parent;
        section_.path = e.path;
    }
    std::vector<Item> parts;
    itemParts(e, parts);
    for (const Item &item : parts) {
        // Once a section has spilled, its items go straight into open_ chunks.
        if (sectionSpilled_) {
            putItem(open_, item, section_.path);
            continue;
        }
        section_.items.push_back(item);
        // The whole section is measured as one chunk; its heading counts as an item when it is not
        // already in the prefix.
        Chunk alone;
        alone.path = section_.path;
        alone.items = section_.items;
        if (!headings_ && !section_.heading.isEmpty())
            alone.items.insert(alone.items.begin(), Item{section_.id, section_.heading, section_.headingPage, false});
        // Going over the limit, or holding an overlong piece, spills the section into chunks of
        // its own.
        if (chunkSize(alone, QString()) > limit_ || item.over)
            spill();
    }
}

void Chunker::spill()
{
    // Held sibling sections are written first, so the output keeps document order.
    flushMerged();
    sectionSpilled_ = true;
    open_ = Chunk();
    open_.path = section_.path;
    if (!section_.heading.isEmpty())
        open_.ids << section_.id;
    if (!headings_ && !section_.heading.isEmpty())
        open_.items.push_back({section_.id, section_.heading, section_.headingPage, false});
    // The items gathered so far are replayed through putItem, which starts new chunks as the limit
    // is reached.
    const std::vector<Item> held = std::move(section_.items);
    section_.items.clear();
    for (const Item &item : held)
        putItem(open_, item, section_.path);
}

void Chunker::putItem(Chunk &chunk, const Item &item, const QStringList &path)
{
    // An item that would push a non-empty chunk past the limit makes it go out and a new one
    // start; an empty chunk takes any item, so an oversized item still goes out.
    if (!chunk.items.empty() && chunkSize(chunk, item.text) > limit_) {
        // The next chunk of the section repeats this one's last sentences.
        QString overlap;
        // Tables on either side get no overlap.
        if (overlap_ > 0 && !chunk.items.back().table && !item.table) {
            const QStringList last = sentences(chunk.items.back().text);
            // Collects whole sentences from the end of the last item while they fit in overlap_;
            // with an overlap of 100, final sentences of 60 and 50 characters give only the
            // 60-character one.
            for (int i = last.size() - 1; i >= 0; --i) {
                const QString more = last.at(i) + overlap;
                if (characters(more.trimmed()) > overlap_)
                    break;
                overlap = more;
            }
        }
        const QString overlapId = chunk.items.back().id;
        emitChunk(chunk);
        chunk = Chunk();
        chunk.path = path;
        chunk.overlap = overlap.trimmed();
        // The overlapped element's id is listed first among the new chunk's elements.
        if (!chunk.overlap.isEmpty())
            chunk.ids << overlapId;
    }
    chunk.items.push_back(item);
    // Consecutive items of one element share a single id entry.
    if (chunk.ids.isEmpty() || chunk.ids.last() != item.id)
        chunk.ids << item.id;
    if (item.over)
        chunk.note = QStringLiteral("a word or table cell longer than the chunk size");
}

void Chunker::endSection()
{
    // A spilled section's last open chunk is written out and never merges with siblings.
    if (sectionSpilled_) {
        emitChunk(open_);
        open_ = Chunk();
        sectionSpilled_ = false;
        section_ = Section();
        return;
    }
    if (section_.items.empty()) {
        section_ = Section();
        return;
    }
    if (!merged_.empty()) {
        // Sections merge only if they share a parent and all of them, with their headings as
        // lines, fit in one chunk; otherwise the held sections are written first.
        bool fits = merged_.front().parent == section_.parent;
        if (fits) {
            // Would the sections held and this one share a chunk?
            Chunk together;
            together.path = section_.path.mid(0, section_.path.size() - 1);
            for (const Section &s : merged_) {
                if (!s.heading.isEmpty())
                    together.items.push_back({s.id, s.heading, s.headingPage, false});
                together.items.insert(together.items.end(), s.items.begin(), s.items.end());
            }
            if (!section_.heading.isEmpty())
                together.items.push_back({section_.id, section_.heading, section_.headingPage, false});
            together.items.insert(together.items.end(), section_.items.begin(), section_.items.end());
            fits = chunkSize(together, QString()) <= limit_;
        }
        if (!fits)
            flushMerged();
    }
    // The section is held, so that a following sibling may still join it.
    merged_.push_back(std::move(section_));
    section_ = Section();
}

void Chunker::flushMerged()
{
    if (merged_.empty())
        return;
    Chunk chunk;
    // A lone section keeps its own path, with its heading in the prefix or as its first item.
    if (merged_.size() == 1) {
        const Section &s = merged_.front();
        chunk.path = s.path;
        if (!s.heading.isEmpty())
            chunk.ids << s.id;
        if (!headings_ && !s.heading.isEmpty())
            chunk.items.push_back({s.id, s.heading, s.headingPage, false});
        for (const Item &item : s.items) {
            chunk.items.push_back(item);
            if (chunk.ids.isEmpty() || chunk.ids.last() != item.id)
                chunk.ids << item.id;
        }
    } else {
        // Siblings: the chunk's path is their parent's, each one's heading
        // a line of its text.
        const QStringList &first = merged_.front().path;
        chunk.path = first.mid(0, first.size() - 1);
        for (const Section &s : merged_) {
            if (!s.heading.isEmpty()) {
                chunk.items.push_back({s.id, s.heading, s.headingPage, false});
                chunk.ids << s.id;
            }
            for (const Item &item : s.items) {
                chunk.items.push_back(item);
                if (chunk.ids.isEmpty() || chunk.ids.last() != item.id)
                    chunk.ids << item.id;
            }
        }
    }
    merged_.clear();
    emitChunk(chunk);
}

void Chunker::emitChunk(Chunk &chunk)
{
    // An empty chunk writes nothing and uses no chunk number.
    if (chunk.items.empty())
        return;
    QStringList parts;
    const QString p = prefix(chunk.path);
    if (!p.isEmpty())
        parts << p;
    if (!chunk.overlap.isEmpty())
        parts << chunk.overlap;
    // Page numbers are deduplicated and sorted, and pages of zero or below are left out.
    std::set<int> pages;
    for (const Item &item : chunk.items) {
        parts << item.text;
        if (item.page > 0)
            pages.insert(item.page);
    }
    const QString text = parts.join(kSeparator);
    // Chunk ids count up from c1 across every chunk this Chunker emits.
    QString out = QStringLiteral("{\"id\":\"c%1\",\"text\":").arg(++count_);
    JsonLines::appendString(out, text);
    out += QLatin1String(",\"path\":[");
    for (int i = 0; i < chunk.path.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        JsonLines::appendString(out, chunk.path.at(i));
    }
    out += QLatin1String("],\"pages\":[");
    bool first = true;
    for (const int page : pages) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += QString::number(page);
    }
    out += QLatin1String("],\"elements\":[");
    for (int i = 0; i < chunk.ids.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        JsonLines::appendString(out, chunk.ids.at(i));
    }
    out += QStringLiteral("],\"characters\":%1").arg(characters(text));
    if (!chunk.note.isEmpty()) {
        out += QLatin1String(",\"note\":");
        JsonLines::appendString(out, chunk.note);
    }
    out += QLatin1Char('}');
    sink_(out);
    // Only the items are cleared; the callers reset the rest of the chunk.
    chunk.items.clear();
}

void Chunker::finish()
{
    // Closing the last section may leave it held in merged_, so flushMerged must follow to write
    // it.
    endSection();
    flushMerged();
}
