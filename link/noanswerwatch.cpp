#include "link/noanswerwatch.h"

NoAnswerWatch::NoAnswerWatch(QObject *parent) : QObject(parent)
{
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
