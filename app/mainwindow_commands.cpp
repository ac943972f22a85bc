// The command buttons: GET, HELP, the identifier, the SET values, sound, the
// reminder and the indication.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
#include "supervisor/supervisorlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

namespace {

// Access codes never show in clear in the log.
const QString MaskedCode = QStringLiteral("••••");

} // namespace

void MainWindow::on_getSettingsButton_clicked()
{
    // Unlike the buttons below, GET and HELP ask no supervisor admission.
    link->sendCommand(QStringLiteral("GET"), true);
}

void MainWindow::on_helpButton_clicked()
{
    link->sendCommand(QStringLiteral("HELP"), true);
}

void MainWindow::on_idAccessSendButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const QString code = ui->lineEdit->text().trimmed();
    if (code.isEmpty())
        return;
    // The third argument is the same command with the code replaced by the mask, so the echo of
    // the command shows no code.
    link->sendCommand(QStringLiteral("IDACCESS=") + code, false, QStringLiteral("IDACCESS=") + MaskedCode);
    // The field is emptied after every send, so each IDACCESS or IDWRITE needs the code typed
    // again.
    ui->lineEdit->clear();
    appendLog(QStringLiteral("🔑 Код отправлен"));
}

void MainWindow::on_idWriteSendButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const int id = ui->idWriteSpinBox->value();
    // An ID of 0 or 1000000 gets an error line, and nothing is sent.
    if (id < 1 || id > 999999) {
        appendLog(QStringLiteral("ID должен быть от 1 до 999999"), true);
        return;
    }
    const QString code = ui->lineEdit->text().trimmed();
    // An empty code returns silently, after admission and with the field untouched.
    if (code.isEmpty())
        return;
    // For ID 42, the command is «IDWRITE=42,» plus the code, and the masked form is
    // «IDWRITE=42,••••».
    const QString head = QStringLiteral("IDWRITE=") + QString::number(id) + QLatin1Char(',');
    link->sendCommand(head + code, false, head + MaskedCode);
    ui->lineEdit->clear();
    appendLog(QStringLiteral("📝 IDWRITE: ") + QString::number(id));
}

void MainWindow::on_setWorkButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const int value = ui->workSpinBox->value();
    // In mode 1 the mirror keeps the raw value but the device gets at least 1: a value of 0 is
    // stored as 0 and sent as «SET WORK=1».
    if (mirror->mode == 1) {
        mirror->vacuumWork = value;
        link->sendCommand(QStringLiteral("SET WORK=") + QString::number(qMax(value, 1)));
    } else {
        mirror->dispenserWork = value;
        link->sendCommand(QStringLiteral("SET WORK=") + QString::number(value));
    }
    dropChangedProfile();
    // Run control's normal WORK takes the raw value, unclamped, in both modes.
    runControl->normalWork = value;
}

void MainWindow::on_setPauseButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    mirror->pauseSeconds = ui->pauseSpinBox->value();
    link->sendCommand(QStringLiteral("SET PAUSE=") + QString::number(mirror->pauseSeconds));
}

void MainWindow::on_setResetButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    mirror->resetMs = ui->resetSpinBox->value();
    link->sendCommand(QStringLiteral("SET RESET=") + QString::number(mirror->resetMs));
}

void MainWindow::on_setRepeatButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    const int value = ui->repeatSpinBox->value();
    mirror->repeatCount = value;
    link->sendCommand(QStringLiteral("SET REPEAT=") + QString::number(value));
    dropChangedProfile();
    runControl->normalRepeat = value;
}

void MainWindow::on_soundCheckBox_toggled(bool)
{
    // Display only: the box shows the device's sound state.
}

void MainWindow::on_soundStatusButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    // The mirror flips before sending, and the command follows the old state: sound on sends
    // «SOUND OFF». The box then shows the new state, and its toggled handler does nothing, so
    // nothing is sent twice.
    const bool old = mirror->soundOn;
    mirror->soundOn = !old;
    link->sendCommand(old ? QStringLiteral("SOUND OFF") : QStringLiteral("SOUND ON"));
    ui->soundCheckBox->setChecked(mirror->soundOn);
}

void MainWindow::on_soundTestButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    link->sendCommand(QStringLiteral("SOUND TEST"));
}

void MainWindow::on_setIdleTimeoutButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    mirror->reminderMinutes = ui->idleTimeoutSpinBox->value();
    link->sendCommand(QStringLiteral("SOUND IDLE=") + QString::number(mirror->reminderMinutes));
}

void MainWindow::on_idleTimeoutSpinBox_valueChanged(int value)
{
    // This only shows a status message for 2000 ms, and 0 reads as disabled. Nothing reaches the
    // device until «set» is pressed.
    if (value != 0)
        statusBar()->showMessage(
            QStringLiteral("Напоминание: ") + QString::number(value) + QStringLiteral(" мин"), 2000);
    else
        statusBar()->showMessage(QStringLiteral("Напоминание: ОТКЛЮЧЕНО"), 2000);
}

void MainWindow::on_applyIndicationButton_clicked()
{
    if (!supervisorLock->admit())
        return;
    // The box is editable: an index the operator added (4, 5, …) goes out as it is.
    const int index = ui->indicationComboBox->currentIndex();
    // A repeat of the last index sends nothing. Because lastIndicationSent starts at -1, an empty
    // box, whose index is -1, never sends.
    if (index == lastIndicationSent)
        return;
    lastIndicationSent = index;
    mirror->indicationMode = index;
    link->sendCommand(QStringLiteral("LIGHT ") + QString::number(index));
}
