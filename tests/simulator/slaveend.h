#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The panel's end of the simulator's line, opened the way a serial port is: raw,
// non-blocking. Reading never waits; tests poll it with QTRY_* so the simulator's
// event loop keeps running in between.
class SlaveEnd
{
public:
    SlaveEnd() = default;
    SlaveEnd(const SlaveEnd &) = delete;
    SlaveEnd &operator=(const SlaveEnd &) = delete;
    ~SlaveEnd() { close(); }

    bool open(const QString &path)
    {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        termios tio;
        if (::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
        m_received.clear();
        m_hungUp = false;
        return true;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool isOpen() const { return m_fd >= 0; }

    bool write(const QByteArray &bytes)
    {
        return m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Everything read so far (reads what is waiting first).
    const QByteArray &received()
    {
        poll();
        return m_received;
    }

    // True once the other side went away (read gave end of file or an error).
    bool hungUp()
    {
        poll();
        return m_hungUp;
    }

    bool hasLine(const QString &text)
    {
        poll();
        return m_received.contains((text + QStringLiteral("\r\n")).toUtf8());
    }

    // The received text cut into lines at CR LF; an unfinished last line is left out.
    QStringList lines()
    {
        poll();
        QStringList result = QString::fromUtf8(m_received).split(QStringLiteral("\r\n"));
        result.removeLast();
        return result;
    }

    void forget() { m_received.clear(); }

private:
    void poll()
    {
        if (m_fd < 0 || m_hungUp)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_received.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_hungUp = true;
            return;
        }
    }

    int m_fd = -1;
    QByteArray m_received;
    bool m_hungUp = false;
};
