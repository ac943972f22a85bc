/*
 * Guards supervisor actions with the stored PIN. unlock(), setPin() and removePin() first reload()
 * from PinStore, so a PIN removed, added or damaged elsewhere takes effect. check() counts wrong
 * PINs in the store; every WrongPinsPerSeries wrong in a row starts a doubling wait, measured on
 * the monotonic clock, and attempts that could not be written stay in m_unsaved. Once open, an
 * idle timer locks again after IdleMs without noteActivity(), unless holdIdle() holds it.
 */
#include "supervisor/supervisorlock.h"

#include "device/timesource.h"
#include "supervisor/pinrules.h"
#include "supervisor/supervisortexts.h"

SupervisorLock::SupervisorLock(TimeSource &time, QObject *parent, int iterations)
    : QObject(parent), m_time(time), m_iterations(iterations), m_pin(m_store.current())
{
}

void SupervisorLock::reload()
{
    const bool wasLocked = isLocked();
    const PinStore::Pin pin = m_store.current();
    const bool changed = pin.scope != m_pin.scope || pin.damaged() != m_pin.damaged();
    // m_pin is replaced in every case, so the next check() uses whatever hash the store now holds.
    m_pin = pin;
    if (!changed)
        return;
    // A PIN set or changed elsewhere closes the lock; one removed elsewhere leaves
    // nothing to open.
    m_open = false;
    if (wasLocked != isLocked())
        emit lockedChanged(isLocked());
    emit stateChanged();
}

bool SupervisorLock::admit()
{
    if (!isLocked())
        return true;
    emit refused();
    return false;
}

SupervisorLock::Outcome SupervisorLock::damagedOutcome() const
{
    return {Outcome::Damaged,
            0,
            {isMachineWide() ? SupervisorTexts::MachinePinDamaged : SupervisorTexts::UserPinDamaged}};
}

SupervisorLock::Outcome SupervisorLock::unlock(const QString &pin)
{
    reload();
    if (!isGuarding())
        return {Outcome::NoPin, 0, {}};
    if (isDamaged())
        return damagedOutcome();
    // An already open lock answers with the same empty Outcome a correct PIN gets, without
    // checking and without counting an attempt.
    if (m_open)
        return {};
    const Outcome outcome = check(pin);
    if (outcome.ok())
        setOpen(true);
    return outcome;
}

void SupervisorLock::lock()
{
    setOpen(false);
}

void SupervisorLock::setOpen(bool open)
{
    // Does nothing without a PIN or without a change, so lockedChanged fires only on a real
    // transition. Opening counts as activity and arms the idle timer.
    if (!isGuarding() || m_open == open)
        return;
    m_open = open;
    if (open) {
        m_lastActivityMs = m_time.monotonicMs();
        armIdle();
    }
    emit lockedChanged(!open);
    emit stateChanged();
}

SupervisorLock::Outcome SupervisorLock::setPin(const QString &pin, const QString &repeated)
{
    reload();
    if (isMachineWide())
        return {Outcome::Refused, 0, {SupervisorTexts::MachinePinInEffect}};
    if (isLocked())
        return {Outcome::Refused,
                0,
                {isDamaged() ? SupervisorTexts::UserPinDamaged : SupervisorTexts::OnlySupervisor}};
    const QString problem = newPinProblem(pin, repeated);
    if (!problem.isEmpty())
        return {Outcome::Refused, 0, {problem}};
    if (!m_store.writeUserPin(PinHash::derive(pin, m_iterations)))
        return {Outcome::Refused, 0, {SupervisorTexts::NotWritten}};
    // The wrong-PIN count starts over for the new PIN.
    saveAttempts({});
    const bool wasGuarding = isGuarding();
    m_pin = m_store.current();
    if (wasGuarding) {
        setOpen(false);
    } else {
        // With no PIN before, m_open may already be false, so setOpen(false) would emit nothing;
        // the signals are sent here because the lock has just come into force.
        m_open = false;
        emit lockedChanged(true);
        emit stateChanged();
    }
    return {Outcome::Done, 0, {SupervisorTexts::PinSet}};
}

SupervisorLock::Outcome SupervisorLock::removePin(const QString &pin)
{
    reload();
    if (isMachineWide())
        return {Outcome::Refused, 0, {SupervisorTexts::MachinePinInEffect}};
    if (!isGuarding())
        return {Outcome::NoPin, 0, {}};
    if (isDamaged())
        return damagedOutcome();
    const Outcome outcome = check(pin);
    if (!outcome.ok())
        return outcome;
    if (!m_store.removeUserPin())
        return {Outcome::Refused, 0, {SupervisorTexts::NotWritten}};
    // Unsaved attempts belonged to the removed PIN and go with it.
    m_unsaved.reset();
    reload();
    return {Outcome::Done, 0, {SupervisorTexts::PinRemoved}};
}

SupervisorLock::Reset SupervisorLock::resetUserPin()
{
    // Needs no PIN. The result also tells whether a machine-wide PIN still guards.
    const bool machine = m_store.hasMachinePin();
    if (!m_store.hasUserPin())
        return machine ? Reset::MachinePinOnly : Reset::NoUserPin;
    if (!m_store.removeUserPin())
        return Reset::NotWritten;
    m_unsaved.reset();
    reload();
    return machine ? Reset::RemovedMachinePinRemains : Reset::Removed;
}

PinStore::Attempts SupervisorLock::attemptsNow() const
{
    const PinStore::Attempts stored = m_store.attempts();
    // The store wins unless this panel holds a higher unsaved count. Stored 2 with unsaved 3 after
    // a failed write gives 3, so a failing disk cannot reset the count.
    if (m_unsaved && m_unsaved->wrongInRow > stored.wrongInRow)
        return *m_unsaved;
    return stored;
}

void SupervisorLock::saveAttempts(const PinStore::Attempts &attempts)
{
    if (m_store.writeAttempts(attempts))
        m_unsaved.reset();
    else
        m_unsaved = attempts;
}

int SupervisorLock::secondsLeft(const PinStore::Attempts &attempts)
{
    if (attempts.waitSeconds <= 0)
        return 0;
    const qint64 fullMs = qint64(attempts.waitSeconds) * 1000;
    const qint64 nowMs = m_time.monotonicMs();
    if (!m_anchor || m_anchor->waitStarted != attempts.waitStarted ||
        m_anchor->waitSeconds != attempts.waitSeconds) {
        // A wait this panel has not measured yet (it began before a restart or in
        // another panel): what the wall clock says has passed, never less than
        // nothing nor more than all of it, and the monotonic clock from here on.
        const qint64 passedMs = qBound<qint64>(0, attempts.waitStarted.msecsTo(m_time.now()), fullMs);
        m_anchor = Anchor{attempts.waitStarted, attempts.waitSeconds, nowMs - passedMs};
    }
    const qint64 leftMs = fullMs - (nowMs - m_anchor->startMs);
    // Rounds up, so 40001 ms left reads as 41 s, and the wait never shows 0 while time remains.
    return leftMs <= 0 ? 0 : int((leftMs + 999) / 1000);
}

SupervisorLock::Outcome SupervisorLock::check(const QString &pin)
{
    PinStore::Attempts attempts = attemptsNow();
    const int waiting = secondsLeft(attempts);
    if (waiting > 0)
        return {Outcome::Waiting, waiting, {SupervisorTexts::tooManyWrong(waiting)}};
    if (m_pin.hash && m_pin.hash->matches(pin)) {
        if (attempts.wrongInRow > 0 || attempts.waitSeconds > 0)
            saveAttempts({});
        return {};
    }
    ++attempts.wrongInRow;
    Outcome outcome{Outcome::Wrong, 0, {SupervisorTexts::WrongPin}};
    if (attempts.wrongInRow % WrongPinsPerSeries == 0) {
        const int series = attempts.wrongInRow / WrongPinsPerSeries;
        // The wait doubles with each series and the exponent stops at 10. Series 1 waits
        // FirstWaitSeconds, series 2 waits twice that, and series 11 and later wait 1024 times as
        // long.
        const int wait = FirstWaitSeconds << qMin(series - 1, 10);
        attempts.waitStarted = m_time.now().toUTC();
        attempts.waitSeconds = wait;
        // Anchored at once, so secondsLeft measures this wait on the monotonic clock without
        // consulting the wall clock.
        m_anchor = Anchor{attempts.waitStarted, wait, m_time.monotonicMs()};
        outcome.secondsLeft = wait;
        outcome.lines << SupervisorTexts::tooManyWrong(wait);
    }
    saveAttempts(attempts);
    return outcome;
}

void SupervisorLock::noteActivity()
{
    m_lastActivityMs = m_time.monotonicMs();
}

void SupervisorLock::holdIdle(bool hold)
{
    if (hold) {
        // Holds nest as a count, and an unmatched release is ignored. Releasing the last hold
        // counts as activity, so a full IdleMs runs from then.
        ++m_idleHolds;
        return;
    }
    if (m_idleHolds == 0)
        return;
    if (--m_idleHolds == 0) {
        m_lastActivityMs = m_time.monotonicMs();
        armIdle();
    }
}

void SupervisorLock::armIdle()
{
    if (m_idleArmed || !isOpen() || m_idleHolds > 0)
        return;
    m_idleArmed = true;
    // Waits only for what remains. With a ten-minute IdleMs and activity four minutes ago, the
    // timer fires in six minutes. m_idleArmed keeps at most one timer pending.
    const qint64 left = qMax<qint64>(0, IdleMs - (m_time.monotonicMs() - m_lastActivityMs));
    // Precise: the operator is told the panel locks after ten minutes, and a coarse
    // timer may fire half a minute late.
    m_time.singleShot(
        int(left), this,
        [this] {
            m_idleArmed = false;
            idleCheck();
        },
        true);
}

void SupervisorLock::idleCheck()
{
    // Returns without rearming when closed or held; setOpen(true) and the last holdIdle(false) arm
    // the timer again.
    if (!isOpen() || m_idleHolds > 0)
        return;
    // Input since the timer started moves the moment on.
    if (m_time.monotonicMs() - m_lastActivityMs >= IdleMs)
        lock();
    else
        armIdle();
}
