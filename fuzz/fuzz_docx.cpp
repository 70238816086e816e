// Raw bytes as a DOCX file for convert_docx_to_txt: the zip container, its
// directory and its limits. Mutated entry data mostly fails its CRC here, so
// fuzz_docx_parts covers the XML.
#include "fuzz_input.h"

#include "helper_DOCXtoText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".docx", data, size, convert_docx_to_txt);
}
