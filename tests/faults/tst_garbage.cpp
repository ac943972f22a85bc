// Garbage from the device as fast as the pseudo-terminal carries it. Without line
// feeds the receive buffer stays within its bound and only the overflow messages
// reach the log; with line feeds every garbage line is logged, and the process
// grows by the log's own lines and nothing else. Throughout, the window keeps
// answering and the link keeps working.
//
// Each variant floods for FloodSeconds; RUZIRO_LONG_FAULTS=1 makes it a minute.
#include "common/devicefixture.h"
#include "common/testmain.h"

#include <QRandomGenerator>
#include <QTimer>

#include <sys/ioctl.h>

namespace {

constexpr int FloodSeconds = 12;
constexpr int LongFloodSeconds = 60;
constexpr int MaxLatencyMs = 500;
// Resident memory beyond the log's lines: allocator pools, the serial port's read
// buffer, the framer's tail (at most 10 KB plus one read). Tight enough that a
// receive buffer keeping the garbage (over 1 MB/s here) fails within seconds.
constexpr qint64 SlackBytes = 4 * 1024 * 1024;
// A log line costs about 1 KB (the document's block, its layout and the text of
// up to 160 characters); half as much again is allowed.
constexpr qint64 PerLogLineBytes = 1536;

const QString OverflowLine = QStringLiteral("❌ ⚠️ Буфер переполнен");

// AddressSanitizer keeps freed memory in quarantine, so resident memory says
// nothing about leaks there; that build checks the rest and LeakSanitizer the leaks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MemoryIsMeasurable = false;
#else
constexpr bool MemoryIsMeasurable = true;
#endif
#else
constexpr bool MemoryIsMeasurable = true;
#endif

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Random bytes; with line feeds, lines of 1 to 160 bytes.
QByteArray garbage(qsizetype size, bool lineFeeds, QRandomGenerator &random)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype nextFeed = lineFeeds ? random.bounded(1, 161) : -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (i == nextFeed) {
            bytes[i] = '\n';
            nextFeed = i + 1 + random.bounded(1, 161);
            continue;
        }
        char c = char(random.bounded(256));
        bytes[i] = c == '\n' ? '\0' : c;
    }
    return bytes;
}

struct FloodResult
{
    qint64 bytes = 0;
    qint64 peakResident = 0;
    int worstLatencyMs = 0;
    bool drained = false; // the panel took everything sent once the flood stopped
};

} // namespace

class GarbageTest : public QObject
{
    Q_OBJECT

private slots:
    void flood_data();
    void flood();

private:
    FloodResult runFlood(PseudoTerminal &pty, QSerialPort *port, const QByteArray &pool, int seconds);
};

// Keeps the terminal's queue full for `seconds` while sampling resident memory and
// how long a zero-delay timer posted to the window's event loop waits.
FloodResult GarbageTest::runFlood(PseudoTerminal &pty, QSerialPort *port, const QByteArray &pool, int seconds)
{
    FloodResult result;
    constexpr qsizetype Chunk = 16 * 1024;
    qsizetype offset = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        while (pty.writeRaw(pool.mid(offset, Chunk))) {
            result.bytes += Chunk;
            offset = (offset + Chunk) % (pool.size() - Chunk);
        }
    });
    feeder.start(0);

    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        result.peakResident = qMax(result.peakResident, residentBytes());
        QElapsedTimer posted;
        posted.start();
        QTimer::singleShot(0, &sampler, [&result, posted] {
            result.worstLatencyMs = qMax(result.worstLatencyMs, int(posted.elapsed()));
        });
    });
    sampler.start(100);

    QTest::qWait(seconds * 1000);
    feeder.stop();
    sampler.stop();
    result.drained = QTest::qWaitFor([&] { return !pty.hasPendingOutput(); }, 30000);
    // The panel reads what is left in the terminal.
    const auto panelReadAll = [port] {
        int queued = 0;
        return port->bytesAvailable() == 0 && ::ioctl(int(port->handle()), FIONREAD, &queued) == 0 &&
               queued == 0;
    };
    result.drained = result.drained && QTest::qWaitFor(panelReadAll, 30000);
    result.peakResident = qMax(result.peakResident, residentBytes());
    return result;
}

void GarbageTest::flood_data()
{
    QTest::addColumn<bool>("lineFeeds");
    QTest::newRow("without line feeds") << false;
    QTest::newRow("with line feeds") << true;
}

void GarbageTest::flood()
{
    QFETCH(bool, lineFeeds);
    const int seconds = qEnvironmentVariableIntValue("RUZIRO_LONG_FAULTS") ? LongFloodSeconds : FloodSeconds;

    DeviceFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());

    QRandomGenerator random(lineFeeds ? 71 : 17);
    const QByteArray pool = garbage(1024 * 1024, lineFeeds, random);
    // A short flood first brings the allocator's pools and the log's structures to
    // their working size, so the measurement sees growth and not start-up.
    runFlood(fx.pty, probe.port(), pool, 1);
    const int logBefore = probe.log().size();
    const qint64 residentBefore = residentBytes();

    const FloodResult flood = runFlood(fx.pty, probe.port(), pool, seconds);
    const QStringList logged = probe.log().mid(logBefore);
    const qint64 growth = flood.peakResident - residentBefore;
    qInfo("%lld bytes in %d s (%.1f MB/s); %lld log lines; resident memory +%lld KB "
          "(%.0f bytes per log line); longest wait of a zero-delay timer %d ms",
          flood.bytes, seconds, double(flood.bytes) / seconds / 1e6, qlonglong(logged.size()), growth / 1024,
          logged.isEmpty() ? 0.0 : double(growth) / double(logged.size()), flood.worstLatencyMs);

    QVERIFY(probe.port()->isOpen());
    QVERIFY(flood.drained);
    QVERIFY2(flood.worstLatencyMs < MaxLatencyMs,
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(flood.worstLatencyMs)));
    if (!lineFeeds) {
        // Nothing but the overflow message: no garbage ever forms a line.
        QVERIFY(!logged.isEmpty());
        QCOMPARE(logged.count(OverflowLine), logged.size());
    }
    if (MemoryIsMeasurable) {
        const qint64 bound = SlackBytes + PerLogLineBytes * logged.size();
        QVERIFY2(growth <= bound, qPrintable(QStringLiteral("resident memory grew by %1 KB for %2 log lines "
                                                            "(bound %3 KB)")
                                                 .arg(growth / 1024)
                                                 .arg(logged.size())
                                                 .arg(bound / 1024)));
    }

    // The link still works: the first line feed ends the garbage, and a report
    // line after it is read as usual.
    QVERIFY(fx.pty.writeRaw("\n"));
    QVERIFY(fx.pty.writeLine(QStringLiteral("📌 РЕЖИМ: ВАКУУМАТОР")));
    QTRY_COMPARE(probe.mode(), 1);
}

RUZIRO_TEST_MAIN(GarbageTest)
#include "tst_garbage.moc"
