#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// The one error type the text extractors throw. It carries a short reason a
// person can read ("the file is not a PDF", "the document forbids copying text"),
// which the command-line converter prints and the window turns into "Failed".
class ExtractionError : public std::runtime_error {
public:
    explicit ExtractionError(const QString &reason)
        : std::runtime_error(reason.toStdString()) {}

    QString reason() const { return QString::fromStdString(what()); }
};
