#pragma once

#include "device/startplan.h"
#include "profiles/profile.h"
#include "runs/runrecord.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class DeviceLink;
class DeviceMirror;
class RunBook;
class TimeSource;

// Runs of the device: the start/stop decision with its command chains and click
// lock, the dose plan of a loaded recipe with its boost phase, the end of a run
// with the run-time estimate, and the run journal's record of every run. It knows
// no widget: the window gives it what the boxes show and the recipe loaded, and
// shows what it says.
class RunControl : public QObject
{
    Q_OBJECT

public:
    static constexpr int ChainStepMs = 250;
    static constexpr int ClickLockMs = 1000;

    RunControl(TimeSource &time, DeviceLink &link, DeviceMirror &mirror, const QString &runsFilePath,
               QObject *parent = nullptr);
    ~RunControl() override;

    // What the work and repeat boxes show, for a start without a recipe.
    std::function<StartPlan::Boxes()> boxes;
    // The recipe loaded, or null.
    std::function<const Profile *()> loadedRecipe;
    // Loads the loaded recipe again, as after a run.
    std::function<void()> reloadRecipe;

    // The dose plan of the loaded recipe
    bool profileBoost = false;
    bool boostPending = false;
    int normalRepeat = 0;
    int boostRepeat = 0;
    int normalWork = 0; // ms
    int boostWork = 0;  // ms
    bool boostPhase = false;

    // Computes the plan a recipe doses: its last step, the last doses boosted.
    void loadPlan(const Profile &profile);
    // No recipe's plan: nothing boosted.
    void dropBoost();

    // What the start/stop button shows: a run the panel follows.
    bool isRunning() const { return running; }
    void setRunning(bool on);
    // The operator's click lock: a second click within a second does nothing, and
    // the device's state lines do not turn the caption meanwhile.
    bool isClickLocked() const { return startStopBusy; }
    bool isCaptionHeld() const { return captionHold; }

    // The start/stop button, pressed by the operator or by the device's button.
    void startStopClicked(bool atDevice);
    // A state line the caption follows, unless the click lock holds it.
    void followStateLine(const QString &line);
    // "▶ ЦИКЛ ЗАПУЩЕН": a run the panel did not start. True when the line says no more.
    bool handleCycleStarted();
    // The device's waiting line: the run-time estimate.
    void writeEstimate(const QString &line);
    // The device's end line: the boost phase, or the run's end.
    void handleRunEnd(const QString &line);

    // The one hook for every end of a run.
    void runEnded(RunEnd kind);
    // The link closed under a run: nothing queued for it goes out and the panel no
    // longer follows it. `startWasWaiting`: a START was waiting for the send lock.
    // True when a boost phase was cancelled with it.
    bool abandonRun(bool startWasWaiting);
    // Runs an earlier panel could not end (killed, crashed) become rows.
    void recoverInterruptedRuns();

    // The pair of the run going on, as its start sent it (tests read it).
    int runNormalWork = 0;
    int runNormalRepeat = 0;

signals:
    void logLine(const QString &text, bool error = false);
    void runningChanged(bool running);

private:
    void startRun();
    void stopRun();
    void startLoadedPlan();
    void runStartChain(int work, int repeat, bool boost, bool startSilent, bool showStopLook);
    void cancelChains();
    void takeRunPairFromDevice();
    void runStarted(RunStart kind);
    void runBoostStarted();
    void followRunInStateLine(bool idle, bool working);
    void keepOpenRun(const QString &error, bool kept);

    TimeSource &m_time;
    DeviceLink &m_link;
    DeviceMirror &m_mirror;
    std::unique_ptr<RunBook> runBook;

    bool running = false;
    int runBoostRepeat = 0;
    int runBoostWork = 0;         // the work values the current run's chains sent
    bool runPairCaptured = false; // a start from the panel has set the run's pair
    bool startStopBusy = false;
    bool captionHold = false;
    quint64 clickLockGeneration = 0; // a closed link ends the click lock; its old timer then lapses
    bool boostChainOpen = false;     // the boost chain's START has not gone out yet
    quint64 chainGeneration = 0;     // bumped by a stop: pending chain steps lapse
    bool runJournalFailing = false;
    bool openRunFailing = false; // the open run could not be kept beside the journal
};
