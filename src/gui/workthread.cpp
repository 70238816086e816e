#include "workthread.h"

#include "conversionengine.h"
#include "helper_FileIO.h"

WorkThread::WorkThread(const QStringList &files, QObject *parent)
    : QThread(parent), files(files), threads_(ConversionEngine::defaultThreads())
{
}

WorkThread::~WorkThread()
{
    wait();
}

void WorkThread::mystop()
{
    stopRequested = true;
    stillRunning = 0;
}

int WorkThread::readyAhead() const
{
    QMutexLocker lock(&engineMutex);
    return engine ? engine->readyAhead() : 0;
}

void WorkThread::run()
{
    stillRunning = 1;
    if (stopRequested)
        stillRunning = 0;
    if (stillRunning == 0)
        return;
    ConversionEngine::Options options;
    options.threads = threads_;
    options.forms = forms_;
    // Text for later documents may be extracted ahead, but each file is
    // written here, in list order, only once the stop check before it has
    // passed: a stop leaves nothing written after the document in hand, and
    // what was extracted ahead is dropped with the engine.
    ConversionEngine conversions(files, options);
    {
        QMutexLocker lock(&engineMutex);
        engine = &conversions;
    }
    for (const QString &path : qAsConst(files)) {
        if (stillRunning == 0)
            break;
        // A row for each form, from the one reading.
        for (const ConversionResult &result : conversions.convertNextForms()) {
            const QStringList row = {
                pathFileName(path),
                result.created ? pathFileName(result.output) : QStringLiteral("-"),
                result.created ? QStringLiteral("Created") : QStringLiteral("Failed"),
            };
            emit processed(path);
            // A created document's note (pages read by OCR, or left empty
            // without it) travels where a failure's reason would.
            emit resultDetails(path, result.created ? result.output : QString(),
                               result.created ? result.note : result.reason);
            emit results(row);
        }
    }
    QMutexLocker lock(&engineMutex);
    engine = nullptr;
}

QString WorkThread::save_text_to_file(const QString &source_file, const QString &source_data)
{
    return writeOutputText(source_file, source_data);
}
