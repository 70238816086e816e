#pragma once

#include <atomic>

#include <QStringList>
#include <QThread>

// One run of conversions in a background thread. Reports each handled file
// with processed(path) and then results({input name, output name or "-", status}).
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

public slots:
    void mystop();

signals:
    void processed(const QString &filename);
    void results(const QStringList &row);

protected:
    void run() override;

private:
    QStringList files;
    std::atomic<int> stillRunning{0};
    // Remembers a stop that comes before run() has started, which would
    // otherwise be undone when run() raises stillRunning.
    std::atomic<bool> stopRequested{false};
};
