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
    static const std::vector<OutputForm> table = {
        {OutputForm::Id::Text, QStringLiteral("text"), QStringLiteral("Plain Text (txt)"), QStringLiteral(".txt"),
         QStringLiteral("txt")},
        {OutputForm::Id::Markdown, QStringLiteral("markdown"), QStringLiteral("Markdown (md)"), QStringLiteral(".md"),
         QStringLiteral("md")},
    };
    return table;
}

namespace {
std::atomic<int> currentForm{int(OutputForm::Id::Text)};
std::atomic<int> currentFurniture{int(WriterOptions::Furniture::FormDefault)};
std::atomic<bool> currentReflow{false};
} // namespace

namespace {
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
    return o;
}

void setWriterOptions(const WriterOptions &options)
{
    currentFurniture.store(int(options.furniture), std::memory_order_relaxed);
    currentReflow.store(options.reflow, std::memory_order_relaxed);
}

QStringList writerOptionArguments(const WriterOptions &options)
{
    QStringList arguments;
    if (options.reflow)
        arguments << QStringLiteral("--reflow");
    if (options.furniture != WriterOptions::Furniture::FormDefault)
        arguments << QStringLiteral("--headers-footers")
                  << (options.furniture == WriterOptions::Furniture::Drop ? QStringLiteral("drop") : QStringLiteral("keep"));
    return arguments;
}

std::optional<WriterOptions> takeWriterOptionArguments(QStringList &arguments)
{
    WriterOptions options;
    options.reflow = arguments.removeAll(QStringLiteral("--reflow")) > 0;
    const int at = arguments.indexOf(QStringLiteral("--headers-footers"));
    if (at >= 0) {
        if (at + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments.at(at + 1);
        if (value != QLatin1String("drop") && value != QLatin1String("keep"))
            return std::nullopt;
        options.furniture = value == QLatin1String("drop") ? WriterOptions::Furniture::Drop : WriterOptions::Furniture::Keep;
        arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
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
    for (const OutputForm::Id form : forms)
        mask |= quint8(1u << int(form));
    return mask;
}

size_t formIndex(const Forms &forms, OutputForm::Id form)
{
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
    if (!make)
        throw ExtractionError(QStringLiteral("no writer of %1 in this program").arg(outputForm(form).name));
    return make(layout, std::move(pieces));
}
