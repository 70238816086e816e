/*
 * StoryReader's handlers for note references and marks, complex fields with form-field values, and
 * SmartArt diagrams and charts anchored in the text. A note reference writes an index placeholder
 * into the current text and records a NoteReference with its section and ordinal, for the
 * converter to format later. A note mark writes the mark already computed for the note's id.
 * fieldChar keeps a stack of open fields and a count of fields in their instruction part.
 * Form-field elements fill form_ between a field's begin and endFieldChar, which sets the value
 * the field shows. Diagrams and charts reached through a matching relationship add their lines to
 * the story's lines.
 */
#include "story_reader.h"

// Fields (form fields' values), note references and marks, and SmartArt
// diagrams anchored in the text.
#include "smartart.h"
#include "chart_part.h"
#include "word_xml.h"

namespace docx {

using namespace package;
using namespace ooxml;

void StoryReader::noteReference(const QXmlStreamReader &xml, bool endnote)
{
    // A custom mark is the text that follows; it takes no number.
    if (onOffAttribute(xml, QLatin1String("customMarkFollows")))
        return;
    // With no target text, no reference is recorded and no ordinal is used.
    QString *text = target();
    if (!text)
        return;
    NoteReference ref;
    ref.endnote = endnote;
    ref.id = wordAttribute(xml.attributes(), QLatin1String("id")).toString();
    ref.section = paragraphs_.back().section;
    // Footnotes and endnotes count separately. The index is the reference's position in
    // document.references, so the third reference writes placeholder, "2", placeholder.
    ref.ordinal = endnote ? ++document_.endnotes : ++document_.footnotes;
    *text += kMarkPlaceholder + QString::number(document_.references.size()) + kMarkPlaceholder;
    document_.references.push_back(std::move(ref));
}

void StoryReader::noteMark(bool endnote)
{
    const std::map<QString, QString> &marks = endnote ? document_.endnoteMarks : document_.footnoteMarks;
    // The mark maps hold only ids that a body reference used, so any other note gets no mark.
    const auto mark = marks.find(noteId_);
    QString *text = target();
    if (!text || mark == marks.end())
        return;
    *text += QChar(Marker::NoteOn) + mark->second + QChar(Marker::NoteOff);
    paragraphs_.back().markEnd = text->size();
}

bool StoryReader::onOffAttribute(const QXmlStreamReader &xml, QLatin1String name)
{
    // An absent attribute reads as false; a present one goes through onOff.
    const QStringRef value = wordAttribute(xml.attributes(), name);
    return !value.isNull() && onOff(value);
}

StoryReader::Kind StoryReader::fieldChar(const QXmlStreamReader &xml)
{
    // Each begin adds one to fieldsInInstruction_, and exactly one later step takes it away again.
    // For a field that shows no value, the separate step does it. For a field that shows a value,
    // or one never separated, the end step does it.
    const QStringRef type = wordAttribute(xml.attributes(), QLatin1String("fldCharType"));
    if (type == QLatin1String("begin")) {
        fields_.emplace_back();
        ++fieldsInInstruction_;
        inFieldChar_ = true;
        form_ = FormField();
        return Kind::FieldChar;
    }
    // Only the first separate of a field counts.
    if (type == QLatin1String("separate") && !fields_.empty() && !fields_.back().separated) {
        fields_.back().separated = true;
        if (!fields_.back().showsValue)
            --fieldsInInstruction_;
    } else if (type == QLatin1String("end") && !fields_.empty()) {
        const Field field = std::move(fields_.back());
        fields_.pop_back();
        if (!field.separated || field.showsValue)
            --fieldsInInstruction_;
        // A form field's value is appended only when its field ends.
        if (field.showsValue)
            append(field.value);
    }
    // Only a begin returns FieldChar.
    return Kind::Other;
}

void StoryReader::formFieldElement(const QXmlStreamReader &xml, const QStringRef &ns, const QStringRef &name)
{
    // Elements outside the Word namespace are ignored.
    if (!isWordNs(ns))
        return;
    const QStringRef value = valueOf(xml);
    if (name == QLatin1String("checkBox"))
        form_.type = FormField::Type::CheckBox;
    else if (name == QLatin1String("ddList"))
        form_.type = FormField::Type::DropDown;
    else if (name == QLatin1String("checked"))
        form_.checked = onOff(value);
    else if (name == QLatin1String("default"))
        form_.defaultValue = intValue(value);
    else if (name == QLatin1String("result"))
        form_.result = intValue(value);
    else if (name == QLatin1String("listEntry"))
        form_.entries << value.toString();
}

void StoryReader::endFieldChar()
{
    inFieldChar_ = false;
    if (fields_.empty())
        return;
    Field &field = fields_.back();
    switch (form_.type) {
    case FormField::Type::CheckBox: {
        // An explicit w:checked wins; otherwise a nonzero w:default checks the box. Checked gives
        // U+2612 and unchecked gives U+2610.
        const bool checked = form_.checked.value_or(form_.defaultValue.value_or(0) != 0);
        field.showsValue = true;
        field.value = checked ? QString(QChar(0x2612)) : QString(QChar(0x2610));
        break;
    }
    case FormField::Type::DropDown: {
        field.showsValue = true;
        const int count = form_.entries.size();
        // The first of result, default and 0 that indexes an entry is chosen. With no entries the
        // field shows an empty value.
        for (const std::optional<int> &i : {form_.result, form_.defaultValue, std::optional<int>(0)}) {
            if (i && *i >= 0 && *i < count) {
                field.value = form_.entries.at(*i);
                break;
            }
        }
        break;
    }
    case FormField::Type::None:
        break;
    }
}

void StoryReader::diagram(const QXmlStreamReader &xml)
{
    // Held while `id` points into it (a loop over the temporary would
    // detach a copy and free it under the reference).
    const QXmlStreamAttributes attributes = xml.attributes();
    QStringRef id;
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("dm"))
            id = a.value();
    }
    // Nothing is added during the sections-only scan or in hidden text.
    if (id.isEmpty() || !textVisible() || document_.sectionsOnly)
        return;
    for (const Relationship &r : relationships_) {
        if (r.id != id || r.external)
            continue;
        // Each diagram once: a part named by many drawings must not
        // multiply the text.
        if (!document_.diagramsRead.insert(r.target).second)
            return;
        std::list<Line> &into = lines();
        for (QString &text : readDiagram(document_.package, r.target)) {
            Line line;
            line.text = std::move(text);
            into.push_back(std::move(line));
        }
        // Inside an open paragraph the lines stay in the list; outside one, they are flushed here.
        if (paragraphs_.empty())
            flush();
        return;
    }
}

namespace {

// A chart's events as the story's lines: its title a paragraph, its data a
// grid of one paragraph a cell.
class ChartLines : public DocumentSink {
public:
    // Appends to the story's list by reference, so the list must outlive this object.
    explicit ChartLines(std::list<Line> &into) : into_(into) {}
    void beginPage(int) override {}
    void endPage(int) override {}
    // Each block starts a fresh line, and endBlock moves that line into the list.
    void beginBlock(const Doc::Block &) override { line_ = Line(); }
    void endBlock() override { into_.push_back(std::move(line_)); }
    void text(const QString &text, const Doc::Style & = Doc::Style()) override { line_.text += text; }
    // A line break inside a chart paragraph reads as one space.
    void lineBreak() override { line_.text += QLatin1Char(' '); }
    void tab() override { line_.text += QLatin1Char('\t'); }
    void beginTable(const Doc::Table &table) override
    {
        Line l;
        l.kind = Line::Kind::TableBegin;
        l.grid = table.grid;
        into_.push_back(std::move(l));
    }
    void endTable() override { structure(Line::Kind::TableEnd); }
    void beginRow() override { structure(Line::Kind::RowBegin); }
    void endRow() override { structure(Line::Kind::RowEnd); }
    void beginCell(int, int) override { structure(Line::Kind::CellBegin); }
    void endCell() override { structure(Line::Kind::CellEnd); }
    // Pages, notes and notices from the chart are dropped.
    void noteReference(const QString &) override {}
    void beginNotes() override {}
    void endNotes() override {}
    void beginNote(const QString &) override {}
    void endNote() override {}
    void notice(const QString &) override {}

private:
    void structure(Line::Kind kind)
    {
        Line l;
        l.kind = kind;
        into_.push_back(std::move(l));
    }
    std::list<Line> &into_;
    Line line_;
};

} // namespace

void StoryReader::chart(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    QStringRef id;
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1String("id"))
            id = a.value();
    }
    // Like diagram, this skips the sections-only scan and hidden text. Charts are not deduplicated
    // by target.
    if (id.isEmpty() || !textVisible() || document_.sectionsOnly)
        return;
    for (const Relationship &r : relationships_) {
        if (r.id != id || r.external)
            continue;
        // The chart after the paragraph it is anchored in; its title a
        // paragraph, not a heading of the document's outline.
        ChartLines lines(this->lines());
        // The first relationship with this id that is not external is read, and the rest are not
        // searched.
        readChart(document_.package, r.target, lines, 0);
        if (paragraphs_.empty())
            flush();
        return;
    }
}

} // namespace docx
