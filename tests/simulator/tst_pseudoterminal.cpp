/*
 * Drives PseudoTerminal through a real pseudo-terminal pair, with SlaveEnd opening the slave path
 * the way a panel would. Tests connect to its lineReceived and bytesReceived signals, write from
 * the peer side, and check how incoming bytes are framed into lines. They also check the peer
 * connect and disconnect signals, behaviour after reopen and close, and the pacing of output. One
 * test wires it to DeviceModel so that a GET travels in as a line and the model's answer travels
 * back out through writeLine.
 */
#include "common/testmain.h"
#include "simulator/devicemodel.h"
#include "simulator/pseudoterminal.h"
#include "slaveend.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Sums this process's user and system CPU time in microseconds, so a busy loop shows up even while
// wall time is spent waiting; for example, 0.2 s user plus 0.05 s system gives 250000.
qint64 cpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

} // namespace

class TestPseudoTerminal : public QObject
{
    Q_OBJECT

private slots:
    void getReport_arrivesThroughARealPseudoTerminal();
    void framing_cutsLinesAtLineFeed_data();
    void framing_cutsLinesAtLineFeed();
    void peer_comesAndGoesWithoutStaleDataOrBusyLoop();
    void peer_bytesOfAQuickVisitAreStillDelivered();
    void reopen_givesANewPathAndHangsUpTheOldPeer();
    void pacing_takesAboutAMillisecondPerByte();
};

void TestPseudoTerminal::getReport_arrivesThroughARealPseudoTerminal()
{
    DeviceModel model;
    PseudoTerminal pty;
    // Pacing is off so the answer is not slowed to the byte rate measured in
    // pacing_takesAboutAMillisecondPerByte.
    pty.setPaced(false);
    // Commands flow from pty to model and answers from model to pty; both connections exist before
    // the peer writes, so no emitted line goes unheard.
    connect(&pty, &PseudoTerminal::lineReceived, &model, &DeviceModel::handleCommand);
    connect(&model, &DeviceModel::lineOut, &pty, &PseudoTerminal::writeLine);
    QVERIFY2(pty.open(), qPrintable(pty.errorString()));
    QVERIFY(pty.slavePath().startsWith(QStringLiteral("/dev/pts/")));

    SlaveEnd panel;
    QVERIFY(panel.open(pty.slavePath()));
    QVERIFY(panel.write("GET\n"));
    // Polls the event loop until this line arrives, and only then checks the rest of the answer.
    QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Настройки загружены")));

    const QStringList lines = panel.lines();
    QCOMPARE(lines.first(), QStringLiteral("--- НАСТРОЙКИ ---"));
    QVERIFY(lines.contains(QStringLiteral("📌 ДОЗАТОР: WORK=500 PAUSE=1 RESET=500 REPEAT=3")));
    QVERIFY(lines.contains(QStringLiteral("📌 РЕЖИМ: ДОЗАТОР")));
    QVERIFY(lines.contains(QStringLiteral("🔊 Звук: ВКЛ")));
    // Every line ends with CR LF, none holds a stray CR.
    QCOMPARE(panel.received().count("\r\n"), panel.received().count('\n'));
    QCOMPARE(panel.received().count('\r'), panel.received().count('\n'));
}

void TestPseudoTerminal::framing_cutsLinesAtLineFeed_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks"); // written one after another, each read separately
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("one line") << QList<QByteArray>{"GET\n"} << QList<QByteArray>{"GET"};
    // Only the single CR right before LF is stripped; a second CR, or one elsewhere in the line,
    // stays in the delivered bytes.
    QTest::newRow("CR before LF dropped") << QList<QByteArray>{"GET\r\n"} << QList<QByteArray>{"GET"};
    QTest::newRow("only one CR dropped") << QList<QByteArray>{"GET\r\r\n"} << QList<QByteArray>{"GET\r"};
    QTest::newRow("CR inside kept") << QList<QByteArray>{"A\rB\n"} << QList<QByteArray>{"A\rB"};
    // Framing state persists between reads: the bytes of an unfinished line wait until its LF
    // arrives.
    QTest::newRow("split across reads")
        << QList<QByteArray>{"SET WO", "RK=5", "00\n"} << QList<QByteArray>{"SET WORK=500"};
    // A CR that ends one read is still dropped when the LF comes in the next read.
    QTest::newRow("CR and LF in separate reads")
        << QList<QByteArray>{"STOP\r", "\n"} << QList<QByteArray>{"STOP"};
    QTest::newRow("two lines in one read")
        << QList<QByteArray>{"GET\nHELP\n"} << QList<QByteArray>{"GET", "HELP"};
    QTest::newRow("empty line kept") << QList<QByteArray>{"\n"} << QList<QByteArray>{""};
    // Bytes after the last LF are held back and never emitted while no LF follows them.
    QTest::newRow("unfinished line held back") << QList<QByteArray>{"GET\nHE"} << QList<QByteArray>{"GET"};
    // Lines are delivered as raw bytes, so a multibyte character cut across two reads is joined up
    // intact.
    QTest::newRow("UTF-8 split inside a letter")
        << QList<QByteArray>{"IDACCESS=\xd0", "\x96\n"} << QList<QByteArray>{"IDACCESS=\xd0\x96"};
    // The limit is 16 bytes here: a longer line comes once, cut to 17 bytes, and its
    // rest is dropped up to the next LF.
    QTest::newRow("exactly the limit")
        << QList<QByteArray>{"0123456789abcdef\n"} << QList<QByteArray>{"0123456789abcdef"};
    // Seventeen bytes is the 16-byte limit plus one, so the overlong line is still delivered whole
    // here and NEXT follows normally.
    QTest::newRow("one over the limit")
        << QList<QByteArray>{"0123456789abcdefX\nNEXT\n"} << QList<QByteArray>{"0123456789abcdefX", "NEXT"};
    // The first 17 bytes span two reads; the 5000 z's and tail belong to the same overlong line
    // and are discarded up to its LF.
    QTest::newRow("far over the limit, split")
        << QList<QByteArray>{"0123456789", "abcdefXYZ", QByteArray(5000, 'z'), "tail\nNEXT\n"}
        << QList<QByteArray>{"0123456789abcdefX", "NEXT"};
}

void TestPseudoTerminal::framing_cutsLinesAtLineFeed()
{
    QFETCH(QList<QByteArray>, chunks);
    PseudoTerminal pty;
    // A 16-byte limit matches the long-line rows of the data table.
    pty.setMaxLineLength(16);
    QSignalSpy lines(&pty, &PseudoTerminal::lineReceived);
    QByteArray raw;
    // bytesReceived reports every byte as it is read, before framing, so raw must equal the
    // written bytes whatever lines are emitted.
    connect(&pty, &PseudoTerminal::bytesReceived, this, [&raw](const QByteArray &b) { raw += b; });
    QVERIFY(pty.open());

    SlaveEnd peer;
    QVERIFY(peer.open(pty.slavePath()));
    QByteArray written;
    for (const QByteArray &chunk : chunks) {
        QVERIFY(peer.write(chunk));
        written += chunk;
        // Waiting until each chunk has been read before writing the next keeps chunks in separate
        // reads, which the split rows depend on.
        QTRY_COMPARE(raw.size(), written.size());
    }
    QCOMPARE(raw, written);

    QList<QByteArray> got;
    for (const QList<QVariant> &signal : std::as_const(lines))
        got << signal.at(0).toByteArray();
    // Compares against the lines column of the current data row.
    QTEST(got, "lines");
}

void TestPseudoTerminal::peer_comesAndGoesWithoutStaleDataOrBusyLoop()
{
    PseudoTerminal pty;
    pty.setPaced(false);
    QSignalSpy connected(&pty, &PseudoTerminal::peerConnected);
    QSignalSpy disconnected(&pty, &PseudoTerminal::peerDisconnected);
    QVERIFY(pty.open());
    QVERIFY(!pty.isPeerConnected());
    // Nobody listens: the line is not kept for a later opener.
    QVERIFY(!pty.writeLine(QStringLiteral("said to nobody")));

    SlaveEnd peer;
    QVERIFY(peer.open(pty.slavePath()));
    QTRY_COMPARE(connected.size(), 1);
    QVERIFY(pty.isPeerConnected());
    // Accepted while a peer is connected but never read; the exact-bytes check after the next open
    // shows it is not handed to a later opener.
    QVERIFY(pty.writeLine(QStringLiteral("left unread")));
    peer.close();
    QTRY_COMPARE(disconnected.size(), 1);
    QVERIFY(!pty.isPeerConnected());

    // The line must not spin on the hung-up terminal while nobody is there.
    const qint64 cpuBefore = cpuMicroseconds();
    QTest::qWait(300);
    const qint64 cpuUsed = cpuMicroseconds() - cpuBefore;
    // 100 ms of CPU during 300 ms of waiting would mean the hung-up terminal is being polled in a
    // loop.
    QVERIFY2(cpuUsed < 100000, qPrintable(QStringLiteral("%1 us of CPU in 300 ms idle").arg(cpuUsed)));
    // Still exactly one disconnect: the idle hung-up state does not re-emit the signal.
    QCOMPARE(disconnected.size(), 1);

    // The next opener starts clean and gets what is said from then on.
    QVERIFY(peer.open(pty.slavePath()));
    QTRY_COMPARE(connected.size(), 2);
    QVERIFY(pty.writeLine(QStringLiteral("hello")));
    QTRY_VERIFY(peer.hasLine(QStringLiteral("hello")));
    // Exact bytes: neither earlier line leaked through, and writeLine appended CR LF.
    QCOMPARE(peer.received(), QByteArray("hello\r\n"));
}

void TestPseudoTerminal::peer_bytesOfAQuickVisitAreStillDelivered()
{
    PseudoTerminal pty;
    QSignalSpy lines(&pty, &PseudoTerminal::lineReceived);
    QSignalSpy disconnected(&pty, &PseudoTerminal::peerDisconnected);
    QVERIFY(pty.open());
    {
        SlaveEnd peer;
        QVERIFY(peer.open(pty.slavePath()));
        QVERIFY(peer.write("SAVESTATS\n"));
    } // closed before the terminal could notice the visit
    // The line is delivered although the peer closed right after writing, and the disconnect is
    // still reported afterwards.
    QTRY_COMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).at(0).toByteArray(), QByteArray("SAVESTATS"));
    QTRY_COMPARE(disconnected.size(), 1);
}

void TestPseudoTerminal::reopen_givesANewPathAndHangsUpTheOldPeer()
{
    PseudoTerminal pty;
    pty.setPaced(false);
    QSignalSpy connected(&pty, &PseudoTerminal::peerConnected);
    QVERIFY(pty.open());
    const QString oldPath = pty.slavePath();
    SlaveEnd oldPeer;
    QVERIFY(oldPeer.open(oldPath));
    QTRY_COMPARE(connected.size(), 1);

    // reopen replaces the pair: the slave path differs, no peer is counted, and the old peer sees
    // a hangup.
    QVERIFY(pty.reopen());
    QVERIFY(pty.slavePath() != oldPath);
    QVERIFY(!pty.isPeerConnected());
    QTRY_VERIFY(oldPeer.hungUp());
    oldPeer.close();
    // Once the old slave is no longer held open, its device path disappears.
    QVERIFY(!QFileInfo::exists(oldPath));

    SlaveEnd newPeer;
    QVERIFY(newPeer.open(pty.slavePath()));
    QTRY_COMPARE(connected.size(), 2);
    QVERIFY(pty.writeLine(QStringLiteral("again")));
    QTRY_VERIFY(newPeer.hasLine(QStringLiteral("again")));

    // close empties the slave path, hangs up the current peer and makes any later writeLine fail.
    pty.close();
    QVERIFY(pty.slavePath().isEmpty());
    QTRY_VERIFY(newPeer.hungUp());
    QVERIFY(!pty.writeLine(QStringLiteral("after close")));
}

void TestPseudoTerminal::pacing_takesAboutAMillisecondPerByte()
{
    PseudoTerminal pty;
    // Pacing is on by default, unlike the other tests, which switch it off with setPaced(false).
    QVERIFY(pty.isPaced());
    QVERIFY(pty.open());
    SlaveEnd peer;
    QVERIFY(peer.open(pty.slavePath()));
    QTRY_VERIFY(pty.isPeerConnected());

    const QByteArray line(190, 'x'); // 192 bytes with CR LF: 200 ms at 960 bytes/s
    QElapsedTimer clock;
    clock.start();
    QVERIFY(pty.writeRaw(line + "\r\n"));
    QTRY_COMPARE(peer.received().size(), line.size() + 2);
    // The 150 ms threshold sits below the 200 ms worked out above, leaving room for timer slack.
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    // Once the peer has every byte, nothing is left queued on the writing side.
    QVERIFY(!pty.hasPendingOutput());
}

RUZIRO_TEST_MAIN(TestPseudoTerminal)
#include "tst_pseudoterminal.moc"
