// Runs of the device: start/stop with its command chains, the end of a run with
// the boost phase, the run-time estimate, the mode switch and the button looks.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "app/reportrules.h"
#include "profiles/profilestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int ChainStepMs = 250;
constexpr int ClickLockMs = 1000;
constexpr int ModeFollowUpMs = 300;

void setLook(QPushButton *button, const char *caption, const char *style)
{
    // State lines arrive with every cycle; re-applying an unchanged style sheet
    // would re-polish the button each time for nothing.
    const QString text = QString::fromUtf8(caption);
    const QString sheet = QString::fromUtf8(style);
    if (button->text() != text)
        button->setText(text);
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

} // namespace

bool MainWindow::isRunning() const
{
    return ui->startStopButton->text().contains(QStringLiteral("СТОП"));
}

// Work time the next start sends. Before the operator has set one (SET WORK or a
// profile) the plan holds 0, and a zero work time is no dose at all; a value set
// in the other mode is in the other mode's unit (milliseconds against seconds).
// In both cases the start uses the value the device reported for its current mode.
int MainWindow::workForStart() const
{
    if (normalWork > 0 && normalWorkMode == mode)
        return normalWork;
    return mode == 1 ? vacuumWork : dispenserWork;
}

void MainWindow::on_startStopButton_clicked()
{
    if (!portIsOpen())
        return;
    if (startStopBusy)
        return;
    startStopBusy = true;
    captionHold = true;
    if (isRunning()) {
        stopRun();
        runEnded(deviceButtonClick ? RunEnd::StoppedAtDevice : RunEnd::StoppedAtPanel);
    } else {
        startRun();
        runStarted(deviceButtonClick ? RunStart::DeviceButton : RunStart::Panel);
    }
    const quint64 lock = ++clickLockGeneration;
    QTimer::singleShot(ClickLockMs, this, [this, lock] {
        if (lock != clickLockGeneration)
            return;
        startStopBusy = false;
        captionHold = false;
    });
}

void MainWindow::stopRun()
{
    // A stop wins over anything still queued: no step of a start or boost chain
    // may follow it, and the stop itself waits for the send lock instead of being
    // dropped.
    cancelChains();
    sendChainCommand(QStringLiteral("STOP"), false);
    setRunningLook(false);
    boostPending = false;
    ++stopCount;
}

void MainWindow::startRun()
{
    boostPending = profileBoost;
    boostPhase = false;
    runNormalRepeat = normalRepeat;
    runBoostRepeat = boostRepeat;
    runNormalWork = workForStart();
    runBoostWork = boostWork;
    ++startCount;

    if (normalRepeat > 0) {
        runStartChain(false, false, true);
        return;
    }
    if (currentProfileIndex < 0) {
        // Endless repeat reported by the device and no profile: just start.
        sendChainCommand(QStringLiteral("START"), false);
        setRunningLook(true);
        return;
    }
    // A loaded profile must reach the device even when its normal phase is empty.
    if (boostPending && boostRepeat > 0) {
        setRunningLook(true);
        boostPhase = true;
        runStartChain(true, true, false);
    } else {
        runStartChain(false, false, true);
    }
}

// SET WORK, SET REPEAT and START, 250 ms apart. Each step reads the plan when it
// fires; a stop in between cancels the steps still to come.
void MainWindow::runStartChain(bool boost, bool startSilent, bool showStopLook)
{
    const quint64 generation = chainGeneration;
    const int work = boost ? boostWork : workForStart();
    if (boost)
        runBoostWork = work;
    else
        runNormalWork = work;
    sendChainCommand(QStringLiteral("SET WORK=") + QString::number(work), true);
    if (boost) {
        boostPending = false;
        boostChainOpen = true;
    }

    QTimer::singleShot(ChainStepMs, this, [this, generation, boost, startSilent, showStopLook] {
        if (generation != chainGeneration)
            return;
        sendChainCommand(QStringLiteral("SET REPEAT=") + QString::number(boost ? boostRepeat : normalRepeat),
                         true);
        QTimer::singleShot(ChainStepMs, this, [this, generation, startSilent, showStopLook] {
            if (generation != chainGeneration)
                return;
            sendChainCommand(QStringLiteral("START"), startSilent);
            boostChainOpen = false;
            if (showStopLook)
                setRunningLook(true);
        });
    });
}

// Chain commands are never dropped by the send lock: they go out when it clears.
void MainWindow::sendChainCommand(const QString &text, bool silent)
{
    if (sendLocked && portIsOpen())
        deferredCommands.append({text, silent});
    else
        sendCommand(text, silent);
}

void MainWindow::cancelChains()
{
    ++chainGeneration;
    deferredCommands.clear();
    boostChainOpen = false;
}

void MainWindow::handleRunEnd(const QString &line)
{
    if (boostPending && boostRepeat > 0) {
        boostPhase = true;
        runStartChain(true, true, false);
        return;
    }

    runEnded(RunEnd::Completed);
    totalCycles += runNormalRepeat + runBoostRepeat;
    ReportRules::RunPlan plan;
    plan.normalWork = runNormalWork;
    plan.boostWork = runBoostWork;
    plan.resetMs = resetMs;
    plan.pauseSeconds = pauseSeconds;
    totalWorkTime += ReportRules::runWorkTimeMs(plan, runNormalRepeat, runBoostRepeat);
    setRunningLook(false);
    boostPhase = false;

    if (currentProfileIndex >= 0) {
        applyProfile(profileStore->profileAt(currentProfileIndex));
        appendLog(QStringLiteral("🔄 Профиль перезагружен для следующего запуска"));
    }
    if (!line.contains(QStringLiteral("ВАКУУМАТОР ЗАВЕРШЁН"))) {
        appendLog(QStringLiteral("✅ Циклы завершены"));
        appendLog(QString());
    }
}

void MainWindow::writeEstimate(const QString &line)
{
    if (boostPhase)
        return;
    if (mode == 1) {
        appendLog(line);
        return;
    }
    ReportRules::RunPlan plan;
    plan.normalWork = workForStart();
    plan.normalRepeat = normalRepeat;
    plan.boostWork = boostWork;
    plan.boostRepeat = boostRepeat;
    plan.resetMs = resetMs;
    plan.pauseSeconds = pauseSeconds;
    appendLog(ReportRules::estimateLine(plan, profileBoost && boostRepeat > 0));
}

void MainWindow::on_modeToggleButton_clicked()
{
    mode = mode == 0 ? 1 : 0;
    sendCommand(QStringLiteral("MODE ") + QString::number(mode));
    setModeLook(mode == 1);
    syncSettingsWidgets();
    QTimer::singleShot(ModeFollowUpMs, this, [this] { sendCommand(QStringLiteral("GET"), true); });
}

void MainWindow::setRunningLook(bool running)
{
    if (running)
        setLook(ui->startStopButton, Looks::StopCaption, Looks::StopStyle);
    else
        setLook(ui->startStopButton, Looks::StartCaption, Looks::StartStyle);
}

void MainWindow::setModeLook(bool vacuum)
{
    if (vacuum)
        setLook(ui->modeToggleButton, Looks::VacuumCaption, Looks::VacuumStyle);
    else
        setLook(ui->modeToggleButton, Looks::DispenserCaption, Looks::DispenserStyle);
}

void MainWindow::applyModeView(int newMode)
{
    const bool dispenser = newMode == 0;
    mode = dispenser ? 0 : 1;
    setModeLook(!dispenser);
    if (dispenser) {
        ui->workSpinBox->setValue(dispenserWork);
        ui->pauseSpinBox->setValue(pauseSeconds);
        ui->repeatSpinBox->setValue(repeatCount);
    } else {
        ui->workSpinBox->setValue(vacuumWork);
    }
    for (QWidget *w : {static_cast<QWidget *>(ui->pauseSpinBox), static_cast<QWidget *>(ui->setPauseButton),
                       static_cast<QWidget *>(ui->repeatSpinBox), static_cast<QWidget *>(ui->setRepeatButton),
                       static_cast<QWidget *>(ui->profilesGroup)})
        w->setVisible(dispenser);
    if (tooltipsEnabled)
        ui->workSpinBox->setToolTip(dispenser ? QStringLiteral("Время работы компрессора (мс)")
                                              : QStringLiteral("Время работы компрессора (сек)"));
}

void MainWindow::syncSettingsWidgets()
{
    applyModeView(mode);
    ui->resetSpinBox->setValue(resetMs);
    ui->indicationComboBox->setCurrentIndex(indicationMode);
    ui->soundCheckBox->setChecked(soundOn);
    ui->idleTimeoutSpinBox->setValue(reminderMinutes);
}

void MainWindow::on_workSpinBox_valueChanged(int)
{
    if (!profileApplying && currentProfileIndex != -1) {
        resetProfile();
        appendLog(
            QStringLiteral("⚠️ Параметры изменены, профиль сброшен"));
    }
}

void MainWindow::on_repeatSpinBox_valueChanged(int)
{
    if (!profileApplying && currentProfileIndex != -1) {
        resetProfile();
        appendLog(
            QStringLiteral("⚠️ Параметры изменены, профиль сброшен"));
    }
}

void MainWindow::on_autonomousButton_clicked()
{
    if (!portIsOpen()) {
        appendLog(QStringLiteral("Нет соединения с прибором"), true);
        return;
    }
    sendCommand(QStringLiteral("AUTONOMOUS TOGGLE"), true);
    if (currentProfileIndex != -1) {
        resetProfile();
        appendLog(QStringLiteral("⚠️ Профиль сброшен (автономный режим)"));
    }
    QTimer::singleShot(ModeFollowUpMs, this, [this] { sendCommand(QStringLiteral("GET"), true); });
}
