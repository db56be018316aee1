// GUI: the form reader's window. Its data directory is the working directory it starts in.
#include <QApplication>

#include "gui/QuillonApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    quillon::CQuillonApp app;
    if (!app.InitInstance(QApplication::arguments())) return 0;
    return QApplication::exec();
}
