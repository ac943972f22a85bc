#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class TimeSource;

// The date the device was last told, and the watch for the local date to move on
// past it while the panel is connected: the device keeps the date it is given, so a
// panel left connected over midnight must tell it the new one. The clock is the
// panel's own: the time source's, or one a test sets to cross midnight.
class DeviceDateWatch : public QObject
{
    Q_OBJECT

public:
    // The longest time between two looks at the clock, so that a clock set by hand
    // or a machine woken from sleep is noticed soon after, not only at midnight.
    static constexpr int LongestLookMs = 60000;

    // An empty clock is the time source's.
    DeviceDateWatch(TimeSource &time, std::function<QDateTime()> clock, QObject *parent = nullptr);

    QDateTime now() const;
    QDate today() const;
    // The command that gives the device a date.
    static QString command(const QDate &date);
    // The date a command gives the device; invalid for any other command.
    static QDate dateOf(const QString &command);

    // The device was told `date`: watch for the local date to leave it.
    void noteSent(const QDate &date);
    // The link closed: what the device holds is unknown until the next connect.
    void stop();
    // Whether the device must be told the date before it stores one (a reset):
    // it was told another day, or nothing yet on this connection.
    bool isStale() const;

signals:
    // The local date is no longer the one the device was told; said at every look
    // until the device is told the new one.
    void dateChanged();

private:
    void arm();
    void look();

    TimeSource &m_time;
    std::function<QDateTime()> m_clock;
    QDate m_sent;
    quint64 m_generation = 0; // a stop or a new look lets the look already scheduled lapse
};
