#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "document_sink.h"
#include "formats.h"

// The forms a document's text is written in, one entry each in
// output_forms.cpp: where the file goes (FOLDER/<folder>/STEM<extension>
// beside the document), what the window's menu and the converter call it,
// and which writer makes its bytes (src/writers/). Each form has a folder of
// its own, so that a document's outputs in several forms never meet, and
// --update keeps its record of each form in that folder.
struct OutputForm {
    enum class Id { Text, Markdown, Elements, Chunks };

    Id id;
    QString key;       // "text": the converter's name for it
    QString name;      // "Plain Text (txt)": for people
    QString extension; // ".txt"
    QString folder;    // "txt"
};

// The form this program's documents are read into where a caller names
// none (extractDocumentText, --stdout), for the whole process. Text until set.
OutputForm::Id currentOutputForm();
void setCurrentOutputForm(OutputForm::Id form);

// The forms one reading of a document is written in, no form twice; a
// document's outputs (and the converter's lines) follow their order. A
// reader's events go to a writer of each.
using Forms = std::vector<OutputForm::Id>;

// forms as one byte, a bit (1 << id) each, as the helper's requests carry
// them; and back, or nothing for a byte naming no form or an unknown one.
quint8 formMask(const Forms &forms);
std::optional<Forms> formsOfMask(quint8 mask);
// Where form stands in forms; forms.size() when it is not there.
size_t formIndex(const Forms &forms, OutputForm::Id form);

// How the writers treat what a page repeats and the lines of a paragraph,
// for the whole process as the form is: a helper is started with them.
struct WriterOptions {
    enum class Furniture { FormDefault, Keep, Drop };
    // A page's furniture (its number at the top or foot): kept in text,
    // left out of Markdown, unless chosen.
    Furniture furniture = Furniture::FormDefault;
    // The lines of a paragraph on one line (Markdown's always are).
    bool reflow = false;
    // The elements' and chunks' text with its runs' emphasis in Markdown
    // (--elements-text markdown) rather than plain.
    bool elementsMarkdown = false;
    // The chunks form: a chunk's most characters, how many of the last
    // ones' whole sentences the next chunk repeats, and whether its text
    // begins with its headings.
    int chunkSize = 2000;
    int chunkOverlap = 0;
    bool chunkHeadings = true;
    // A sheet's numbers as stored (the shortest text of the double, dates in
    // ISO 8601) rather than as their number formats show them; the readers
    // of sheets follow it.
    bool rawSheetValues = false;
    // The Markdown form begins with a YAML block of what the document is
    // (DocumentInfo::frontMatter).
    bool frontMatter = false;

    bool dropsFurniture(OutputForm::Id form) const
    {
        return furniture == Furniture::Drop || (furniture == Furniture::FormDefault && form != OutputForm::Id::Text);
    }
    bool operator==(const WriterOptions &o) const
    {
        return furniture == o.furniture && reflow == o.reflow && elementsMarkdown == o.elementsMarkdown
            && chunkSize == o.chunkSize && chunkOverlap == o.chunkOverlap && chunkHeadings == o.chunkHeadings
            && rawSheetValues == o.rawSheetValues && frontMatter == o.frontMatter;
    }
    bool operator!=(const WriterOptions &o) const { return !(*this == o); }
};
WriterOptions writerOptions();
void setWriterOptions(const WriterOptions &options);
// The chunks' limits accepted: a chunk of at least this many characters.
constexpr int kMinChunkSize = 50;
constexpr int kMaxChunkSize = 1 << 24;

// A helper's arguments for them ("--reflow", "--headers-footers drop",
// "--sheet-values raw"; none
// for the defaults), and the options arguments name, taken out of them;
// empty when they are not valid.
QStringList writerOptionArguments(const WriterOptions &options);
std::optional<WriterOptions> takeWriterOptionArguments(QStringList &arguments);

// The form of that key ("markdown"), or null.
const OutputForm *outputFormOfKey(const QString &key);

// Every form, in the order the menu lists them.
const std::vector<OutputForm> &outputForms();

// The form of that id.
const OutputForm &outputForm(OutputForm::Id id);

// The form whose output path looks like path (a file STEM<extension> in a
// folder <folder>, exactly), or null: the window's folder scan leaves such a
// file out when a document in the folder above writes it.
const OutputForm *outputFormOfPath(const QString &path);

// The writers of the forms, each installed by the writers' library
// (src/writers/, installWriters()) in the programs that read documents, so
// that core names no writer.
namespace Writers {

using Pieces = std::function<void(const QString &piece)>;
using Factory = std::unique_ptr<DocumentWriter> (*)(Format::Layout layout, Pieces pieces);

// Set once, before any thread reads.
void install(OutputForm::Id form, Factory make);

// A writer of form for a document of that layout, handing its bytes to
// pieces. Throws ExtractionError when this program has none.
std::unique_ptr<DocumentWriter> make(OutputForm::Id form, Format::Layout layout, Pieces pieces);

} // namespace Writers
