// Raw bytes as an Office 97-2003 compound file for the reader of its
// directory, the one part of the legacy formats read here (LibreOffice reads
// the rest): the header, the sector table's chain and the directory's tree.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "compound_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Compound::programOfBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
