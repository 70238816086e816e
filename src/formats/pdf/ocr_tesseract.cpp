#include "ocr_tesseract.h"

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

QUODEX_OCR_EXPORT void quodex_ocr_close(void *engine)
{
    auto *api = static_cast<tesseract::TessBaseAPI *>(engine);
    api->End();
    delete api;
}
}
