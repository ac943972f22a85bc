#pragma once

#include "common/portannouncement.h"
#include "panelfixture.h"
#include "simulator/pseudoterminal.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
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
        MainWindowProbe probe(*window);
        probe.ui().portsCombo->setCurrentText(pty.slavePath());
        clock.restart();
        probe.ui().connectPortButton->click();
        return window;
    }

    // Waits for the device to see the panel as its peer, so its lines arrive.
    bool waitForPeer()
    {
        return QTest::qWaitFor([this] { return pty.isPeerConnected(); }, 3000);
    }

    // Waits for the connect sequence to finish and forgets what it sent.
    bool settle()
    {
        const bool done = QTest::qWaitFor([this] { return lines.contains(QStringLiteral("GET")); }, 4000);
        QTest::qWait(250); // the send lock of the last command
        clearWire();
        return done;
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
    QByteArray wire;     // every byte the panel wrote
    QStringList lines;   // the same, cut at line feeds
    QList<qint64> times; // ms since the connect click, per line
    QByteArray partial;
    QElapsedTimer clock;
};
