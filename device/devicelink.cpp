#include "device/devicelink.h"

#include "device/devicedatewatch.h"
#include "device/linkwatcher.h"
#include "device/noanswerwatch.h"
#include "device/timesource.h"
#include "link/rememberedport.h"

namespace {

// A device that is unplugged makes Qt 6.4 report read errors in a tight loop
// (hundreds of thousands per second) while the port stays open. A real device
// behind a real driver produces a handful at most, so more than this many within
// the window means the line is gone.
constexpr int FatalReadErrors = 20;
constexpr int FatalReadErrorWindowMs = 100;

// The connect sequence's steps after SETDATE.
constexpr int StatisticsRequestMs = 500;
constexpr int SettingsRequestMs = 1500;

// After SAVESTATS the device needs this long to store its counters before the
// port closes.
constexpr int SaveStatisticsMs = 500;

} // namespace

DeviceLink::DeviceLink(TimeSource &time, Lister lister, std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent), m_time(time), m_lister(std::move(lister))
{
    m_linkWatcher = new LinkWatcher(
        time, [this] { return listPorts(); }, this);
    connect(m_linkWatcher, &LinkWatcher::deviceFound, this, &DeviceLink::onLostDeviceFound);
    m_noAnswerWatch = new NoAnswerWatch(time, this);
    connect(m_noAnswerWatch, &NoAnswerWatch::silenceChanged, this, &DeviceLink::silenceChanged);
    m_deviceDate = new DeviceDateWatch(time, std::move(clock), this);
    connect(m_deviceDate, &DeviceDateWatch::dateChanged, this, &DeviceLink::onLocalDateChanged);
}

DeviceLink::~DeviceLink()
{
    if (serialPort && serialPort->isOpen())
        serialPort->close();
}

// The platform's ports first, in its order, then the simulators' in theirs.
QList<PortIdentity> DeviceLink::listPorts() const
{
    return m_lister ? m_lister() : QList<PortIdentity>();
}

bool DeviceLink::portIsOpen() const
{
    return serialPort && serialPort->isOpen();
}

QString DeviceLink::openPortName() const
{
    return portIsOpen() ? serialPort->portName() : QString();
}

bool DeviceLink::isSilent() const
{
    return m_noAnswerWatch->isSilent();
}

bool DeviceLink::openPort(const QString &portName)
{
    // An earlier, closed port object stays with the link until it is destroyed.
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

void DeviceLink::beginSession(const PortIdentity &port)
{
    m_connectedPort = port;
    connectAnswered = false;
    QSerialPort *opened = serialPort;
    connect(opened, &QSerialPort::readyRead, this, [this, opened] {
        if (opened == serialPort)
            readAvailable();
    });
    connect(opened, &QSerialPort::errorOccurred, this, [this, opened](QSerialPort::SerialPortError error) {
        if (opened == serialPort)
            onPortError(error);
    });
    portErrorCount = 0;
    portErrorWindowStart = -1;
    receiveBuffer.clear();
}

void DeviceLink::runConnectSequence()
{
    connectSequencePending = true;
    sendCommand(DeviceDateWatch::command(m_deviceDate->today()), true);
    m_time.singleShot(StatisticsRequestMs, this, [this] { sendCommand(QStringLiteral("GETSTATS"), true); });
    m_time.singleShot(SettingsRequestMs, this, [this] {
        connectSequencePending = false;
        sendCommand(QStringLiteral("GET"), true);
    });
}

void DeviceLink::lockSending()
{
    sendLocked = true;
    m_time.singleShot(SendLockMs, this, [this] {
        sendLocked = false;
        // Chain steps and stops that met the lock go out now, one per lock period.
        if (!deferredCommands.isEmpty()) {
            const auto [text, silent] = deferredCommands.takeFirst();
            sendCommand(text, silent);
            if (portIsOpen())
                emit chainCommandSent(text);
        }
    });
}

void DeviceLink::sendCommand(const QString &text, bool silent, const QString &shownText)
{
    if (portIsOpen()) {
        if (sendLocked)
            return;
        lockSending();
        writeLine(text);
        if (text == QLatin1String("GET"))
            m_noAnswerWatch->expectAnswer();
        if (const QDate told = DeviceDateWatch::dateOf(text); told.isValid())
            m_deviceDate->noteSent(told);
        if (!silent)
            emit logLine(QStringLiteral("✅ Отправлено: ") + (shownText.isEmpty() ? text : shownText), false);
        return;
    }
    if (noConnectionWarned)
        return;
    emit logLine(QStringLiteral("Нет соединения с прибором"), true);
    noConnectionWarned = true;
    m_time.singleShot(NoConnectionQuietMs, this, [this] { noConnectionWarned = false; });
}

void DeviceLink::writeLine(const QString &text)
{
    lastWriteMs = m_time.monotonicMs();
    serialPort->write(text.toUtf8() + '\n');
    serialPort->flush();
}

void DeviceLink::sendChainCommand(const QString &text, bool silent)
{
    if (sendLocked && portIsOpen()) {
        deferredCommands.append({text, silent});
        return;
    }
    sendCommand(text, silent);
    if (portIsOpen())
        emit chainCommandSent(text);
}

bool DeviceLink::lastWriteWithinLock() const
{
    return sendLocked || (lastWriteMs >= 0 && m_time.monotonicMs() - lastWriteMs < SendLockMs);
}

void DeviceLink::dropWaitingCommands()
{
    deferredCommands.clear();
}

bool DeviceLink::closePort()
{
    // A stop the operator pressed must reach the device even when it met the send
    // lock: the device would otherwise go on dosing with nobody watching.
    QList<QPair<QString, bool>> waiting;
    waiting.swap(deferredCommands);
    bool startWaiting = false;
    for (const auto &[text, silent] : waiting) {
        if (text == QLatin1String("START"))
            startWaiting = true;
        if (text != QLatin1String("STOP") || !portIsOpen())
            continue;
        writeLine(text);
        if (!silent)
            emit logLine(QStringLiteral("✅ Отправлено: ") + text, false);
    }
    if (portIsOpen())
        serialPort->close();
    receiveBuffer.clear();
    return startWaiting;
}

void DeviceLink::endSession()
{
    m_noAnswerWatch->reset();
    m_deviceDate->stop();
}

void DeviceLink::saveStatisticsAndClose()
{
    if (!portIsOpen())
        return;
    // The device keeps its counters in RAM until told to store them, so this
    // command must not be lost to the send lock of a command just before it: wait
    // out the rest of the lock instead.
    if (sendLocked && lastWriteMs >= 0)
        m_time.block(qMax<qint64>(0, SendLockMs - (m_time.monotonicMs() - lastWriteMs)));
    sendLocked = false;
    sendCommand(QStringLiteral("SAVESTATS"), true);
    serialPort->waitForBytesWritten(100);
    m_time.block(SaveStatisticsMs);
    serialPort->close();
}

void DeviceLink::readAvailable()
{
    if (!portIsOpen())
        return;
    const QByteArray bytes = serialPort->readAll();
    if (bytes.isEmpty())
        return;
    receiveBuffer.append(bytes);

    emit readStarted();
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
        emit lineReceived(line);
    }
    if (receiveBuffer.discardOverflow())
        emit logLine(QStringLiteral("⚠️ Буфер переполнен"), true);
    emit readFinished();
    if (bootBanner && portIsOpen())
        onDeviceRestarted();
}

void DeviceLink::onPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !portIsOpen())
        return;
    bool fatal = error == QSerialPort::ResourceError;
    if (error == QSerialPort::ReadError) {
        const qint64 now = m_time.monotonicMs();
        if (portErrorWindowStart < 0 || now - portErrorWindowStart > FatalReadErrorWindowMs) {
            portErrorWindowStart = now;
            portErrorCount = 0;
        }
        fatal = ++portErrorCount > FatalReadErrors;
    }
    if (fatal)
        emit failed();
}

void DeviceLink::noteDeviceAnswered()
{
    m_noAnswerWatch->lineArrived();
    if (connectAnswered)
        return;
    connectAnswered = true;
    RememberedPort::store(m_connectedPort);
}

// The board restarts when its port is opened, so a banner during the connect
// sequence is that restart, which the sequence already covers. A banner later means
// the device restarted behind a live adapter and forgot the date and the panel.
void DeviceLink::onDeviceRestarted()
{
    if (connectSequencePending)
        return;
    emit logLine(QStringLiteral("🔌 Прибор перезапустился: ") + m_connectedPort.portName, false);
    runConnectSequence();
}

void DeviceLink::startWaitingForDevice()
{
    if (m_connectedPort.kind == PortIdentity::Kind::Unknown ||
        (m_connectedPort.kind == PortIdentity::Kind::Plain &&
         PortIdentities::isPseudoTerminal(m_connectedPort.portName)))
        return;
    m_linkWatcher->waitFor(m_connectedPort);
    emit logLine(QStringLiteral("🔌 Ожидание прибора ") + m_connectedPort.portName + QStringLiteral("…"),
                 false);
}

void DeviceLink::stopWaitingForDevice()
{
    m_linkWatcher->stop();
}

bool DeviceLink::isWaitingForDevice() const
{
    return m_linkWatcher->isWaiting();
}

void DeviceLink::onLostDeviceFound(const PortIdentity &port)
{
    if (portIsOpen()) {
        m_linkWatcher->stop();
        return;
    }
    if (!openPort(port.portName)) {
        // Busy or without permission: said once, and the wait goes on.
        if (m_linkWatcher->noteOpenFailed())
            emit logLine(QStringLiteral("Ошибка: не удалось открыть ") + port.portName, true);
        return;
    }
    m_linkWatcher->stop();
    emit logLine(QStringLiteral("🔌 Прибор снова на связи: ") + port.portName, false);
    emit deviceBack(port);
}

// The local date moved past the device's while connected: the device is told the
// new one silently, as at connect. It waits for the send lock like a chain step,
// so an operator's command is never dropped for it.
void DeviceLink::onLocalDateChanged()
{
    if (!portIsOpen())
        return;
    const QString command = DeviceDateWatch::command(m_deviceDate->today());
    for (const auto &waiting : std::as_const(deferredCommands)) {
        if (waiting.first == command)
            return;
    }
    sendChainCommand(command, true);
}
