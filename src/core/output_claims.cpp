/*
 * Decides from names alone which document of a run may write each output file. Paths are made
 * absolute and cleaned, and case-folded where the system ignores case. claim() first looks for any
 * output held by another document and returns that document's path as given. Only when none
 * clashes does it record every output, so a refused document claims nothing.
 */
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

std::optional<QString> OutputClaims::claim(const QString &path, const FormOutputs &outputs)
{
    const QString document = comparable(path, ignoreCase_);
    for (const FormOutput &output : outputs) {
        const auto owner = writers_.constFind(comparable(output.where.path(), ignoreCase_));
        // Owners are compared in their comparable form, so a.pdf and ./a.pdf count as one
        // document.
        if (owner != writers_.constEnd() && owner->first != document)
            return owner->second;
    }
    // The same document listed twice is no clash: it writes the same text.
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
