#pragma once

#include "bench/benchsupport.h"
#include "simulator/pseudoterminal.h"
#include "tests/common/panelfixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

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

} // namespace Bench
