// The serial link: ports, connecting, sending commands and receiving lines.
#include "app/mainwindow.h"

#include "app/mainwindowui.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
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

const char *const NoPortsItem = "Нет доступных портов";

} // namespace

bool MainWindow::portIsOpen() const
{
    // Lines may be logged before the link is made and after it is gone.
    return link && link->portIsOpen();
}

void MainWindow::on_refreshPortsButton_clicked()
{
    showPortList(ui->portsCombo->currentText());
}

void MainWindow::showPortList(const QString &choice)
{
    ui->portsCombo->clear();
    listedPorts = link->listPorts();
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
    link->stopWaitingForDevice();
    if (!link->openPort(portName)) {
        appendLog(QStringLiteral("Ошибка: не удалось открыть ") + portName, true);
        return;
    }
    appendLog(QStringLiteral("Подключено к ") + portName);
    // The identity as listed now: a simulator's announcement is read while it lives.
    beginSession(PortIdentities::byName(link->listPorts(), portName));
}

void MainWindow::on_disconnectPortButton_clicked()
{
    closeLink(LinkClose::ByOperator);
}

void MainWindow::closeLink(LinkClose reason)
{
    // Writing the waiting stop can make a dead port report its failure at once.
    if (closingLink)
        return;
    closingLink = true;
    runControl->runEnded(reason == LinkClose::ByOperator ? RunEnd::Disconnected : RunEnd::LinkLost);

    // A stop waiting for the send lock goes out before the port closes; the run
    // went with the line.
    const bool boostCancelled = runControl->abandonRun(link->closePort());
    link->endSession();

    // Lost until the device is back, or until the operator gives it up.
    linkLost = reason == LinkClose::ByFault;
    updateControlsEnabled();

    switch (reason) {
    case LinkClose::ByOperator:
        // Also ends a wait for a lost device.
        link->stopWaitingForDevice();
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
        link->startWaitingForDevice();
}

// A read often brings many lines; the log view follows the end once for all of
// them (where it was at the end before), not once per line. Their paragraphs are
// one edit of the log, laid out once when the read is done: nothing in the
// handling of a line runs the event loop, so nothing can show the log between two
// of its lines.
void MainWindow::onReadStarted()
{
    QScrollBar *bar = ui->logTextEdit->verticalScrollBar();
    readFollowsEnd = bar->value() >= bar->maximum();
    readEdit = QTextCursor(ui->logTextEdit->document());
    readEdit.beginEditBlock();
    logInBatch = true;
    mirror->collectStatistics();
    sheets.hold();
}

void MainWindow::onLineReceived(const QString &line)
{
    if (!isHiddenFromLog(line))
        appendLog(line);
    interpretLine(line);
}

void MainWindow::onReadFinished()
{
    logInBatch = false;
    readEdit.endEditBlock();
    readEdit = QTextCursor();
    sheets.release(); // each look as the read left it
    // The statistics saves of this read reach the record before the next read.
    mirror->writeCollectedStatistics();
    if (readFollowsEnd) {
        QScrollBar *bar = ui->logTextEdit->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}
