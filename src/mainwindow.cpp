/*
 * Builds the main window's widgets from the generated form in the constructor.
 */
#include "mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) { setupUi(this); }
