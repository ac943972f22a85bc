#pragma once

#include <QObject>
#include <QTimer>

// Tells when a device that was asked for its settings says nothing at all: a wrong
// port (many machines list a built-in port first), a device switched off behind a
// live adapter, a cable without data lines.
class NoAnswerWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 3000;

    explicit NoAnswerWatch(QObject *parent = nullptr);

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

    QTimer m_timer;
    bool m_silent = false;
};
