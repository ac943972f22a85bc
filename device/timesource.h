#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <functional>

class QObject;

// Where the device logic takes its time from: a monotonic count for waits and
// deadlines, the local date and time for what is shown, sent or written, and
// single-shot timers. The panel runs on the system's clocks; tests put a clock
// they advance by hand behind the same interface.
class TimeSource
{
public:
    virtual ~TimeSource() = default;

    // Milliseconds on a clock that never goes backwards (its origin is arbitrary).
    virtual qint64 monotonicMs() const = 0;
    // The local date and time; the operator may set it, backwards too.
    virtual QDateTime now() const = 0;
    // Calls `action` once, `ms` from now, unless `context` is destroyed first.
    // A precise timer is for deadlines promised to the operator: a coarse one may
    // fire up to 5 % early.
    virtual void singleShot(int ms, QObject *context, std::function<void()> action, bool precise = false) = 0;
    // Lets `ms` pass without handling any event: for the few waits that must end
    // before the caller goes on (the close routine's).
    virtual void block(qint64 ms) = 0;
};

// The system's clocks and Qt's timers.
class SystemTimeSource : public TimeSource
{
public:
    SystemTimeSource();

    qint64 monotonicMs() const override;
    QDateTime now() const override;
    void singleShot(int ms, QObject *context, std::function<void()> action, bool precise = false) override;
    void block(qint64 ms) override;

    // One for the whole program, for code that is not handed another.
    static SystemTimeSource &instance();

private:
    QElapsedTimer m_started;
};
