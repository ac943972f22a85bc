// The mode switch, the button looks, the settings shown in the widgets and the
// control-mode button.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "supervisor/supervisorlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Delay before a silent GET that asks the device for its settings after a mode or control-mode
// change.
constexpr int ModeFollowUpMs = 300;

// The caption is compared before it is set. The sheet goes through the batch, which readSerialData
// holds while a read's lines are handled and releases afterwards.
void setLook(SheetBatch &sheets, QPushButton *button, const char *caption, const char *style)
{
    // State lines arrive with every cycle; an unchanged caption or sheet is not set
    // again (the sheet would re-polish the button each time for nothing).
    const QString text = QString::fromUtf8(caption);
    if (button->text() != text)
        button->setText(text);
    sheets.set(button, QString::fromUtf8(style));
}

} // namespace

void MainWindow::on_modeToggleButton_clicked()
{
    // When the supervisor lock does not admit the press, the mode stays as it is and nothing is
    // sent.
    if (!supervisorLock->admit())
        return;
    // The mirror flips before the device confirms (0 dispenser, 1 vacuum); the follow-up GET's
    // report then sets it from what the device says.
    mirror->mode = mirror->mode == 0 ? 1 : 0;
    link->sendCommand(QStringLiteral("MODE ") + QString::number(mirror->mode));
    setModeLook(mirror->mode == 1);
    // Filling the boxes from the mirror can change the work or repeat value, and that change drops
    // a loaded profile through the valueChanged handlers.
    syncSettingsWidgets();
    env.timeSource->singleShot(ModeFollowUpMs, this,
                               [this] { link->sendCommand(QStringLiteral("GET"), true); });
}

void MainWindow::setRunningLook(bool running)
{
    if (running)
        setLook(sheets, ui->startStopButton, Looks::StopCaption, Looks::StopStyle);
    else
        setLook(sheets, ui->startStopButton, Looks::StartCaption, Looks::StartStyle);
}

void MainWindow::setModeLook(bool vacuum)
{
    if (vacuum)
        setLook(sheets, ui->modeToggleButton, Looks::VacuumCaption, Looks::VacuumStyle);
    else
        setLook(sheets, ui->modeToggleButton, Looks::DispenserCaption, Looks::DispenserStyle);
}

void MainWindow::applyModeView(int newMode)
{
    // Any value other than 0 counts as vacuum: 2 becomes mode 1.
    const bool dispenser = newMode == 0;
    mirror->mode = dispenser ? 0 : 1;
    setModeLook(!dispenser);
    // A settings report leaves the loaded recipe in its boxes.
    const bool showPlan = settingsReportApplying && currentProfileIndex != -1;
    if (dispenser) {
        if (!showPlan)
            ui->workSpinBox->setValue(mirror->dispenserWork);
        ui->pauseSpinBox->setValue(mirror->pauseSeconds);
        if (!showPlan)
            ui->repeatSpinBox->setValue(mirror->repeatCount);
    } else if (!showPlan) {
        ui->workSpinBox->setValue(mirror->vacuumWork);
    }
    // Pause, repeat and profiles belong to dispenser mode only, so vacuum mode hides them.
    for (QWidget *w : {static_cast<QWidget *>(ui->pauseSpinBox), static_cast<QWidget *>(ui->setPauseButton),
                       static_cast<QWidget *>(ui->repeatSpinBox), static_cast<QWidget *>(ui->setRepeatButton),
                       static_cast<QWidget *>(ui->profilesGroup)})
        w->setVisible(dispenser);
    // The unit in the tooltip follows the mode: milliseconds for the dispenser, seconds for the
    // vacuum.
    if (tooltipsEnabled)
        ui->workSpinBox->setToolTip(dispenser ? QStringLiteral("Время работы компрессора (мс)")
                                              : QStringLiteral("Время работы компрессора (сек)"));
}

void MainWindow::syncSettingsWidgets()
{
    applyModeView(mirror->mode);
    ui->resetSpinBox->setValue(mirror->resetMs);
    ui->indicationComboBox->setCurrentIndex(mirror->indicationMode);
    ui->soundCheckBox->setChecked(mirror->soundOn);
    ui->idleTimeoutSpinBox->setValue(mirror->reminderMinutes);
}

void MainWindow::on_workSpinBox_valueChanged(int)
{
    // applyProfile sets profileApplying around its own setValue calls, so loading a profile does
    // not drop it again.
    if (!profileApplying)
        dropChangedProfile();
}

void MainWindow::on_repeatSpinBox_valueChanged(int)
{
    if (!profileApplying)
        dropChangedProfile();
}

void MainWindow::on_autonomousButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    // Checked after the lock: without an open port, only a warning is logged, and a loaded profile
    // stays.
    if (!portIsOpen()) {
        appendLog(QStringLiteral("Нет соединения с прибором"), true);
        return;
    }
    link->sendCommand(QStringLiteral("AUTONOMOUS TOGGLE"), true);
    // Toggling the control mode drops a loaded profile.
    if (currentProfileIndex != -1) {
        resetProfile();
        appendLog(QStringLiteral("⚠️ Профиль сброшен (автономный режим)"));
    }
    // The button's look is not changed here; the control-mode line in the reply sets it through
    // handleControlModeLine.
    env.timeSource->singleShot(ModeFollowUpMs, this,
                               [this] { link->sendCommand(QStringLiteral("GET"), true); });
}
