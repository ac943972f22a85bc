#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// The device's end of a serial line, made of a Linux pseudo-terminal. Whoever opens
// slavePath() (the panel's QSerialPort, a test's QFile, `screen`) is "the peer" and
// sees a raw 8-bit line, like a USB serial adapter.
//
// Usage as a fake device in a test:
//
//     PseudoTerminal pty;
//     pty.setPaced(false);               // deliver at once instead of ~960 bytes/s
//     QVERIFY(pty.open());
//     // ... let the panel open pty.slavePath() ...
//     QSignalSpy lines(&pty, &PseudoTerminal::lineReceived);
//     QTRY_COMPARE(lines.size(), 1);     // e.g. "SETDATE=20240305" (no line end)
//     pty.writeLine("📌 РЕЖИМ: ДОЗАТОР");   // sent as UTF-8 + lineEnding()
//     pty.writeRaw("half a li");         // exact bytes, no line end added
//
// Behaviour worth knowing:
// - Nothing is written while no peer has the port open: the bytes would wait in the
//   kernel and reach the next opener as stale chatter, which no cable does. Such
//   writes return false and are dropped; bytes still queued when the peer closes are
//   dropped too.
// - Received bytes are reported twice: as they arrive (bytesReceived, exactly what
//   the peer wrote) and cut into lines at LF (lineReceived, without the LF and without
//   one CR right before it). A line longer than maxLineLength() is reported once,
//   cut to maxLineLength() + 1 bytes (so a receiver can tell it was too long), and
//   the rest of it up to the next LF is dropped.
// - Peer arrival is noticed within about 50 ms (the kernel gives no event for it);
//   peer departure as soon as the kernel reports the hang-up.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    // 9600 baud, 8N1: ten bit times per byte.
    static constexpr int pacedBytesPerSecond = 960;

    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    // Creates a pseudo-terminal in raw mode; false with errorString() on failure.
    // When one is open already, it is replaced as by reopen().
    bool open();
    // Closes the terminal: its path disappears and a peer sees a hang-up ("unplug").
    void close();
    // Opens a new terminal with a path different from the current one, then closes the
    // current one ("replug" with a new port name).
    bool reopen();
    bool isOpen() const { return m_master >= 0; }
    // e.g. "/dev/pts/7"; empty while closed.
    QString slavePath() const { return m_slavePath; }
    QString errorString() const { return m_error; }
    bool isPeerConnected() const { return m_peerConnected; }

    // Paced output leaves at pacedBytesPerSecond like a real 9600-baud line (default);
    // unpaced output is handed to the kernel at once.
    void setPaced(bool paced);
    bool isPaced() const { return m_paced; }
    // Appended by writeLine(); "\r\n" by default, as the device's firmware prints.
    void setLineEnding(const QByteArray &ending) { m_lineEnding = ending; }
    QByteArray lineEnding() const { return m_lineEnding; }
    void setMaxLineLength(int bytes) { m_maxLineLength = qMax(1, bytes); }
    int maxLineLength() const { return m_maxLineLength; }

    // Queues line as UTF-8 followed by lineEnding(). False when nothing was queued
    // (closed, no peer, or the output queue is full).
    bool writeLine(const QString &line);
    // Queues the bytes unchanged.
    bool writeRaw(const QByteArray &bytes);
    bool hasPendingOutput() const { return !m_output.isEmpty(); }
    // Bytes refused because the output queue was full or dropped at a peer's hang-up.
    qint64 droppedBytes() const { return m_dropped; }

signals:
    void bytesReceived(const QByteArray &bytes);
    void lineReceived(const QByteArray &line);
    void peerConnected();
    void peerDisconnected();

private:
    bool createTerminal(int &master, QString &path);
    void install(int master, const QString &path);
    void closeMaster();
    void readAvailable();
    void frame(const QByteArray &bytes);
    void watchForPeer();
    void lostPeer();
    void discardUnreadInput();
    bool peerHungUp() const;
    void pump();

    int m_master = -1;
    // Changes whenever the terminal is closed or replaced, so a loop that emits
    // signals can tell that a slot closed or replaced it under its feet.
    quint64 m_generation = 0;
    QString m_slavePath;
    QString m_error;
    bool m_peerConnected = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QTimer *m_peerWatch = nullptr;
    QTimer *m_writeTimer = nullptr;

    QByteArray m_lineEnding = "\r\n";
    int m_maxLineLength = 1024;
    QByteArray m_partial;
    bool m_discardingLongLine = false;

    bool m_paced = true;
    QByteArray m_output;
    QElapsedTimer m_paceClock;
    qint64 m_pacedSent = 0;
    qint64 m_dropped = 0;
};
