#include "app/desktopsetup.h"
#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    DesktopSetup::installMessageFilter();
    DesktopSetup::settleRuntimeFolder();
    QApplication app(argc, argv);
    DesktopSetup::prepare(app);
    MainWindow window;
    window.show();
    return app.exec();
}
