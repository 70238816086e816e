/*
 * Registers the writers, the package inspector and each format's reader, one call each, in a fixed
 * order, for programs that read documents in their own process.
 */
#include "install_formats.h"

#include "helper_DOCXtoText.h"
#include "helper_PDFtoText.h"
#include "read_epub.h"
#include "read_html.h"
#include "pptx_reader.h"
#include "xlsx_reader.h"
#include "rtf_reader.h"
#include "libreoffice.h"
#include "odf_reader.h"
#include "package_kind.h"
#include "fb2_reader.h"
#include "revenge_reader.h"
#include "text_writer.h"

void installFormats()
{
    installWriters();
    package::installPackageInspector();
    installPdfReader();
    installDocxReader();
    installHtmlReader();
    installEpubReader();
    installPptxReader();
    installXlsxReader();
    installRtfReader();
    installOdfReader();
    installFb2Reader();
    installRevengeReaders();
    installLibreOfficeReader();
}
