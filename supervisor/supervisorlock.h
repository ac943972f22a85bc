#pragma once

#include "supervisor/pinstore.h"

#include <QObject>
#include <QStringList>
#include <optional>

class TimeSource;

// The supervisor lock: while a PIN is set, the panel starts locked and changes to
// what is dosed or what the device holds need the supervisor's PIN. Without a PIN
// the lock is not in use and never refuses anything.
//
// Wrong PINs in a row are counted in the per-user settings (so two panels and a
// restart share the count); after every fifth the lock refuses for a while, 60 s
// after the first series and twice as long after each further one. While the
// panel runs, the wait is measured on the monotonic clock. The lock closes again
// after ten minutes open without input, not counting time a guarded dialog holds
// it. The PIN itself is never stored, logged or kept beyond the call.
class SupervisorLock : public QObject
{
    Q_OBJECT

public:
    static constexpr int WrongPinsPerSeries = 5;
    static constexpr int FirstWaitSeconds = 60;
    static constexpr int LongestWaitSeconds = FirstWaitSeconds << 10; // about 17 hours
    static constexpr int IdleMs = 10 * 60 * 1000;

    // What a call did, with the lines the log shows for it.
    struct Outcome
    {
        enum Kind
        {
            Done,    // opened, set or removed
            Wrong,   // a wrong PIN (the fifth also starts a wait: secondsLeft)
            Waiting, // refused without looking at the PIN: secondsLeft
            NoPin,   // nothing to open or remove
            Damaged, // the stored PIN does not parse: the lock stays closed
            Refused  // a rule of the new PIN, a machine-wide PIN, locked, or not written
        };
        Kind kind = Done;
        int secondsLeft = 0;
        QStringList lines;
        bool ok() const { return kind == Done; }
    };

    enum class Reset
    {
        Removed,
        RemovedMachinePinRemains,
        NoUserPin,
        MachinePinOnly,
        NotWritten
    };

    // `iterations` of new PINs' derivation; tests pass fewer to stay fast.
    explicit SupervisorLock(TimeSource &time, QObject *parent = nullptr,
                            int iterations = PinHash::DefaultIterations);

    // A PIN is set (or a damaged one is stored): the lock is in use.
    bool isGuarding() const { return m_pin.scope != PinStore::Scope::None; }
    // In use and not opened: changes are refused.
    bool isLocked() const { return isGuarding() && !m_open; }
    // Opened with the supervisor's PIN.
    bool isOpen() const { return isGuarding() && m_open; }
    bool isMachineWide() const { return m_pin.scope == PinStore::Scope::Machine; }
    bool isDamaged() const { return m_pin.damaged(); }
    // What the settings hold now, each scope on its own.
    bool hasUserPin() const { return m_store.hasUserPin(); }
    bool hasMachinePin() const { return m_store.hasMachinePin(); }

    // True when a change may go ahead; otherwise signals refused() and is false.
    bool admit();

    Outcome unlock(const QString &pin);
    void lock();
    // Sets the per-user PIN (entered twice); needs the lock open when a PIN is set.
    // The lock is closed afterwards.
    Outcome setPin(const QString &pin, const QString &repeated);
    // Removes the per-user PIN; needs the PIN, which counts like an unlock.
    Outcome removePin(const QString &pin);
    // For a start with --reset-lock: removes the per-user PIN and its count
    // without asking for it. A machine-wide PIN stays.
    Reset resetUserPin();

    // Keyboard or mouse input: the idle time starts again.
    void noteActivity();
    // While held (by each guarded dialog that is open), the idle time does not run.
    void holdIdle(bool hold);

    // Reads the PIN anew (another panel may have set or removed it).
    void reload();

signals:
    // isLocked() changed.
    void lockedChanged(bool locked);
    // Anything a caption shows changed: in use, locked, open.
    void stateChanged();
    // admit() said no.
    void refused();

private:
    Outcome check(const QString &pin);
    int secondsLeft(const PinStore::Attempts &attempts);
    PinStore::Attempts attemptsNow() const;
    void saveAttempts(const PinStore::Attempts &attempts);
    Outcome damagedOutcome() const;
    void setOpen(bool open);
    void armIdle();
    void idleCheck();

    TimeSource &m_time;
    PinStore m_store;
    int m_iterations;
    PinStore::Pin m_pin;
    bool m_open = false;

    // The wait this panel measures on the monotonic clock: its start as stored,
    // and the monotonic moment its full length counts from.
    struct Anchor
    {
        QDateTime waitStarted;
        int waitSeconds = 0;
        qint64 startMs = 0;
    };
    std::optional<Anchor> m_anchor;
    // The count when the settings could not take it, so a full disk does not
    // give unlimited tries.
    std::optional<PinStore::Attempts> m_unsaved;

    qint64 m_lastActivityMs = 0;
    int m_idleHolds = 0;
    bool m_idleArmed = false;
};
