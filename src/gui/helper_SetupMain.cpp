/*
 * Chooses and applies the application-wide font for the operating system detected at compile time,
 * and supplies the program's fixed identity. applyPlatformFont looks up the installed families in
 * QFontDatabase and passes them to the choose functions, then sets the result as the application
 * font. On macOS it first registers a font substitution when macWantsLucidaSubstitution accepts
 * the release string. fontStyleSheet turns the chosen family and size into a style sheet for the
 * caller.
 */
#include "helper_SetupMain.h"

#include <QSysInfo>
#include <QVector>

SetupPlatform currentSetupPlatform()
{
#if defined(Q_OS_WIN)
    return SetupPlatform::Windows;
#elif defined(Q_OS_MACOS)
    return SetupPlatform::MacOS;
#else
    return SetupPlatform::Other;
#endif
}

QString chooseWindowsFontFamily(const QStringList &installed, const QString &defaultFamily)
{
    // The list order is the preference order: the first installed family wins. Matching is
    // case-sensitive, so "segoe ui" would not count.
    for (const char *family : {"Segoe UI", "Calibri"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseSensitive))
            return QLatin1String(family);
    }
    return defaultFamily;
}

QString chooseMacFontFamily(const QStringList &installed, const QString &defaultFamily)
{
    const QString lucida = QStringLiteral("Lucida Grande");
    return installed.contains(lucida, Qt::CaseSensitive) ? lucida : defaultFamily;
}

bool macWantsLucidaSubstitution(const QString &release)
{
    QVector<int> parts;
    // Parsing stops at the first piece that is not a whole number, so "10.x" gives {10}.
    for (const QString &piece : release.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (!ok)
            break;
        parts.append(n);
    }
    const QVector<int> threshold{10, 9};
    for (int i = 0; i < threshold.size(); ++i) {
        // A missing part counts as 0. "10.15.7" gives 15 > 9, so true; "11" gives 11 > 10, so
        // true; "10.8" gives false; an empty string gives {} and 0 < 10, so false.
        const int have = i < parts.size() ? parts.at(i) : 0;
        if (have != threshold.at(i))
            return have > threshold.at(i);
    }
    // Every part matched the threshold exactly, as with "10.9", so the release counts as reaching
    // it.
    return true;
}

QString fontStyleSheet(const QString &family, int pointSize)
{
    // For "Segoe UI" and 9 this gives " * {font-family: 'Segoe UI';font-size: 9pt;}".
    return QStringLiteral(" * {") + QStringLiteral("font-family: '%1';font-size: %2pt;").arg(family).arg(pointSize)
        + QStringLiteral("}");
}

QFont applyPlatformFont(SetupPlatform platform)
{
    QFont font = QApplication::font();
    if (platform == SetupPlatform::Windows) {
        // On Other systems neither branch runs, and the application font comes back unchanged.
        font.setFamily(chooseWindowsFontFamily(QFontDatabase().families(), font.defaultFamily()));
        QApplication::setFont(font);
    } else if (platform == SetupPlatform::MacOS) {
        // The substitution is registered before the family is chosen and set.
        if (macWantsLucidaSubstitution(QSysInfo::productVersion()))
            QFont::insertSubstitution(QStringLiteral(".Lucida Grande UI"), QStringLiteral("Lucida Grande"));
        font.setFamily(chooseMacFontFamily(QFontDatabase().families(), font.defaultFamily()));
        QApplication::setFont(font);
    }
    return font;
}

SetupMainOptions quodexMainOptions()
{
    // org_domain and override_default_font are not set here, so they keep the struct's defaults.
    SetupMainOptions options;
    options.org_name = QStringLiteral("Veltrane");
    options.app_name = QStringLiteral("Quodex");
    options.icon_resource = QStringLiteral(":icons/veltrane_green.png");
    options.version = QStringLiteral("2.0.2");
    options.releaseDate = QStringLiteral("June 4");
    options.releaseYear = QStringLiteral("2022");
    options.description = QStringLiteral(
        "This application converts files (in PDF and DOCX format) into plain text files.");
    return options;
}
