// The link watch: opening a port and its connect sequence, waiting for a lost device
// and taking it back by itself, the remembered port, the labels that say when the
// device does not answer and when the panel has lost it, and the device's date
// across midnight.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "link/devicedatewatch.h"
#include "link/linkwatcher.h"
#include "link/noanswerwatch.h"
#include "link/rememberedport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

void MainWindow::setUpLinkWatch()
{
    linkWatcher = new LinkWatcher([this] { return listPorts(); }, this);
    connect(linkWatcher, &LinkWatcher::deviceFound, this, &MainWindow::onLostDeviceFound);
    noAnswerWatch = new NoAnswerWatch(this);
    connect(noAnswerWatch, &NoAnswerWatch::silenceChanged, this, &MainWindow::onNoAnswerChanged);
    noAnswerLabel = new QLabel(this);
    noAnswerLabel->setObjectName(QStringLiteral("noAnswerLabel"));
    noAnswerLabel->hide();
    statusBar()->addPermanentWidget(noAnswerLabel);
    // A permanent widget: the passing messages of the status bar do not cover it.
    linkLostLabel = new QLabel(QStringLiteral("🔌 Ожидание прибора…"), this);
    linkLostLabel->setObjectName(QStringLiteral("linkLostLabel"));
    linkLostLabel->hide();
    statusBar()->addPermanentWidget(linkLostLabel);
    deviceDate = new DeviceDateWatch(env.journalClock, this);
    connect(deviceDate, &DeviceDateWatch::dateChanged, this, &MainWindow::onLocalDateChanged);
}

// The platform's ports first, in its order, then the simulators' in theirs.
QList<PortIdentity> MainWindow::listPorts() const
{
    QList<PortIdentity> ports = env.platformPorts ? env.platformPorts() : QList<PortIdentity>();
    for (const PortIdentity &announced : PortIdentities::announcedPorts(env.announceFolder)) {
        if (PortIdentities::byName(ports, announced.portName).kind == PortIdentity::Kind::Unknown)
            ports << announced;
    }
    return ports;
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

bool MainWindow::openSerialPort(const QString &portName)
{
    // An earlier, closed port object stays with the window until it is destroyed.
    serialPort = new QSerialPort(this);
    serialPort->setPortName(portName);
    serialPort->setBaudRate(QSerialPort::Baud9600);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(QSerialPort::NoParity);
    serialPort->setStopBits(QSerialPort::OneStop);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    if (serialPort->open(QIODevice::ReadWrite))
        return true;
    delete serialPort;
    serialPort = nullptr;
    return false;
}

// The port is open: the ready layout, then the connect sequence.
void MainWindow::beginSession(const PortIdentity &port)
{
    connectedPort = port;
    connectAnswered = false;
    linkLost = false;
    connect(serialPort, &QSerialPort::readyRead, this, &MainWindow::readSerialData);
    connect(serialPort, &QSerialPort::errorOccurred, this, &MainWindow::onPortErrorOccurred);
    portErrorCount = 0;
    portErrorWindow.invalidate();
    receiveBuffer.clear();
    deviceSettingsKnown = false;
    showReadyLayout();
    runConnectSequence();
}

// The device fills the panel from its own reports: date first, then its statistics,
// then its settings.
void MainWindow::runConnectSequence()
{
    connectSequencePending = true;
    sendCommand(DeviceDateWatch::command(deviceDate->today()), true);
    QTimer::singleShot(500, this, [this] { sendCommand(QStringLiteral("GETSTATS"), true); });
    QTimer::singleShot(1500, this, [this] {
        connectSequencePending = false;
        sendCommand(QStringLiteral("GET"), true);
    });
}

void MainWindow::noteDeviceAnswered()
{
    noAnswerWatch->lineArrived();
    if (connectAnswered)
        return;
    connectAnswered = true;
    RememberedPort::store(connectedPort);
}

// The board restarts when its port is opened, so a banner during the connect
// sequence is that restart, which the sequence already covers. A banner later means
// the device restarted behind a live adapter and forgot the date and the panel.
void MainWindow::onDeviceRestarted()
{
    if (connectSequencePending)
        return;
    appendLog(QStringLiteral("🔌 Прибор перезапустился: ") + connectedPort.portName);
    runConnectSequence();
}

// After a lost link: wait for the same device. A port that cannot be recognised
// again (a bare pseudo-terminal) is not waited for; «Подключиться» is there for it.
void MainWindow::startWaitingForDevice()
{
    if (connectedPort.kind == PortIdentity::Kind::Unknown ||
        (connectedPort.kind == PortIdentity::Kind::Plain &&
         PortIdentities::isPseudoTerminal(connectedPort.portName)))
        return;
    linkWatcher->waitFor(connectedPort);
    appendLog(QStringLiteral("🔌 Ожидание прибора ") + connectedPort.portName + QStringLiteral("…"));
}

void MainWindow::stopWaitingForDevice()
{
    linkWatcher->stop();
}

void MainWindow::onLostDeviceFound(const PortIdentity &port)
{
    if (portIsOpen()) {
        linkWatcher->stop();
        return;
    }
    if (!openSerialPort(port.portName)) {
        // Busy or without permission: said once, and the wait goes on.
        if (linkWatcher->noteOpenFailed())
            appendLog(QStringLiteral("Ошибка: не удалось открыть ") + port.portName, true);
        return;
    }
    linkWatcher->stop();
    appendLog(QStringLiteral("🔌 Прибор снова на связи: ") + port.portName);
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
                               connectedPort.portName +
                               QStringLiteral(": проверьте порт, питание прибора и кабель"));
    }
    noAnswerLabel->setVisible(silent);
}

// The local date moved past the device's while connected: the device is told the
// new one silently, as at connect. It waits for the send lock like a chain step,
// so an operator's command is never dropped for it.
void MainWindow::onLocalDateChanged()
{
    if (!portIsOpen())
        return;
    const QString command = DeviceDateWatch::command(deviceDate->today());
    for (const auto &waiting : std::as_const(deferredCommands)) {
        if (waiting.first == command)
            return;
    }
    sendChainCommand(command, true);
}
