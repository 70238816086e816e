#include "workthread.h"

WorkThread::WorkThread(const QStringList &files, QObject *parent) : QThread(parent), files(files) {}
WorkThread::~WorkThread() { wait(); }
void WorkThread::mystop() { stillRunning = 0; }
void WorkThread::run() {}
QString WorkThread::save_text_to_file(const QString &, const QString &) { return QString(); }
