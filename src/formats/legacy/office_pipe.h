#pragma once

// A conversion handed to the kept LibreOffice over its own pipe, as a second
// start of LibreOffice with the same profile hands it over (what goes over
// the socket, seen from outside: a greeting, the arguments in one line, and
// a word when the work is done), without the 0.2 s that start costs. When
// the pipe does not answer as expected nothing is sent, and the caller
// starts LibreOffice's own second start instead.

#include <QString>
#include <QStringList>

namespace LibreOffice {

enum class HandOver {
    Done,        // LibreOffice said the conversion is done
    Unavailable, // nothing was sent: no pipe, another greeting, or arguments it could not carry
    Ended,       // the pipe closed before the work was done: LibreOffice ended
    TooLong,     // no answer within the time given
};

// Hands arguments (LibreOffice's command line, without the program and the
// profile) to the LibreOffice listening on the socket at pipe, as if given
// in folder, and waits up to timeoutMs for it to be done.
HandOver handOver(const QString &pipe, const QString &folder, const QStringList &arguments, int timeoutMs);

} // namespace LibreOffice
