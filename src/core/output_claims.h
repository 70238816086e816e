#pragma once

// Two documents of one run that would write the same output file (a.docx
// and a.pdf both give txt/a.txt): the first in the run's order keeps it and
// the later one fails, whatever the threads and their timing. Decided before
// anything is read, from the documents' names alone.

#include <optional>

#include <QHash>
#include <QPair>
#include <QString>

#include "conversion.h"

// Output names keep the document's extension (txt/a.pdf.txt rather than
// txt/a.txt), so that documents differing by extension alone all keep
// their text. For the whole process, as the output form is; off until set.
bool keepExtension();
void setKeepExtension(bool keep);

// Whether this system's file names are compared without case (Windows,
// macOS): there a.PDF and A.docx write one file.
bool fileNamesIgnoreCase();

// Of documents taken in the run's order, each with its outputs: the first to
// claim an output file keeps it. It remembers each file claimed so far (for
// a list read as it comes, the one memory that grows with the run).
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
