#include "helper_OCR.h"

#include <memory>
#include <utility>

#include <QFile>
#include <QImage>
#include <QLocale>
#include <poppler-qt5.h>
#include <tesseract/baseapi.h>

#include "helper_OCRSettings.h"

namespace {

// Tesseract reads best at the resolution of a scan; the check for a page
// that draws something needs only a thumbnail.
constexpr int kOcrDpi = 300;
constexpr int kCheckDpi = 24;

QImage renderGrey(const Poppler::Page &page, int dpi)
{
    QImage image = page.renderToImage(dpi, dpi);
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// A view of a grey image, for as long as the image lives.
Ocr::GreyPicture pictureOf(const QImage &grey)
{
    if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
        return {};
    return {grey.width(), grey.height(), int(grey.bytesPerLine()), grey.constBits()};
}

// This thread's Tesseract, kept from page to page: loading a language's
// model costs far more than reading a page.
struct Engine {
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString languages;
    QString folder;
    bool ready = false;
};

tesseract::TessBaseAPI *engineFor(const QString &languages)
{
    thread_local Engine engine;
    const QString folder = Ocr::dataFolder();
    if (engine.languages != languages || engine.folder != folder || (!engine.ready && !engine.api)) {
        engine.languages = languages;
        engine.folder = folder;
        engine.api = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = QFile::encodeName(folder);
        engine.ready = engine.api->Init(path.constData(), languages.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) == 0;
        if (engine.ready) {
            // The layout analysis of the command line's default, not the
            // library's single block: columns and headings stay apart.
            engine.api->SetPageSegMode(tesseract::PSM_AUTO);
        } else {
            engine.api->End(); // a failed language stays failed for this thread
        }
    }
    return engine.ready ? engine.api.get() : nullptr;
}

} // namespace

void OcrRecord::pageRead(int index, const QString &languages)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tally_.read.append(index);
    tally_.languages = languages;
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
    tesseract::TessBaseAPI *api = engineFor(languages);
    *available = api != nullptr;
    if (!api || grey.isNull())
        return QString();
    api->SetImage(grey.bits, grey.width, grey.height, 1, grey.bytesPerLine);
    api->SetSourceResolution(dpi);
    const std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    // Words in lines, a blank line after each paragraph; the page's own end follows.
    QString words = text ? QString::fromUtf8(text.get()) : QString();
    while (!words.isEmpty() && words.back().isSpace())
        words.chop(1);
    return words;
}

QString Ocr::pageText(const Poppler::Page &page, int index, QString words, OcrRecord &record)
{
    const Mode mode = settings().mode;
    if (mode == Mode::Off || (mode == Mode::Auto && !words.isEmpty()))
        return words;
    // The one check an empty page costs when it is not a scan.
    if (mode == Mode::Auto && !drawsSomething(pictureOf(renderGrey(page, kCheckDpi))))
        return words;
    const QString langs = languages();
    bool available = false;
    if (!engineFor(langs)) {
        if (words.isEmpty())
            record.pageUnread();
        return words;
    }
    const QImage picture = renderGrey(page, kOcrDpi);
    QString read = imageText(pictureOf(picture), kOcrDpi, langs, &available);
    record.pageRead(index, langs);
    return read;
}
