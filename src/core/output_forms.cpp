/*
 * Holds the table of output forms and the options their writers run with. The process-wide choices
 * live in relaxed atomics that setWriterOptions sets field by field. writerOptions() returns a
 * thread's own options when setThreadWriterOptions gave it some, else a snapshot of those atomics.
 * writerOptionArguments writes options as command-line arguments, giving only what differs from
 * the defaults, and takeWriterOptionArguments reads them back, removing what it takes from the
 * list. Writers are made by factories installed per form.
 */
#include "output_forms.h"
#include "thread_settings.h"

#include <algorithm>
#include <atomic>

#include <QDir>
#include <QFileInfo>

#include "ExtractionError.h"
#include "helper_FileIO.h"
#include "installed.h"

const std::vector<OutputForm> &outputForms()
{
    // Each form's Id is its bit in formMask, and this order is the order formsOfMask returns forms
    // in. Elements and Chunks share .jsonl and differ only by folder, which is how
    // outputFormOfPath tells them apart.
    static const std::vector<OutputForm> table = {
        {OutputForm::Id::Text, QStringLiteral("text"), QStringLiteral("Plain Text (txt)"), QStringLiteral(".txt"),
         QStringLiteral("txt")},
        {OutputForm::Id::Markdown, QStringLiteral("markdown"), QStringLiteral("Markdown (md)"), QStringLiteral(".md"),
         QStringLiteral("md")},
        {OutputForm::Id::Elements, QStringLiteral("elements"), QStringLiteral("Elements (jsonl)"),
         QStringLiteral(".jsonl"), QStringLiteral("jsonl")},
        {OutputForm::Id::Chunks, QStringLiteral("chunks"), QStringLiteral("Chunks (jsonl)"), QStringLiteral(".jsonl"),
         QStringLiteral("chunks")},
    };
    return table;
}

namespace {
// Relaxed loads and stores: each atomic is consistent on its own, but nothing orders one field
// against another.
std::atomic<int> currentForm{int(OutputForm::Id::Text)};
std::atomic<int> currentFurniture{int(WriterOptions::Furniture::FormDefault)};
std::atomic<bool> currentReflow{false};
std::atomic<bool> currentElementsMarkdown{false};
std::atomic<int> currentChunkSize{2000};
std::atomic<int> currentChunkOverlap{0};
std::atomic<bool> currentChunkHeadings{true};

// A whole number in [low, high], digits only.
std::optional<int> number(const QString &text, int low, int high)
{
    // At most nine digits keeps toInt within int range, and digits only rejects a sign or any
    // other character. For example "2000" gives 2000 when it lies within the bounds, while "-5",
    // "" or "1e3" give nullopt.
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return std::nullopt;
    const int n = text.toInt();
    if (n < low || n > high)
        return std::nullopt;
    return n;
}
std::atomic<bool> currentRawSheetValues{false};
std::atomic<bool> currentFrontMatter{false};
} // namespace

namespace {
// Options for this thread alone; while set, they take the place of the process-wide ones in
// writerOptions(), and nullopt clears them.
thread_local std::optional<WriterOptions> threadWriterOptions;
}

void setThreadWriterOptions(const std::optional<WriterOptions> &options)
{
    threadWriterOptions = options;
}

WriterOptions writerOptions()
{
    if (threadWriterOptions)
        return *threadWriterOptions;
    WriterOptions o;
    o.furniture = WriterOptions::Furniture(currentFurniture.load(std::memory_order_relaxed));
    o.reflow = currentReflow.load(std::memory_order_relaxed);
    o.elementsMarkdown = currentElementsMarkdown.load(std::memory_order_relaxed);
    o.chunkSize = currentChunkSize.load(std::memory_order_relaxed);
    o.chunkOverlap = currentChunkOverlap.load(std::memory_order_relaxed);
    o.chunkHeadings = currentChunkHeadings.load(std::memory_order_relaxed);
    o.rawSheetValues = currentRawSheetValues.load(std::memory_order_relaxed);
    o.frontMatter = currentFrontMatter.load(std::memory_order_relaxed);
    return o;
}

void setWriterOptions(const WriterOptions &options)
{
    // Stores every option except the output form, which has its own setter.
    currentFurniture.store(int(options.furniture), std::memory_order_relaxed);
    currentReflow.store(options.reflow, std::memory_order_relaxed);
    currentElementsMarkdown.store(options.elementsMarkdown, std::memory_order_relaxed);
    currentChunkSize.store(options.chunkSize, std::memory_order_relaxed);
    currentChunkOverlap.store(options.chunkOverlap, std::memory_order_relaxed);
    currentChunkHeadings.store(options.chunkHeadings, std::memory_order_relaxed);
    currentRawSheetValues.store(options.rawSheetValues, std::memory_order_relaxed);
    currentFrontMatter.store(options.frontMatter, std::memory_order_relaxed);
}

QStringList writerOptionArguments(const WriterOptions &options)
{
    QStringList arguments;
    if (options.reflow)
        arguments << QStringLiteral("--reflow");
    // Furniture is written only when it is not FormDefault, as drop or keep, the two values
    // takeWriterOptionArguments accepts.
    if (options.furniture != WriterOptions::Furniture::FormDefault)
        arguments << QStringLiteral("--headers-footers")
                  << (options.furniture == WriterOptions::Furniture::Drop ? QStringLiteral("drop") : QStringLiteral("keep"));
    // Chunk size and overlap are written only when they differ from a default-constructed
    // WriterOptions. For example chunkSize 500 with chunkHeadings false gives --chunk-size 500
    // --chunk-headings off, and default options give an empty list.
    const WriterOptions defaults;
    if (options.elementsMarkdown)
        arguments << QStringLiteral("--elements-text") << QStringLiteral("markdown");
    if (options.chunkSize != defaults.chunkSize)
        arguments << QStringLiteral("--chunk-size") << QString::number(options.chunkSize);
    if (options.chunkOverlap != defaults.chunkOverlap)
        arguments << QStringLiteral("--chunk-overlap") << QString::number(options.chunkOverlap);
    if (!options.chunkHeadings)
        arguments << QStringLiteral("--chunk-headings") << QStringLiteral("off");
    if (options.rawSheetValues)
        arguments << QStringLiteral("--sheet-values") << QStringLiteral("raw");
    if (options.frontMatter)
        arguments << QStringLiteral("--front-matter");
    return arguments;
}

// On nullopt, the flags and pairs read before the bad one have already been removed from
// arguments.
std::optional<WriterOptions> takeWriterOptionArguments(QStringList &arguments)
{
    WriterOptions options;
    // Every occurrence of a flag is removed, and its presence alone turns the option on.
    options.reflow = arguments.removeAll(QStringLiteral("--reflow")) > 0;
    options.frontMatter = arguments.removeAll(QStringLiteral("--front-matter")) > 0;
    const int at = arguments.indexOf(QStringLiteral("--headers-footers"));
    if (at >= 0) {
        // A name with no value after it, or a value other than drop or keep, rejects the whole
        // list; when the name is absent, furniture keeps its default.
        if (at + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments.at(at + 1);
        if (value != QLatin1String("drop") && value != QLatin1String("keep"))
            return std::nullopt;
        options.furniture = value == QLatin1String("drop") ? WriterOptions::Furniture::Drop : WriterOptions::Furniture::Keep;
        // The name and its value are erased, so that only arguments not read here stay in the
        // list.
        arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
    }
    // Each NAME VALUE pair taken out once it is read as valid.
    const auto take = [&arguments](const QString &name, QString *value) -> std::optional<bool> {
        // False when the name is absent, nullopt when it is last with no value, else true with
        // *value set; only the first occurrence is taken.
        const int i = arguments.indexOf(name);
        if (i < 0)
            return false;
        if (i + 1 >= arguments.size())
            return std::nullopt;
        *value = arguments.at(i + 1);
        arguments.erase(arguments.begin() + i, arguments.begin() + i + 2);
        return true;
    };
    QString value;
    std::optional<bool> got = take(QStringLiteral("--elements-text"), &value);
    if (!got || (*got && value != QLatin1String("markdown") && value != QLatin1String("plain")))
        return std::nullopt;
    // Both plain and an absent --elements-text leave elementsMarkdown false.
    options.elementsMarkdown = *got && value == QLatin1String("markdown");
    got = take(QStringLiteral("--chunk-size"), &value);
    if (!got)
        return std::nullopt;
    if (*got) {
        // Size must lie within kMinChunkSize to kMaxChunkSize, while overlap below may be anything
        // from 0 to kMaxChunkSize.
        const std::optional<int> n = number(value, kMinChunkSize, kMaxChunkSize);
        if (!n)
            return std::nullopt;
        options.chunkSize = *n;
    }
    got = take(QStringLiteral("--chunk-overlap"), &value);
    if (!got)
        return std::nullopt;
    if (*got) {
        const std::optional<int> n = number(value, 0, kMaxChunkSize);
        if (!n)
            return std::nullopt;
        options.chunkOverlap = *n;
    }
    got = take(QStringLiteral("--chunk-headings"), &value);
    if (!got || (*got && value != QLatin1String("on") && value != QLatin1String("off")))
        return std::nullopt;
    // Absent means on; when present, the value must be on or off.
    options.chunkHeadings = !*got || value == QLatin1String("on");
    const int sheetValues = arguments.indexOf(QStringLiteral("--sheet-values"));
    if (sheetValues >= 0) {
        // Only raw is accepted as the value; anything else, or no value, rejects the list.
        if (sheetValues + 1 >= arguments.size() || arguments.at(sheetValues + 1) != QLatin1String("raw"))
            return std::nullopt;
        options.rawSheetValues = true;
        arguments.erase(arguments.begin() + sheetValues, arguments.begin() + sheetValues + 2);
    }
    return options;
}

OutputForm::Id currentOutputForm()
{
    return OutputForm::Id(currentForm.load(std::memory_order_relaxed));
}

void setCurrentOutputForm(OutputForm::Id form)
{
    currentForm.store(int(form), std::memory_order_relaxed);
}

const OutputForm *outputFormOfKey(const QString &key)
{
    for (const OutputForm &f : outputForms()) {
        if (f.key == key)
            return &f;
    }
    return nullptr;
}

quint8 formMask(const Forms &forms)
{
    quint8 mask = 0;
    // Duplicates set the same bit, so the mask keeps neither order nor repetition.
    for (const OutputForm::Id form : forms)
        mask |= quint8(1u << int(form));
    return mask;
}

size_t formIndex(const Forms &forms, OutputForm::Id form)
{
    // Returns forms.size() when form is not among them.
    return size_t(std::find(forms.begin(), forms.end(), form) - forms.begin());
}

std::optional<Forms> formsOfMask(quint8 mask)
{
    Forms forms;
    quint8 known = 0;
    for (const OutputForm &f : outputForms()) {
        known |= quint8(1u << int(f.id));
        if (mask & (1u << int(f.id)))
            forms.push_back(f.id);
    }
    // An empty mask, or any bit with no form in the table, gives nullopt.
    if (forms.empty() || (mask & ~known))
        return std::nullopt;
    return forms;
}

const OutputForm &outputForm(OutputForm::Id id)
{
    for (const OutputForm &f : outputForms()) {
        if (f.id == id)
            return f;
    }
    Q_UNREACHABLE();
}

const OutputForm *outputFormOfPath(const QString &path)
{
    const QString extension = pathExtension(path);
    // The folder is the name of the path's parent after separators are normalised and . and ..
    // resolved: chunks/a.jsonl matches Chunks and elements/a.jsonl matches nothing, whatever its
    // extension.
    const QString folder = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).dir().dirName();
    for (const OutputForm &f : outputForms()) {
        if (extension == f.extension && folder == f.folder)
            return &f;
    }
    return nullptr;
}

namespace {

Installed<OutputForm::Id, Writers::Factory> &installedWriters()
{
    // A function-local static, built on first use, so it exists whenever install is first called,
    // whatever the order of static initialisation.
    static Installed<OutputForm::Id, Writers::Factory> writers;
    return writers;
}

} // namespace

void Writers::install(OutputForm::Id form, Factory make)
{
    installedWriters().set(form, make);
}

std::unique_ptr<DocumentWriter> Writers::make(OutputForm::Id form, Format::Layout layout, Pieces pieces)
{
    const Factory make = installedWriters().get(form);
    // An uninstalled form gives an empty factory, and that becomes an ExtractionError naming the
    // form.
    if (!make)
        throw ExtractionError(QStringLiteral("no writer of %1 in this program").arg(outputForm(form).name));
    return make(layout, std::move(pieces));
}
