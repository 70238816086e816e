#include <QtGlobal>

#include "helper_ExtractionProcess.h"
#include "helper_PDFtoText.h"
#include "helper_SetupMain.h"
#include "mainwindow.h"

int main(int argc, char *argv[])
{
#ifdef Q_OS_MACOS
    qputenv("QT_MAC_WANTS_LAYER", "1");
#endif
    Q_INIT_RESOURCE(resources);
    // For systems without helper processes, where the window reads PDFs itself.
    installPdfReader();

    SetupMainOptions options;
    options.org_name = QStringLiteral("Veltrane");
    options.app_name = QStringLiteral("Quodex");
    options.icon_resource = QStringLiteral(":icons/veltrane_green.png");
    options.version = QStringLiteral("2.0.2");
    options.releaseDate = QStringLiteral("June 4");
    options.releaseYear = QStringLiteral("2022");
    options.description = QStringLiteral(
        "This application converts files (in PDF and DOCX format) into plain text files.");

    auto setup = setupMain<MainWindow>(argc, argv, options);
    // The helper zygote loads while the documents are chosen, on the main
    // thread so that it lasts as long as the window.
    Containment::startZygote();
    return setup.app->exec();
}
