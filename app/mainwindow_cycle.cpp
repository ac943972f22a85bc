// Runs of the device: start/stop with its command chains, the end of a run with
// the boost phase and the run-time estimate.
#include "app/mainwindow.h"

#include "app/buttonlooks.h"
#include "app/mainwindowui.h"
#include "app/reportrules.h"
#include "app/startplan.h"
#include "profiles/profilestore.h"
#include "supervisor/supervisorlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int ChainStepMs = 250;
constexpr int ClickLockMs = 1000;

} // namespace

bool MainWindow::isRunning() const
{
    return ui->startStopButton->text().contains(QStringLiteral("СТОП"));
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
    boostPhase = false;
    ++startCount;
    if (currentProfileIndex >= 0) {
        startLoadedPlan();
        return;
    }

    // Without a profile the run doses what the boxes show at the click; typing or
    // reports after the click change nothing the run sends or counts.
    StartPlan::Boxes boxes;
    boxes.work = ui->workSpinBox->value();
    boxes.workMinimum = ui->workSpinBox->minimum();
    boxes.workMaximum = ui->workSpinBox->maximum();
    boxes.repeat = ui->repeatSpinBox->value();
    boxes.repeatMinimum = ui->repeatSpinBox->minimum();
    boxes.repeatMaximum = ui->repeatSpinBox->maximum();
    boxes.repeatShown = mode == 0;
    StartPlan::Device device;
    device.known = deviceSettingsKnown;
    device.work = mode == 1 ? vacuumWork : dispenserWork;
    device.repeat = repeatCount;
    const StartPlan::Start start = StartPlan::fromBoxes(boxes, device);

    boostPending = false;
    runNormalWork = start.work;
    runNormalRepeat = start.repeat;
    runBoostWork = 0;
    runBoostRepeat = 0;
    runPairCaptured = true;
    for (const QString &warning : start.warnings)
        appendLog(warning);
    if (start.startOnly) {
        sendChainCommand(QStringLiteral("START"), false);
        setRunningLook(true);
        return;
    }
    runStartChain(start.work, start.repeat, false, false, true);
}

void MainWindow::startLoadedPlan()
{
    boostPending = profileBoost;
    runNormalRepeat = normalRepeat;
    runBoostRepeat = boostRepeat;
    runNormalWork = normalWork;
    runBoostWork = boostWork;
    runPairCaptured = true;

    // A loaded profile reaches the device even when its normal phase is empty.
    if (normalRepeat <= 0 && boostPending && boostRepeat > 0) {
        setRunningLook(true);
        boostPhase = true;
        runStartChain(boostWork, boostRepeat, true, true, false);
        return;
    }
    runStartChain(normalWork, normalRepeat, false, false, true);
}

// SET WORK, SET REPEAT and START, 250 ms apart, with the values taken when the
// chain began; a stop or a closed link cancels the steps still to come.
void MainWindow::runStartChain(int work, int repeat, bool boost, bool startSilent, bool showStopLook)
{
    const quint64 generation = chainGeneration;
    if (boost)
        runBoostWork = work;
    sendChainCommand(QStringLiteral("SET WORK=") + QString::number(work), true);
    if (boost) {
        boostPending = false;
        boostChainOpen = true;
    }

    QTimer::singleShot(ChainStepMs, this, [this, generation, repeat, startSilent, showStopLook] {
        if (generation != chainGeneration)
            return;
        sendChainCommand(QStringLiteral("SET REPEAT=") + QString::number(repeat), true);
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
    if (sendLocked && portIsOpen()) {
        deferredCommands.append({text, silent});
        return;
    }
    sendCommand(text, silent);
    noteToldDevice(text);
}

// The device answers a SET with no line the report rules read, and a run started
// at its pedal doses what it holds: once a chain's SET has gone out, the mirror
// holds the value. The boxes keep what the operator sees.
void MainWindow::noteToldDevice(const QString &command)
{
    if (!portIsOpen())
        return;
    static const QString setWork = QStringLiteral("SET WORK=");
    static const QString setRepeat = QStringLiteral("SET REPEAT=");
    bool ok = false;
    if (command.startsWith(setWork)) {
        const int value = command.mid(setWork.size()).toInt(&ok);
        if (ok)
            (mode == 1 ? vacuumWork : dispenserWork) = value;
    } else if (command.startsWith(setRepeat)) {
        const int value = command.mid(setRepeat.size()).toInt(&ok);
        if (ok)
            repeatCount = value;
    }
}

// A run the panel did not start runs on what the device holds; it is counted so.
void MainWindow::takeRunPairFromDevice()
{
    runNormalWork = mode == 1 ? vacuumWork : dispenserWork;
    runNormalRepeat = repeatCount;
    runBoostWork = 0;
    runBoostRepeat = 0;
    runPairCaptured = true;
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
        // A pedal's run of a loaded recipe gets its boost phase too.
        runBoostRepeat = boostRepeat;
        runStartChain(boostWork, boostRepeat, true, true, false);
        runBoostStarted();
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
        // Loading tells the device nothing: it still holds what the run's chains sent.
        const int toldDispenserWork = dispenserWork;
        const int toldVacuumWork = vacuumWork;
        const int toldRepeat = repeatCount;
        applyProfile(profileStore->profileAt(currentProfileIndex));
        dispenserWork = toldDispenserWork;
        vacuumWork = toldVacuumWork;
        repeatCount = toldRepeat;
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
    if (currentProfileIndex >= 0) {
        plan.normalWork = normalWork;
        plan.normalRepeat = normalRepeat;
    } else if (runPairCaptured) {
        // The pair the last start sent, as the work-time total counts it.
        plan.normalWork = runNormalWork;
        plan.normalRepeat = runNormalRepeat;
    } else {
        // A pedal run before any start from the panel runs on the device's values.
        plan.normalWork = dispenserWork;
        plan.normalRepeat = repeatCount;
    }
    plan.boostWork = boostWork;
    plan.boostRepeat = boostRepeat;
    plan.resetMs = resetMs;
    plan.pauseSeconds = pauseSeconds;
    appendLog(ReportRules::estimateLine(plan, profileBoost && boostRepeat > 0));
}
