#include "install_formats.h"

#include "helper_DOCXtoText.h"
#include "helper_PDFtoText.h"
#include "odf_reader.h"
#include "text_writer.h"

void installFormats()
{
    installWriters();
    installPdfReader();
    installDocxReader();
    installOdfReader();
}
