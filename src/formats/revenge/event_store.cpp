/*
 * Records document events in a bounded list and replays them, in order, to a sink. push is the one
 * way in: each stored event counts as one character, and a text event adds its length too. Once
 * full() holds, openings are counted in dropped_ instead of stored, and their matching ends cancel
 * that count. The typed adders attach a block, text or mark only when push actually stored the
 * event, and replay maps each kind back to the sink call it stands for.
 */
#include "event_store.h"

namespace revenge {

void EventStore::clear()
{
    events_.clear();
    chars_ = 0;
    dropped_ = 0;
    hasText_ = false;
}

void EventStore::push(Kind kind, int a, int b)
{
    // Past the limit what opens is dropped with what it holds and its end,
    // so that what is kept stays nested; notes' bounds are always kept.
    switch (kind) {
    case Kind::BeginBlock:
    case Kind::BeginTable:
    case Kind::BeginRow:
    case Kind::BeginCell:
        // An opening inside one already dropped is dropped too, even if room has come back, so
        // dropped_ is the depth of dropped openings.
        if (dropped_ > 0 || full()) {
            ++dropped_;
            return;
        }
        break;
    case Kind::EndBlock:
    case Kind::EndTable:
    case Kind::EndRow:
    case Kind::EndCell:
        // Only a dropped opening's end is swallowed; with dropped_ at zero an end is stored
        // without checking full(), so every kept opening still gets its end.
        if (dropped_ > 0) {
            --dropped_;
            return;
        }
        break;
    case Kind::LineBreak:
    case Kind::Tab:
    case Kind::NoteReference:
        if (dropped_ > 0 || full())
            return;
        break;
    default:
        break;
    }
    Event e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    events_.push_back(std::move(e));
    ++chars_;
}

void EventStore::beginBlock(const Doc::Block &block)
{
    const std::size_t before = events_.size();
    push(Kind::BeginBlock);
    // push may have dropped the event, and writing to back() then would overwrite an earlier one.
    if (events_.size() > before)
        events_.back().block = block;
}

void EventStore::text(const QString &text, const Doc::Style &style)
{
    // Checked before push so hasText_ turns true only for text that is actually kept.
    if (text.isEmpty() || dropped_ > 0 || full())
        return;
    hasText_ = true;
    push(Kind::Text);
    events_.back().text = text;
    events_.back().style = style;
    // push counted one, and the text's own length is added: a 3-character run costs 4.
    chars_ += text.size();
}

void EventStore::noteReference(const QString &mark)
{
    const std::size_t before = events_.size();
    push(Kind::NoteReference);
    if (events_.size() > before)
        events_.back().text = mark;
}

void EventStore::beginNote(const QString &mark)
{
    // BeginNote falls in push's default case, so it is always stored and back() is this event.
    push(Kind::BeginNote);
    events_.back().text = mark;
}

void EventStore::replay(DocumentSink &sink) const
{
    for (const Event &e : events_) {
        switch (e.kind) {
        case Kind::BeginPage: sink.beginPage(e.a); break;
        case Kind::EndPage: sink.endPage(e.a); break;
        case Kind::BeginBlock: sink.beginBlock(e.block); break;
        case Kind::EndBlock: sink.endBlock(); break;
        case Kind::Text: sink.text(e.text, e.style); break;
        case Kind::LineBreak: sink.lineBreak(); break;
        case Kind::Tab: sink.tab(); break;
        case Kind::BeginTable: sink.beginTable(Doc::Table{e.a != 0}); break;
        case Kind::EndTable: sink.endTable(); break;
        case Kind::BeginRow: sink.beginRow(); break;
        case Kind::EndRow: sink.endRow(); break;
        case Kind::BeginCell: sink.beginCell(e.a, e.b); break;
        case Kind::EndCell: sink.endCell(); break;
        case Kind::NoteReference: sink.noteReference(e.text); break;
        case Kind::BeginNotes: sink.beginNotes(); break;
        case Kind::EndNotes: sink.endNotes(); break;
        case Kind::BeginNote: sink.beginNote(e.text); break;
        case Kind::EndNote: sink.endNote(); break;
        }
    }
}

} // namespace revenge
