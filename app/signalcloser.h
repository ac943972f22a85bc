#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the polite stop requests of a session (SIGTERM at logout or shutdown, SIGINT
// from a terminal's Ctrl+C, SIGHUP when the terminal goes away) into a signal on
// the event loop, so that the panel closes the way «✖» closes it. The handler only
// writes the signal's number into one end of a socket pair; a notifier on the other
// end raises closeRequested() once the loop runs again (the pattern Qt documents for
// Unix signals). One instance at a time; elsewhere than on Unix it does nothing.
// Knows no widget.
class SignalCloser : public QObject
{
    Q_OBJECT

public:
    explicit SignalCloser(QObject *parent = nullptr);
    // Gives the three signals their earlier handlers back.
    ~SignalCloser() override;

    // False when the socket pair or a handler could not be set up (the panel then
    // runs as before, and a signal ends it at once).
    bool isActive() const { return notifier != nullptr; }

signals:
    // One per signal received, with its number.
    void closeRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *notifier = nullptr;
};
