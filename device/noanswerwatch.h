#pragma once

#include <QObject>

class TimeSource;

// Tells when a device that was asked for its settings says nothing at all: a wrong
// port (many machines list a built-in port first), a device switched off behind a
// live adapter, a cable without data lines.
class NoAnswerWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 3000;

    explicit NoAnswerWatch(TimeSource &time, QObject *parent = nullptr);

    // A request that the device answers went out; an earlier unanswered one keeps
    // its own deadline.
    void expectAnswer();
    // Any line from the device.
    void lineArrived();
    // The port closed: nothing is expected any more.
    void reset();
    bool isSilent() const { return m_silent; }

signals:
    void silenceChanged(bool silent);

private:
    void setSilent(bool silent);

    TimeSource &m_time;
    bool m_waiting = false;
    quint64 m_generation = 0; // a deadline lapses when an answer or a reset bumps it
    bool m_silent = false;
};
