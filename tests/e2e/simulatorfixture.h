#pragma once

#include "app/buttonlooks.h"
#include "common/panelfixture.h"
#include "common/portannouncement.h"
#include "simulator/devicemodel.h"
#include "simulator/pseudoterminal.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// The panel and the device simulator joined by a pseudo-terminal, the way the
// simulator program offers itself to an operator: the model answers on the line,
// the terminal is announced in the window's port listing, and the panel reaches it
// through its own serial port. The test sees every command the device received and
// every line it said (also those no peer was there to read).
class SimulatorFixture : public PanelFixture
{
public:
    // Device time runs a hundred times faster: a run of three default cycles (6 s of
    // work, release and pause) takes 60 ms, while the panel's own timers (send lock,
    // chain steps, click lock) keep real time, as against a real device.
    static constexpr double TimeScale = 0.01;

    SimulatorFixture()
    {
        pty.setPaced(false);
        model.setTimeScale(TimeScale);
        QObject::connect(&model, &DeviceModel::lineOut, &pty, [this](const QString &line) {
            said << line;
            pty.writeLine(line);
        });
        QObject::connect(&pty, &PseudoTerminal::lineReceived, &model, [this](const QByteArray &line) {
            commands << QString::fromUtf8(line);
            if (!hung)
                model.handleCommand(line);
        });
        // Each fixture is another device.
        static int devices = 0;
        identity = {0x1209, 0x5252,
                    QStringLiteral("RRTEST%1x%2").arg(QCoreApplication::applicationPid()).arg(++devices)};
        ok = pty.open();
        lastPath = pty.slavePath();
        announce();
    }

    // Puts the terminal's current path in the port listing with the device's
    // identity (and withdraws the old one); in the window's own folder unless
    // another is given (a panel program reads the user's).
    void announce(const QString &folder = QString())
    {
        PortAnnouncement::withdraw(announcement);
        announcement = PortAnnouncement::announce(
            folder.isEmpty() ? dir.filePath(QStringLiteral("announce")) : folder, pty.slavePath(), identity);
    }

    // The cable pulled: the device loses power, its port and its announcement go.
    void unplug()
    {
        model.powerOff();
        PortAnnouncement::withdraw(announcement);
        announcement.clear();
        pty.close();
    }

    // The cable back in: a new terminal, under another name when asked, announced.
    // Without a new name the kernel usually hands out the old number again.
    bool replug(bool newName)
    {
        const QString before = lastPath;
        if (!pty.open())
            return false;
        // A new terminal is made while the current one still holds the old name.
        if (newName && pty.slavePath() == before && !pty.reopen())
            return false;
        lastPath = pty.slavePath();
        model.boot();
        announce();
        return true;
    }

    // Commands typed into the device before the panel is there (their answers go
    // nowhere).
    void prepareDevice(const QStringList &lines)
    {
        for (const QString &line : lines)
            model.handleCommand(line.toUtf8());
    }

    // One run of the device on its own settings, so its statistics hold something.
    bool runDeviceAlone()
    {
        model.handleCommand("START");
        return QTest::qWaitFor([this] { return !model.isRunning(); }, 20000);
    }

    std::unique_ptr<MainWindow> connectedWindow()
    {
        auto window = makeWindow();
        MainWindowProbe probe(*window);
        probe.ui().portsCombo->setCurrentText(pty.slavePath());
        probe.ui().connectPortButton->click();
        return window;
    }

    // Waits until the panel has read `reports` settings reports since its log was
    // last cleared and its send lock is free again, then forgets the commands so far.
    static bool waitForSettings(MainWindow &window, int reports = 1)
    {
        MainWindowProbe probe(window);
        return QTest::qWaitFor(
            [&probe, reports] {
                return probe.log().count(QStringLiteral("✅ Настройки загружены")) >= reports &&
                       !probe.sendLocked();
            },
            20000);
    }

    bool settle(MainWindow &window, int reports = 1)
    {
        const bool done = waitForSettings(window, reports);
        commands.clear();
        said.clear();
        return done;
    }

    // The start/stop button takes a new click only a second after the last one.
    static bool waitForClickLock(MainWindow &window)
    {
        MainWindowProbe probe(window);
        return QTest::qWaitFor([&probe] { return !probe.startStopBusy(); }, 20000);
    }

    DeviceModel model;
    PseudoTerminal pty;
    bool ok = false;
    QString announcement;
    PortAnnouncement::Identity identity;
    bool hung = false;    // the device takes no command and so says nothing
    QString lastPath;     // the terminal's path before the last unplug
    QStringList commands; // every command line the device received, in order
    QStringList said;     // every line the device sent
};

// The start/stop button's two captions.
inline QString startCaption()
{
    return QString::fromUtf8(Looks::StartCaption);
}

inline QString stopCaption()
{
    return QString::fromUtf8(Looks::StopCaption);
}
