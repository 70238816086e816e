#pragma once

#include <QString>

// Where the shipped data files (help.pdf) lie and which folder is the
// application's home, for an installed program and for a development tree.
class GetBaseNames {
public:
    explicit GetBaseNames(const QString &res_path = QStringLiteral("to_include"));

    QString resource_path(const QString &relative_path = QString()) const;
    QString application_path(const QString &relative_path = QString()) const;

    QString source_path;
    QString exe_path;
    QString resource_base_path;
    QString application_base_path;
};
