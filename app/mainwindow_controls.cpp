// What takes a press: one rule from the link's state and the supervisor lock.
#include "app/mainwindow.h"

#include "app/activityfilter.h"
#include "app/mainwindowui.h"
#include "dialogs/profileselectordialog.h"
#include "dialogs/statisticsdialog.h"
#include "dialogs/supervisorcontrol.h"
#include "supervisor/supervisorlock.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

bool MainWindow::deviceCommandsAllowed() const
{
    return !linkLost;
}

void MainWindow::setUpSupervisorLock()
{
    supervisorLock = new SupervisorLock(*env.timeSource, this);
    supervisorControl = new SupervisorControl(*supervisorLock, env.prompts, statusBar());
    statusBar()->addPermanentWidget(supervisorControl);
    connect(supervisorControl, &SupervisorControl::logLine, this,
            [this](const QString &line) { appendLog(line); });
    connect(supervisorLock, &SupervisorLock::lockedChanged, this, &MainWindow::updateControlsEnabled);
    qApp->installEventFilter(new ActivityFilter(*supervisorLock, this));
}

void MainWindow::updateControlsEnabled()
{
    // Everything that sends the device a command. The mode switch is not among
    // them: it works without a port.
    const bool commands = deviceCommandsAllowed();
    // Changes to what is dosed or what the device holds, refused while the
    // supervisor lock is locked. Starting, stopping and reading stay allowed.
    const bool changes = !supervisorLock->isLocked();
    for (QWidget *w : {ui->startStopButton, ui->getSettingsButton, ui->helpButton})
        w->setEnabled(commands);
    for (QWidget *w :
         {ui->setWorkButton, ui->setPauseButton, ui->setResetButton, ui->setRepeatButton,
          ui->soundStatusButton, ui->soundTestButton, ui->applyIndicationButton, ui->setIdleTimeoutButton,
          ui->idAccessSendButton, ui->idWriteSendButton, ui->autonomousButton})
        w->setEnabled(commands && changes);
    if (statisticsDialog)
        statisticsDialog->setResetAllowed(commands && changes);
    // A start doses what these show: locked, they show it without taking a new value.
    for (QSpinBox *box : {ui->workSpinBox, ui->pauseSpinBox, ui->resetSpinBox, ui->repeatSpinBox})
        box->setReadOnly(!changes);
    for (QWidget *w : {ui->modeToggleButton, ui->correctionButton, ui->calcByAreaButton})
        w->setEnabled(changes);
    for (auto *selector : findChildren<ProfileSelectorDialog *>(Qt::FindDirectChildrenOnly))
        selector->setEditingAllowed(changes);
    for (QWidget *w : {ui->pasteButton, ui->fluxButton, ui->statsButton})
        w->setEnabled(true);

    // «Подключиться» while no port is open; «Отключиться» with the ready layout,
    // also while the link is lost (it ends the wait).
    ui->connectPortButton->setEnabled(!portIsOpen());
    ui->disconnectPortButton->setEnabled(readyLayoutShown);
    if (linkLostLabel)
        linkLostLabel->setVisible(linkLost);
}
