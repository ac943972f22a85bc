/*
 * Polls the lister on a repeating coarse timer while a wait is active; each look that finds the
 * lost device emits deviceFound, and the timer keeps running until stop().
 */
#include "link/linkwatcher.h"

LinkWatcher::LinkWatcher(Lister lister, QObject *parent) : QObject(parent), m_lister(std::move(lister))
{
    m_timer.setInterval(LookIntervalMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LinkWatcher::look);
}

void LinkWatcher::waitFor(const PortIdentity &lost)
{
    m_lost = lost;
    // A new waiting period may report an open failure once again.
    m_openFailureSaid = false;
    m_timer.start();
}

void LinkWatcher::stop()
{
    m_timer.stop();
}

bool LinkWatcher::noteOpenFailed()
{
    if (m_openFailureSaid)
        return false;
    m_openFailureSaid = true;
    return true;
}

void LinkWatcher::look()
{
    if (!m_lister)
        return;
    const QList<PortIdentity> listed = m_lister();
    const int index = PortIdentities::indexOfSameDevice(listed, m_lost);
    if (index >= 0)
        emit deviceFound(listed.at(index));
}
