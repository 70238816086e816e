#pragma once

#include <atomic>

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <vector>

#include "output_forms.h"

class ConversionEngine;

// One run of conversions in a background thread. Reports each handled file
// with processed(path), resultDetails(...) and then results({input name,
// output name or "-", status}).
class WorkThread : public QThread {
    Q_OBJECT
public:
    explicit WorkThread(const QStringList &files, QObject *parent = nullptr);
    ~WorkThread() override;

    // Writes source_data plus one line feed to folder/txt/stem.txt of source_file
    // and returns that path. Throws ExtractionError when it cannot be written.
    static QString save_text_to_file(const QString &source_file, const QString &source_data);

    // Whether mystop() has been called; safe from any thread.
    bool isStopRequested() const { return stopRequested; }

    // Threads that extract text, the number of cores unless set before
    // start(); with more than one, later documents are extracted ahead while
    // each output file is still written in list order by this thread.
    void setThreads(int threads) { threads_ = threads; }
    int threads() const { return threads_; }

    // The forms each document is written in, all from one reading of it, a
    // row each; text unless set before start().
    void setForms(const std::vector<OutputForm::Id> &forms) { forms_ = forms; }
    // Output names that keep the document's extension (txt/a.pdf.txt);
    // off unless set before start().
    void setKeepExtension(bool keep) { keepExtension_ = keep; }

    // Documents of the run extracted ahead and not yet written (0 when the
    // run is not going); safe from any thread.
    int readyAhead() const;

public slots:
    void mystop();

signals:
    void processed(const QString &filename);
    // Sent just before results, with what the row's names leave out: the
    // document's path as listed, the written file's full path (empty when
    // it failed) and why it failed, or for a created document its note
    // ("pages 2-4 read by OCR (eng)"; mostly empty).
    void resultDetails(const QString &input, const QString &output, const QString &reason);
    void results(const QStringList &row);

protected:
    void run() override;

private:
    QStringList files;
    std::atomic<int> stillRunning{0};
    // Remembers a stop that comes before run() has started, which would
    // otherwise be undone when run() raises stillRunning.
    std::atomic<bool> stopRequested{false};
    int threads_;
    std::vector<OutputForm::Id> forms_{OutputForm::Id::Text};
    bool keepExtension_ = false;
    // The run's engine while run() goes, for readyAhead().
    mutable QMutex engineMutex;
    ConversionEngine *engine = nullptr;
};
