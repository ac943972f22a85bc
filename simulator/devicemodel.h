#pragma once

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

class QTimer;

// The Ruziro Rudi as its firmware behaves on the serial line: it takes one command
// line at a time, answers with Russian report lines, and runs timed dosing cycles.
// It knows no terminal or port; every line it sends comes out of lineOut().
//
// The panel recognises report lines by fragments anywhere in a line, so the model's
// own texts (help, boot, refusals, confirmations) are worded to carry none of them,
// and input is never echoed back in a reply.
class DeviceModel : public QObject
{
    Q_OBJECT

public:
    enum Mode
    {
        Dispenser = 0,
        Vacuum = 1
    };

    struct ModeSettings
    {
        int work;    // milliseconds in dispenser mode, seconds in vacuum mode
        int pause;   // seconds after each cycle
        int release; // pressure release after the work, milliseconds
        int repeat;  // cycles per run, 0 = endless
    };

    struct Statistics
    {
        quint32 starts = 0;
        quint32 stops = 0;
        quint32 cycles = 0;
        quint64 workMs = 0; // length of the finished cycles; reported in whole seconds
        QDate firstStart;   // invalid until the first run
        QDate periodStart;  // invalid until the first run, then the day of the last reset
    };

    // What the device keeps when it is switched off: its settings, its number, its
    // access code and its counters. The run in progress and the date set by SETDATE=
    // are not kept.
    struct Memory
    {
        ModeSettings settings[2];
        Mode mode;
        int indication;
        bool soundOn;
        int reminderMinutes;
        int deviceNumber;
        bool autonomous;
        QString accessCode;
        Statistics statistics;
    };

    // Longer command lines are refused as a whole.
    static constexpr int maxCommandLength = 256;

    explicit DeviceModel(QObject *parent = nullptr);

    // The code that RESETSTATS=, IDACCESS= and IDWRITE= must carry; "1234" by default.
    void setAccessCode(const QString &code) { m_accessCode = code; }
    QString accessCode() const { return m_accessCode; }
    // Multiplies every duration of a run: 1 is real time, 0.01 a hundred times faster.
    // Values at or below 0 are ignored. The times the device reports stay real.
    void setTimeScale(double scale);
    double timeScale() const { return m_timeScale; }

    // The memory of a device fresh from the factory.
    static Memory factoryMemory();
    // Whether every value of memory is one the device could hold.
    static bool isValidMemory(const Memory &memory);
    Memory memory() const;
    // Takes memory over as the device's own; false (and nothing changed) when a value
    // is one the device could not hold.
    bool restoreMemory(const Memory &memory);

    // Power-on: stops a run without a word and prints the boot lines.
    void boot();
    // Power loss (cable pulled): stops a run without a word.
    void powerOff();
    // One received line without its terminator.
    void handleCommand(const QByteArray &line);
    // The device's own button: only reported; the panel decides to start or stop.
    void pressButton();
    // The foot pedal: starts a run when idle and stops it when running.
    void pressPedal();

    Mode mode() const { return m_mode; }
    ModeSettings settings(Mode mode) const { return m_settings[mode]; }
    bool isRunning() const;
    int indication() const { return m_indication; }
    bool soundOn() const { return m_soundOn; }
    int reminderMinutes() const { return m_reminderMinutes; }
    int deviceNumber() const { return m_deviceNumber; }
    bool isAutonomous() const { return m_autonomous; }
    Statistics statistics() const { return m_stats; }
    // The day set by SETDATE= (invalid before), used for the statistics dates.
    QDate date() const { return m_date; }

signals:
    void lineOut(const QString &line);
    // The device stores its memory now: on SAVESTATS, on a changed setting, number or
    // mode, and on a statistics reset.
    void memoryChanged();

private:
    enum class Phase
    {
        Idle,
        Work,
        Release,
        Pause
    };

    void say(const QString &line) { emit lineOut(line); }
    void dispatch(const QString &command);
    void setValue(const QString &name, const QString &value);
    void setMode(const QString &value);
    void setLight(const QString &value);
    void sound(const QString &what);
    void setDate(const QString &value);
    void resetStatistics(const QString &code);
    void idAccess(const QString &code);
    void idWrite(const QString &argument);
    void reportSettings();
    void reportStatistics();
    void help();
    QString modeLine(Mode mode) const;
    QDate today() const;

    // Timed runs (devicerun.cpp).
    void startRun(bool fromPedal);
    void stopRun();
    void haltSilently();
    void enterPhase(Phase phase);
    void advance();
    void finishCycle();
    QString cycleText() const;
    void schedule(qint64 deviceMs);

    QString m_accessCode = QStringLiteral("1234");
    double m_timeScale = 1.0;

    Mode m_mode = Dispenser;
    ModeSettings m_settings[2] = {{500, 1, 500, 3}, {30, 1, 500, 1}};
    int m_indication = 1;
    bool m_soundOn = true;
    int m_reminderMinutes = 20;
    int m_deviceNumber = 123456;
    bool m_autonomous = false;
    QDate m_date;
    Statistics m_stats;

    Phase m_phase = Phase::Idle;
    Mode m_runMode = Dispenser;
    ModeSettings m_run{};
    int m_cycle = 0;
    QTimer *m_phaseTimer = nullptr;
};
