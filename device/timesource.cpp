/*
 * Runs TimeSource on the system clocks and Qt's timers; the monotonic count is the time since
 * construction.
 */
#include "device/timesource.h"

#include <QThread>
#include <QTimer>

SystemTimeSource::SystemTimeSource()
{
    m_started.start();
}

qint64 SystemTimeSource::monotonicMs() const
{
    return m_started.elapsed();
}

QDateTime SystemTimeSource::now() const
{
    return QDateTime::currentDateTime();
}

void SystemTimeSource::singleShot(int ms, QObject *context, std::function<void()> action, bool precise)
{
    QTimer::singleShot(ms, precise ? Qt::PreciseTimer : Qt::CoarseTimer, context, std::move(action));
}

void SystemTimeSource::block(qint64 ms)
{
    // A wait of zero or less returns at once.
    if (ms > 0)
        QThread::msleep(quint64(ms));
}

SystemTimeSource &SystemTimeSource::instance()
{
    // A function-local static, built on the first call and shared afterwards.
    static SystemTimeSource source;
    return source;
}
