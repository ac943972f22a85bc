// The serial link: ports, connecting, sending commands and receiving lines.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "link/devicedatewatch.h"
#include "link/noanswerwatch.h"
#include "supervisor/supervisorlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int NoConnectionQuietMs = 2000;
const char *const NoPortsItem = "Нет доступных портов";

// A device that is unplugged makes Qt 6.4 report read errors in a tight loop
// (hundreds of thousands per second) while the port stays open. A real device
// behind a real driver produces a handful at most, so more than this many within
// the window means the line is gone.
constexpr int FatalReadErrors = 20;
constexpr int FatalReadErrorWindowMs = 100;

} // namespace

bool MainWindow::portIsOpen() const
{
    return serialPort && serialPort->isOpen();
}

void MainWindow::on_refreshPortsButton_clicked()
{
    showPortList(ui->portsCombo->currentText());
}

void MainWindow::showPortList(const QString &choice)
{
    ui->portsCombo->clear();
    listedPorts = listPorts();
    if (!listedPorts.isEmpty()) {
        for (const PortIdentity &port : listedPorts)
            ui->portsCombo->addItem(port.portName);
        ui->portsCombo->setCurrentIndex(qMax(0, portToPreselect(choice)));
        appendLog(QStringLiteral("Найдено портов: ") + QString::number(listedPorts.size()));
    } else {
        appendLog(QStringLiteral("COM-порты не найдены"), true);
        ui->portsCombo->addItem(QString::fromUtf8(NoPortsItem));
    }
}

void MainWindow::on_connectPortButton_clicked()
{
    const QString portName = ui->portsCombo->currentText();
    if (portName.isEmpty() || portName == QString::fromUtf8(NoPortsItem)) {
        appendLog(QStringLiteral("Выберите COM-порт"), true);
        return;
    }
    if (portIsOpen()) {
        appendLog(QStringLiteral("Порт уже открыт"));
        return;
    }

    // A connect by hand, to any port, ends a wait for a lost device.
    stopWaitingForDevice();
    if (!openSerialPort(portName)) {
        appendLog(QStringLiteral("Ошибка: не удалось открыть ") + portName, true);
        return;
    }
    appendLog(QStringLiteral("Подключено к ") + portName);
    // The identity as listed now: a simulator's announcement is read while it lives.
    beginSession(PortIdentities::byName(listPorts(), portName));
}

void MainWindow::on_disconnectPortButton_clicked()
{
    closeLink(LinkClose::ByOperator);
}

void MainWindow::onPortErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !portIsOpen() || sender() != serialPort)
        return;
    bool fatal = error == QSerialPort::ResourceError;
    if (error == QSerialPort::ReadError) {
        if (!portErrorWindow.isValid() || portErrorWindow.elapsed() > FatalReadErrorWindowMs) {
            portErrorWindow.start();
            portErrorCount = 0;
        }
        fatal = ++portErrorCount > FatalReadErrors;
    }
    if (fatal)
        closePortAfterFailure();
}

// The line to the device is gone: close once and say so once. The layout stays,
// and the panel waits for the same device to come back.
void MainWindow::closePortAfterFailure()
{
    closeLink(LinkClose::ByFault);
}

void MainWindow::closeLink(LinkClose reason)
{
    // Writing the waiting stop can make a dead port report its failure at once.
    if (closingLink)
        return;
    closingLink = true;
    runEnded(reason == LinkClose::ByOperator ? RunEnd::Disconnected : RunEnd::LinkLost);

    // A stop the operator pressed must reach the device even when it met the send
    // lock: the device would otherwise go on dosing with nobody watching.
    QList<QPair<QString, bool>> waiting;
    waiting.swap(deferredCommands);
    bool boostStartWaiting = false;
    for (const auto &[text, silent] : waiting) {
        if (text == QLatin1String("START") && boostPhase)
            boostStartWaiting = true;
        if (text != QLatin1String("STOP") || !portIsOpen())
            continue;
        lastWrite.start();
        serialPort->write(text.toUtf8() + '\n');
        serialPort->flush();
        if (!silent)
            appendLog(QStringLiteral("✅ Отправлено: ") + text);
    }
    if (portIsOpen())
        serialPort->close();
    receiveBuffer.clear();

    // The run went with the line. Nothing queued for it may go out on a later
    // connection, and the button offers a start: the panel no longer follows the
    // device. The run keeps its place in the start count; nothing else is counted.
    const bool boostCancelled = boostPending || boostChainOpen || boostStartWaiting;
    // A device that runs on while the cable is out still ends its run with its end
    // line, which counts the run's pair; a boost phase that will not run is not in it.
    if (boostCancelled)
        runBoostRepeat = 0;
    cancelChains();
    boostPending = false;
    boostPhase = false;
    startStopBusy = false;
    captionHold = false;
    ++clickLockGeneration;
    setRunningLook(false);
    noAnswerWatch->reset();

    deviceDate->stop();
    // Lost until the device is back, or until the operator gives it up.
    linkLost = reason == LinkClose::ByFault;
    updateControlsEnabled();

    switch (reason) {
    case LinkClose::ByOperator:
        // Also ends a wait for a lost device.
        stopWaitingForDevice();
        ui->logTextEdit->clear();
        appendLog(QStringLiteral("🔌 Соединение разорвано. Подключитесь заново."));
        showNoDeviceLayout();
        break;
    case LinkClose::ByFault:
        appendLog(QStringLiteral("Связь с прибором потеряна"), true);
        break;
    }
    if (boostCancelled)
        appendLog(QStringLiteral(
            "⚠️ Усиленная фаза отменена: связь с прибором "
            "прервана"));
    closingLink = false;
    // After a fault the panel waits for the same device and takes it back by itself.
    if (reason == LinkClose::ByFault)
        startWaitingForDevice();
}

void MainWindow::lockSending()
{
    sendLocked = true;
    QTimer::singleShot(SendLockMs, this, [this] {
        sendLocked = false;
        // Chain steps and stops that met the lock go out now, one per lock period.
        if (!deferredCommands.isEmpty()) {
            const auto [text, silent] = deferredCommands.takeFirst();
            sendCommand(text, silent);
            noteToldDevice(text);
        }
    });
}

void MainWindow::sendCommand(const QString &text, bool silent, const QString &shownText)
{
    if (portIsOpen()) {
        if (sendLocked)
            return;
        lockSending();
        lastWrite.start();
        serialPort->write(text.toUtf8() + '\n');
        serialPort->flush();
        if (text == QLatin1String("GET"))
            noAnswerWatch->expectAnswer();
        if (const QDate told = DeviceDateWatch::dateOf(text); told.isValid())
            deviceDate->noteSent(told);
        if (!silent)
            appendLog(QStringLiteral("✅ Отправлено: ") + (shownText.isEmpty() ? text : shownText));
        return;
    }
    if (noConnectionWarned)
        return;
    appendLog(QStringLiteral("Нет соединения с прибором"), true);
    noConnectionWarned = true;
    QTimer::singleShot(NoConnectionQuietMs, this, [this] { noConnectionWarned = false; });
}

void MainWindow::readSerialData()
{
    if (!portIsOpen())
        return;
    const QByteArray bytes = serialPort->readAll();
    if (bytes.isEmpty())
        return;
    receiveBuffer.append(bytes);

    // A read often brings many lines; the log view follows the end once for all of
    // them (where it was at the end before), not once per line. Their paragraphs are
    // one edit of the log, laid out once when the read is done: nothing in the
    // handling of a line runs the event loop, so nothing can show the log between
    // two of its lines.
    QScrollBar *bar = ui->logTextEdit->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    QTextCursor logEdit(ui->logTextEdit->document());
    logEdit.beginEditBlock();
    logInBatch = true;
    statisticsCollecting = true;
    sheets.hold();
    QString line;
    bool anyLine = false;
    bool bootBanner = false;
    while (receiveBuffer.nextLine(&line)) {
        if (!anyLine) {
            anyLine = true;
            noteDeviceAnswered();
        }
        // The first line of the microcontroller's banner: the device restarted.
        if (line.startsWith(QLatin1String("ESP-ROM:")))
            bootBanner = true;
        if (!isHiddenFromLog(line))
            appendLog(line);
        interpretLine(line);
    }
    if (receiveBuffer.discardOverflow())
        appendLog(QStringLiteral("⚠️ Буфер переполнен"), true);
    logInBatch = false;
    logEdit.endEditBlock();
    sheets.release(); // each look as the read left it
    // The statistics saves of this read reach the record before the next read.
    writeCollectedStatistics();
    if (follow)
        bar->setValue(bar->maximum());
    if (bootBanner && portIsOpen())
        onDeviceRestarted();
}

// --- Command buttons -----------------------------------------------------------
