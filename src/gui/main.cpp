#include <QDir>
#include <QtGlobal>

#include "extraction_process.h"
#include "helper_DOCXtoText.h"
#include "install_formats.h"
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
    installFormats();

    const SetupMainOptions options = quodexMainOptions();

    auto setup = setupMain<MainWindow>(argc, argv, options);
    // quodex FILE...: Qt has taken its own options out by now.
    setup.window->openPaths(pathsFromArguments(QCoreApplication::arguments(), QDir::currentPath()));
    // The helper zygote loads while the documents are chosen, on the main
    // thread so that it lasts as long as the window.
    Containment::startZygote();
    return setup.app->exec();
}
