#pragma once

// The lines quodex-convert writes for a document: tab-separated, or one JSON
// object each (--json, and the answers of --serve).

#include <cstdio>
#include <optional>

#include <QByteArray>

#include "conversion.h"
#include "document_info.h"
#include "jobs.h"

enum class Status { Created, Failed, Skipped };

// Written whole and flushed: a reader of the pipe sees each line at once.
void writeOut(FILE *stream, const QByteArray &bytes);

// The kind the path's name says, as a JSON value ("pdf", or null).
QByteArray kindName(const QString &path);

// A document's line for one form; skipped names where that form's file is.
QByteArray tabLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped);

// The same as a JSON object, its members without the braces, so that an
// answer of --serve can add its own. With info, what the document says of
// itself follows, and its kind is the one its content was read as.
QByteArray jsonMembers(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped,
                       std::optional<double> seconds, const DocumentInfo *info = nullptr);
QByteArray jsonLine(const Job &job, Status status, const ConversionResult &result, const OutputLocation &skipped,
                    std::optional<double> seconds, const DocumentInfo *info = nullptr);
