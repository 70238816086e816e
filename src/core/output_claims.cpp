#include "output_claims.h"

#include <atomic>

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "helper_FileIO.h"

namespace {
std::atomic<bool> keepingExtension{false};

QString comparable(const QString &path, bool ignoreCase)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return ignoreCase ? clean.toCaseFolded() : clean;
}
} // namespace

bool keepExtension() { return keepingExtension.load(std::memory_order_relaxed); }

void setKeepExtension(bool keep) { keepingExtension.store(keep, std::memory_order_relaxed); }

bool fileNamesIgnoreCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

std::vector<int> earlierWriters(const QStringList &paths, const std::vector<FormOutputs> &outputs, bool ignoreCase)
{
    std::vector<int> earlier(size_t(paths.size()), -1);
    QHash<QString, int> writerOf; // output file -> the document that writes it
    for (int i = 0; i < paths.size(); ++i) {
        const QString document = comparable(paths.at(i), ignoreCase);
        const FormOutputs &mine = size_t(i) < outputs.size() ? outputs[size_t(i)] : FormOutputs();
        for (const FormOutput &output : mine) {
            const auto owner = writerOf.constFind(comparable(output.where.path(), ignoreCase));
            if (owner != writerOf.constEnd() && comparable(paths.at(*owner), ignoreCase) != document) {
                earlier[size_t(i)] = *owner;
                break;
            }
        }
        // A document that may not write claims nothing: only the first one
        // of a name keeps it.
        if (earlier[size_t(i)] >= 0)
            continue;
        for (const FormOutput &output : mine)
            writerOf.insert(comparable(output.where.path(), ignoreCase), i);
    }
    return earlier;
}

std::optional<QString> OutputClaims::claim(const QString &path, const FormOutputs &outputs)
{
    const QString document = comparable(path, ignoreCase_);
    for (const FormOutput &output : outputs) {
        const auto owner = writers_.constFind(comparable(output.where.path(), ignoreCase_));
        if (owner != writers_.constEnd() && owner->first != document)
            return owner->second;
    }
    for (const FormOutput &output : outputs)
        writers_.insert(comparable(output.where.path(), ignoreCase_), {document, path});
    return std::nullopt;
}

QString writtenByEarlierReason(const OutputLocation &where, const QString &otherPath)
{
    QStringList below = where.folders;
    below << where.fileName;
    return QStringLiteral("%1 is written from %2 in this run").arg(below.join(QLatin1Char('/')), pathFileName(otherPath));
}
