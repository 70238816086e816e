// Raw bytes as a PDF file for convert_pdf_to_txt.
#include "fuzz_input.h"

#include "helper_PDFtoText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".pdf", data, size, convert_pdf_to_txt);
}
