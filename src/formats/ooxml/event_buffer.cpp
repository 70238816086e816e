#include "event_buffer.h"

namespace ooxml {

void EventBuffer::beginBlock(const Doc::Block &block)
{
    push(Kind::BeginBlock);
    events_.back().block = block;
}

void EventBuffer::text(const QString &text, const Doc::Style &style)
{
    push(Kind::Text);
    events_.back().text = text;
    events_.back().style = style;
}

void EventBuffer::noteReference(const QString &mark)
{
    push(Kind::NoteReference);
    events_.back().text = mark;
}

void EventBuffer::beginNote(const QString &mark)
{
    push(Kind::BeginNote);
    events_.back().text = mark;
}

void EventBuffer::notice(const QString &note)
{
    push(Kind::Notice);
    events_.back().text = note;
}

void EventBuffer::append(EventBuffer &&other)
{
    if (events_.empty()) {
        events_ = std::move(other.events_);
    } else {
        events_.reserve(events_.size() + other.events_.size());
        for (Event &e : other.events_)
            events_.push_back(std::move(e));
    }
    other.events_.clear();
}

void EventBuffer::replay(DocumentSink &sink) const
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
        case Kind::Notice: sink.notice(e.text); break;
        }
    }
}

void giveText(DocumentSink &sink, const QString &text, const Doc::Style &style)
{
    int from = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            continue;
        if (i > from)
            sink.text(text.mid(from, i - from), style);
        if (c == QLatin1Char('\n'))
            sink.lineBreak();
        else if (c == QLatin1Char('\t'))
            sink.tab();
        from = i + 1;
    }
    if (from < text.size())
        sink.text(from == 0 ? text : text.mid(from), style);
}

} // namespace ooxml
