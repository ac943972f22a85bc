#include "app/desktopsetup.h"
#include "app/mainwindow.h"
#include "app/resetlockstart.h"
#include "app/signalcloser.h"
#include "device/timesource.h"
#include "dialogs/prompts.h"
#include "journal/dayjournal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    DesktopSetup::installMessageFilter();
    DesktopSetup::settleRuntimeFolder();
    QApplication app(argc, argv);
    DesktopSetup::prepare(app);
    // A forgotten supervisor PIN: removed after a confirmation, and the panel does
    // not start.
    if (ResetLockStart::requested(app.arguments())) {
        QtPrompts prompts;
        return ResetLockStart::run(prompts, SystemTimeSource::instance(), DayJournal::defaultFolder());
    }
    MainWindow window;
    // A logout, a shutdown or Ctrl+C in the starting terminal closes the window as
    // «✖» does, and so runs the close routine.
    SignalCloser stopSignals;
    QObject::connect(&stopSignals, &SignalCloser::closeRequested, &window, &MainWindow::close);
    // Where a session's end quits the loop without closing the window (Windows), the
    // close routine runs here, before the process may be ended; the destructor then
    // finds it done.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &MainWindow::shutDown);
    window.show();
    return app.exec();
}
