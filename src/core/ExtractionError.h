#pragma once

#include <cstring>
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

// The system's message for errno value error, as a reason.
inline QString systemReason(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    // "No space left on device" reads as part of a sentence in lower case;
    // a second capital ("I/O error") is left alone.
    if (text.size() > 1 && text.at(0).isUpper() && text.at(1).isLower())
        text[0] = text.at(0).toLower();
    return text;
}
