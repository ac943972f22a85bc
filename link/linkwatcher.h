#pragma once

#include "link/portidentity.h"

#include <QObject>
#include <QTimer>
#include <functional>

// Waits for a lost device to come back. It looks at the listed ports once a second
// (a look costs a listing of a few ports: no measurable CPU), without a time limit,
// until the device is there again or the wait is stopped.
class LinkWatcher : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QList<PortIdentity>()>;
    static constexpr int LookIntervalMs = 1000;

    explicit LinkWatcher(Lister lister, QObject *parent = nullptr);

    // Starts a waiting period for the device that was on `lost`. The first look is a
    // second later: the port that just failed is often still listed for a moment.
    void waitFor(const PortIdentity &lost);
    void stop();
    bool isWaiting() const { return m_timer.isActive(); }
    const PortIdentity &awaited() const { return m_lost; }

    // The port that came back could not be opened; the wait goes on. True only the
    // first time in a waiting period, so that this is said once, not every second.
    bool noteOpenFailed();

signals:
    // The device is listed again on port. Whoever opens it calls stop() on success.
    void deviceFound(const PortIdentity &port);

private:
    void look();

    Lister m_lister;
    QTimer m_timer;
    PortIdentity m_lost;
    bool m_openFailureSaid = false;
};
