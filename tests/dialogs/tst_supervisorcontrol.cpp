// The supervisor lock's status-bar button: its caption in each state, the PINs it
// asks for through the prompts seam, and the lines it hands to the log.
#include "common/scriptedprompts.h"
#include "common/supervisorsettings.h"
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "dialogs/supervisorcontrol.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

#include <QAction>
#include <QSignalSpy>
#include <memory>

namespace {

// Six digits; the bad-entry rows show that five digits or letters are refused before the repeat is
// asked.
const QString Pin = QStringLiteral("246810");

// A lock on a virtual clock, its button, scripted answers and the lines logged.
struct ControlFixture
{
    // Members are built in declaration order: the lock needs the clock, the control needs the lock
    // and prompts, and the spy needs the control, so reordering these fields would hand each one
    // an unbuilt object.
    SupervisorSettings settings;
    VirtualClock clock;
    SupervisorLock lock{clock, nullptr, 1000};
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    SupervisorControl control{lock, prompts};
    QSignalSpy spy{&control, &SupervisorControl::logLine};

    // Returns the text of every logLine emitted since the last call, then clears the spy so the
    // next call sees only newer lines.
    QStringList lines()
    {
        QStringList result;
        for (const QList<QVariant> &args : std::as_const(spy))
            result << args.at(0).toString();
        spy.clear();
        return result;
    }
    // Stops the whole test with qFatal when the named action is missing, so callers may
    // dereference the result without a check.
    QAction *action(const char *name) const
    {
        auto *found = control.findChild<QAction *>(QLatin1String(name));
        if (!found)
            qFatal("no action named %s", name);
        return found;
    }
    // Setting a PIN asks twice, entry and repeat, so two identical answers are queued; the lines
    // it logs are discarded.
    void setPin(const QString &pin)
    {
        prompts->answer(pin);
        prompts->answer(pin);
        action("setPinAction")->trigger();
        lines();
    }
    // One queued answer for the single prompt a click on a locked button raises; the lines it logs
    // are discarded.
    void unlock(const QString &pin)
    {
        prompts->answer(pin);
        control.click();
        lines();
    }
};

} // namespace

class SupervisorControlTest : public QObject
{
    Q_OBJECT

private slots:
    void noPin_offersToSetOne()
    {
        ControlFixture f;
        QCOMPARE(f.control.text(), SupervisorTexts::UnusedCaption);
        QVERIFY(f.control.menu());
        QVERIFY(f.action("setPinAction")->isVisible() && f.action("setPinAction")->isEnabled());
        QVERIFY(!f.action("removePinAction")->isVisible());
        QVERIFY(!f.action("lockNowAction")->isVisible());
        // With no PIN set, admit lets everything through and logs nothing.
        QVERIFY(f.lock.admit());
        QVERIFY(f.lines().isEmpty());
    }

    void setPin_askedTwiceHiddenThenLocked()
    {
        ControlFixture f;
        f.prompts->answer(Pin);
        f.prompts->answer(Pin);
        f.action("setPinAction")->trigger();
        QCOMPARE(f.prompts->asked().size(), 2);
        for (const ScriptedPrompts::Asked &asked : f.prompts->asked()) {
            QCOMPARE(asked.kind, QStringLiteral("text"));
            QCOMPARE(asked.detail.toBool(), true); // hidden input
        }
        // A new PIN both logs that it was set and drops straight into operator mode, and the
        // locked button has no menu.
        QCOMPARE(f.lines(), (QStringList{SupervisorTexts::PinSet, SupervisorTexts::OperatorMode}));
        QCOMPARE(f.control.text(), SupervisorTexts::OperatorCaption);
        QVERIFY(!f.control.menu());
    }

    void setPin_badOrCancelledEntries_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("lines");
        // Format errors are reported after the first entry, so only one prompt is raised and the
        // repeat is never asked.
        QTest::newRow("too short: said before the repeat")
            << QVariantList{"12345"} << 1 << QStringList{SupervisorTexts::PinTooShort};
        QTest::newRow("letters: said before the repeat")
            << QVariantList{"abcdef"} << 1 << QStringList{SupervisorTexts::PinNotDigits};
        QTest::newRow("entries differ")
            << QVariantList{"123456", "123457"} << 2 << QStringList{SupervisorTexts::PinsDiffer};
        QTest::newRow("cancelled") << QVariantList{QVariant()} << 1 << QStringList();
        QTest::newRow("repeat cancelled") << QVariantList{"123456", QVariant()} << 2 << QStringList();
    }
    void setPin_badOrCancelledEntries()
    {
        QFETCH(QVariantList, answers);
        QFETCH(int, asked);
        QFETCH(QStringList, lines);
        ControlFixture f;
        for (const QVariant &answer : answers)
            f.prompts->answer(answer);
        f.action("setPinAction")->trigger();
        QCOMPARE(f.prompts->asked().size(), asked);
        // pending() being zero means every queued answer was consumed, so no stale answer is left
        // for a later prompt.
        QCOMPARE(f.prompts->pending(), 0);
        QCOMPARE(f.lines(), lines);
        QVERIFY(!f.lock.isGuarding());
        QCOMPARE(f.control.text(), SupervisorTexts::UnusedCaption);
    }

    void locked_clickAsksForThePin()
    {
        ControlFixture f;
        f.setPin(Pin);
        // Clears the two prompts recorded while setting the PIN, so the count of 3 below covers
        // only the wrong, cancelled and right entries.
        f.prompts->clear();

        f.prompts->answer(QStringLiteral("111111"));
        f.control.click();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::WrongPin});
        // A cancelled prompt logs nothing and leaves the lock closed.
        f.prompts->cancel();
        f.control.click();
        QVERIFY(f.lines().isEmpty());
        QVERIFY(f.lock.isLocked());

        f.prompts->answer(Pin);
        f.control.click();
        QCOMPARE(f.prompts->asked().size(), 3);
        QCOMPARE(f.prompts->asked().last().detail.toBool(), true);
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::SupervisorOpened});
        QCOMPARE(f.control.text(), SupervisorTexts::SupervisorCaption);
        QVERIFY(f.control.menu());
        QVERIFY(f.action("lockNowAction")->isVisible());
        QVERIFY(f.action("removePinAction")->isVisible());

        f.action("lockNowAction")->trigger();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::OperatorMode});
        QCOMPARE(f.control.text(), SupervisorTexts::OperatorCaption);
    }

    void locked_tooManyWrongSaysTheWait()
    {
        ControlFixture f;
        f.setPin(Pin);
        for (int i = 0; i < 5; ++i) {
            f.prompts->answer(QStringLiteral("000000"));
            f.control.click();
        }
        // The fifth wrong entry logs both WrongPin and the sixty-second wait, giving six lines for
        // five clicks.
        QStringList expected(5, SupervisorTexts::WrongPin);
        expected << SupervisorTexts::tooManyWrong(60);
        QCOMPARE(f.lines(), expected);
        // After 45000 ms of virtual time the wait has 60 − 45 = 15 s left, so even the right PIN
        // is refused with the remaining time.
        f.clock.advance(45000);
        f.prompts->answer(Pin);
        f.control.click();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::tooManyWrong(15)});
    }

    void lockLines_refusalAndIdleRelock()
    {
        ControlFixture f;
        f.setPin(Pin);
        // admit refuses while a PIN guards a locked lock, and the refusal itself is logged.
        QVERIFY(!f.lock.admit());
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::OnlySupervisor});

        f.unlock(Pin);
        // Advancing the virtual clock by exactly IdleMs relocks without a click and logs the
        // return to operator mode.
        f.clock.advance(SupervisorLock::IdleMs);
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::OperatorMode});
        QCOMPARE(f.control.text(), SupervisorTexts::OperatorCaption);
    }

    void removePin_needsThePin()
    {
        ControlFixture f;
        f.setPin(Pin);
        f.unlock(Pin);

        f.prompts->answer(QStringLiteral("111111"));
        f.action("removePinAction")->trigger();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::WrongPin});
        // A wrong PIN leaves the PIN in place.
        QVERIFY(f.lock.isGuarding());

        f.prompts->answer(Pin);
        f.action("removePinAction")->trigger();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::PinRemoved});
        QCOMPARE(f.control.text(), SupervisorTexts::UnusedCaption);
        QVERIFY(f.lock.admit());
    }

    void damagedPin_saysHowToResetWithoutAsking()
    {
        ControlFixture f;
        // An unreadable user PIN still locks on reload, and a click explains the damage without
        // raising any prompt.
        SupervisorSettings::write(QSettings::UserScope, QStringLiteral("pin"), QStringLiteral("garbage"));
        f.lock.reload();
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::OperatorMode});
        QCOMPARE(f.control.text(), SupervisorTexts::OperatorCaption);
        f.control.click();
        QVERIFY(f.prompts->asked().isEmpty());
        QCOMPARE(f.lines(), QStringList{SupervisorTexts::UserPinDamaged});
    }

    void machinePin_cannotBeChangedHere()
    {
        ControlFixture f;
        // An administrator sets one while the panel runs: it counts from the next read.
        SupervisorSettings::write(QSettings::SystemScope, QStringLiteral("pin"),
                                  PinHash::derive(Pin, 1000).toString());
        // A PIN in system scope takes effect only on reload; it unlocks normally, but set and
        // remove stay disabled while lock-now remains enabled.
        f.lock.reload();
        QCOMPARE(f.control.text(), SupervisorTexts::OperatorCaption);
        f.unlock(Pin);
        QVERIFY(f.lock.isOpen());
        QVERIFY(!f.action("setPinAction")->isEnabled());
        QVERIFY(!f.action("removePinAction")->isEnabled());
        QVERIFY(f.action("lockNowAction")->isEnabled());
    }
};

RUZIRO_TEST_MAIN(SupervisorControlTest)
#include "tst_supervisorcontrol.moc"
