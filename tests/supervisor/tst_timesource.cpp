// The time source the device logic takes its time from: the hand-driven clock the
// tests use, and the system one behind the same interface.
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "device/timesource.h"

#include <QElapsedTimer>
#include <memory>

class TimeSourceTest : public QObject
{
    Q_OBJECT

private slots:
    // Timers fire in order of due time, and two due at the same moment (a and a2 at 100) fire in
    // the order they were scheduled. During each callback monotonicMs reads that timer's due time,
    // not the advance's end. advance(250) leaves c pending until the next 50 ms.
    void virtualClock_firesDueTimersInOrderAtTheirMoment()
    {
        VirtualClock clock;
        QObject context;
        QStringList fired;
        // The outer lambda copies the name into each callback, and the clock is captured by
        // reference so the time is read when the timer fires.
        const auto note = [&](const QString &name) {
            return [&, name] {
                fired << QStringLiteral("%1@%2").arg(name).arg(clock.monotonicMs());
            };
        };
        clock.singleShot(300, &context, note(QStringLiteral("c")));
        clock.singleShot(100, &context, note(QStringLiteral("a")));
        clock.singleShot(200, &context, note(QStringLiteral("b")), true);
        clock.singleShot(100, &context, note(QStringLiteral("a2")));

        clock.advance(250);
        QCOMPARE(fired, (QStringList{"a@100", "a2@100", "b@200"}));
        QCOMPARE(clock.monotonicMs(), qint64(250));
        clock.advance(50);
        QCOMPARE(fired.last(), QStringLiteral("c@300"));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // The chain reschedules itself 250 ms ahead. Timers scheduled during an advance still fire
    // within it when due, so 600 ms gives 0, 250 and 500. The next advance fires 750 and 1000 and
    // stops there because the list reaches five.
    void virtualClock_timersStartedByTimersFireWhenDue()
    {
        VirtualClock clock;
        QObject context;
        QList<qint64> fired;
        // A std::function is needed so the lambda can refer to itself by reference when
        // rescheduling.
        std::function<void()> chain = [&] {
            fired << clock.monotonicMs();
            if (fired.size() < 5)
                clock.singleShot(250, &context, chain);
        };
        clock.singleShot(0, &context, chain);
        clock.advance(600);
        QCOMPARE(fired, (QList<qint64>{0, 250, 500}));
        clock.advance(10000);
        QCOMPARE(fired, (QList<qint64>{0, 250, 500, 750, 1000}));
    }

    // gone's context dies before the advance, and late's context is destroyed by early's callback
    // during the same advance. Neither of their timers fires.
    void virtualClock_timersOfDeadContextsNeverFire()
    {
        VirtualClock clock;
        auto early = std::make_unique<QObject>();
        auto late = std::make_unique<QObject>();
        auto gone = std::make_unique<QObject>();
        QStringList fired;
        clock.singleShot(100, gone.get(), [&] { fired << QStringLiteral("gone"); });
        // The first timer destroys the context of one due in the same advance.
        clock.singleShot(100, early.get(), [&] {
            fired << QStringLiteral("early");
            late.reset();
        });
        clock.singleShot(200, late.get(), [&] { fired << QStringLiteral("late"); });
        gone.reset();
        clock.advance(1000);
        QCOMPARE(fired, QStringList{QStringLiteral("early")});
    }

    // advance moves the wall clock and the monotonic count together, and a timer sees the wall
    // time of its own due moment. setNow moves only the wall clock: the monotonic count stays at
    // 2000 and keeps counting from there.
    void virtualClock_wallClockMovesWithTimeAndCanBeSetBackAlone()
    {
        const QDateTime start(QDate(2026, 12, 13), QTime(10, 0));
        VirtualClock clock(start);
        QObject context;
        QDateTime seenByTimer;
        clock.singleShot(1500, &context, [&] { seenByTimer = clock.now(); });
        clock.advance(2000);
        QCOMPARE(seenByTimer, start.addMSecs(1500));
        QCOMPARE(clock.now(), start.addMSecs(2000));

        clock.setNow(start.addDays(-1));
        QCOMPARE(clock.monotonicMs(), qint64(2000));
        clock.advance(500);
        QCOMPARE(clock.now(), start.addDays(-1).addMSecs(500));
        QCOMPARE(clock.monotonicMs(), qint64(2500));
    }

    // The real source is checked through the same interface. dying is destroyed before the event
    // loop runs, so its timer must not fire. QTRY_VERIFY spins the event loop until both 20 ms
    // timers have fired or its timeout passes.
    void systemTimeSource_firesOnItsContextOnly()
    {
        SystemTimeSource &time = SystemTimeSource::instance();
        const qint64 before = time.monotonicMs();
        bool precise = false;
        bool coarse = false;
        bool ofDeadContext = false;
        QObject context;
        {
            QObject dying;
            time.singleShot(0, &dying, [&] { ofDeadContext = true; });
        }
        time.singleShot(
            20, &context, [&] { precise = true; }, true);
        time.singleShot(20, &context, [&] { coarse = true; });
        QTRY_VERIFY(precise && coarse);
        QVERIFY(!ofDeadContext);
        QVERIFY(time.monotonicMs() >= before);
        QVERIFY(qAbs(time.now().msecsTo(QDateTime::currentDateTime())) < 60000);
    }
};

RUZIRO_TEST_MAIN(TimeSourceTest)
#include "tst_timesource.moc"
