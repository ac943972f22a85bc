#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The rules by which the panel reads the device's report lines. Plain functions
// over the line: the window applies the values they return to its widgets, and
// tests and fuzzers call them without a window.
namespace ReportRules {

// Decimal digits read as a signed 32-bit number; 0 when they do not fit. Only ASCII
// digits count: anything else (signs, spaces, other scripts' digits) also gives 0.
int readNumber(QStringView digits);
// The same for the device's counters, which are held in 64 bits.
qint64 readNumber64(QStringView digits);

// True when the received line is kept out of the event log. `mode` is 0 for the
// dispenser and 1 for the vacuum device.
bool isHiddenFromLog(const QString &line, bool compactLog, int mode);

// Values one line carries for the settings mirror, in the order the window
// applies them. Absent values leave the mirror as it is.
struct SettingsUpdate
{
    std::optional<int> dispenserWork;
    std::optional<int> vacuumWork;
    std::optional<int> pauseSeconds;
    std::optional<int> resetMs;
    std::optional<int> repeat;        // repeat count and the plan's normal repeat; 0 = endless
    std::optional<int> mode;          // 0 dispenser, 1 vacuum: brings the mirror into the widgets
    std::optional<int> indication;    // 0..3 from LIGHT n, or from the words
    bool stopAfterIndication = false; // a LIGHT 0..3 line: the later tests do not run
    bool soundOn = false;             // applied before soundOff
    bool soundOff = false;
    std::optional<int> reminderMinutes; // as reported, not clamped
    std::optional<QString> maskedId;    // text shown after "ID: "
};
SettingsUpdate parseSettingsLine(const QString &line);

// The device's masked number as the panel shows it: 0X%08X, or the digits as
// received when they do not fit 32 bits.
QString formatMaskedId(const QString &digits);

// What a statistics line says.
struct StatisticsLine
{
    enum Kind
    {
        NotStatistics, // no statistics fragment: the line goes on through the interpreter
        Consumed,      // a statistics fragment without a usable value: nothing changes
        FirstStart,
        PeriodStart,
        ResetConfirmed,
        Starts,
        Cycles,
        WorkTime, // value in milliseconds
        Stops,
    };
    Kind kind = NotStatistics;
    qint64 value = 0;
    QDate date;
};
StatisticsLine parseStatisticsLine(const QString &line);

// The dose plan a run-time estimate is computed from.
struct RunPlan
{
    int normalWork = 0; // ms
    int normalRepeat = 0;
    int boostWork = 0; // ms
    int boostRepeat = 0;
    int resetMs = 0;
    int pauseSeconds = 0;
};

// "⏳ ОЖИДАНИЕ: …" line written in answer to the device's waiting line;
// `withBoost` selects the form with the boost phase.
QString estimateLine(const RunPlan &plan, bool withBoost);

// Length of a finished run in milliseconds, as added to the work-time total:
// each phase's cycle (work + release + pause) times its repeats. Computed exactly in
// whole milliseconds; a result beyond 64 bits saturates instead of wrapping.
qint64 runWorkTimeMs(const RunPlan &plan, qint64 normalRepeats, qint64 boostRepeats);

} // namespace ReportRules
