/*
 * Polls the port lister once a second through the time source until the lost device is listed
 * again. Each look books the next one and emits deviceFound for a match.
 */
#include "device/linkwatcher.h"

#include "device/timesource.h"

LinkWatcher::LinkWatcher(TimeSource &time, Lister lister, QObject *parent)
    : QObject(parent), m_time(time), m_lister(std::move(lister))
{
}

void LinkWatcher::waitFor(const PortIdentity &lost)
{
    m_lost = lost;
    m_openFailureSaid = false;
    m_waiting = true;
    ++m_generation;
    scheduleLook();
}

void LinkWatcher::stop()
{
    m_waiting = false;
    ++m_generation;
}

bool LinkWatcher::noteOpenFailed()
{
    if (m_openFailureSaid)
        return false;
    m_openFailureSaid = true;
    return true;
}

void LinkWatcher::scheduleLook()
{
    const quint64 generation = m_generation;
    // The look is rescheduled before it runs, so a deviceFound handler that calls stop() bumps the
    // generation and the booked look lapses.
    m_time.singleShot(LookIntervalMs, this, [this, generation] {
        if (generation != m_generation)
            return;
        // The next look is due a second after this one, whatever this one finds.
        scheduleLook();
        look();
    });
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
