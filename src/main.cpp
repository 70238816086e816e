/*
 * Starts the application, shows the main window and runs the event loop, returning its exit code.
 */
#include <QApplication>
#include "mainwindow.h"
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow w;
    w.show();
    return app.exec();
}
