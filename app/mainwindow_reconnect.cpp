// The link's watch as the window shows it: the port list and the remembered port,
// the session a port begins, the device taken back after a lost link, and the
// labels that say when the device does not answer and when the panel has lost it.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "link/rememberedport.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>

void MainWindow::setUpLinkWatch()
{
    connect(link, &DeviceLink::logLine, this, &MainWindow::appendLog);
    connect(link, &DeviceLink::readStarted, this, &MainWindow::onReadStarted);
    connect(link, &DeviceLink::lineReceived, this, &MainWindow::onLineReceived);
    connect(link, &DeviceLink::readFinished, this, &MainWindow::onReadFinished);
    connect(link, &DeviceLink::chainCommandSent, mirror, &DeviceMirror::noteToldDevice);
    connect(link, &DeviceLink::failed, this, [this] { closeLink(LinkClose::ByFault); });
    connect(link, &DeviceLink::deviceBack, this, &MainWindow::onDeviceBack);
    connect(link, &DeviceLink::silenceChanged, this, &MainWindow::onNoAnswerChanged);
    noAnswerLabel = new QLabel(this);
    noAnswerLabel->setObjectName(QStringLiteral("noAnswerLabel"));
    noAnswerLabel->hide();
    statusBar()->addPermanentWidget(noAnswerLabel);
    // A permanent widget: the passing messages of the status bar do not cover it.
    linkLostLabel = new QLabel(QStringLiteral("🔌 Ожидание прибора…"), this);
    linkLostLabel->setObjectName(QStringLiteral("linkLostLabel"));
    linkLostLabel->hide();
    statusBar()->addPermanentWidget(linkLostLabel);
}

// The operator's choice while it is still listed; else the port on which the device
// last answered; else none (-1: the first item).
int MainWindow::portToPreselect(const QString &previousChoice) const
{
    for (int i = 0; i < listedPorts.size(); ++i) {
        if (!previousChoice.isEmpty() && listedPorts.at(i).portName == previousChoice)
            return i;
    }
    return PortIdentities::indexOfSameDevice(listedPorts, RememberedPort::load());
}

// The port is open: the ready layout, then the connect sequence.
void MainWindow::beginSession(const PortIdentity &port)
{
    linkLost = false;
    link->beginSession(port);
    mirror->deviceSettingsKnown = false;
    showReadyLayout();
    link->runConnectSequence();
}

void MainWindow::onDeviceBack(const PortIdentity &port)
{
    // The device may be back under another name: the list shows the port that is
    // open, so that a later connect by hand opens it and not a stranger's port
    // under the old name.
    showPortList(port.portName);
    // Nothing of a run is touched: the device's state lines tell what it does now.
    beginSession(port);
}

void MainWindow::onNoAnswerChanged(bool silent)
{
    if (silent) {
        noAnswerLabel->setText(QStringLiteral("⚠️ Прибор не отвечает на ") +
                               link->connectedPort().portName +
                               QStringLiteral(": проверьте порт, питание прибора и кабель"));
    }
    noAnswerLabel->setVisible(silent);
}
