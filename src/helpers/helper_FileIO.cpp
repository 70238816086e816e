/*
 * Splits paths with the separator rules passed in, not the host's, so that every system's
 * behaviour can be checked anywhere. pathFileName, pathExtension and pathStem all build on the
 * last separator and on the extension's dot in the file name.
 */
#include "helper_FileIO.h"

namespace {

// Returns -1 when there is no separator, so that pathFileName's +1 keeps the whole path as the
// name.
int lastSeparator(const QString &path, const PathRules &rules)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        if (rules.isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

// Index of the extension's dot in name, or -1.
int extensionDot(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 (".pdf") marks a hidden name, not an extension.
    if (dot <= 0)
        return -1;
    // Any non-dot character before the last dot makes it an extension; "..pdf" has only dots
    // before index 2, so it gets -1.
    for (int i = 0; i < dot; ++i) {
        if (name.at(i) != QLatin1Char('.'))
            return dot;
    }
    return -1;
}

} // namespace

QString pathFileName(const QString &path, const PathRules &rules)
{
    return path.mid(lastSeparator(path, rules) + 1);
}

QString pathFolder(const QString &path, const PathRules &rules)
{
    const int sep = lastSeparator(path, rules);
    if (sep < 0)
        return QString();
    int end = sep;
    // "a//b" -> "a", but "/b" -> "/"
    while (end > 0 && rules.isSeparator(path.at(end - 1)))
        --end;
    // Only separators came before the name ("/b" has sep 0, end 0), so the root "/" is returned
    // rather than an empty folder.
    if (end == 0)
        return path.left(1);
    return path.left(end);
}

QString pathExtension(const QString &path, const PathRules &rules)
{
    const QString name = pathFileName(path, rules);
    const int dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot);
}

QString pathStem(const QString &path, const PathRules &rules)
{
    const QString name = pathFileName(path, rules);
    const int dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString pathDisplayName(const QString &path, const PathRules &rules)
{
    // Trailing separators are cut first: "C:/docs/" becomes "C:/docs", whose name is "docs".
    int end = path.size();
    while (end > 0 && rules.isSeparator(path.at(end - 1)))
        --end;
    const QString trimmed = path.left(end);
    const QString name = pathFileName(trimmed, rules);
    // A Windows drive ("C:") is a root, not a name.
    if (rules.backslashSeparates && name.size() == 2 && name.at(1) == QLatin1Char(':')
        && lastSeparator(trimmed, rules) < 0)
        return QString();
    return name;
}
