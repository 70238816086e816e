/*
 * Holds the OCR settings that a run uses, with the helpers around them. A process-wide Settings
 * lives behind a mutex, and a thread may shadow it with its own copy. The settings are turned into
 * helper-process arguments and parsed back. The file also finds Tesseract's data folder and
 * installed languages, picks default languages from a locale, and writes the notes that tell which
 * pages were read by OCR. Tally gathers the outcome of each page; add merges tallies, and toBytes
 * and fromBytes carry one across processes, so those two must keep their fields in the same order.
 */
#include "ocr_settings.h"
#include "thread_settings.h"

#include <algorithm>
#include <mutex>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#ifndef QUODEX_TESSDATA_DIR
// Used when no data folder is set at build time; dataFolder returns it unless TESSDATA_PREFIX
// names an existing folder.
#define QUODEX_TESSDATA_DIR "/usr/share/tesseract-ocr/5/tessdata"
#endif

namespace {

std::mutex settingsMutex;
// The process-wide settings; read and written only under settingsMutex.
Ocr::Settings current;

const QString kDataSuffix = QStringLiteral(".traineddata");

} // namespace

// Only the exact lower-case names are accepted; anything else, an empty name included, gives
// nullopt for the caller to reject.
std::optional<Ocr::Mode> Ocr::parseMode(const QString &name)
{
    if (name == QLatin1String("auto"))
        return Mode::Auto;
    if (name == QLatin1String("off"))
        return Mode::Off;
    if (name == QLatin1String("always"))
        return Mode::Always;
    return std::nullopt;
}

QString Ocr::modeName(Mode mode)
{
    switch (mode) {
    case Mode::Off: return QStringLiteral("off");
    case Mode::Auto: return QStringLiteral("auto");
    case Mode::Always: return QStringLiteral("always");
    }
    return QString();
}

namespace {
// A thread's own settings. While they are set, settings() returns them without taking the mutex,
// and that thread never sees the process-wide ones.
thread_local std::optional<Ocr::Settings> threadSettings;
}

Ocr::Settings Ocr::settings()
{
    if (threadSettings)
        return *threadSettings;
    std::lock_guard<std::mutex> lock(settingsMutex);
    return current;
}

void Ocr::setThreadSettings(const std::optional<Settings> &settings)
{
    // Passing nullopt makes this thread fall back to the process-wide settings.
    threadSettings = settings;
}

void Ocr::setSettings(const Settings &settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    current = settings;
}

QStringList Ocr::helperArguments(const Settings &settings)
{
    // The mode is always passed. Languages are passed only when set, so a helper given none keeps
    // Settings' default. Example: Always with deu+eng gives --ocr always --ocr-lang deu+eng.
    QStringList arguments{QStringLiteral("--ocr"), modeName(settings.mode)};
    if (!settings.languages.isEmpty())
        arguments << QStringLiteral("--ocr-lang") << settings.languages;
    return arguments;
}

std::optional<Ocr::Settings> Ocr::fromHelperArguments(const QStringList &arguments)
{
    Settings settings;
    // Reads name and value pairs. An odd count, an unknown name or an unknown mode rejects the
    // whole list. A name given twice keeps its last value, and an empty list gives default
    // Settings.
    for (int a = 0; a < arguments.size(); a += 2) {
        if (a + 1 == arguments.size())
            return std::nullopt;
        const QString &value = arguments.at(a + 1);
        if (arguments.at(a) == QLatin1String("--ocr")) {
            const std::optional<Mode> mode = parseMode(value);
            if (!mode)
                return std::nullopt;
            settings.mode = *mode;
        } else if (arguments.at(a) == QLatin1String("--ocr-lang")) {
            settings.languages = value;
        } else {
            return std::nullopt;
        }
    }
    return settings;
}

QString Ocr::dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty() && QFileInfo(prefix).isDir())
        return prefix;
    return QStringLiteral(QUODEX_TESSDATA_DIR);
}

QStringList Ocr::installedLanguages(const QString &folder)
{
    QStringList languages;
    // Only readable files count; osd is script-detection data rather than a language, so it is
    // left out.
    const QStringList files = QDir(folder).entryList({QLatin1Char('*') + kDataSuffix}, QDir::Files | QDir::Readable);
    for (const QString &file : files) {
        const QString language = file.chopped(kDataSuffix.size());
        if (!language.isEmpty() && language != QLatin1String("osd"))
            languages << language;
    }
    languages.sort();
    return languages;
}

QString Ocr::defaultLanguages(const QString &localeName, const QStringList &installed)
{
    // Tesseract names languages by ISO 639-2 code; the locale has ISO 639-1.
    static const QHash<QString, QString> codes{
        {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"}, {"de", "deu"},
        {"el", "ell"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fi", "fin"}, {"fr", "fra"},
        {"ga", "gle"}, {"gl", "glg"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"},
        {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"ja", "jpn"}, {"ko", "kor"}, {"lt", "lit"},
        {"lv", "lav"}, {"nb", "nor"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"}, {"pl", "pol"},
        {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sr", "srp"},
        {"sv", "swe"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"vi", "vie"},
    };
    // Strips the encoding and modifier, then takes the part before the underscore:
    // de_DE.UTF-8@euro gives de_DE, then de, then deu. For zh, the region picks the script: zh_TW
    // gives chi_tra, and zh_CN gives chi_sim.
    const QString base = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString two = base.section(QLatin1Char('_'), 0, 0).toLower();
    QString local = codes.value(two);
    if (two == QLatin1String("zh"))
        local = QRegularExpression(QStringLiteral("_(TW|HK|MO)$")).match(base).hasMatch() ? QStringLiteral("chi_tra")
                                                                                           : QStringLiteral("chi_sim");
    // The locale's language is used only when its data is installed, and eng always follows it.
    // Otherwise eng alone is returned, whether or not eng is installed.
    if (!local.isEmpty() && installed.contains(local))
        return local + QStringLiteral("+eng");
    return QStringLiteral("eng");
}

QString Ocr::languageProblem(const QString &languages, const QStringList &installed)
{
    // Every part is checked for its form before any is checked for installed data, so a malformed
    // list is reported as malformed. An empty string splits into one empty part, which fails the
    // pattern.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QStringList parts = languages.split(QLatin1Char('+'));
    for (const QString &language : parts) {
        if (!name.match(language).hasMatch())
            return QStringLiteral("--ocr-lang needs language names joined by +, like deu+eng, not \"%1\"").arg(languages);
    }
    for (const QString &language : parts) {
        if (!installed.contains(language))
            return QStringLiteral("no OCR data for the language %1: install the package %2")
                .arg(language, packageFor(language));
    }
    return QString();
}

QString Ocr::packageFor(const QString &language)
{
    // chi_sim gives tesseract-ocr-chi-sim.
    return QStringLiteral("tesseract-ocr-") + language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString Ocr::note(QVector<int> ocrPages, const QString &languages, int pagesUnread)
{
    QStringList parts;
    if (!ocrPages.isEmpty()) {
        // Works on its own copy: it sorts, drops duplicates, then folds runs of consecutive pages
        // into 1-based ranges. Example: {4, 2, 3, 2, 7} becomes 2, 3, 4, 7 and then "pages 3-5, 8
        // read by OCR (deu+eng)"; the four distinct pages choose the plural.
        std::sort(ocrPages.begin(), ocrPages.end());
        ocrPages.erase(std::unique(ocrPages.begin(), ocrPages.end()), ocrPages.end());
        QStringList ranges;
        for (int i = 0; i < ocrPages.size();) {
            int j = i;
            while (j + 1 < ocrPages.size() && ocrPages[j + 1] == ocrPages[j] + 1)
                ++j;
            ranges << (j == i ? QString::number(ocrPages[i] + 1)
                              : QStringLiteral("%1-%2").arg(ocrPages[i] + 1).arg(ocrPages[j] + 1));
            i = j + 1;
        }
        parts << QStringLiteral("%1 %2 read by OCR (%3)")
                     .arg(ocrPages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
                          ranges.join(QStringLiteral(", ")), languages);
    }
    // Pages left without text are noted apart. The two parts are joined by "; ", and the result is
    // empty when there is neither.
    if (pagesUnread > 0)
        parts << QStringLiteral("%1 %2 without text; OCR unavailable")
                     .arg(pagesUnread)
                     .arg(pagesUnread == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    return parts.join(QStringLiteral("; "));
}

QString Ocr::languagesForScript(const QString &script, const QStringList &installed, const QString &fallback,
                                QString *missing)
{
    // The script names of Tesseract's osd data, to its languages' data, the
    // most read first.
    static const QHash<QString, QStringList> languages{
        {"Han", {"chi_sim", "chi_tra", "jpn"}}, {"Japanese", {"jpn"}}, {"Hiragana", {"jpn"}},
        {"Katakana", {"jpn"}}, {"Korean", {"kor"}}, {"Hangul", {"kor"}},
        {"Cyrillic", {"rus", "ukr", "bul", "srp", "bel", "mkd"}}, {"Greek", {"ell"}},
        {"Arabic", {"ara", "fas", "urd"}}, {"Hebrew", {"heb"}}, {"Devanagari", {"hin", "mar", "nep"}},
        {"Thai", {"tha"}}, {"Bengali", {"ben"}}, {"Tamil", {"tam"}}, {"Telugu", {"tel"}},
        {"Kannada", {"kan"}}, {"Malayalam", {"mal"}}, {"Gujarati", {"guj"}}, {"Gurmukhi", {"pan"}},
        {"Georgian", {"kat"}}, {"Armenian", {"hye"}}, {"Ethiopic", {"amh"}}, {"Khmer", {"khm"}},
        {"Lao", {"lao"}}, {"Myanmar", {"mya"}}, {"Sinhala", {"sin"}}, {"Tibetan", {"bod"}},
    };
    const QStringList candidates = languages.value(script);
    // A script missing from the table gives the fallback unchanged.
    if (candidates.isEmpty())
        return fallback;
    QStringList chosen;
    for (const QString &language : candidates) {
        // At most two candidates are taken, in the table's order, skipping those not installed.
        // Cyrillic with ukr and bul installed gives ukr and bul.
        if (installed.contains(language) && chosen.size() < 2)
            chosen << language;
    }
    // When no candidate is installed, the caller gets the fallback and, if it asked, the package
    // of the most read candidate.
    if (chosen.isEmpty()) {
        if (missing)
            *missing = packageFor(candidates.first());
        return fallback;
    }
    // Such pages mix in English words, and numbers that eng reads well.
    if (installed.contains(QStringLiteral("eng")))
        chosen << QStringLiteral("eng");
    // Han with chi_sim, jpn and eng installed gives chi_sim+jpn+eng.
    return chosen.join(QLatin1Char('+'));
}

namespace {

// "page 4", "pages 2-4, 7": 0-based pages in ranges, sorted and unique.
QString pageRanges(QVector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QStringList ranges;
    for (int i = 0; i < pages.size();) {
        int j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        ranges << (j == i ? QString::number(pages[i] + 1) : QStringLiteral("%1-%2").arg(pages[i] + 1).arg(pages[j] + 1));
        i = j + 1;
    }
    // Singular or plural follows the distinct pages: {3, 3} gives "page 4".
    return QStringLiteral("%1 %2").arg(pages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
                                       ranges.join(QStringLiteral(", ")));
}

int distinctCount(QVector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    // The count of distinct pages, used to choose singular or plural wording.
    return int(std::unique(pages.begin(), pages.end()) - pages.begin());
}

} // namespace

QString Ocr::Tally::note() const
{
    QVector<int> scans;
    // Pages whose text layer was found not to be text get their own part below, so they are
    // removed here to avoid naming a page twice.
    for (const int page : read) {
        if (!notText.contains(page))
            scans << page;
    }
    QStringList parts;
    const QString scanned = Ocr::note(scans, languages, unread);
    if (!scanned.isEmpty())
        parts << scanned;
    if (!notText.isEmpty())
        parts << QStringLiteral("%1 read by OCR (%2): %3 text layer is not text")
                     .arg(pageRanges(notText), notTextLanguages,
                          distinctCount(notText) == 1 ? QStringLiteral("its") : QStringLiteral("their"));
    if (!kept.isEmpty()) {
        // Kept {1, 2} gives "warning: pages 2-3 kept as they are: their text layer is not text".
        QString warning = QStringLiteral("warning: %1 kept as %2: %3 text layer is not text")
                              .arg(pageRanges(kept), distinctCount(kept) == 1 ? QStringLiteral("it is") : QStringLiteral("they are"),
                                   distinctCount(kept) == 1 ? QStringLiteral("its") : QStringLiteral("their"));
        // Known packages to install take the place of "OCR unavailable".
        if (!missing.isEmpty())
            warning += QStringLiteral("; to read %1 by OCR, install %2")
                           .arg(distinctCount(kept) == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                                missing.join(QStringLiteral(" ")));
        else if (keptUnavailable)
            warning += QStringLiteral("; OCR unavailable");
        parts << warning;
    }
    return parts.join(QStringLiteral("; "));
}

void Ocr::Tally::add(const Tally &other)
{
    // Page lists are appended with duplicates kept; the notes remove them. A non-empty language
    // string from other replaces this one, so the last merged tally that has one wins. Missing
    // packages are merged without repeats.
    read += other.read;
    if (!other.languages.isEmpty())
        languages = other.languages;
    unread += other.unread;
    notText += other.notText;
    if (!other.notTextLanguages.isEmpty())
        notTextLanguages = other.notTextLanguages;
    kept += other.kept;
    keptUnavailable = keptUnavailable || other.keptUnavailable;
    for (const QString &package : other.missing) {
        if (!missing.contains(package))
            missing << package;
    }
}

QByteArray Ocr::Tally::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed on both sides, so the bytes read back the same. The field order
    // here must match fromBytes.
    out.setVersion(QDataStream::Qt_5_0);
    out << read << languages << qint32(unread) << notText << notTextLanguages << kept << keptUnavailable << missing;
    return bytes;
}

Ocr::Tally Ocr::Tally::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_0);
    Tally tally;
    // unread travels as qint32, so its width in the stream does not depend on int.
    qint32 unread = 0;
    in >> tally.read >> tally.languages >> unread >> tally.notText >> tally.notTextLanguages >> tally.kept
        >> tally.keptUnavailable >> tally.missing;
    // Short or damaged bytes give an empty Tally rather than a partly filled one.
    if (in.status() != QDataStream::Ok)
        return Tally();
    tally.unread = unread;
    return tally;
}
