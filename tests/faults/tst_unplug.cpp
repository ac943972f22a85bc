// The device's cable pulled in the middle of a run, twenty times over: each time
// the panel says so once, goes quiet instead of spinning on the dead port, and
// takes the device back on the port it comes up on.
#include "common/testmain.h"
#include "e2e/simulatorfixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <sys/resource.h>

namespace {

constexpr int Rounds = 20;
// The CPU share is averaged over 3 s after the unplug in the first rounds; the
// later rounds watch 1 s to keep the suite short. A panel spinning on the dead
// port (Qt reports its read errors in a tight loop) shows in either window.
constexpr int LongWindowRounds = 3;
constexpr int LongWindowMs = 3000;
constexpr int ShortWindowMs = 1000;
constexpr double MaxCpuShare = 0.05;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The share of one core the whole process used while its event loop ran for ms.
double cpuShareOfEventLoop(int ms)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

} // namespace

class UnplugTest : public QObject
{
    Q_OBJECT

private slots:
    void unpluggedMidRun_panelStaysQuietAndReconnects();
};

void UnplugTest::unpluggedMidRun_panelStaysQuietAndReconnects()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    fx.prepareDevice({"SET REPEAT=0"}); // endless runs: the unplug always comes mid-run
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    double largestShare = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString at = QStringLiteral("round %1: ").arg(round);

        QVERIFY(SimulatorFixture::waitForClickLock(*window));
        probe.ui().startStopButton->click();
        QTRY_VERIFY2_WITH_TIMEOUT(fx.model.isRunning(), qPrintable(at + "the run did not start"), 20000);
        const qsizetype saidBefore = fx.said.size();
        QTRY_VERIFY_WITH_TIMEOUT(fx.said.size() >= saidBefore + 3, 20000); // cycle lines are flowing
        QCOMPARE(probe.ui().startStopButton->text(), QString::fromUtf8(Looks::StopCaption));

        // Unplugged: the device loses power and its port vanishes.
        fx.model.powerOff();
        fx.pty.close();
        const int windowMs = round < LongWindowRounds ? LongWindowMs : ShortWindowMs;
        const double share = cpuShareOfEventLoop(windowMs);
        largestShare = qMax(largestShare, share);
        QVERIFY2(share < MaxCpuShare,
                 qPrintable(at + QStringLiteral("the panel used %1 % of a core over %2 ms "
                                                "after the unplug")
                                     .arg(share * 100, 0, 'f', 1)
                                     .arg(windowMs)));
        QVERIFY2(!probe.port()->isOpen(), qPrintable(at + "the dead port is still open"));
        QCOMPARE(probe.log().filter(QStringLiteral("Связь с прибором потеряна")),
                 QStringList{"❌ Связь с прибором потеряна"});
        QCOMPARE(probe.ui().startStopButton->text(), QString::fromUtf8(Looks::StartCaption));

        // Plugged in again, the device comes up on a new port; the operator
        // disconnects, lists the ports and connects to it.
        QVERIFY2(fx.pty.open(), qPrintable(fx.pty.errorString()));
        fx.model.boot();
        fx.announce();
        probe.ui().disconnectPortButton->click();
        probe.ui().refreshPortsButton->click();
        const int index = probe.ui().portsCombo->findText(fx.pty.slavePath());
        QVERIFY2(index >= 0, qPrintable(at + "the panel does not list " + fx.pty.slavePath()));
        probe.ui().portsCombo->setCurrentIndex(index);
        probe.ui().connectPortButton->click();
        QVERIFY2(probe.port()->isOpen(), qPrintable(at + "no connection to " + fx.pty.slavePath()));
        QVERIFY2(fx.settle(*window), qPrintable(at + "no settings report after reconnecting"));
    }
    qInfo("largest CPU share after an unplug: %.2f %% of a core", largestShare * 100);
}

RUZIRO_TEST_MAIN(UnplugTest)
#include "tst_unplug.moc"
