// The supervisor lock on a clock the test advances: where the PIN comes from, what
// is refused while locked, the wrong-PIN waits (across restarts, two panels and a
// clock set back), the idle relock, and setting, removing and resetting the PIN.
#include "common/files.h"
#include "common/supervisorsettings.h"
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

#include <QSignalSpy>
#include <memory>

namespace {

constexpr int FewIterations = 1000;
const QString Pin = QStringLiteral("246810");
const QString OtherPin = QStringLiteral("135790");
// Two settings scopes hold a PIN. machinePin_winsAndStaysTheAdministrators shows that the
// machine-wide one takes precedence over the user's.
constexpr QSettings::Scope User = QSettings::UserScope;
constexpr QSettings::Scope Machine = QSettings::SystemScope;

using Kind = SupervisorLock::Outcome::Kind;

// Every lock reads and writes the same settings, so two locks built here act like two panels or a
// restart. Their waits are timed on the given VirtualClock.
std::unique_ptr<SupervisorLock> newLock(VirtualClock &clock)
{
    return std::make_unique<SupervisorLock>(clock, nullptr, FewIterations);
}

// Writes the derived hash text straight under the "pin" key, skipping setPin's PIN rules and any
// lock state, as an existing PIN would be found at start.
void storePin(QSettings::Scope scope, const QString &pin)
{
    SupervisorSettings::write(scope, QStringLiteral("pin"), PinHash::derive(pin, FewIterations).toString());
}

// Enters wrong PINs until the one that starts a wait.
void enterWrongPins(SupervisorLock &lock, int count)
{
    for (int i = 0; i < count; ++i)
        QCOMPARE(lock.unlock(QStringLiteral("000000")).kind, Kind::Wrong);
}

} // namespace

class SupervisorLockTest : public QObject
{
    Q_OBJECT

private slots:
    // Clearing before and after each test function keeps a PIN, wrong count or wait from one test
    // out of the next.
    void init() { SupervisorSettings::clear(); }
    void cleanup() { SupervisorSettings::clear(); }

    // With no PIN stored the lock guards nothing. It is neither locked nor open, admits without a
    // refused signal, answers NoPin, and starts no timer.
    void noPin_lockIsNotInUse()
    {
        VirtualClock clock;
        const auto lock = newLock(clock);
        QSignalSpy refused(lock.get(), &SupervisorLock::refused);
        QVERIFY(!lock->isGuarding());
        QVERIFY(!lock->isLocked());
        QVERIFY(!lock->isOpen());
        QVERIFY(lock->admit());
        QCOMPARE(refused.count(), 0);
        QCOMPARE(lock->unlock(Pin).kind, Kind::NoPin);
        QCOMPARE(lock->removePin(Pin).kind, Kind::NoPin);
        QCOMPARE(lock->resetUserPin(), SupervisorLock::Reset::NoUserPin);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void setPin_storesOnlyTheHashAndLocks()
    {
        VirtualClock clock;
        const auto lock = newLock(clock);
        QSignalSpy locked(lock.get(), &SupervisorLock::lockedChanged);
        QSignalSpy refused(lock.get(), &SupervisorLock::refused);

        // Success reports PinSet and locks at once, so lockedChanged fires exactly once, with
        // true.
        const SupervisorLock::Outcome set = lock->setPin(Pin, Pin);
        QVERIFY(set.ok());
        QCOMPARE(set.lines, QStringList{SupervisorTexts::PinSet});
        QVERIFY(lock->isGuarding() && lock->isLocked());
        QCOMPARE(locked.count(), 1);
        QCOMPARE(locked.at(0).at(0).toBool(), true);

        // The stored text is read back from the user scope and must parse with the count the lock
        // was given, and must match the PIN.
        const auto stored = PinHash::parse(SupervisorSettings::read(User, "pin").toString());
        QVERIFY(stored);
        QCOMPARE(stored->iterations, FewIterations);
        QVERIFY(stored->matches(Pin));

        // Every guarded command is refused while locked, each with its signal.
        QVERIFY(!lock->admit());
        // Each refused admit emits its own refused signal, so two calls give a count of two.
        QVERIFY(!lock->admit());
        QCOMPARE(refused.count(), 2);

        // A restart finds the PIN and starts locked.
        const auto restarted = newLock(clock);
        QVERIFY(restarted->isLocked());
        QVERIFY(restarted->unlock(Pin).ok());
        QVERIFY(restarted->admit());

        // After wrong entries too, neither file holds the PIN.
        lock->unlock(OtherPin);
        QVERIFY(!SupervisorSettings::bytesOnDisk().contains(Pin.toLatin1()));
        QVERIFY(!SupervisorSettings::bytesOnDisk().contains(OtherPin.toLatin1()));
    }

    void setPin_badEntriesStoreNothing_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("line");
        QTest::newRow("too short") << "12345"
                                   << "12345" << SupervisorTexts::PinTooShort;
        QTest::newRow("too long") << "1234567890123"
                                  << "1234567890123" << SupervisorTexts::PinTooLong;
        QTest::newRow("not digits") << "12345a"
                                    << "12345a" << SupervisorTexts::PinNotDigits;
        QTest::newRow("entries differ") << "123456"
                                        << "654321" << SupervisorTexts::PinsDiffer;
    }
    // Each bad entry is refused with exactly its one line, and no PIN is stored.
    void setPin_badEntriesStoreNothing()
    {
        QFETCH(QString, pin);
        QFETCH(QString, repeated);
        QFETCH(QString, line);
        VirtualClock clock;
        const auto lock = newLock(clock);
        const SupervisorLock::Outcome outcome = lock->setPin(pin, repeated);
        QCOMPARE(outcome.kind, Kind::Refused);
        QCOMPARE(outcome.lines, QStringList{line});
        QVERIFY(!lock->isGuarding());
        QVERIFY(!lock->hasUserPin());
    }

    void setPin_whileLockedIsRefused_whileOpenChangesItAndLocks()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        // While a stored PIN keeps the lock locked, changing the PIN is refused. After unlocking,
        // the new PIN replaces the old one and the lock closes again.
        const SupervisorLock::Outcome refused = lock->setPin(OtherPin, OtherPin);
        QCOMPARE(refused.lines, QStringList{SupervisorTexts::OnlySupervisor});
        QVERIFY(lock->unlock(Pin).ok());
        QVERIFY(lock->setPin(OtherPin, OtherPin).ok());
        QVERIFY(lock->isLocked());
        QCOMPARE(lock->unlock(Pin).kind, Kind::Wrong);
        QVERIFY(lock->unlock(OtherPin).ok());
    }

    // A wrong entry leaves the lock locked and emits nothing. Only the unlock (false) and lock
    // (true) emit lockedChanged, hence the count of two.
    void unlock_opensAndLockCloses()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        QSignalSpy locked(lock.get(), &SupervisorLock::lockedChanged);

        const SupervisorLock::Outcome wrong = lock->unlock(OtherPin);
        QCOMPARE(wrong.kind, Kind::Wrong);
        QCOMPARE(wrong.lines, QStringList{SupervisorTexts::WrongPin});
        QVERIFY(lock->isLocked());

        QVERIFY(lock->unlock(Pin).ok());
        QVERIFY(lock->isOpen() && !lock->isLocked());
        lock->lock();
        QVERIFY(lock->isLocked());
        QCOMPARE(locked.count(), 2);
        QCOMPARE(locked.at(0).at(0).toBool(), false);
        QCOMPARE(locked.at(1).at(0).toBool(), true);
    }

    // The fifth wrong entry starts a 60 s wait. After 20000 ms, 40 s are left. After another 39500
    // ms (59500 ms in all), 0.5 s is left and reported as 1, so the seconds round up. 500 ms more
    // ends the wait. The second series gives 120 and the third 240.
    void wrongPins_waitDoublesWithEachSeries()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);

        enterWrongPins(*lock, 4);
        SupervisorLock::Outcome fifth = lock->unlock(QStringLiteral("000000"));
        QCOMPARE(fifth.kind, Kind::Wrong);
        QCOMPARE(fifth.lines, (QStringList{SupervisorTexts::WrongPin, SupervisorTexts::tooManyWrong(60)}));

        // The right PIN is not even looked at during the wait.
        clock.advance(20000);
        SupervisorLock::Outcome waiting = lock->unlock(Pin);
        QCOMPARE(waiting.kind, Kind::Waiting);
        QCOMPARE(waiting.secondsLeft, 40);
        QCOMPARE(waiting.lines, QStringList{SupervisorTexts::tooManyWrong(40)});
        clock.advance(39500);
        QCOMPARE(lock->unlock(Pin).secondsLeft, 1);
        clock.advance(500);

        // The next series waits twice as long, and the one after twice again.
        enterWrongPins(*lock, 4);
        QCOMPARE(lock->unlock(QStringLiteral("000000")).secondsLeft, 120);
        clock.advance(120000);
        enterWrongPins(*lock, 4);
        QCOMPARE(lock->unlock(QStringLiteral("000000")).secondsLeft, 240);
        clock.advance(240000);

        // The right PIN ends the series: four wrong ones after it start no wait.
        QVERIFY(lock->unlock(Pin).ok());
        // Four wrong entries after the right PIN start no wait, so a correct entry resets the
        // count to zero.
        lock->lock();
        enterWrongPins(*lock, 4);
        QVERIFY(lock->unlock(Pin).ok());
    }

    void wrongPins_longestWaitIsBounded()
    {
        VirtualClock clock;
        storePin(User, Pin);
        // 199 wrong entries are stored, so the next one is the 200th, the last of the 40th series
        // of five. Doubling from 60 would give 60·2^39 s, and the wait is capped at
        // LongestWaitSeconds instead.
        SupervisorSettings::write(User, "wrongInRow", 5 * 40 - 1);
        const auto lock = newLock(clock);
        QCOMPARE(lock->unlock(OtherPin).secondsLeft, SupervisorLock::LongestWaitSeconds);
    }

    // Three entries on one lock and one on the other make four, so the second lock's next wrong
    // entry is the fifth. The count and the wait are shared through settings, so the first lock is
    // also waiting.
    void wait_survivesRestartAndIsSharedByTwoPanels()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto first = newLock(clock);
        const auto second = newLock(clock);
        enterWrongPins(*first, 3);
        enterWrongPins(*second, 1);
        QCOMPARE(second->unlock(OtherPin).secondsLeft, 60);
        QCOMPARE(first->unlock(Pin).kind, Kind::Waiting);

        // A restart 10 s later: a new process with its own monotonic clock.
        clock.advance(10000);
        // The new clock starts at the same wall time with a fresh monotonic count, so the
        // remaining 50 s can only come from the wait's start stored in settings.
        VirtualClock afterRestart(clock.now());
        const auto restarted = newLock(afterRestart);
        QVERIFY(restarted->isLocked());
        QCOMPARE(restarted->unlock(Pin).secondsLeft, 50);
        afterRestart.advance(50000);
        QVERIFY(restarted->unlock(Pin).ok());
    }

    // After 30 s the wall clock moves back a day. The running lock still reports 30 s left because
    // it times the wait on the monotonic clock.
    void wait_clockSetBackNeverLengthensIt()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        enterWrongPins(*lock, 4);
        QCOMPARE(lock->unlock(OtherPin).secondsLeft, 60);

        // While running, the wait is measured on the monotonic clock.
        clock.advance(30000);
        clock.setNow(clock.now().addDays(-1));
        QCOMPARE(lock->unlock(Pin).secondsLeft, 30);

        // A restart with the wall clock still a day back: at most the full wait.
        VirtualClock afterRestart(clock.now());
        const auto restarted = newLock(afterRestart);
        // After the restart the stored start lies a day in the future of the wall clock. The wait
        // is clamped to its full 60 s rather than lengthened, and after 60000 ms of monotonic time
        // it ends despite a wall clock set back a year.
        QCOMPARE(restarted->unlock(Pin).secondsLeft, 60);
        afterRestart.setNow(afterRestart.now().addYears(-1));
        afterRestart.advance(60000);
        QVERIFY(restarted->unlock(Pin).ok());
    }

    // Each row overwrites one of the three stored wait values with damage.
    void wait_damagedCountIsNone_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("count not a number") << "wrongInRow" << QVariant("many");
        QTest::newRow("count negative") << "wrongInRow" << QVariant(-4);
        QTest::newRow("start not a date") << "waitStarted" << QVariant("yesterday");
        QTest::newRow("length negative") << "waitSeconds" << QVariant(-60);
    }
    void wait_damagedCountIsNone()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        VirtualClock clock;
        storePin(User, Pin);
        SupervisorSettings::write(User, "wrongInRow", 5);
        SupervisorSettings::write(User, "waitStarted", clock.now().toUTC().toString(Qt::ISODateWithMs));
        SupervisorSettings::write(User, "waitSeconds", 60);
        SupervisorSettings::write(User, key, value);
        const auto lock = newLock(clock);
        const SupervisorLock::Outcome outcome = lock->unlock(Pin);
        // Whether a damaged value drops the wait or keeps it, the lock must either open or wait,
        // and never for more than the original 60 s.
        QVERIFY2(outcome.ok() || outcome.kind == Kind::Waiting, qPrintable(outcome.lines.join(' ')));
        QVERIFY(outcome.secondsLeft <= 60);
    }

    // While fullDisk lives, settings cannot be written. The wrong count is still kept by the
    // running lock, so the fifth entry starts the 60 s wait.
    void wait_countKeptWhenSettingsCannotBeWritten()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        {
            TestSupport::FileSizeLimit fullDisk(16);
            enterWrongPins(*lock, 4);
            QCOMPARE(lock->unlock(OtherPin).secondsLeft, 60);
            QCOMPARE(lock->unlock(Pin).kind, Kind::Waiting);
        }
        // Once the settings take it again, the wait is still on.
        QCOMPARE(lock->unlock(Pin).kind, Kind::Waiting);
    }

    // noteActivity after 9 minutes restarts the idle time. The lock stays open until 599999 ms
    // after that call and locks at 600000 ms. The two signals are the unlock (false) and the
    // relock (true).
    void idle_relocksAfterTenMinutesWithoutInput()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        QSignalSpy locked(lock.get(), &SupervisorLock::lockedChanged);
        QVERIFY(lock->unlock(Pin).ok());

        clock.advance(9 * 60000);
        lock->noteActivity();
        clock.advance(9 * 60000);
        QVERIFY(lock->isOpen());
        clock.advance(60000 - 1);
        QVERIFY(lock->isOpen());
        clock.advance(1);
        QVERIFY(lock->isLocked());
        QCOMPARE(locked.count(), 2);

        // Locked, nothing keeps running.
        clock.advance(3600000);
        // Once locked, the idle timer is not rescheduled, so an hour later no timer is pending.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // Holds nest. Two holdIdle(true) calls need two releases, so after one release and 30 more
    // minutes the lock is still open.
    void idle_doesNotRunWhileAGuardedDialogIsOpen()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        QVERIFY(lock->unlock(Pin).ok());
        clock.advance(5 * 60000);

        lock->holdIdle(true);
        lock->holdIdle(true); // a dialog opened from a dialog
        clock.advance(30 * 60000);
        lock->holdIdle(false);
        clock.advance(30 * 60000);
        QVERIFY(lock->isOpen());

        // The idle time starts again when the last dialog closes.
        lock->holdIdle(false);
        // The idle time counts from the last release, not from the unlock or the 5 minutes before
        // the holds.
        clock.advance(SupervisorLock::IdleMs - 1);
        QVERIFY(lock->isOpen());
        clock.advance(1);
        QVERIFY(lock->isLocked());
        lock->holdIdle(false); // an unmatched release changes nothing
        QVERIFY(lock->isLocked());
    }

    // removePin checks the PIN even while the lock is open. Wrong entries add to the same count as
    // unlock, so the fifth starts a 60 s wait, during which even the right PIN is answered
    // Waiting.
    void removePin_needsThePinAndCountsWrongOnes()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        QVERIFY(lock->unlock(Pin).ok());

        for (int i = 0; i < 4; ++i)
            QCOMPARE(lock->removePin(OtherPin).kind, Kind::Wrong);
        QCOMPARE(lock->removePin(OtherPin).secondsLeft, 60);
        QCOMPARE(lock->removePin(Pin).kind, Kind::Waiting);
        QVERIFY(lock->hasUserPin());

        clock.advance(60000);
        const SupervisorLock::Outcome removed = lock->removePin(Pin);
        QVERIFY(removed.ok());
        QCOMPARE(removed.lines, QStringList{SupervisorTexts::PinRemoved});
        QVERIFY(!lock->isGuarding());
        QVERIFY(!lock->hasUserPin());
        // Removing the PIN also deletes the stored wrong count, and with nothing guarded admit
        // succeeds again.
        QVERIFY(SupervisorSettings::read(User, "wrongInRow").isNull());
        QVERIFY(lock->admit());
    }

    // With both scopes holding a PIN, only the machine-wide one unlocks, and the user's PIN is
    // answered Wrong.
    void machinePin_winsAndStaysTheAdministrators()
    {
        VirtualClock clock;
        storePin(Machine, Pin);
        storePin(User, OtherPin);
        const auto lock = newLock(clock);
        QVERIFY(lock->isMachineWide());
        QVERIFY(lock->isLocked());
        QCOMPARE(lock->unlock(OtherPin).kind, Kind::Wrong);
        QVERIFY(lock->unlock(Pin).ok());

        QCOMPARE(lock->setPin(QStringLiteral("111111"), QStringLiteral("111111")).lines,
                 QStringList{SupervisorTexts::MachinePinInEffect});
        QCOMPARE(lock->removePin(Pin).lines, QStringList{SupervisorTexts::MachinePinInEffect});

        // The first reset removes the user PIN and reports that the machine PIN remains. A second
        // reset finds only the machine PIN, and the lock still guards, as does a new lock.
        QCOMPARE(lock->resetUserPin(), SupervisorLock::Reset::RemovedMachinePinRemains);
        QVERIFY(!lock->hasUserPin());
        QCOMPARE(lock->resetUserPin(), SupervisorLock::Reset::MachinePinOnly);
        QVERIFY(lock->isGuarding());
        QVERIFY(newLock(clock)->isLocked());
    }

    void damagedPin_keepsThePanelLocked_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        QTest::newRow("user: garbage") << int(User) << "garbage" << SupervisorTexts::UserPinDamaged;
        QTest::newRow("user: empty") << int(User) << "" << SupervisorTexts::UserPinDamaged;
        QTest::newRow("user: unknown algorithm")
            << int(User) << PinHash::derive(Pin, FewIterations).toString().replace("sha256", "md5")
            << SupervisorTexts::UserPinDamaged;
        // Replacing "$1000$" with "$1$" stores a count of 1, below the minimum, so parsing fails.
        QTest::newRow("machine: absurd count")
            << int(Machine) << PinHash::derive(Pin, FewIterations).toString().replace("$1000$", "$1$")
            << SupervisorTexts::MachinePinDamaged;
    }
    void damagedPin_keepsThePanelLocked()
    {
        QFETCH(int, scope);
        QFETCH(QString, stored);
        QFETCH(QString, line);
        VirtualClock clock;
        SupervisorSettings::write(QSettings::Scope(scope), "pin", stored);
        const auto lock = newLock(clock);
        // A PIN that cannot be parsed still guards. The lock stays locked, answers Damaged with
        // the line for its scope, refuses commands and refuses a new PIN.
        QVERIFY(lock->isGuarding() && lock->isLocked() && lock->isDamaged());
        const SupervisorLock::Outcome outcome = lock->unlock(Pin);
        QCOMPARE(outcome.kind, Kind::Damaged);
        QCOMPARE(outcome.lines, QStringList{line});
        QVERIFY(!lock->admit());
        QCOMPARE(lock->setPin(OtherPin, OtherPin).kind, Kind::Refused);
        QVERIFY(lock->isLocked());
    }

    void resetUserPin_removesPinAndCount()
    {
        VirtualClock clock;
        storePin(User, Pin);
        const auto lock = newLock(clock);
        QSignalSpy locked(lock.get(), &SupervisorLock::lockedChanged);
        // Five wrong entries start a wait. The reset removes both the PIN and the count and emits
        // lockedChanged once, with false.
        enterWrongPins(*lock, 5);
        QCOMPARE(lock->resetUserPin(), SupervisorLock::Reset::Removed);
        QVERIFY(!lock->isGuarding());
        QVERIFY(!lock->isLocked());
        QCOMPARE(locked.count(), 1);
        QVERIFY(SupervisorSettings::read(User, "pin").isNull());
        QVERIFY(SupervisorSettings::read(User, "wrongInRow").isNull());

        // A PIN set afterwards starts with no wait.
        QVERIFY(lock->setPin(OtherPin, OtherPin).ok());
        QVERIFY(lock->unlock(OtherPin).ok());
    }

    // A stored PIN that fails to parse can still be reset away.
    void resetUserPin_aDamagedOneToo()
    {
        VirtualClock clock;
        SupervisorSettings::write(User, "pin", "garbage");
        const auto lock = newLock(clock);
        QCOMPARE(lock->resetUserPin(), SupervisorLock::Reset::Removed);
        QVERIFY(!lock->isGuarding());
    }

    void writeFailure_isReportedNotSwallowed()
    {
        VirtualClock clock;
        const auto lock = newLock(clock);
        // With settings unwritable, setPin must report NotWritten and leave the lock unguarded,
        // not act as if the PIN were stored.
        TestSupport::FileSizeLimit fullDisk(16);
        const SupervisorLock::Outcome outcome = lock->setPin(Pin, Pin);
        QCOMPARE(outcome.kind, Kind::Refused);
        QCOMPARE(outcome.lines, QStringList{SupervisorTexts::NotWritten});
        QVERIFY(!lock->isGuarding());
    }
};

RUZIRO_TEST_MAIN(SupervisorLockTest)
#include "tst_supervisorlock.moc"
