/*
 * Records the calls a DocumentSink would get as Event values, in order, so that replay can later
 * give them to another sink exactly as made. Callers either drop the recording with clear or
 * replay it once its place is known. shows_ is set only by non-empty text and by note references,
 * and clear resets it along with the events.
 */
#include "odf_events.h"

namespace odf {

// Each recorder appends a bare event here, then fills its own field through events_.back().
void EventBuffer::add(Type type, int a, int b)
{
    Event e{type, a, b, QString(), Doc::Style(), Doc::Block()};
    events_.push_back(std::move(e));
}

void EventBuffer::beginBlock(const Doc::Block &block)
{
    add(Type::BeginBlock);
    events_.back().block = block;
}

void EventBuffer::text(const QString &text, const Doc::Style &style)
{
    // Empty text records nothing, so it can never mark a buffer as showing something.
    if (text.isEmpty())
        return;
    add(Type::Text);
    events_.back().text = text;
    events_.back().style = style;
    shows_ = true;
}

void EventBuffer::noteReference(const QString &mark)
{
    add(Type::NoteReference);
    events_.back().text = mark;
    shows_ = true;
}

void EventBuffer::beginNote(const QString &mark)
{
    add(Type::BeginNote);
    events_.back().text = mark;
}

void EventBuffer::notice(const QString &note)
{
    add(Type::Notice);
    events_.back().text = note;
}

void EventBuffer::clear()
{
    events_.clear();
    shows_ = false;
}

void EventBuffer::replay(DocumentSink &sink) const
{
    for (const Event &e : events_) {
        switch (e.type) {
        case Type::BeginPage: sink.beginPage(e.a); break;
        case Type::EndPage: sink.endPage(e.a); break;
        case Type::BeginBlock: sink.beginBlock(e.block); break;
        case Type::EndBlock: sink.endBlock(); break;
        case Type::Text: sink.text(e.text, e.style); break;
        case Type::LineBreak: sink.lineBreak(); break;
        case Type::Tab: sink.tab(); break;
        // The table's flag was recorded in a as nonzero, and is turned back into a bool here.
        case Type::BeginTable: sink.beginTable(Doc::Table{e.a != 0}); break;
        case Type::EndTable: sink.endTable(); break;
        case Type::BeginRow: sink.beginRow(); break;
        case Type::EndRow: sink.endRow(); break;
        case Type::BeginCell: sink.beginCell(e.a, e.b); break;
        case Type::EndCell: sink.endCell(); break;
        case Type::NoteReference: sink.noteReference(e.text); break;
        case Type::BeginNotes: sink.beginNotes(); break;
        case Type::EndNotes: sink.endNotes(); break;
        case Type::BeginNote: sink.beginNote(e.text); break;
        case Type::EndNote: sink.endNote(); break;
        // Notices are recorded, but they do not set shows_.
        case Type::Notice: sink.notice(e.text); break;
        }
    }
}

} // namespace odf
