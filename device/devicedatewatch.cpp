#include "device/devicedatewatch.h"

#include "device/timesource.h"

#include <QTime>
#include <algorithm>

namespace {

// Looks a little after midnight, so that the clock already shows the new day.
constexpr qint64 PastMidnightMs = 50;

} // namespace

DeviceDateWatch::DeviceDateWatch(TimeSource &time, std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent), m_time(time), m_clock(std::move(clock))
{
}

QDateTime DeviceDateWatch::now() const
{
    return m_clock ? m_clock() : m_time.now();
}

QDate DeviceDateWatch::today() const
{
    return now().date();
}

QString DeviceDateWatch::command(const QDate &date)
{
    return QStringLiteral("SETDATE=") + date.toString(QStringLiteral("yyyyMMdd"));
}

QDate DeviceDateWatch::dateOf(const QString &command)
{
    static const QLatin1String prefix("SETDATE=");
    if (!command.startsWith(prefix))
        return {};
    return QDate::fromString(command.mid(prefix.size()), QStringLiteral("yyyyMMdd"));
}

void DeviceDateWatch::noteSent(const QDate &date)
{
    m_sent = date;
    arm();
}

void DeviceDateWatch::stop()
{
    m_sent = QDate();
    ++m_generation;
}

bool DeviceDateWatch::isStale() const
{
    return m_sent != today();
}

void DeviceDateWatch::arm()
{
    // By the wall clock: never invalid, also on a day whose midnight a change to
    // summer time skips; the longest look covers the rest.
    const qint64 untilMidnight = now().time().msecsTo(QTime(23, 59, 59, 999)) + 1 + PastMidnightMs;
    const quint64 generation = ++m_generation;
    m_time.singleShot(int(std::clamp<qint64>(untilMidnight, PastMidnightMs, LongestLookMs)), this,
                      [this, generation] {
                          if (generation == m_generation)
                              look();
                      });
}

void DeviceDateWatch::look()
{
    if (!m_sent.isValid())
        return;
    arm();
    if (today() != m_sent)
        emit dateChanged();
}
