// Start-up: the font rules of each system, the style sheet, the decoration of
// the main window and what happens when a decoration step fails.
#include <QtTest>

#include <sstream>
#include <stdexcept>

#include "helper_SetupMain.h"
#include "mainwindow.h"

namespace {

// A window that records what start-up hands it; optionally one setter fails.
class RecordingWindow : public QWidget {
public:
    // Static, so it outlives every window and carries over between test functions;
    // decoratesTheWindow clears it first, and the failure test sets it and then clears it again.
    static inline bool failReleaseDate = false;
    QString copyright, releaseDate, description;

    void setCopyright(const QString &v) { copyright = v; }
    void setReleaseDate(const QString &v)
    {
        if (failReleaseDate)
            throw std::runtime_error("no release date");
        releaseDate = v;
    }
    void setInitialDescription(const QString &v) { description = v; }
};

SetupMainOptions quodexOptions()
{
    SetupMainOptions o;
    o.app_name = QStringLiteral("Quodex");
    o.icon_resource = QStringLiteral(":icons/veltrane_green.png");
    o.version = QStringLiteral("2.0.2");
    o.releaseDate = QStringLiteral("June 4");
    o.releaseYear = QStringLiteral("2022");
    o.description = QStringLiteral("Converts.");
    return o;
}

// Runs f with std::cout captured; returns what it printed.
template <class F>
std::string capturedStdout(F f)
{
    std::ostringstream out;
    // rdbuf swaps in the string stream's buffer and returns the previous one, which must go back
    // before out is destroyed; a failing QCOMPARE inside f returns only from f, so the restore
    // still runs and the failure is still recorded.
    std::streambuf *old = std::cout.rdbuf(out.rdbuf());
    f();
    std::cout.rdbuf(old);
    return out.str();
}

// A one-argument, null-terminated argument list kept at namespace scope so it outlives any
// application object built from it.
int g_argc = 1;
char g_arg0[] = "test_setup";
char *g_argv[] = {g_arg0, nullptr};

} // namespace

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void styleSheet_data();
    void styleSheet();
    void windowsFont_data();
    void windowsFont();
    void macFont_data();
    void macFont();
    void macSubstitution_data();
    void macSubstitution();
    void decoratesTheWindow();
    void failedDecorationPrintsFailedAndCarriesOn();
    void realWindowIsTitledAndSized();
    void iconResource();
};

// Every expected sheet starts with a space, applies to every widget through the * selector, puts
// the family in single quotes and gives the size in points.
void TestSetup::styleSheet_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("segoe") << "Segoe UI" << 9 << " * {font-family: 'Segoe UI';font-size: 9pt;}";
    QTest::newRow("lucida") << "Lucida Grande" << 13 << " * {font-family: 'Lucida Grande';font-size: 13pt;}";
    QTest::newRow("dejavu") << "DejaVu Sans" << 10 << " * {font-family: 'DejaVu Sans';font-size: 10pt;}";
}

void TestSetup::styleSheet()
{
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(QString, sheet);
    QCOMPARE(fontStyleSheet(family, size), sheet);
}

// Segoe UI wins over Calibri when both are installed, any other set falls back to the given
// default, and names must match in case exactly, so lowercase or uppercase variants are ignored.
void TestSetup::windowsFont_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("both") << QStringList{"Arial", "Calibri", "Segoe UI"} << "Segoe UI";
    QTest::newRow("calibri only") << QStringList{"Arial", "Calibri"} << "Calibri";
    QTest::newRow("neither") << QStringList{"Arial", "Tahoma"} << "Default Family";
    QTest::newRow("case counts") << QStringList{"segoe ui", "CALIBRI"} << "Default Family";
}

void TestSetup::windowsFont()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QCOMPARE(chooseWindowsFontFamily(installed, "Default Family"), chosen);
}

void TestSetup::macFont_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("present") << QStringList{"Helvetica", "Lucida Grande"} << "Lucida Grande";
    QTest::newRow("absent") << QStringList{"Helvetica"} << "Default Family";
}

void TestSetup::macFont()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QCOMPARE(chooseMacFontFamily(installed, "Default Family"), chosen);
}

// The cut-off is release 10.9: anything at or after it wants the substitution, and a bare 10
// counts as earlier than 10.9.
void TestSetup::macSubstitution_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("substitute");
    QTest::newRow("10.8") << "10.8" << false;
    QTest::newRow("10.8.5") << "10.8.5" << false;
    QTest::newRow("10.9") << "10.9" << true;
    // Compared as numbers: 10.10 is later than 10.9.
    QTest::newRow("10.10") << "10.10" << true;
    QTest::newRow("10.15.7") << "10.15.7" << true;
    QTest::newRow("11") << "11" << true;
    QTest::newRow("14.2.1") << "14.2.1" << true;
    QTest::newRow("10") << "10" << false;
    QTest::newRow("9.9") << "9.9" << false;
}

void TestSetup::macSubstitution()
{
    QFETCH(QString, release);
    QFETCH(bool, substitute);
    QCOMPARE(macWantsLucidaSubstitution(release), substitute);
}

// RecordingWindow stores what its three setters receive so they can be read back; a start-up that
// succeeds is expected to print nothing.
void TestSetup::decoratesTheWindow()
{
    RecordingWindow::failReleaseDate = false;
    std::string printed;
    printed = capturedStdout([&] {
        auto r = setupMain<RecordingWindow>(g_argc, g_argv, quodexOptions());
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Veltrane"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quodex"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.0.2"));
        QCOMPARE(r.window->copyright, QStringLiteral("2022"));
        QCOMPARE(r.window->releaseDate, QStringLiteral("June 4, 2022"));
        QCOMPARE(r.window->description, QStringLiteral("Converts."));
        QCOMPARE(r.window->windowTitle(), QStringLiteral("Quodex"));
        QVERIFY(r.window->isVisible());
        QVERIFY(!r.window->windowIcon().isNull());
        // Here the default font is kept and carried into the style sheet unchanged.
        const QFont f = QApplication::font();
        QCOMPARE(r.app->styleSheet(), fontStyleSheet(f.family(), f.pointSize()));
    });
    QCOMPARE(printed, std::string());
}

void TestSetup::failedDecorationPrintsFailedAndCarriesOn()
{
    // setupMain is expected to catch the thrown error, print a single line and still return both
    // the application and the window.
    RecordingWindow::failReleaseDate = true;
    const std::string printed = capturedStdout([&] {
        auto r = setupMain<RecordingWindow>(g_argc, g_argv, quodexOptions());
        QVERIFY(r.app);
        QVERIFY(r.window);
        QCOMPARE(r.window->copyright, QStringLiteral("2022")); // before the failing step
        QVERIFY(r.window->description.isEmpty());               // after it: skipped
        QVERIFY(r.window->windowTitle() != QStringLiteral("Quodex"));
        QVERIFY(!r.window->isVisible());
    });
    // Cleared before the final comparison, since a failing QCOMPARE returns at once and would
    // otherwise leave later tests with a throwing window.
    RecordingWindow::failReleaseDate = false;
    QCOMPARE(printed, std::string("failed\n"));
}

void TestSetup::realWindowIsTitledAndSized()
{
    // Uses the real main window, which is expected to come up at 768 by 432.
    auto r = setupMain<MainWindow>(g_argc, g_argv, quodexOptions());
    QCOMPARE(r.window->windowTitle(), QStringLiteral("Quodex"));
    QCOMPARE(r.window->size(), QSize(768, 432));
}

void TestSetup::iconResource()
{
    // The icon must be stored uncompressed in the resources and load as a 32-bit image with alpha,
    // 499 by 504 pixels.
    QResource res(QStringLiteral(":icons/veltrane_green.png"));
    QVERIFY(res.isValid());
    QCOMPARE(res.compressionAlgorithm(), QResource::NoCompression);
    const QImage icon(QStringLiteral(":icons/veltrane_green.png"));
    QCOMPARE(icon.size(), QSize(499, 504));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(icon.depth(), 32);
    // Transparent corners, opaque middle: a real alpha channel, not a filled square.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(250, 250)), 255);
}

// Start-up creates its own application object, so this test has its own main.
int main(int argc, char *argv[])
{
    // Registers the compiled resource collection named resources, so the icon path resolves even
    // when the resources live in a static library.
    Q_INIT_RESOURCE(resources);
    TestSetup t;
    // qExec runs each private slot in declaration order, feeding it each row of its data function,
    // and passes the command line on for test selection.
    return QTest::qExec(&t, argc, argv);
}

#include "test_setup.moc"
