#pragma once

#include "device/lineframer.h"
#include "link/portidentity.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSerialPort>
#include <QString>
#include <functional>

class DeviceDateWatch;
class LinkWatcher;
class NoAnswerWatch;
class TimeSource;

// The line to the device: the serial port and the framer that cuts its bytes into
// lines, the send lock with its queue for commands that must not be lost to it, the
// connect sequence, the watch for a device that stops answering, the wait for a
// lost device and the date the device was told. It knows no widget: the window
// shows what it says (logLine) and hands it what the operator asks for.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QList<PortIdentity>()>;

    // After each command the next waits this long; commands meeting it are dropped,
    // except chain commands, which wait for it.
    static constexpr int SendLockMs = 200;
    // A command with no port open is said once in this long.
    static constexpr int NoConnectionQuietMs = 2000;

    // `lister` lists the ports the panel can open; `clock`, when set, is the local
    // time the device's date is taken from (the time source's otherwise).
    DeviceLink(TimeSource &time, Lister lister, std::function<QDateTime()> clock, QObject *parent = nullptr);
    ~DeviceLink() override;

    QList<PortIdentity> listPorts() const;
    bool portIsOpen() const;
    // The open port's name; empty when none is open.
    QString openPortName() const;
    // The name of the port last opened, also after it closed.
    QString lastPortName() const { return serialPort ? serialPort->portName() : QString(); }
    QSerialPort *port() const { return serialPort; }
    // The port of the current (or last lost) connection.
    const PortIdentity &connectedPort() const { return m_connectedPort; }

    // Opens the port; the session begins with beginSession().
    bool openPort(const QString &portName);
    // The port is open: reads, errors and the remembered port follow it from now on.
    void beginSession(const PortIdentity &port);
    // Date first, then the statistics, then the settings: the device fills the panel
    // from its own reports.
    void runConnectSequence();

    // `shownText` replaces the command in the "sent" line (access codes are masked).
    // Dropped while the send lock holds.
    void sendCommand(const QString &text, bool silent = false, const QString &shownText = QString());
    // Chain commands are never dropped by the send lock: they go out when it clears.
    void sendChainCommand(const QString &text, bool silent);
    bool isSendLocked() const { return sendLocked; }
    // Whether the send lock of the last command still holds, by the clock.
    bool lastWriteWithinLock() const;
    // A stop cancels the chain steps still waiting for the send lock.
    void dropWaitingCommands();

    // The port-side half of closing the link: a stop still waiting for the send lock
    // goes out first, then the port closes and nothing queued goes out afterwards.
    // True when a START was among the commands that were waiting.
    bool closePort();
    // The link closed: no answer is expected and the device's date is unknown
    // until the next connect.
    void endSession();
    // The close routine at the end of a session: SAVESTATS reaches the device even
    // right behind another command (the rest of the send lock is waited out), the
    // device gets time to store its counters, the port closes.
    void saveStatisticsAndClose();

    // After a lost link: wait for the same device. A port that cannot be recognised
    // again (a bare pseudo-terminal) is not waited for.
    void startWaitingForDevice();
    void stopWaitingForDevice();
    bool isWaitingForDevice() const;

    DeviceDateWatch &deviceDate() const { return *m_deviceDate; }
    bool isSilent() const;

signals:
    // A line for the event log, from the link itself.
    void logLine(const QString &text, bool error);
    // One read's lines come between readStarted and readFinished.
    void readStarted();
    void lineReceived(const QString &line);
    void readFinished();
    // A chain command went out: the device holds what it set.
    void chainCommandSent(const QString &command);
    // The line to the device is gone.
    void failed();
    // A lost device is back and its port open; the session is to begin.
    void deviceBack(const PortIdentity &port);
    // The device has not answered a request for three seconds, or answers again.
    void silenceChanged(bool silent);

private:
    void readAvailable();
    void onPortError(QSerialPort::SerialPortError error);
    void lockSending();
    // Puts one command on the open port at once, past the send lock.
    void writeLine(const QString &text);
    void noteDeviceAnswered();
    void onDeviceRestarted();
    void onLostDeviceFound(const PortIdentity &port);
    void onLocalDateChanged();

    TimeSource &m_time;
    Lister m_lister;
    QSerialPort *serialPort = nullptr;
    LineFramer receiveBuffer; // bytes not yet cut into lines
    bool sendLocked = false;
    qint64 lastWriteMs = -1; // when the last command went out, on the monotonic clock
    bool noConnectionWarned = false;
    QList<QPair<QString, bool>> deferredCommands; // chain steps and stops waiting for the send lock
    PortIdentity m_connectedPort;
    bool connectAnswered = false; // a line arrived on this connection: the port is remembered
    bool connectSequencePending = false;
    // Port health: a vanished device makes Qt report read errors in a tight loop
    qint64 portErrorWindowStart = -1;
    int portErrorCount = 0;
    LinkWatcher *m_linkWatcher = nullptr;
    NoAnswerWatch *m_noAnswerWatch = nullptr;
    DeviceDateWatch *m_deviceDate = nullptr;
};
