// The start/stop button: run control decides, the button shows what it decided.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "device/runcontrol.h"
#include "profiles/profilestore.h"

#include <QPushButton>
#include <QSpinBox>

// Gives run control three callbacks that read the window when run control calls them: the boxes'
// values and limits, the loaded recipe, and a reload of that recipe from the store.
void MainWindow::setUpRunControl()
{
    // Read at call time, so a start takes what the work and repeat boxes show then, together with
    // their current bounds.
    runControl->boxes = [this] {
        StartPlan::Boxes boxes;
        boxes.work = ui->workSpinBox->value();
        boxes.workMinimum = ui->workSpinBox->minimum();
        boxes.workMaximum = ui->workSpinBox->maximum();
        boxes.repeat = ui->repeatSpinBox->value();
        boxes.repeatMinimum = ui->repeatSpinBox->minimum();
        boxes.repeatMaximum = ui->repeatSpinBox->maximum();
        return boxes;
    };
    runControl->loadedRecipe = [this]() -> const Profile * {
        // Null while no profile is loaded (index -1); otherwise the window's own copy, not the
        // store's entry.
        return currentProfileIndex >= 0 ? &loadedProfile : nullptr;
    };
    runControl->reloadRecipe = [this] {
        applyProfile(profileStore->profileAt(currentProfileIndex));
    };
    connect(runControl, &RunControl::logLine, this, &MainWindow::appendLog);
    connect(runControl, &RunControl::runningChanged, this, &MainWindow::setRunningLook);
}

bool MainWindow::isRunning() const
{
    return runControl->isRunning();
}

// deviceButtonClick is true only while interpretLine replays a press of the device's own button,
// so run control can tell it from a click here.
void MainWindow::on_startStopButton_clicked()
{
    runControl->startStopClicked(deviceButtonClick);
}
