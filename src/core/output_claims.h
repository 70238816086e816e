#pragma once

// Two documents of one run that would write the same output file (a.docx
// and a.pdf both give txt/a.txt): the first in the run's order keeps it and
// the later one fails, whatever the threads and their timing. Decided before
// anything is read, from the documents' names alone.

#include <optional>
#include <vector>

#include <QHash>
#include <QPair>

#include <QString>
#include <QStringList>

#include "conversion.h"

// Output names keep the document's extension (txt/a.pdf.txt rather than
// txt/a.txt), so that documents differing by extension alone all keep
// their text. For the whole process, as the output form is; off until set.
bool keepExtension();
void setKeepExtension(bool keep);

// Whether this system's file names are compared without case (Windows,
// macOS): there a.PDF and A.docx write one file.
bool fileNamesIgnoreCase();

// For each document in run order (paths[i], its outputs outputs[i]): -1
// when it may write its files, else the index of the earlier document that
// writes one of them. The same document listed twice is not a clash: it
// writes the same text. A document with no outputs claims nothing.
std::vector<int> earlierWriters(const QStringList &paths, const std::vector<FormOutputs> &outputs,
                                bool ignoreCase = fileNamesIgnoreCase());

// The same, a document at a time, for a run whose documents come as a list
// is read: it remembers each output file claimed so far (the one memory
// that grows with such a run).
class OutputClaims {
public:
    explicit OutputClaims(bool ignoreCase = fileNamesIgnoreCase()) : ignoreCase_(ignoreCase) {}
    // Nothing when path may write outputs (which it now claims), else the
    // earlier document that writes one of them.
    std::optional<QString> claim(const QString &path, const FormOutputs &outputs);

private:
    bool ignoreCase_;
    QHash<QString, QPair<QString, QString>> writers_; // output -> (document as compared, as given)
};

// Why a document may not write where: "txt/a.txt is written from a.docx in
// this run", the path below the document's folder and the other's name.
QString writtenByEarlierReason(const OutputLocation &where, const QString &otherPath);
