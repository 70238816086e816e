#include "ocr_tesseract.h"

#include <cstring>
#include <memory>

#include <tesseract/baseapi.h>

#if defined(__GNUC__)
#define QUODEX_OCR_EXPORT __attribute__((visibility("default")))
#else
#define QUODEX_OCR_EXPORT
#endif

extern "C" {

QUODEX_OCR_EXPORT void *quodex_ocr_open(const char *dataFolder, const char *languages)
{
    auto *api = new tesseract::TessBaseAPI();
    if (api->Init(dataFolder, languages, tesseract::OEM_LSTM_ONLY) != 0) {
        api->End();
        delete api;
        return nullptr;
    }
    // The layout analysis of the command line's default, not the library's
    // single block: columns and headings stay apart.
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

QUODEX_OCR_EXPORT char *quodex_ocr_read(void *engine, const unsigned char *bits, int width, int height,
                                        int bytesPerLine, int dpi)
{
    auto *api = static_cast<tesseract::TessBaseAPI *>(engine);
    api->SetImage(bits, width, height, 1, bytesPerLine);
    api->SetSourceResolution(dpi);
    char *text = api->GetUTF8Text();
    api->Clear();
    return text;
}

QUODEX_OCR_EXPORT void quodex_ocr_free(char *text)
{
    delete[] text;
}

QUODEX_OCR_EXPORT bool quodex_ocr_script(const char *dataFolder, const unsigned char *bits, int width, int height,
                                         int bytesPerLine, int dpi, char *script, int size)
{
    // One per thread, kept: the osd data is loaded once. The legacy engine
    // is the one that reads it.
    struct Osd {
        std::unique_ptr<tesseract::TessBaseAPI> api;
        std::string folder;
        bool ok = false;
        ~Osd()
        {
            if (api)
                api->End();
        }
    };
    thread_local Osd osd;
    if (!osd.api || osd.folder != dataFolder) {
        if (osd.api)
            osd.api->End();
        osd.api = std::make_unique<tesseract::TessBaseAPI>();
        osd.folder = dataFolder;
        osd.ok = osd.api->Init(dataFolder, "osd", tesseract::OEM_TESSERACT_ONLY) == 0;
        if (osd.ok)
            osd.api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    }
    if (!osd.ok || size <= 0)
        return false;
    osd.api->SetImage(bits, width, height, 1, bytesPerLine);
    osd.api->SetSourceResolution(dpi);
    int degrees = 0;
    float orientationConfidence = 0;
    float scriptConfidence = 0;
    const char *name = nullptr;
    const bool found = osd.api->DetectOrientationScript(&degrees, &orientationConfidence, &name, &scriptConfidence);
    osd.api->Clear();
    // Below 1 the detection is a guess between scripts (Tesseract's own
    // command line reports such values for pages of few words).
    if (!found || !name || scriptConfidence < 1.0f)
        return false;
    std::strncpy(script, name, size_t(size) - 1);
    script[size - 1] = 0;
    return true;
}

QUODEX_OCR_EXPORT void quodex_ocr_close(void *engine)
{
    auto *api = static_cast<tesseract::TessBaseAPI *>(engine);
    api->End();
    delete api;
}
}
