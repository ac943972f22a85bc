// The run journal's side of the window: a run's start and its end, each told to
// the run book, which writes the finished run as a row of the journal file, and
// the runs an earlier panel left open when it died.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "app/reportrules.h"
#include "runs/runbook.h"

void MainWindow::runStarted(RunStart kind)
{
    // The device runs one run at a time: a run still open here ended without a
    // line the panel understood, at the device.
    if (runBook->isOpen())
        runEnded(RunEnd::StoppedAtDevice);

    RunRecord run;
    run.start = QDateTime::currentDateTime();
    run.startKind = kind;
    run.mode = mode;
    run.port = serialPort ? serialPort->portName() : QString();
    run.deviceId = reportedDeviceId;
    if (currentProfileIndex >= 0) {
        run.profileName = loadedProfile.name;
        run.profileType = loadedProfile.type;
        run.profileGroup = loadedProfile.group;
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
        run.normalWork = mode == 1 ? vacuumWork : dispenserWork;
        run.normalRepeat = repeatCount;
    }
    QString error;
    const bool kept = runBook->begin(run, &error);
    keepOpenRun(error, kept);
}

// A pedal's run of a loaded recipe gets the recipe's boost phase at its end: the
// row holds both phases, as the panel's own runs do.
void MainWindow::runBoostStarted()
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
void MainWindow::keepOpenRun(const QString &error, bool kept)
{
    if (kept) {
        openRunFailing = false;
        return;
    }
    if (!openRunFailing)
        appendLog(QStringLiteral("Запуск не сохраняется на случай сбоя (") +
                      runBook->openFile().recordPath() + QStringLiteral("): ") + error,
                  true);
    openRunFailing = true;
}

void MainWindow::recoverInterruptedRuns()
{
    const OpenRunFile::Recovery recovery = OpenRunFile::recover(runBook->filePath());
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // The start, then the last moment the dead panel saw the run going on.
    const QString said =
        QStringLiteral("⚠️ Запуск %1 прерван остановкой панели") +
        QStringLiteral(" (последний раз виден %2): записан в журнал работ");
    for (const RunRecord &run : recovery.booked)
        appendLog(said.arg(run.start.toString(format), run.end.toString(format)));
    for (const QString &error : recovery.errors)
        appendLog(QStringLiteral("Прерванный запуск не записан в журнал работ (") + runBook->filePath() +
                      QStringLiteral("): ") + error,
                  true);
}

void MainWindow::runEnded(RunEnd kind)
{
    if (!runBook->isOpen())
        return;
    if (runBook->current()->startKind == RunStart::FoundRunning) {
        // Found on connecting, before the device's settings report filled the
        // mirror: the settings it runs on are known by now.
        RunRecord run = *runBook->current();
        run.mode = mode;
        run.normalWork = mode == 1 ? vacuumWork : dispenserWork;
        run.normalRepeat = repeatCount;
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
        plan.resetMs = resetMs;
        plan.pauseSeconds = pauseSeconds;
        cycles = qint64(run.normalRepeat) + boostRepeats;
        workTimeMs = ReportRules::runWorkTimeMs(plan, run.normalRepeat, boostRepeats);
    }
    QString error;
    if (runBook->end(kind, QDateTime::currentDateTime(), cycles, workTimeMs, &error)) {
        runJournalFailing = false;
        return;
    }
    // Said once until a row is written again: the panel runs on without its journal.
    if (!runJournalFailing)
        appendLog(QStringLiteral("Журнал работ не записан (") + runBook->filePath() + QStringLiteral("): ") +
                      error,
                  true);
    runJournalFailing = true;
}

// A state line the caption followed: a run the panel has not seen start (after a
// reconnect, or started at the device in a way it did not report) opens one; the
// idle line without an end line means the device was stopped there.
void MainWindow::followRunInStateLine(bool idle, bool working)
{
    if (boostPhase && boostChainOpen)
        return; // between the two phases of the panel's own run
    if (working && !runBook->isOpen()) {
        runStarted(RunStart::FoundRunning);
    } else if (idle && runBook->isOpen()) {
        runEnded(RunEnd::StoppedAtDevice);
    } else if (working) {
        QString error;
        const bool kept = runBook->stillRunning(QDateTime::currentDateTime(), &error);
        keepOpenRun(error, kept);
    }
}
