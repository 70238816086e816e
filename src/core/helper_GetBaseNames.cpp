/*
 * Decides where the application finds its resources and data: an installed layout when a data
 * folder holding help.pdf is found, otherwise the source folder. runningFacts gathers the
 * platform, executable folder, build-time folders and a file test; decideBaseLayout asks
 * installedDataDir for the candidate folder; GetBaseNames keeps the chosen folders and joins
 * relative paths onto them with the platform's separator.
 */
#include "helper_GetBaseNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "helper_FileIO.h"

namespace {

QChar separatorOf(BaseOs os) { return os == BaseOs::Windows ? QLatin1Char('\\') : QLatin1Char('/'); }

PathRules rulesOf(BaseOs os) { return os == BaseOs::Windows ? PathRules::windows() : PathRules::posix(); }

// Counts the non-empty '/' parts, so "bin" gives 1 and "local/bin" gives 2: the levels to climb
// from the executable's folder to the prefix.
int componentCount(const QString &relative)
{
    return relative.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
}

} // namespace

QString installedDataDir(const BaseFacts &facts)
{
    const PathRules rules = rulesOf(facts.os);
    const QChar sep = separatorOf(facts.os);
    switch (facts.os) {
    case BaseOs::Windows:
        return facts.exePath;
    case BaseOs::MacOS:
        // X.app/Contents/MacOS -> X.app/Contents/Resources
        return pathJoin(GetBaseNames::get_uppath(facts.exePath, 1, sep), QStringLiteral("Resources"),
                        rules);
    case BaseOs::Linux:
    case BaseOs::OtherUnix:
        break;
    }
    // On Linux and other Unix systems, an absolute data folder is used as it is.
    if (QDir::isAbsolutePath(facts.installDataDir))
        return facts.installDataDir;
    if (QDir::isAbsolutePath(facts.installBinDir) || facts.exePath.isEmpty())
        return QString(); // the prefix cannot be told from the executable's folder
    // Example: exePath "/opt/app/bin" and installBinDir "bin" give prefix "/opt/app"; with
    // installDataDir "share/app" the result is "/opt/app/share/app".
    QString prefix = GetBaseNames::get_uppath(facts.exePath, componentCount(facts.installBinDir), sep);
    // exePath "/bin" splits into "" and "bin", so climbing one level leaves "".
    if (prefix.isEmpty() && facts.exePath.startsWith(sep))
        prefix = sep; // installed with the root folder as prefix
    if (prefix.isEmpty())
        return QString();
    return pathJoin(prefix, facts.installDataDir, rules);
}

BaseLayout decideBaseLayout(const BaseFacts &facts, const QString &res_path)
{
    const PathRules rules = rulesOf(facts.os);
    BaseLayout layout;
    const QString data = installedDataDir(facts);
    // With no fileExists test set, the source layout is chosen.
    if (!data.isEmpty() && facts.fileExists
        && facts.fileExists(pathJoin(data, QStringLiteral("help.pdf"), rules))) {
        layout.installed = true;
        layout.source_path = data;
        layout.resource_base_path = data;
        // On macOS three levels up from X.app/Contents/MacOS is the folder holding X.app:
        // "/Apps/X.app/Contents/MacOS" gives "/Apps".
        layout.application_base_path = facts.os == BaseOs::MacOS
            ? GetBaseNames::get_uppath(facts.exePath, 3, separatorOf(facts.os))
            : facts.exePath;
        return layout;
    }
    layout.source_path = facts.sourceDir;
    layout.resource_base_path = pathJoin(facts.sourceDir, res_path, rules);
    layout.application_base_path = facts.sourceDir;
    return layout;
}

GetBaseNames::GetBaseNames(const QString &res_path) : GetBaseNames(runningFacts(), res_path) {}

GetBaseNames::GetBaseNames(const BaseFacts &facts, const QString &res_path)
    : exe_path(facts.exePath), separator(separatorOf(facts.os))
{
    const BaseLayout layout = decideBaseLayout(facts, res_path);
    installed = layout.installed;
    source_path = layout.source_path;
    resource_base_path = layout.resource_base_path;
    application_base_path = layout.application_base_path;
}

QString GetBaseNames::resource_path(const QString &relative_path) const
{
    // Backslash counts as a separator only when the stored separator is a backslash.
    return pathJoin(resource_base_path, relative_path, {separator == QLatin1Char('\\'), separator});
}

QString GetBaseNames::application_path(const QString &relative_path) const
{
    return pathJoin(application_base_path, relative_path, {separator == QLatin1Char('\\'), separator});
}

// A trailing separator counts as an empty component, so "/a/b/" one level up is "/a/b"; a level at
// or above the component count gives "".
QString GetBaseNames::get_uppath(const QString &path, int level, QChar separator)
{
    if (level <= 0)
        return path;
    QStringList parts = path.split(separator);
    if (level >= parts.size())
        return QString();
    parts.erase(parts.end() - level, parts.end());
    return parts.join(separator);
}

QChar GetBaseNames::nativeSeparator() { return QDir::separator(); }

BaseFacts GetBaseNames::runningFacts()
{
    BaseFacts facts;
#if defined(Q_OS_WIN)
    facts.os = BaseOs::Windows;
#elif defined(Q_OS_MACOS)
    facts.os = BaseOs::MacOS;
#elif defined(Q_OS_LINUX)
    facts.os = BaseOs::Linux;
#else
    facts.os = BaseOs::OtherUnix;
#endif
    // Native separators are needed because the layout splits this path with the operating system's
    // separator.
    facts.exePath = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    facts.sourceDir = QDir::toNativeSeparators(QStringLiteral(QUODEX_SOURCE_DIR));
    facts.installBinDir = QStringLiteral(QUODEX_INSTALL_BINDIR);
    facts.installDataDir = QStringLiteral(QUODEX_INSTALL_DATADIR);
    facts.fileExists = [](const QString &path) { return QFileInfo(path).isFile(); };
    return facts;
}
