/*
 * Converts the listed documents one at a time on the worker thread with convertDocument. It emits
 * processed and then results for each one, and stops between documents once mystop clears
 * stillRunning.
 */
#include "workthread.h"

#include "conversion.h"
#include "helper_FileIO.h"

WorkThread::WorkThread(const QStringList &files, QObject *parent) : QThread(parent), files(files) {}

WorkThread::~WorkThread()
{
    // Blocks until run returns, so the object is never destroyed while its thread is still using
    // files or emitting signals.
    wait();
}

void WorkThread::mystop()
{
    stopRequested = true;
    stillRunning = 0;
}

void WorkThread::run()
{
    stillRunning = 1;
    if (stopRequested)
        stillRunning = 0;

    for (const QString &path : qAsConst(files)) {
        // The stop is checked only between documents, so a stop waits for the current conversion
        // to finish, and nothing is reported after it.
        if (stillRunning == 0)
            break;
        const ConversionResult result = convertDocument(path);
        const QStringList row = {
            pathFileName(path),
            result.created ? pathFileName(result.output) : QStringLiteral("-"),
            result.created ? QStringLiteral("Created") : QStringLiteral("Failed"),
        };
        emit processed(path);
        emit results(row);
    }
}

QString WorkThread::save_text_to_file(const QString &source_file, const QString &source_data)
{
    return writeOutputText(source_file, source_data);
}
