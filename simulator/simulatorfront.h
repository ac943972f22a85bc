#pragma once

#include "common/portannouncement.h"

#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <termios.h>

class DeviceModel;
class PseudoTerminal;
class QSocketNotifier;

// The simulator's face in its own terminal: puts the device model on a
// pseudo-terminal, announces the port with the device's identity for the panel's
// listing, prints the dialogue, and turns keys into operator events (b button,
// p pedal, u unplug/replug, h hang/answer again, q quit).
// Keys come one by one from a terminal, or as lines when stdin is a pipe or file.
class SimulatorFront : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool quiet = false; // no dialogue echo
        QString announceFolder;
        PortAnnouncement::Identity identity; // announced with the port
        QStringList startNotes;              // printed under the title (the state file's fate)
    };

    SimulatorFront(DeviceModel *model, PseudoTerminal *port, const Options &options,
                   QObject *parent = nullptr);
    ~SimulatorFront() override;

    // Opens the port and boots the device; false (with a message printed) on failure.
    bool start();

private:
    void plugIn();
    void unplug();
    void readKeys();
    void handleKey(QChar key);
    void handleKeyLine(const QString &line);
    void quit();
    void print(const QString &text);
    void printKeys();
    void toggleHung();
    void withdraw();
    void restoreTerminal();

    DeviceModel *m_model;
    PseudoTerminal *m_port;
    Options m_options;
    QString m_announcement;
    bool m_plugged = false;
    bool m_hung = false; // neither takes commands nor says anything

    bool m_stdinIsTty = false;
    bool m_terminalChanged = false;
    termios m_savedTerminal{};
    QSocketNotifier *m_stdinNotifier = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    QStringDecoder m_keyDecoder{QStringDecoder::Utf8};
    QString m_pendingLine;
};
