#include "device/runcontrol.h"

#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/reportrules.h"
#include "device/timesource.h"
#include "profiles/profilestore.h"
#include "runs/runbook.h"
#include "runs/runcsv.h"

#include <cmath>

namespace {

// No computed dose leaves the range the editor accepts for WORK.
int boundedWork(double work)
{
    if (!(work >= ProfileStore::MinWork)) // also catches NaN
        return ProfileStore::MinWork;
    if (work > ProfileStore::MaxWork)
        return ProfileStore::MaxWork;
    return int(work);
}

} // namespace

RunControl::RunControl(TimeSource &time, DeviceLink &link, DeviceMirror &mirror, const QString &runsFilePath,
                       QObject *parent)
    : QObject(parent), m_time(time), m_link(link), m_mirror(mirror),
      runBook(std::make_unique<RunBook>(runsFilePath.isEmpty() ? RunCsv::defaultFilePath() : runsFilePath))
{
}

RunControl::~RunControl() = default;

void RunControl::setRunning(bool on)
{
    running = on;
    emit runningChanged(on);
}

void RunControl::loadPlan(const Profile &profile)
{
    const ProfileStep &last = profile.steps.last();
    const int lastWork = last.work;
    const int lastRepeat = last.repeat;
    // Truncated toward zero (333 × 1.5 gives 499), and kept within the range of a dose.
    const int boostedWork = profile.boostEnabled && profile.boostCount >= 1
                                ? boundedWork(std::trunc(double(lastWork) * profile.boostMultiplier))
                                : lastWork;
    const int boostDoses = profile.boostEnabled ? profile.boostCount : 0;

    normalRepeat = qMax(lastRepeat - boostDoses, 0);
    normalWork = lastWork;
    boostWork = boostedWork;
    boostRepeat = boostDoses;
    profileBoost = boostPending = profile.boostEnabled && boostDoses > 0;
}

void RunControl::dropBoost()
{
    boostPending = false;
    profileBoost = false;
    boostPhase = false;
}

// The device's state lines drive the start/stop caption, except right after the
// operator's own click.
void RunControl::followStateLine(const QString &line)
{
    if (captionHold)
        return;
    const bool idle = line.contains(QStringLiteral("ОЖИДАНИЕ"));
    const bool working = line.contains(QStringLiteral("РАБОТА")) || line.contains(QStringLiteral("ПАУЗА"));
    if (idle)
        setRunning(false);
    if (working)
        setRunning(true);
    // The run-time estimate names "ОЖИДАНИЕ" too, but comes with a start.
    followRunInStateLine(idle && !working && !line.contains(QStringLiteral("⏳ ОЖИДАНИЕ:")), working);
}

bool RunControl::handleCycleStarted()
{
    // The boost phase is the panel's own second run: its start is no news.
    if (boostPhase)
        return true;
    if (!running) {
        setRunning(true);
        emit logLine(QStringLiteral("🔘 Цикл запущен (педаль)"));
        takeRunPairFromDevice();
        runStarted(RunStart::Pedal);
    }
    return false;
}

bool RunControl::abandonRun(bool startWasWaiting)
{
    // The run went with the line. Nothing queued for it may go out on a later
    // connection, and the button offers a start: the panel no longer follows the
    // device. The run keeps its place in the start count; nothing else is counted.
    // A boost phase armed for the next start (a recipe loaded again after its run)
    // belongs to no run yet: nothing of it is cancelled.
    const bool runUnderWay = running || startStopBusy;
    const bool boostCancelled =
        (boostPending && runUnderWay) || boostChainOpen || (startWasWaiting && boostPhase);
    // A device that runs on while the cable is out still ends its run with its end
    // line, which counts the run's pair; a boost phase that will not run is not in it.
    if (boostCancelled)
        runBoostRepeat = 0;
    cancelChains();
    boostPending = false;
    boostPhase = false;
    startStopBusy = false;
    captionHold = false;
    ++clickLockGeneration;
    setRunning(false);
    return boostCancelled;
}

void RunControl::startStopClicked(bool atDevice)
{
    if (!m_link.portIsOpen())
        return;
    if (startStopBusy)
        return;
    startStopBusy = true;
    captionHold = true;
    if (running) {
        stopRun();
        runEnded(atDevice ? RunEnd::StoppedAtDevice : RunEnd::StoppedAtPanel);
    } else {
        startRun();
        runStarted(atDevice ? RunStart::DeviceButton : RunStart::Panel);
    }
    const quint64 lock = ++clickLockGeneration;
    m_time.singleShot(ClickLockMs, this, [this, lock] {
        if (lock != clickLockGeneration)
            return;
        startStopBusy = false;
        captionHold = false;
    });
}

void RunControl::stopRun()
{
    // A stop wins over anything still queued: no step of a start or boost chain
    // may follow it, and the stop itself waits for the send lock instead of being
    // dropped.
    cancelChains();
    m_link.sendChainCommand(QStringLiteral("STOP"), false);
    setRunning(false);
    boostPending = false;
    ++m_mirror.stopCount;
}

void RunControl::startRun()
{
    boostPhase = false;
    ++m_mirror.startCount;
    if (loadedRecipe && loadedRecipe()) {
        startLoadedPlan();
        return;
    }

    // Without a profile the run doses what the boxes show at the click; typing or
    // reports after the click change nothing the run sends or counts.
    StartPlan::Boxes shown = boxes ? boxes() : StartPlan::Boxes();
    shown.repeatShown = m_mirror.mode == 0;
    StartPlan::Device device;
    device.known = m_mirror.deviceSettingsKnown;
    device.work = m_mirror.work();
    device.repeat = m_mirror.repeatCount;
    const StartPlan::Start start = StartPlan::fromBoxes(shown, device);

    boostPending = false;
    runNormalWork = start.work;
    runNormalRepeat = start.repeat;
    runBoostWork = 0;
    runBoostRepeat = 0;
    runPairCaptured = true;
    for (const QString &warning : start.warnings)
        emit logLine(warning);
    if (start.startOnly) {
        m_link.sendChainCommand(QStringLiteral("START"), false);
        setRunning(true);
        return;
    }
    runStartChain(start.work, start.repeat, false, false, true);
}

void RunControl::startLoadedPlan()
{
    boostPending = profileBoost;
    runNormalRepeat = normalRepeat;
    runBoostRepeat = boostRepeat;
    runNormalWork = normalWork;
    runBoostWork = boostWork;
    runPairCaptured = true;

    // A loaded profile reaches the device even when its normal phase is empty.
    if (normalRepeat <= 0 && boostPending && boostRepeat > 0) {
        setRunning(true);
        boostPhase = true;
        runStartChain(boostWork, boostRepeat, true, true, false);
        return;
    }
    runStartChain(normalWork, normalRepeat, false, false, true);
}

// SET WORK, SET REPEAT and START, 250 ms apart, with the values taken when the
// chain began; a stop or a closed link cancels the steps still to come.
void RunControl::runStartChain(int work, int repeat, bool boost, bool startSilent, bool showStopLook)
{
    const quint64 generation = chainGeneration;
    if (boost)
        runBoostWork = work;
    m_link.sendChainCommand(QStringLiteral("SET WORK=") + QString::number(work), true);
    if (boost) {
        boostPending = false;
        boostChainOpen = true;
    }

    m_time.singleShot(ChainStepMs, this, [this, generation, repeat, startSilent, showStopLook] {
        if (generation != chainGeneration)
            return;
        m_link.sendChainCommand(QStringLiteral("SET REPEAT=") + QString::number(repeat), true);
        m_time.singleShot(ChainStepMs, this, [this, generation, startSilent, showStopLook] {
            if (generation != chainGeneration)
                return;
            m_link.sendChainCommand(QStringLiteral("START"), startSilent);
            boostChainOpen = false;
            if (showStopLook)
                setRunning(true);
        });
    });
}

// A run the panel did not start runs on what the device holds; it is counted so.
void RunControl::takeRunPairFromDevice()
{
    runNormalWork = m_mirror.work();
    runNormalRepeat = m_mirror.repeatCount;
    runBoostWork = 0;
    runBoostRepeat = 0;
    runPairCaptured = true;
}

void RunControl::cancelChains()
{
    ++chainGeneration;
    m_link.dropWaitingCommands();
    boostChainOpen = false;
}

void RunControl::handleRunEnd(const QString &line)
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
    m_mirror.totalCycles += runNormalRepeat + runBoostRepeat;
    ReportRules::RunPlan plan;
    plan.normalWork = runNormalWork;
    plan.boostWork = runBoostWork;
    plan.resetMs = m_mirror.resetMs;
    plan.pauseSeconds = m_mirror.pauseSeconds;
    m_mirror.totalWorkTime += ReportRules::runWorkTimeMs(plan, runNormalRepeat, runBoostRepeat);
    setRunning(false);
    boostPhase = false;

    if (loadedRecipe && loadedRecipe()) {
        // Loading tells the device nothing: it still holds what the run's chains sent.
        const int toldDispenserWork = m_mirror.dispenserWork;
        const int toldVacuumWork = m_mirror.vacuumWork;
        const int toldRepeat = m_mirror.repeatCount;
        if (reloadRecipe)
            reloadRecipe();
        m_mirror.dispenserWork = toldDispenserWork;
        m_mirror.vacuumWork = toldVacuumWork;
        m_mirror.repeatCount = toldRepeat;
        emit logLine(QStringLiteral("🔄 Профиль перезагружен для следующего запуска"));
    }
    if (!line.contains(QStringLiteral("ВАКУУМАТОР ЗАВЕРШЁН"))) {
        emit logLine(QStringLiteral("✅ Циклы завершены"));
        emit logLine(QString());
    }
}

void RunControl::writeEstimate(const QString &line)
{
    if (boostPhase)
        return;
    if (m_mirror.mode == 1) {
        emit logLine(line);
        return;
    }
    ReportRules::RunPlan plan;
    if (loadedRecipe && loadedRecipe()) {
        plan.normalWork = normalWork;
        plan.normalRepeat = normalRepeat;
    } else if (runPairCaptured) {
        // The pair the last start sent, as the work-time total counts it.
        plan.normalWork = runNormalWork;
        plan.normalRepeat = runNormalRepeat;
    } else {
        // A pedal run before any start from the panel runs on the device's values.
        plan.normalWork = m_mirror.dispenserWork;
        plan.normalRepeat = m_mirror.repeatCount;
    }
    plan.boostWork = boostWork;
    plan.boostRepeat = boostRepeat;
    plan.resetMs = m_mirror.resetMs;
    plan.pauseSeconds = m_mirror.pauseSeconds;
    emit logLine(ReportRules::estimateLine(plan, profileBoost && boostRepeat > 0));
}

void RunControl::runStarted(RunStart kind)
{
    // The device runs one run at a time: a run still open here ended without a
    // line the panel understood, at the device.
    if (runBook->isOpen())
        runEnded(RunEnd::StoppedAtDevice);

    RunRecord run;
    run.start = m_time.now();
    run.startKind = kind;
    run.mode = m_mirror.mode;
    run.port = m_link.lastPortName();
    run.deviceId = m_mirror.reportedDeviceId;
    if (const Profile *recipe = loadedRecipe ? loadedRecipe() : nullptr) {
        run.profileName = recipe->name;
        run.profileType = recipe->type;
        run.profileGroup = recipe->group;
    }
    if (kind == RunStart::Panel || kind == RunStart::DeviceButton) {
        // What this start's chain sends.
        run.normalWork = runNormalWork;
        run.normalRepeat = runNormalRepeat;
        if (profileBoost && runBoostRepeat > 0) {
            run.boostWork = runBoostWork;
            run.boostRepeat = runBoostRepeat;
        }
    } else {
        // The device runs on what it holds.
        run.normalWork = m_mirror.work();
        run.normalRepeat = m_mirror.repeatCount;
    }
    QString error;
    const bool kept = runBook->begin(run, &error);
    keepOpenRun(error, kept);
}

// A pedal's run of a loaded recipe gets the recipe's boost phase at its end: the
// row holds both phases, as the panel's own runs do.
void RunControl::runBoostStarted()
{
    if (!runBook->isOpen() || runBook->current()->boostWork)
        return;
    RunRecord run = *runBook->current();
    run.boostWork = runBoostWork;
    run.boostRepeat = runBoostRepeat;
    QString error;
    const bool kept = runBook->begin(run, &error);
    keepOpenRun(error, kept);
}

// Said once until the open run is kept again: the panel runs on, but a crash in
// the meantime would leave no row for the run.
void RunControl::keepOpenRun(const QString &error, bool kept)
{
    if (kept) {
        openRunFailing = false;
        return;
    }
    if (!openRunFailing)
        emit logLine(QStringLiteral("Запуск не сохраняется на случай сбоя (") +
                         runBook->openFile().recordPath() + QStringLiteral("): ") + error,
                     true);
    openRunFailing = true;
}

void RunControl::recoverInterruptedRuns()
{
    const OpenRunFile::Recovery recovery = OpenRunFile::recover(runBook->filePath());
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // The start, then the last moment the dead panel saw the run going on.
    const QString said =
        QStringLiteral("⚠️ Запуск %1 прерван остановкой панели") +
        QStringLiteral(" (последний раз виден %2): записан в журнал работ");
    for (const RunRecord &run : recovery.booked)
        emit logLine(said.arg(run.start.toString(format), run.end.toString(format)));
    for (const QString &error : recovery.errors)
        emit logLine(QStringLiteral("Прерванный запуск не записан в журнал работ (") + runBook->filePath() +
                         QStringLiteral("): ") + error,
                     true);
}

void RunControl::runEnded(RunEnd kind)
{
    if (!runBook->isOpen())
        return;
    if (runBook->current()->startKind == RunStart::FoundRunning) {
        // Found on connecting, before the device's settings report filled the
        // mirror: the settings it runs on are known by now.
        RunRecord run = *runBook->current();
        run.mode = m_mirror.mode;
        run.normalWork = m_mirror.work();
        run.normalRepeat = m_mirror.repeatCount;
        QString error;
        const bool kept = runBook->begin(run, &error);
        keepOpenRun(error, kept);
    }
    // A completed run ran its plan whole: its cycles and work time are counted as
    // the statistics count them, from the plan the run started with (for a run the
    // panel did not start, the device's own settings).
    std::optional<qint64> cycles;
    std::optional<qint64> workTimeMs;
    if (kind == RunEnd::Completed) {
        const RunRecord &run = *runBook->current();
        const int boostRepeats = run.boostRepeat.value_or(0);
        ReportRules::RunPlan plan;
        plan.normalWork = run.normalWork;
        plan.boostWork = run.boostWork.value_or(0);
        plan.resetMs = m_mirror.resetMs;
        plan.pauseSeconds = m_mirror.pauseSeconds;
        cycles = qint64(run.normalRepeat) + boostRepeats;
        workTimeMs = ReportRules::runWorkTimeMs(plan, run.normalRepeat, boostRepeats);
    }
    QString error;
    if (runBook->end(kind, m_time.now(), cycles, workTimeMs, &error)) {
        runJournalFailing = false;
        return;
    }
    // Said once until a row is written again: the panel runs on without its journal.
    if (!runJournalFailing)
        emit logLine(QStringLiteral("Журнал работ не записан (") + runBook->filePath() +
                         QStringLiteral("): ") + error,
                     true);
    runJournalFailing = true;
}

// A state line the caption followed: a run the panel has not seen start (after a
// reconnect, or started at the device in a way it did not report) opens one; the
// idle line without an end line means the device was stopped there.
void RunControl::followRunInStateLine(bool idle, bool working)
{
    if (boostPhase && boostChainOpen)
        return; // between the two phases of the panel's own run
    if (working && !runBook->isOpen()) {
        runStarted(RunStart::FoundRunning);
    } else if (idle && runBook->isOpen()) {
        runEnded(RunEnd::StoppedAtDevice);
    } else if (working) {
        QString error;
        const bool kept = runBook->stillRunning(m_time.now(), &error);
        keepOpenRun(error, kept);
    }
}
