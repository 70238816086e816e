#pragma once

// The documents of one run: the arguments and the lines of a --files-from
// list expanded, each with where its text goes and the share it belongs to.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "conversion.h"
#include "output_claims.h"
#include "update_record.h"

struct Argument {
    QByteArray bytes;
    bool fromList = false; // a line of --files-from
};

struct Job {
    QByteArray name; // the path's own bytes, as the output shows it
    QString path;
    QString failure; // set when the run knows it fails without reading it
    // An earlier document of the run that writes the same files (a.docx
    // before a.pdf): then failure is set, and each form's reason names it.
    QString writtenBy;
    // Where its text goes, one location for each form of the run, in their
    // order: the same folder and stem, each with its form's extension.
    std::vector<OutputLocation> wheres;
    // The text file's path below the output root (DIR, or the folder
    // argument), without ".txt": documents that could write the same text
    // file have the same key, so they always fall into the same share.
    QByteArray shardKey;
    FileStamp stamp; // the document's, taken before it is read

    // Why the form at index fails unread; empty when it does not.
    QString failureOf(size_t form) const;
};

// Files as given, folders searched and their documents in natural order.
// With an output folder, text files go below it (see jobs.cpp) and the later
// of two documents that would write the same text file fails (in one form
// as in every other: their files differ by extension alone).
std::vector<Job> collectJobs(const std::vector<Argument> &arguments, const std::optional<QString> &outputDir,
                             const Forms &forms = {OutputForm::Id::Text});

// The same an argument at a time, for a list read as it comes. With an
// output folder it remembers every output and document so far, to refuse
// the later of two (the only memory that grows with the list).
class JobCollector {
public:
    JobCollector(const std::optional<QString> &outputDir, const Forms &forms);
    std::vector<Job> jobsOf(const Argument &argument);

private:
    std::optional<QString> outputDir_;
    Forms forms_;
    QHash<QString, QString> byOutput_;
    QHash<QString, QString> byDocument_;
    OutputClaims claims_; // beside the documents
};

// The share (1 to n) of a shard key: FNV-1a of its bytes, modulo n.
int shardOf(const QByteArray &key, int n);
