#pragma once

// One request of quodex-convert --serve, read from its JSON line. Only what
// makes sense for one document may be asked; where its files go stays among
// the folders the command line would write for it: beside the document, or
// below the worker's own --output-dir.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ocr_settings.h"
#include "output_forms.h"

struct ServeRequest {
    QByteArray id = "null"; // the request's id as JSON, echoed in its answer
    QString input;          // null when the request names none
    Forms forms;
    bool inline_ = false; // "stdout": the outputs' contents in the answer
    Ocr::Settings ocr;
    WriterOptions writing;
    std::optional<QString> outputRoot; // the worker's --output-dir
    QStringList outputFolders;         // the request's "output-dir" below it
};

// What a request may leave out: the worker's command line.
struct ServeDefaults {
    Forms forms{OutputForm::Id::Text};
    Ocr::Settings ocr;
    WriterOptions writing;
    std::optional<QString> outputDir;
    // Why an "ocr-lang" cannot be read ("" when it can).
    std::function<QString(const QString &languages)> languageProblem;
};

struct ParsedRequest {
    ServeRequest request; // id and input kept as far as they were read
    QString error;        // why the request is refused; empty when it is fine
};

ParsedRequest parseServeRequest(const QByteArray &line, const ServeDefaults &defaults);
