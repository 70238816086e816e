/*
 * Declares the main window, which gets its widgets by inheriting the generated Ui_MainWindow form
 * class.
 */
#pragma once

#include <QMainWindow>

#include "ui_mainwindow.h"

class MainWindow : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
