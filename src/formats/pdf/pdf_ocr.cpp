#include "pdf_ocr.h"

#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "ocr_settings.h"
#include "ocr_tesseract.h"
#include "pdf_document.h"
#include "pdf_text_quality.h"

#ifdef QUODEX_OCR_MODULE
#include <dlfcn.h>
#endif

namespace {

// Tesseract reads best at the resolution of a scan; the check for a page
// that draws something needs only a thumbnail.
constexpr int kOcrDpi = 300;
constexpr int kCheckDpi = 24;

// A view of a grey image, for as long as the image lives.
Ocr::GreyPicture pictureOf(const GreyImage &grey)
{
    if (grey.bits.empty())
        return {};
    return {grey.width, grey.height, grey.bytesPerLine, grey.bits.data()};
}

// Tesseract's calls, from the module loaded the first time a page needs
// them (see ocr_tesseract.h); all null when it cannot be loaded.
struct Module {
    decltype(&quodex_ocr_open) open = nullptr;
    decltype(&quodex_ocr_read) read = nullptr;
    decltype(&quodex_ocr_free) free = nullptr;
    decltype(&quodex_ocr_close) close = nullptr;
    decltype(&quodex_ocr_script) script = nullptr; // may be missing: the default languages then
};

// Set from static initialisers (the tests'): constructed on first use.
struct ModulePath {
    std::mutex mutex;
    QString path;
};
ModulePath &modulePath()
{
    static ModulePath chosen;
    return chosen;
}

#ifdef QUODEX_OCR_MODULE
Module loadModule()
{
    QStringList candidates;
    {
        std::lock_guard<std::mutex> lock(modulePath().mutex);
        if (!modulePath().path.isEmpty())
            candidates << modulePath().path;
    }
    if (candidates.isEmpty() && QCoreApplication::instance()) {
        // Beside the program in the build tree, in the library folder once installed.
        const QString dir = QCoreApplication::applicationDirPath();
        candidates << dir + QStringLiteral("/" QUODEX_OCR_MODULE)
                   << dir + QStringLiteral("/" QUODEX_OCR_MODULE_FROM_BINDIR "/" QUODEX_OCR_MODULE);
    }
    for (const QString &candidate : qAsConst(candidates)) {
        if (!QFileInfo(candidate).isFile())
            continue;
        void *handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        Module m;
        m.open = reinterpret_cast<decltype(m.open)>(dlsym(handle, "quodex_ocr_open"));
        m.read = reinterpret_cast<decltype(m.read)>(dlsym(handle, "quodex_ocr_read"));
        m.free = reinterpret_cast<decltype(m.free)>(dlsym(handle, "quodex_ocr_free"));
        m.close = reinterpret_cast<decltype(m.close)>(dlsym(handle, "quodex_ocr_close"));
        m.script = reinterpret_cast<decltype(m.script)>(dlsym(handle, "quodex_ocr_script"));
        if (m.open && m.read && m.free && m.close)
            return m; // kept loaded for the life of the process
        dlclose(handle);
    }
    return Module();
}
#else
Module loadModule()
{
    return {quodex_ocr_open, quodex_ocr_read, quodex_ocr_free, quodex_ocr_close, quodex_ocr_script};
}
#endif

const Module &module()
{
    static const Module loaded = loadModule();
    return loaded;
}

// This thread's Tesseract, kept from page to page: loading a language's
// model costs far more than reading a page.
struct Engine {
    void *api = nullptr;
    QString languages;
    QString folder;
    bool tried = false;

    void reset()
    {
        if (api)
            module().close(api);
        api = nullptr;
    }
    ~Engine() { reset(); }
};

void *engineFor(const QString &languages)
{
    thread_local Engine engine;
    const QString folder = Ocr::dataFolder();
    if (engine.languages != languages || engine.folder != folder || !engine.tried) {
        engine.reset();
        engine.languages = languages;
        engine.folder = folder;
        engine.tried = true; // a failed language stays failed for this thread
        if (module().open)
            engine.api = module().open(QFile::encodeName(folder).constData(), languages.toUtf8().constData());
    }
    return engine.api;
}

} // namespace

void OcrRecord::pageRead(int index, const QString &languages, bool notText)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tally_.read.append(index);
    if (notText) {
        tally_.notText.append(index);
        tally_.notTextLanguages = languages;
    } else {
        tally_.languages = languages;
    }
}

void OcrRecord::pageKept(int index, bool unavailable, const QString &missing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tally_.kept.append(index);
    tally_.keptUnavailable = tally_.keptUnavailable || unavailable;
    if (!missing.isEmpty() && !tally_.missing.contains(missing))
        tally_.missing.append(missing);
}

void OcrRecord::pageUnread()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++tally_.unread;
}

QString OcrRecord::note() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tally_.note();
}

Ocr::Tally OcrRecord::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(tally_, Ocr::Tally());
}

QString Ocr::languages()
{
    const QString chosen = settings().languages;
    if (!chosen.isEmpty())
        return chosen;
    // Once: the locale and the data folder do not change while the process runs.
    static const QString fallback = defaultLanguages(QLocale::system().name(), installedLanguages(dataFolder()));
    return fallback;
}

bool Ocr::drawsSomething(const GreyPicture &grey)
{
    if (grey.isNull())
        return false;
    // Text lines of a scan come out as grey smears at thumbnail size; a
    // thousandth of the page (a few words' worth) is enough to be worth
    // reading, and a page number or a thin rule is less.
    qint64 marked = 0;
    for (int y = 0; y < grey.height; ++y) {
        const uchar *line = grey.bits + qint64(y) * grey.bytesPerLine;
        for (int x = 0; x < grey.width; ++x)
            marked += line[x] < 200 ? 1 : 0;
    }
    return marked * 1000 >= qint64(grey.width) * grey.height;
}

QString Ocr::imageText(const GreyPicture &grey, int dpi, const QString &languages, bool *available)
{
    void *api = engineFor(languages);
    *available = api != nullptr;
    if (!api || grey.isNull())
        return QString();
    char *text = module().read(api, grey.bits, grey.width, grey.height, grey.bytesPerLine, dpi);
    // Words in lines, a blank line after each paragraph; the page's own end follows.
    QString words = text ? QString::fromUtf8(text) : QString();
    if (text)
        module().free(text);
    while (!words.isEmpty() && words.back().isSpace())
        words.chop(1);
    return words;
}

namespace {

// A page whose text layer is not text, read by OCR in the languages of the
// script it shows, unless --ocr-lang chose them; kept as it is, and said so,
// where that cannot be done.
QString readNotText(const Ocr::PageRenderer &render, int index, const QString &words, OcrRecord &record)
{
    const GreyImage picture = render(kOcrDpi);
    const Ocr::GreyPicture grey = pictureOf(picture);
    QString langs = Ocr::settings().languages;
    if (langs.isEmpty()) {
        langs = Ocr::languages();
        char script[64] = {0};
        if (module().script && !grey.isNull()
            && module().script(QFile::encodeName(Ocr::dataFolder()).constData(), grey.bits, grey.width, grey.height,
                               grey.bytesPerLine, kOcrDpi, script, int(sizeof script))) {
            QString missing;
            langs = Ocr::languagesForScript(QString::fromUtf8(script), Ocr::installedLanguages(Ocr::dataFolder()),
                                            langs, &missing);
            if (!missing.isEmpty()) {
                // Another script's letters would be junk again.
                record.pageKept(index, false, missing);
                return words;
            }
        }
    }
    bool available = false;
    if (!engineFor(langs)) {
        record.pageKept(index, true, QString());
        return words;
    }
    QString read = Ocr::imageText(grey, kOcrDpi, langs, &available);
    record.pageRead(index, langs, true);
    return read;
}

} // namespace

QString Ocr::pageText(const PageRenderer &render, int index, QString words, OcrRecord &record)
{
    const Mode mode = settings().mode;
    if (mode != Mode::Always && !words.isEmpty()) {
        // The one check a page with text costs: a pass over its characters.
        if (!PdfTextQuality::isGarbage(words))
            return words;
        if (mode == Mode::Off) {
            record.pageKept(index, false, QString());
            return words;
        }
        return readNotText(render, index, words, record);
    }
    if (mode == Mode::Off)
        return words;
    // The one check an empty page costs when it is not a scan.
    if (mode == Mode::Auto && !drawsSomething(pictureOf(render(kCheckDpi))))
        return words;
    const QString langs = languages();
    bool available = false;
    if (!engineFor(langs)) {
        if (words.isEmpty())
            record.pageUnread();
        return words;
    }
    const GreyImage picture = render(kOcrDpi);
    QString read = imageText(pictureOf(picture), kOcrDpi, langs, &available);
    record.pageRead(index, langs);
    return read;
}

void Ocr::setModulePath(const QString &path)
{
    std::lock_guard<std::mutex> lock(modulePath().mutex);
    modulePath().path = path;
}
