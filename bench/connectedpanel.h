#pragma once

#include "bench/benchsupport.h"
#include "simulator/pseudoterminal.h"
#include "tests/common/panelfixture.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace Bench {

// Shows `window` and connects it to the fake device on `pty` as an operator would;
// true once the connect sequence (date, statistics and settings requests) has gone
// out, so that nothing of it falls into what is measured.
inline bool connectShownWindow(MainWindow &window, const PseudoTerminal &pty)
{
    window.show();
    if (!waitShown(&window))
        return false;
    MainWindowProbe probe(window);
    probe.ui().portsCombo->setCurrentText(pty.slavePath());
    probe.ui().connectPortButton->click();
    if (!spinUntil([&pty] { return pty.isPeerConnected(); }, 3000))
        return false;
    QElapsedTimer wait;
    wait.start();
    spinUntil([&] { return wait.elapsed() > 1700; });
    return probe.port() && probe.port()->isOpen();
}

// What the fake device hands the kernel at a time.
inline constexpr int WriteBytes = 32 * 1024;

// Writes `bytes` (ending in the line `sentinel`) to the device's end of `pty` in
// pieces of WriteBytes, running the event loop between them, until `sentinel` is the
// last line of `log`; false when that has not happened within `timeoutMs`.
inline bool pushUntilShown(PseudoTerminal &pty, const QTextDocument *log, const QByteArray &bytes,
                           const QString &sentinel, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype at = 0;
    while (log->lastBlock().text() != sentinel) {
        if (at < bytes.size()) {
            const QByteArray piece = bytes.mid(at, WriteBytes);
            if (pty.writeRaw(piece))
                at += piece.size();
        }
        QCoreApplication::processEvents();
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

} // namespace Bench
