#include "device/noanswerwatch.h"

#include "device/timesource.h"

NoAnswerWatch::NoAnswerWatch(TimeSource &time, QObject *parent) : QObject(parent), m_time(time) {}

void NoAnswerWatch::expectAnswer()
{
    if (m_waiting)
        return;
    m_waiting = true;
    const quint64 generation = ++m_generation;
    // A coarse timer may fire up to 5 % early; the operator is told of silence
    // only after the full three seconds.
    m_time.singleShot(
        TimeoutMs, this,
        [this, generation] {
            if (generation != m_generation)
                return;
            m_waiting = false;
            setSilent(true);
        },
        true);
}

void NoAnswerWatch::lineArrived()
{
    reset();
}

void NoAnswerWatch::reset()
{
    ++m_generation;
    m_waiting = false;
    setSilent(false);
}

void NoAnswerWatch::setSilent(bool silent)
{
    if (m_silent == silent)
        return;
    m_silent = silent;
    emit silenceChanged(silent);
}
