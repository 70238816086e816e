#pragma once

// The few calls the OCR makes of Tesseract, behind a C interface, so that
// Tesseract (and the 35 libraries it brings: curl, TLS, LDAP, archives) can
// be loaded only once a page needs reading: a helper that never meets a
// scan starts without them. On Unix this is the module quodex-ocr, opened
// with dlopen (pdf_ocr.cpp); elsewhere it is linked in.
extern "C" {

// A Tesseract for languages ("deu+eng") with its data in dataFolder; null
// when the data cannot be loaded.
void *quodex_ocr_open(const char *dataFolder, const char *languages);
// The UTF-8 text of a grey picture (one byte a pixel), in Tesseract's block
// and paragraph order; free it with quodex_ocr_free. Null when nothing was read.
char *quodex_ocr_read(void *engine, const unsigned char *bits, int width, int height, int bytesPerLine, int dpi);
void quodex_ocr_free(char *text);
// The script Tesseract's script detection (the osd data in dataFolder) sees
// in a grey picture, written to script ("Han", "Latin", at most size bytes
// with the NUL); false when there is no osd data or no script stands out.
bool quodex_ocr_script(const char *dataFolder, const unsigned char *bits, int width, int height, int bytesPerLine,
                       int dpi, char *script, int size);
void quodex_ocr_close(void *engine);
}
