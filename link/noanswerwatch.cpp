#include "link/noanswerwatch.h"

NoAnswerWatch::NoAnswerWatch(QObject *parent) : QObject(parent)
{
    // A coarse timer may fire up to 5 % early; the operator is told of silence
    // only after the full three seconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    m_timer.setInterval(TimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { setSilent(true); });
}

void NoAnswerWatch::expectAnswer()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void NoAnswerWatch::lineArrived()
{
    m_timer.stop();
    setSilent(false);
}

void NoAnswerWatch::reset()
{
    m_timer.stop();
    setSilent(false);
}

void NoAnswerWatch::setSilent(bool silent)
{
    if (m_silent == silent)
        return;
    m_silent = silent;
    emit silenceChanged(silent);
}
