#pragma once

#include <QString>
#include <QStringList>

// How a helper process (quodex-extract) comes to exist: spawned afresh, or
// forked from the helper zygote, which has loaded the libraries and warmed
// Poppler once for all the helpers after it (zygote_protocol.h).
// Either way the helper reads input on its standard input and writes output
// on its standard output, its standard error goes to /dev/null, and its
// environment has OMP_THREAD_LIMIT=1. POSIX systems only.
namespace HelperLaunch {

// program started with arguments; its pid, or -errno when it could not be.
qint64 spawn(const QString &program, const QStringList &arguments, int input, int output);

// Starts the zygote of program unless it runs already (one of another
// program is ended first, and its helpers with it). True when a zygote of
// program runs, though whether it works shows at its first request. Only on
// Linux, and only on the main thread: the zygote is made to die with the
// thread that started it, so that it never outlives the program.
bool startZygote(const QString &program);

// A new helper with arguments, forked by the zygote of program and given
// input and output; its pid, or -1 when there is no zygote of program or it
// failed to answer within waitMs (it is then no longer used: spawn one).
// The helper is the zygote's child, not the caller's: waitpid cannot see
// it, and its end shows as the end of its output.
qint64 forkFromZygote(const QString &program, const QStringList &arguments, int input, int output, int waitMs);

} // namespace HelperLaunch
