#pragma once

#include "device/timesource.h"

#include <QList>
#include <QObject>
#include <QPointer>

// A time source the test advances by hand: nothing happens until advance(), which
// fires the timers that fall due, in the order they fall due (ties in the order
// they were started), with the monotonic time set to each one's moment. A timer
// started by a timer fires within the same advance if it falls due in it; a timer
// whose context died never fires. The wall clock moves with advance() and can be
// set anywhere, backwards too, without touching the monotonic one.
class VirtualClock : public TimeSource
{
public:
    explicit VirtualClock(const QDateTime &now = QDateTime(QDate(2026, 12, 13), QTime(10, 0))) : m_now(now) {}

    qint64 monotonicMs() const override { return m_monotonic; }
    QDateTime now() const override { return m_now; }
    void singleShot(int ms, QObject *context, std::function<void()> action, bool = false) override
    {
        m_timers.append({m_monotonic + qMax(0, ms), m_started++, context, std::move(action)});
    }

    void advance(qint64 ms)
    {
        const qint64 target = m_monotonic + qMax<qint64>(0, ms);
        for (;;) {
            int next = -1;
            for (int i = 0; i < m_timers.size(); ++i) {
                const Timer &t = m_timers.at(i);
                if (t.due > target)
                    continue;
                if (next < 0 || t.due < m_timers.at(next).due ||
                    (t.due == m_timers.at(next).due && t.order < m_timers.at(next).order))
                    next = i;
            }
            if (next < 0)
                break;
            Timer timer = m_timers.takeAt(next);
            // A timer that fell due while the code blocked fires late, never back in time.
            const qint64 at = qMax(timer.due, m_monotonic);
            m_now = m_now.addMSecs(at - m_monotonic);
            m_monotonic = at;
            if (timer.context)
                timer.action();
        }
        m_now = m_now.addMSecs(target - m_monotonic);
        m_monotonic = target;
    }
    // Time passes with no event handled: timers falling due meanwhile fire at the
    // next advance(), in their order, as a blocked event loop would run them late.
    void block(qint64 ms) override
    {
        m_monotonic += qMax<qint64>(0, ms);
        m_now = m_now.addMSecs(qMax<qint64>(0, ms));
        m_blocked += qMax<qint64>(0, ms);
    }
    // How long the code under test blocked in all.
    qint64 blockedMs() const { return m_blocked; }
    void setNow(const QDateTime &now) { m_now = now; }
    // Timers still waiting (their context may have died since).
    int pendingTimers() const { return int(m_timers.size()); }

private:
    struct Timer
    {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> action;
    };

    qint64 m_monotonic = 0;
    qint64 m_blocked = 0;
    QDateTime m_now;
    quint64 m_started = 0;
    QList<Timer> m_timers;
};
