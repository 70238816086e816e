#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// How one operating system splits paths: on Windows both '/' and '\\' separate
// components and '\\' joins them; elsewhere only '/'. Every path rule takes the
// rules as an argument so that each system's behaviour can be tested anywhere.
struct PathRules {
    bool backslashSeparates = false;
    QChar joinSeparator = QLatin1Char('/');

    static PathRules posix() { return {false, QLatin1Char('/')}; }
    static PathRules windows() { return {true, QLatin1Char('\\')}; }
    static PathRules native()
    {
#ifdef Q_OS_WIN
        return windows();
#else
        return posix();
#endif
    }
    bool isSeparator(QChar c) const
    {
        return c == QLatin1Char('/') || (backslashSeparates && c == QLatin1Char('\\'));
    }
};

// The text after the last separator ("" when the path ends with one).
QString pathFileName(const QString &path, const PathRules &rules = PathRules::native());
// The text before the last separator; "" for a bare name; the root stays a root.
QString pathFolder(const QString &path, const PathRules &rules = PathRules::native());
// The file name's extension with its dot: from the last dot on, provided some
// character other than a dot comes before it (a.b.pdf -> .pdf; .pdf and ..pdf -> "").
QString pathExtension(const QString &path, const PathRules &rules = PathRules::native());
// The file name without its extension.
QString pathStem(const QString &path, const PathRules &rules = PathRules::native());
// The last component, a trailing separator ignored ("C:/docs/" -> "docs");
// "" for an empty path or a root.
QString pathDisplayName(const QString &path, const PathRules &rules = PathRules::native());
