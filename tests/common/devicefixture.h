#pragma once

#include "common/portannouncement.h"
#include "panelfixture.h"
#include "simulator/pseudoterminal.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// A panel window wired to a raw fake device on a pseudo-terminal: the test sees
// exactly the bytes the panel writes and writes the device's lines itself.
class DeviceFixture : public PanelFixture
{
public:
    DeviceFixture()
    {
        pty.setPaced(false);
        pty.setLineEnding("\r\n");
        ok = pty.open();
        platformPorts = {pty.slavePath()};
        QObject::connect(&pty, &PseudoTerminal::bytesReceived, [this](const QByteArray &bytes) {
            wire += bytes;
            for (char c : bytes) {
                if (c == '\n') {
                    lines << QString::fromUtf8(partial);
                    times << clock.elapsed();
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
        clock.restart();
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
        const bool done = QTest::qWaitFor([this] { return lines.contains(QStringLiteral("GET")); }, 20000);
        const bool unlocked = waitForSendLock();
        clearWire();
        return done && unlocked;
    }

    // Waits until the window's send lock has opened again.
    bool waitForSendLock()
    {
        return !connected ||
               QTest::qWaitFor([this] { return !MainWindowProbe(*connected).sendLocked(); }, 20000);
    }

    // Waits until every timer the window started so far that is due within `ms` has
    // fired, and until what the window wrote by then has reached the device: a
    // marker written behind it through the window's own port comes back and is
    // taken off again. For checks that nothing more goes out.
    bool quiet(int ms)
    {
        if (!waitPastTimers(ms))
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
};
