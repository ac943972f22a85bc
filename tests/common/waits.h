#pragma once

#include <QObject>
#include <QTimer>
#include <QtTest>

// A test waits for the thing itself; the deadline only bounds a hang. Qt's
// default of five seconds is short on a machine that runs sanitizer builds beside
// other builds, so the plain forms wait as long as this.
constexpr int GenerousWaitMs = 15000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, GenerousWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                                \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, GenerousWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, GenerousWaitMs)

// Waits until every single-shot timer started so far that is due within `ms` has
// fired: Qt fires timers in the order they fall due, so one started now with `ms`
// fires after all of them, however slow the machine is. Timers of 2 s and more are
// coarse and may fire up to 5 % late: wait that much longer for them.
inline bool waitPastTimers(int ms)
{
    QObject context; // a timer left over after a failed wait dies with it
    bool due = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&due] { due = true; });
    return QTest::qWaitFor([&due] { return due; }, ms + 20000);
}
