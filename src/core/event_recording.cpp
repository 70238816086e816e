/*
 * Records DocumentSink calls as a list of events and replays them, in the same order, into another
 * sink. push alone decides whether an event is kept; when it is, the caller fills in that last
 * event's payload. chars_ counts one for each kept event plus the length of each kept text. append
 * moves another recording's events in and empties it, and clear resets everything except the
 * limit.
 */
#include "event_recording.h"

void EventRecording::clear()
{
    events_.clear();
    chars_ = 0;
    dropped_ = 0;
    hasText_ = false;
    hasMark_ = false;
}

// dropped_ rises on each dropped Begin and falls on its End, so a kept End always matches a kept
// Begin. With limit 5 and chars_ at 5, BeginBlock is dropped (dropped_ 1), the text inside it is
// dropped, and EndBlock brings dropped_ back to 0. Page bounds, notes' bounds and notices fall to
// the default branch and are always kept.
bool EventRecording::push(Kind kind, int a, int b)
{
    // Past the limit what opens is dropped with what it holds and its end,
    // so that what is kept stays nested; pages' and notes' bounds are kept.
    switch (kind) {
    case Kind::BeginBlock:
    case Kind::BeginTable:
    case Kind::BeginRow:
    case Kind::BeginCell:
        if (dropped_ > 0 || full()) {
            ++dropped_;
            return false;
        }
        break;
    case Kind::EndBlock:
    case Kind::EndTable:
    case Kind::EndRow:
    case Kind::EndCell:
        if (dropped_ > 0) {
            --dropped_;
            return false;
        }
        break;
    case Kind::Text:
    case Kind::LineBreak:
    case Kind::Tab:
    case Kind::NoteReference:
        // Content is dropped past the limit or inside a dropped element, and is not counted.
        if (dropped_ > 0 || full())
            return false;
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
    return true;
}

void EventRecording::beginBlock(const Doc::Block &block)
{
    if (push(Kind::BeginBlock))
        events_.back().block = block;
}

void EventRecording::text(const QString &text, const Doc::Style &style)
{
    // Empty text is not recorded, so it never sets hasText_.
    if (text.isEmpty() || !push(Kind::Text))
        return;
    events_.back().text = text;
    events_.back().style = style;
    // The limit is checked before the length is added, so a long text is kept whole: with limit 10
    // and chars_ 9, a 50-character text leaves chars_ at 60.
    chars_ += text.size();
    hasText_ = true;
}

void EventRecording::noteReference(const QString &mark)
{
    if (!push(Kind::NoteReference))
        return;
    events_.back().text = mark;
    hasMark_ = true;
}

void EventRecording::beginNote(const QString &mark)
{
    if (push(Kind::BeginNote))
        events_.back().text = mark;
}

void EventRecording::notice(const QString &note)
{
    if (push(Kind::Notice))
        events_.back().text = note;
}

void EventRecording::append(EventRecording &&other)
{
    // An empty recording takes the other's vector whole instead of copying each event.
    if (events_.empty()) {
        events_ = std::move(other.events_);
    } else {
        events_.reserve(events_.size() + other.events_.size());
        for (Event &e : other.events_)
            events_.push_back(std::move(e));
    }
    // dropped_ is not merged, and the other recording is reset after its events are moved.
    chars_ += other.chars_;
    hasText_ = hasText_ || other.hasText_;
    hasMark_ = hasMark_ || other.hasMark_;
    other.clear();
}

void EventRecording::replay(DocumentSink &sink) const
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
        // The table's grid flag was stored in a as an int, so it is turned back into a bool here.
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
        case Kind::Notice: sink.notice(e.text); break;
        }
    }
}
