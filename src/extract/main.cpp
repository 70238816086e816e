// quodex-extract: the helper process that the window and quodex-convert hand
// each document to, so that a document crashing or stalling the PDF or DOCX
// library fails alone. It reads requests on standard input and answers on
// standard output until its input closes; it is not meant to be run by hand.

#include <QCoreApplication>

#include "helper_ExtractionProcess.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return Containment::runHelper();
}
