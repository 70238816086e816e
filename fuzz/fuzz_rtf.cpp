// Raw bytes as an RTF file for convert_rtf_to_txt: the tokenizer, the group
// stack and its depth cap, the code pages and the note passes.
#include "fuzz_input.h"

#include "rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzinput::convertBytes(".rtf", data, size, convert_rtf_to_txt);
}
