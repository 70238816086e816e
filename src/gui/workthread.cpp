#include "workthread.h"

#include <QHash>

#include "conversionengine.h"
#include "helper_FileIO.h"
#include "output_claims.h"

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
    // Of two documents that would write one file (a.docx and a.pdf), the
    // first in the list writes it and the later fails unread, naming it.
    std::vector<FormOutputs> outputs;
    for (const QString &path : qAsConst(files)) {
        FormOutputs mine;
        for (const OutputForm::Id form : forms_)
            mine.push_back({form, outputLocationFor(path, outputForm(form), keepExtension_)});
        outputs.push_back(std::move(mine));
    }
    OutputClaims claims;
    std::vector<std::optional<QString>> writtenBy; // the earlier document, for each
    QStringList readable;
    QHash<QString, FormOutputs> outputsOf;
    for (int i = 0; i < files.size(); ++i) {
        writtenBy.push_back(claims.claim(files.at(i), outputs[size_t(i)]));
        if (!writtenBy.back()) {
            readable << files.at(i);
            outputsOf.insert(files.at(i), outputs[size_t(i)]);
        }
    }
    ConversionEngine::Options options;
    options.threads = threads_;
    options.forms = forms_;
    options.outputsFor = [outputsOf](const QString &path) { return outputsOf.value(path); };
    // Text for later documents may be extracted ahead, but each file is
    // written here, in list order, only once the stop check before it has
    // passed: a stop leaves nothing written after the document in hand, and
    // what was extracted ahead is dropped with the engine.
    ConversionEngine conversions(readable, options);
    {
        QMutexLocker lock(&engineMutex);
        engine = &conversions;
    }
    for (int i = 0; i < files.size(); ++i) {
        if (stillRunning == 0)
            break;
        const QString &path = files.at(i);
        std::vector<ConversionResult> done;
        if (writtenBy[size_t(i)]) {
            for (const FormOutput &output : outputs[size_t(i)]) {
                ConversionResult failure;
                failure.input = path;
                failure.form = output.form;
                failure.reason = writtenByEarlierReason(output.where, *writtenBy[size_t(i)]);
                done.push_back(failure);
            }
        } else {
            done = conversions.convertNextForms();
        }
        // A row for each form, from the one reading.
        for (const ConversionResult &result : done) {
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
