#pragma once

// quodex-convert run as a separate process, for the tests of its command line.
// Header only: QUODEX_CLI_PATH is defined for each test executable.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace CliProcess {

struct Outcome {
    int exitCode = -1; // -1 when it did not finish normally
    QByteArray out;
    QByteArray err;
};

// Runs the converter built with the tests to its end, its standard input
// fed from input, in environment (the test's own when empty).
inline Outcome run(const QStringList &arguments, const QString &workingDirectory, const QByteArray &input = {},
                   const QProcessEnvironment &environment = QProcessEnvironment())
{
    QProcess cli;
    cli.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(QUODEX_CLI_PATH), arguments);
    cli.write(input);
    cli.closeWriteChannel();
    Outcome outcome;
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = cli.exitCode();
    outcome.out = cli.readAllStandardOutput();
    outcome.err = cli.readAllStandardError();
    return outcome;
}

} // namespace CliProcess
