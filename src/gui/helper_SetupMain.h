#pragma once

#include <exception>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QString>
#include <QStringList>

// The identity and texts fixed when the program is built. The defaults are the
// routine's own, used when a caller leaves a value out.
struct SetupMainOptions {
    QString org_name = QStringLiteral("Veltrane");
    QString org_domain = QStringLiteral("veltrane.com");
    QString app_name;
    QString icon_resource;
    QString version = QStringLiteral("0.0");
    QString releaseDate = QStringLiteral("Jan 1");
    QString releaseYear = QStringLiteral("2016");
    QString description = QStringLiteral("Description");
    bool override_default_font = true;
};

// Quodex's own identity and texts: the window's, and the bench's copy of it.
SetupMainOptions quodexMainOptions();

// The operating system facts the font rules depend on.
enum class SetupPlatform { Windows, MacOS, Other };

SetupPlatform currentSetupPlatform();

// Windows: "Segoe UI", else "Calibri", else the default family.
QString chooseWindowsFontFamily(const QStringList &installed, const QString &defaultFamily);
// macOS: "Lucida Grande" when installed, else the default family.
QString chooseMacFontFamily(const QStringList &installed, const QString &defaultFamily);
// True from macOS 10.9 on, comparing the release ("10.15.7", "11") number by number.
bool macWantsLucidaSubstitution(const QString &release);
// The application-wide style sheet that carries the chosen font.
QString fontStyleSheet(const QString &family, int pointSize);

// Applies the system's font rules to the application (nothing on Linux and
// other systems) and returns the font the style sheet should name.
QFont applyPlatformFont(SetupPlatform platform);

template <class Window>
struct SetupMainResult {
    std::unique_ptr<QApplication> app;
    // Declared after app, so the window goes before the application object.
    std::unique_ptr<Window> window;
};

// Creates the application object with its identity, style and font, then the
// main window of type Window, decorated and shown. argc must outlive the result.
template <class Window>
SetupMainResult<Window> setupMain(int &argc, char **argv, const SetupMainOptions &o)
{
    SetupMainResult<Window> r;
    r.app = std::make_unique<QApplication>(argc, argv);
    QApplication::setOrganizationName(o.org_name);
    QApplication::setOrganizationDomain(o.org_domain);
    QApplication::setApplicationName(o.app_name);
    QApplication::setApplicationVersion(o.version);

    const SetupPlatform platform = currentSetupPlatform();
    if (platform == SetupPlatform::Other) {
#ifdef Q_OS_LINUX
        // An unknown style name leaves the current style in place.
        QApplication::setStyle(QStringLiteral("Cleanlooks"));
#endif
    }
    const QFont font = applyPlatformFont(platform);
    if (o.override_default_font)
        r.app->setStyleSheet(fontStyleSheet(font.family(), font.pointSize()));

    r.window = std::make_unique<Window>();
    try {
        r.window->setCopyright(o.releaseYear);
        r.window->setReleaseDate(QStringLiteral("%1, %2").arg(o.releaseDate, o.releaseYear));
        r.window->setInitialDescription(o.description);
        r.window->setWindowIcon(QIcon(o.icon_resource));
        r.window->setWindowTitle(o.app_name);
        r.window->show();
    } catch (const std::exception &) {
        std::cout << "failed" << std::endl;
    }
    return r;
}
