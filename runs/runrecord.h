#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One run of the device as the run journal keeps it: when and how it started and
// ended, on which device and port, with which recipe and plan, and what the panel
// counted for it.
enum class RunStart
{
    Panel,
    DeviceButton,
    Pedal,
    FoundRunning
};
enum class RunEnd
{
    Completed,
    StoppedAtPanel,
    StoppedAtDevice,
    LinkLost,
    Disconnected,
    PanelClosed,
    // The panel died with the run open (killed, a crash, a power cut); the end is
    // the last moment it was known to be going on.
    Interrupted
};
constexpr int RunEndCount = 7;

struct RunRecord
{
    QDateTime start;
    QDateTime end;
    RunStart startKind = RunStart::Panel;
    RunEnd endKind = RunEnd::Completed;
    int mode = 0; // 0 dispenser, 1 vacuum
    QString port;
    QString deviceId; // as the device reported it; empty when not known
    // The loaded recipe; all three empty when none was loaded.
    QString profileName;
    QString profileType;
    QString profileGroup;
    int normalWork = 0;
    int normalRepeat = 0;
    std::optional<int> boostWork; // both set only when the plan had a boost phase
    std::optional<int> boostRepeat;
    // Known only for a completed run: the panel cannot tell how far a stopped or
    // cut-off run got, and 0 would be false.
    std::optional<qint64> cycles;
    std::optional<qint64> workTimeMs;

    bool hasProfile() const { return !profileName.isEmpty(); }
};

// The words the journal file and its window use for the kinds and modes.
QString runStartText(RunStart kind);
QString runEndText(RunEnd kind);
QString runModeText(int mode);
std::optional<RunStart> runStartFromText(const QString &text);
std::optional<RunEnd> runEndFromText(const QString &text);
std::optional<int> runModeFromText(const QString &text);

// "1 ч 05 мин", "12 мин 30 сек", "45 сек": a work time for the journal's window.
QString formatRunDuration(qint64 ms);
