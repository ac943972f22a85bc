#include "pseudoterminal.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel says nothing when a peer opens the slave side, so its arrival is polled.
constexpr int peerPollMs = 50;
constexpr int writeTickMs = 10;
// A peer that does not read, or a device that talks faster than the line, must not
// make the queue grow without end.
constexpr int maxQueuedBytes = 64 * 1024;

int openSlave(const QByteArray &path)
{
    return ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent)
{
    m_peerWatch = new QTimer(this);
    m_peerWatch->setInterval(peerPollMs);
    connect(m_peerWatch, &QTimer::timeout, this, &PseudoTerminal::watchForPeer);

    m_writeTimer = new QTimer(this);
    m_writeTimer->setInterval(writeTickMs);
    m_writeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_writeTimer, &QTimer::timeout, this, &PseudoTerminal::pump);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
}

bool PseudoTerminal::createTerminal(int &master, QString &path)
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0) {
        m_error = QStringLiteral("posix_openpt: %1").arg(qt_error_string(errno));
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        m_error = QStringLiteral("grantpt/unlockpt: %1").arg(qt_error_string(errno));
        ::close(master);
        master = -1;
        return false;
    }

    // Raw mode lives in the slave's settings and survives its openers: no echo of
    // what the peer writes, no line editing, no CR/LF translation, 8 bits clean.
    const int slave = openSlave(QByteArray(name));
    if (slave < 0) {
        m_error = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(name), qt_error_string(errno));
        ::close(master);
        master = -1;
        return false;
    }
    termios tio;
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // Closing it again puts the master in the hung-up state, the same state a peer
    // leaves behind, so arrival is detected the same way every time.
    ::close(slave);
    path = QString::fromLocal8Bit(name);
    return true;
}

bool PseudoTerminal::open()
{
    int master = -1;
    QString path;
    if (!createTerminal(master, path))
        return false;
    install(master, path);
    return true;
}

bool PseudoTerminal::reopen()
{
    // open() makes the new terminal while the old one still holds its number, so
    // the two paths differ.
    return open();
}

void PseudoTerminal::install(int master, const QString &path)
{
    const bool hadPeer = m_peerConnected;
    closeMaster();
    m_master = master;
    m_slavePath = path;
    m_error.clear();
    ++m_generation;
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
    m_peerWatch->start();
    if (hadPeer)
        emit peerDisconnected();
}

void PseudoTerminal::close()
{
    const bool hadPeer = m_peerConnected;
    closeMaster();
    ++m_generation;
    if (hadPeer)
        emit peerDisconnected();
}

void PseudoTerminal::closeMaster()
{
    m_peerWatch->stop();
    m_writeTimer->stop();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_slavePath.clear();
    m_peerConnected = false;
    m_partial.clear();
    m_discardingLongLine = false;
    m_output.clear();
}

bool PseudoTerminal::peerHungUp() const
{
    pollfd p{m_master, POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & POLLHUP) != 0;
}

void PseudoTerminal::watchForPeer()
{
    if (m_master < 0 || m_peerConnected)
        return;
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return;
    const bool hungUp = (p.revents & POLLHUP) != 0;
    const bool hasInput = (p.revents & POLLIN) != 0;
    if (hungUp && !hasInput)
        return; // still nobody there
    // Somebody opened the port (and, when hung up with input, already left again:
    // their bytes are still delivered, and the read below then notices the hang-up).
    m_peerConnected = true;
    m_peerWatch->stop();
    m_readNotifier->setEnabled(true);
    const quint64 generation = m_generation;
    emit peerConnected();
    if (generation == m_generation)
        readAvailable();
}

void PseudoTerminal::readAvailable()
{
    if (m_master < 0)
        return;
    QByteArray received;
    bool hungUp = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: the last opener of the slave closed it. Anything else is treated the
        // same way: stop reading until somebody opens the port again.
        hungUp = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }

    const quint64 generation = m_generation;
    if (!received.isEmpty()) {
        emit bytesReceived(received);
        if (generation != m_generation)
            return;
        frame(received);
        if (generation != m_generation)
            return;
    }
    if (hungUp)
        lostPeer();
}

void PseudoTerminal::frame(const QByteArray &bytes)
{
    const quint64 generation = m_generation;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (m_discardingLongLine) {
            if (lf >= 0)
                m_discardingLongLine = false;
        } else {
            m_partial.append(bytes.constData() + from, end - from);
            if (m_partial.size() > m_maxLineLength) {
                const QByteArray cut = m_partial.left(m_maxLineLength + 1);
                m_partial.clear();
                m_discardingLongLine = lf < 0;
                emit lineReceived(cut);
                if (generation != m_generation)
                    return;
            } else if (lf >= 0) {
                QByteArray line;
                line.swap(m_partial);
                if (line.endsWith('\r'))
                    line.chop(1);
                emit lineReceived(line);
                if (generation != m_generation)
                    return;
            }
        }
        if (lf < 0)
            break;
        from = lf + 1;
    }
}

void PseudoTerminal::lostPeer()
{
    m_peerConnected = false;
    m_readNotifier->setEnabled(false);
    m_writeTimer->stop();
    m_dropped += m_output.size();
    m_output.clear();
    m_partial.clear();
    m_discardingLongLine = false;
    discardUnreadInput();
    m_peerWatch->start();
    emit peerDisconnected();
}

void PseudoTerminal::discardUnreadInput()
{
    // What the peer left unread would otherwise greet the next opener. The kernel
    // keeps it in the slave's input queue, which only the slave side can flush.
    const int slave = openSlave(QFile::encodeName(m_slavePath));
    if (slave < 0)
        return;
    ::tcflush(slave, TCIFLUSH);
    ::close(slave);
}

void PseudoTerminal::setPaced(bool paced)
{
    m_paced = paced;
    if (!m_output.isEmpty()) {
        m_paceClock.start();
        m_pacedSent = 0;
        pump();
    }
}

bool PseudoTerminal::writeLine(const QString &line)
{
    return writeRaw(line.toUtf8() + m_lineEnding);
}

bool PseudoTerminal::writeRaw(const QByteArray &bytes)
{
    if (m_master < 0 || peerHungUp())
        return false;
    if (bytes.isEmpty())
        return true;
    if (m_output.size() + bytes.size() > maxQueuedBytes) {
        m_dropped += bytes.size();
        return false;
    }
    if (m_output.isEmpty()) {
        m_paceClock.start();
        m_pacedSent = 0;
    }
    m_output.append(bytes);
    pump();
    return true;
}

void PseudoTerminal::pump()
{
    if (m_master < 0 || m_output.isEmpty()) {
        m_writeTimer->stop();
        return;
    }
    qint64 allowed = m_output.size();
    if (m_paced) {
        // One byte at once, then the line's rate: a line of n bytes takes about
        // n / 960 seconds to arrive, as over a 9600-baud cable.
        const qint64 earned = 1 + m_paceClock.elapsed() * pacedBytesPerSecond / 1000;
        allowed = qMin<qint64>(allowed, earned - m_pacedSent);
    }
    while (allowed > 0) {
        const ssize_t n = ::write(m_master, m_output.constData(), size_t(allowed));
        if (n > 0) {
            m_output.remove(0, n);
            m_pacedSent += n;
            allowed -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // the peer's input queue is full: try again on the next tick
        m_dropped += m_output.size();
        m_output.clear();
        break;
    }
    if (m_output.isEmpty())
        m_writeTimer->stop();
    else if (!m_writeTimer->isActive())
        m_writeTimer->start();
}
