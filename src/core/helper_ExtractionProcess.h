#pragma once

#include <QString>

// Text extraction in a helper process of our own (quodex-extract), so that a
// document which crashes Poppler or libzip, or keeps them busy for hours (a
// few kilobytes of PDF can), fails on its own instead of taking the program
// down or stalling the run. Each thread that extracts keeps one helper and
// reuses it from document to document; a helper that crashed or ran out of
// time is replaced for the next document. On systems without POSIX processes
// extraction stays in this process.
namespace Containment {

constexpr int kDefaultTimeLimitSeconds = 120;

// The helper program; empty extracts in this process (tests choose that).
// By default quodex-extract beside the running program on systems with
// helper processes, and empty elsewhere.
QString helperPath();
void setHelperPath(const QString &path);

// Why no run should start: the helper program is expected and is not there
// (without it a stalled or crashing document would stall or end the run).
// Empty when all is well.
QString helperProblem();

// How long one document may take, in seconds.
int timeLimitSeconds();
void setTimeLimitSeconds(int seconds);

// Whether extraction goes to a helper process.
bool active();

// The text of path, extracted by this thread's helper, which may share the
// pages of a long PDF among threads of its own. Throws ExtractionError with
// the extractor's own reason, "the reader crashed" or "took longer than N s".
QString extract(const QString &path, int threads = 1);

} // namespace Containment

// One helper process and the requests sent to it.
class ExtractionProcess {
public:
    ExtractionProcess(const QString &helperPath, int timeLimitSeconds);
    ~ExtractionProcess();
    ExtractionProcess(const ExtractionProcess &) = delete;
    ExtractionProcess &operator=(const ExtractionProcess &) = delete;

    const QString &helperPath() const { return helperPath_; }
    int timeLimitSeconds() const { return timeLimit_; }

    QString extract(const QString &path, int threads = 1);

private:
    void start();
    // Ends the helper: asks it to finish, or kills it at once.
    void stop(bool kill);
    [[noreturn]] void fail(const QString &reason, bool kill);
    void writeAll(const QByteArray &bytes);
    QByteArray readExactly(qint64 size, qint64 deadlineMs);

    QString helperPath_;
    int timeLimit_;
    qint64 pid_ = -1;
    int toHelper_ = -1;
    int fromHelper_ = -1;
};
