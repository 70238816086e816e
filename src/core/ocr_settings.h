#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QVector>

// What the OCR of scanned pages is asked to do, and the rules about its
// language data, in Qt Core only: the converter checks its options with
// them without loading Tesseract, which only the PDF reader links
// (pdf_ocr). The settings are the process's; the helper process gets
// them as its command-line arguments (helperArguments).
namespace Ocr {

enum class Mode {
    Off,    // the text layer only, as before there was OCR
    Auto,   // pages without words that draw something, and pages whose
            // text layer is not text, are read by OCR
    Always, // every page is read by OCR
};
std::optional<Mode> parseMode(const QString &name);
QString modeName(Mode mode);

struct Settings {
    Mode mode = Mode::Auto;
    QString languages; // "deu+eng"; empty: defaultLanguages of this system
    bool operator==(const Settings &o) const { return mode == o.mode && languages == o.languages; }
    bool operator!=(const Settings &o) const { return !(*this == o); }
};
Settings settings();
void setSettings(const Settings &settings);

// The helper's arguments for settings, and back; nullopt for arguments
// that are not such a list.
QStringList helperArguments(const Settings &settings);
std::optional<Settings> fromHelperArguments(const QStringList &arguments);

// Where the language data is: TESSDATA_PREFIX when it names a folder (as
// Tesseract itself decides), else the folder the data packages install to.
QString dataFolder();
// The languages with data in folder, sorted ("osd" is not a language).
QStringList installedLanguages(const QString &folder);

// eng, after the language of the locale (a name like "de_DE") when its data
// is among installed.
QString defaultLanguages(const QString &localeName, const QStringList &installed);

// Why languages ("deu+eng") cannot be used: empty when every one of them
// is installed.
QString languageProblem(const QString &languages, const QStringList &installed);
// The Debian package with a language's data.
QString packageFor(const QString &language);

// The languages to read a page of a script by, as Tesseract's script
// detection names it ("Han", "Cyrillic"): those of its languages that are
// installed, with eng; fallback for Latin and scripts it does not know.
// When none of the script's languages is installed, fallback, and
// *missing the package to install.
QString languagesForScript(const QString &script, const QStringList &installed, const QString &fallback,
                           QString *missing);

// What a row says about a PDF's pages: pages read by OCR (0-based, any
// order) in ranges, and pages without text that OCR could not read.
// Empty when there is nothing to say.
QString note(QVector<int> ocrPages, const QString &languages, int pagesUnread);

// What OCR did to some pages of a document: what note() is made of, kept
// apart so that the shares of pages read by several helpers add up.
struct Tally {
    QVector<int> read; // pages read by OCR, 0-based
    QString languages;
    int unread = 0;
    // Pages whose text layer is not text: read by OCR (also in read), or
    // kept as they are (with --ocr off, or where OCR cannot read them).
    QVector<int> notText;
    QString notTextLanguages;
    QVector<int> kept;
    bool keptUnavailable = false; // OCR could not run at all
    QStringList missing;          // packages of the kept pages' scripts

    void add(const Tally &other);
    QString note() const;
    QByteArray toBytes() const;
    static Tally fromBytes(const QByteArray &bytes); // an empty tally for bytes not from toBytes
};

} // namespace Ocr
