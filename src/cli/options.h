#pragma once

// quodex-convert's command line, parsed without touching any file.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "output_forms.h"

struct Shard {
    int k = 1; // from 1 to n
    int n = 1;
};

struct CliOptions {
    // Paths as the bytes given, so that a name that is not valid UTF-8 can
    // still be reported as it is.
    std::vector<QByteArray> paths;
    int threads = 1;
    std::optional<int> timeLimitSeconds;
    bool toStdout = false;
    std::optional<QByteArray> filesFrom; // "-": standard input
    bool nullSeparated = false;
    bool json = false;
    bool update = false;
    bool keepExtension = false; // txt/a.pdf.txt, not txt/a.txt
    std::optional<QByteArray> outputDir;
    std::optional<Shard> shard;
    std::optional<QString> ocrMode;      // "auto", "off" or "always"
    std::optional<QString> ocrLanguages; // "deu+eng", or "help"; checked against the installed data later
    std::vector<OutputForm::Id> forms{OutputForm::Id::Text}; // --to, in the order given
    WriterOptions writing;                                    // --headers-footers, --reflow
    bool serve = false;   // --serve: requests on standard input
    bool ordered = false; // --ordered: its answers in the requests' order
    bool help = false;
    bool version = false;
    QString error; // a usage error: nothing is to be done
};

// The arguments after the program's name. Stops at the first usage error or
// at --help / --version, as the arguments before them decide.
CliOptions parseArguments(const std::vector<QByteArray> &arguments, int defaultThreads);

// The K/N of --shard: whole numbers, 1 <= K <= N.
std::optional<Shard> parseShard(const QByteArray &text);

// The paths of a --files-from list: separated by line feeds (or NULs), empty
// entries left out.
std::vector<QByteArray> splitFileList(const QByteArray &list, bool nullSeparated);
