/*
 * Checks that the test build and the QtTest harness run, with one slot that always passes.
 */
#include <QtTest>
class Smoke : public QObject { Q_OBJECT private slots: void ok() { QVERIFY(true); } };
QTEST_MAIN(Smoke)
#include "test_smoke.moc"
