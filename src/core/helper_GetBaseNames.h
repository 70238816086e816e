#pragma once

#include <functional>

#include <QString>

// The operating systems whose install layouts differ.
enum class BaseOs { Windows, MacOS, Linux, OtherUnix };

// The facts the base folders are decided from; the constructor gathers them
// from the running program, tests give their own.
struct BaseFacts {
    BaseOs os = BaseOs::Linux;
    QString exePath;        // folder of the running executable, native separators
    QString sourceDir;      // root of the source tree the program was built from
    QString installBinDir;  // where the executable is installed, below the prefix
    QString installDataDir; // where the data files are installed, below the prefix
    std::function<bool(const QString &)> fileExists;
};

struct BaseLayout {
    bool installed = false;
    QString source_path;
    QString resource_base_path;
    QString application_base_path;
};

// Where an installed program keeps its data files, given the folder of its
// executable: beside it on Windows, in Contents/Resources of a macOS bundle,
// in <prefix>/<datadir> on other systems (the executable in <prefix>/<bindir>).
QString installedDataDir(const BaseFacts &facts);
// An installed start when the installed data folder holds help.pdf; otherwise
// a start from the development tree.
BaseLayout decideBaseLayout(const BaseFacts &facts, const QString &res_path);

// Where the shipped data files (help.pdf) lie and which folder is the
// application's home, for an installed program and for a development tree.
class GetBaseNames {
public:
    explicit GetBaseNames(const QString &res_path = QStringLiteral("to_include"));
    GetBaseNames(const BaseFacts &facts, const QString &res_path);

    QString resource_path(const QString &relative_path = QString()) const;
    QString application_path(const QString &relative_path = QString()) const;

    // The path with its last level components removed, split and rejoined at
    // the separator (the platform's by default).
    static QString get_uppath(const QString &path, int level, QChar separator = nativeSeparator());

    static BaseFacts runningFacts();
    static QChar nativeSeparator();

    bool installed = false;
    QString source_path;
    QString exe_path;
    QString resource_base_path;
    QString application_base_path;

private:
    QChar separator;
};
