#pragma once

#include "common/portannouncement.h"
#include "device/devicelink.h"
#include "panelfixture.h"
#include "simulator/pseudoterminal.h"
#include "virtualclock.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// A panel window wired to a raw fake device on a pseudo-terminal: the test sees
// exactly the bytes the panel writes and writes the device's lines itself. The
// panel runs on a virtual clock (its own, or one the test sets as timeSource):
// its timers run when the test advances it, settle() and quiet() advance it
// themselves, and `times` are on that clock.
class DeviceFixture : public PanelFixture
{
public:
    DeviceFixture()
    {
        timeSource = &ownClock;
        pty.setPaced(false);
        pty.setLineEnding("\r\n");
        ok = pty.open();
        platformPorts = {pty.slavePath()};
        QObject::connect(&pty, &PseudoTerminal::bytesReceived, [this](const QByteArray &bytes) {
            wire += bytes;
            for (char c : bytes) {
                if (c == '\n') {
                    lines << QString::fromUtf8(partial);
                    times << elapsedMs();
                    partial.clear();
                } else {
                    partial += c;
                }
            }
        });
        clock.start();
    }

    // Makes the window and connects it to the fake device.
    std::unique_ptr<MainWindow> connectedWindow()
    {
        auto window = makeWindow();
        connected = window.get();
        MainWindowProbe probe(*window);
        probe.ui().portsCombo->setCurrentText(pty.slavePath());
        restartClock();
        probe.ui().connectPortButton->click();
        return window;
    }

    // Waits for the device to see the panel as its peer, so its lines arrive.
    bool waitForPeer()
    {
        return QTest::qWaitFor([this] { return pty.isPeerConnected(); }, 20000);
    }

    // Waits for the connect sequence to finish and its last send lock to open, and
    // forgets what it sent.
    bool settle()
    {
        if (VirtualClock *virtualTime = virtualClock())
            virtualTime->advance(1500); // the connect sequence's last step
        const bool done = QTest::qWaitFor([this] { return lines.contains(QStringLiteral("GET")); }, 20000);
        const bool unlocked = waitForSendLock();
        clearWire();
        return done && unlocked;
    }

    // Waits until the window's send lock has opened again.
    bool waitForSendLock()
    {
        if (VirtualClock *virtualTime = virtualClock();
            virtualTime && connected && MainWindowProbe(*connected).sendLocked())
            virtualTime->advance(DeviceLink::SendLockMs);
        return !connected ||
               QTest::qWaitFor([this] { return !MainWindowProbe(*connected).sendLocked(); }, 20000);
    }

    // Waits until every timer the window started so far that is due within `ms` has
    // fired, and until what the window wrote by then has reached the device: a
    // marker written behind it through the window's own port comes back and is
    // taken off again. For checks that nothing more goes out.
    bool quiet(int ms)
    {
        if (VirtualClock *virtualTime = virtualClock())
            virtualTime->advance(ms);
        else if (!waitPastTimers(ms))
            return false;
        QSerialPort *port = connected ? MainWindowProbe(*connected).port() : nullptr;
        if (!port || !port->isOpen())
            return true;
        static const QString marker = QStringLiteral("~quiet~");
        port->write((marker + QLatin1Char('\n')).toUtf8());
        if (!QTest::qWaitFor([this] { return lines.contains(marker); }, 20000))
            return false;
        const qsizetype at = lines.indexOf(marker);
        lines.removeAt(at);
        times.removeAt(at);
        wire.remove(wire.indexOf((marker + QLatin1Char('\n')).toUtf8()), marker.size() + 1);
        return true;
    }

    // A start's chain to its START, also behind the send lock of a command just before it.
    static constexpr int ChainMs = DeviceLink::SendLockMs + 2 * RunControl::ChainStepMs;

    VirtualClock *virtualClock() const { return dynamic_cast<VirtualClock *>(timeSource); }
    // On the virtual clock: the next line reaches the device exactly `at` ms after
    // the connect click (or restartClock()), not a millisecond earlier. The line's
    // time in `times` is then `at`.
    bool nextLineAt(qint64 at)
    {
        VirtualClock *virtualTime = virtualClock();
        if (!virtualTime)
            return false;
        const qsizetype before = lines.size();
        virtualTime->advance(at - 1 - elapsedMs());
        if (!quiet(0) || lines.size() != before)
            return false;
        virtualTime->advance(1);
        return QTest::qWaitFor([&] { return lines.size() > before; }, 20000) && lines.size() == before + 1;
    }
    // Milliseconds since the connect click (or restartClock()), on the panel's clock.
    qint64 elapsedMs() const
    {
        if (const VirtualClock *virtualTime = virtualClock())
            return virtualTime->monotonicMs() - virtualOrigin;
        return clock.elapsed();
    }
    void restartClock()
    {
        clock.restart();
        if (const VirtualClock *virtualTime = virtualClock())
            virtualOrigin = virtualTime->monotonicMs();
    }

    void clearWire()
    {
        wire.clear();
        lines.clear();
        times.clear();
        partial.clear();
    }

    PseudoTerminal pty;
    bool ok = false;
    MainWindow *connected = nullptr; // the window of connectedWindow(), owned by the test
    QByteArray wire;                 // every byte the panel wrote
    QStringList lines;               // the same, cut at line feeds
    QList<qint64> times;             // ms since the connect click, per line
    QByteArray partial;
    QElapsedTimer clock;
    VirtualClock ownClock;
    qint64 virtualOrigin = 0;
};
