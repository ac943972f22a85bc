#pragma once

#include "link/portidentity.h"

#include <QObject>
#include <functional>

class TimeSource;

// Waits for a lost device to come back. It looks at the listed ports once a second
// (a look costs a listing of a few ports: no measurable CPU), without a time limit,
// until the device is there again or the wait is stopped.
class LinkWatcher : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QList<PortIdentity>()>;
    static constexpr int LookIntervalMs = 1000;

    LinkWatcher(TimeSource &time, Lister lister, QObject *parent = nullptr);

    // Starts a waiting period for the device that was on `lost`. The first look is a
    // second later: the port that just failed is often still listed for a moment.
    void waitFor(const PortIdentity &lost);
    void stop();
    bool isWaiting() const { return m_waiting; }
    const PortIdentity &awaited() const { return m_lost; }

    // The port that came back could not be opened; the wait goes on. True only the
    // first time in a waiting period, so that this is said once, not every second.
    bool noteOpenFailed();

signals:
    // The device is listed again on port. Whoever opens it calls stop() on success.
    void deviceFound(const PortIdentity &port);

private:
    void scheduleLook();
    void look();

    TimeSource &m_time;
    Lister m_lister;
    bool m_waiting = false;
    quint64 m_generation = 0; // a stop or a new wait lets the looks already scheduled lapse
    PortIdentity m_lost;
    bool m_openFailureSaid = false;
};
