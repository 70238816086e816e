#pragma once

// The manual page and the bash completion of quodex-convert, made from its
// --help text so that the three never disagree. The text's layout is the
// contract: "Usage:" lines, a paragraph of description, then sections headed
// by an unindented "Name:" line, their lines indented by two spaces; in
// "Options:" an entry starts with "  -" and its description follows two or
// more spaces (or starts the next line); lines indented further are examples.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct UsageOption {
    QStringList names;   // "-j", "--jobs"
    QString argument;    // "N"; empty for a flag
    QString description; // its lines joined by spaces
};

// The entries of the "Options:" section, in order.
QList<UsageOption> usageOptions(const QByteArray &usage);

// A man(7) page: NAME with summary, SYNOPSIS, DESCRIPTION, one section per
// heading of the text, SEE ALSO.
QByteArray manPage(const QByteArray &usage, const QString &summary, const QString &version);

// A bash completion: every option, folders after --output-dir, files
// elsewhere, nothing after an option that takes a number.
QByteArray bashCompletion(const QByteArray &usage);
