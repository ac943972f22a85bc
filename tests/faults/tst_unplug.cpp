// The device's cable pulled and put back, mid-run and idle, under the old port name
// and a new one: each time the panel says once that the line is lost and that it
// waits, stays quiet instead of spinning on the dead port, and takes the same device
// back by itself with the connect sequence, starting no run.
#include "common/testmain.h"
#include "e2e/simulatorfixture.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSerialPort>
#include <QTimer>

#include <sys/resource.h>

namespace {

// The test command runs one round of each kind; RUZIRO_LONG_FAULTS=1 (CI's fault
// stage) runs twenty.
constexpr int ShortRounds = 4;
constexpr int LongRounds = 20;
// The CPU share is averaged over 3 s of waiting in the first rounds and 1 s in the
// later ones. The goal is well below 1 % of a core (measured and printed); the
// check is generous so that a loaded machine does not fail it, and still catches
// a panel that spins on the dead port or looks for the device in a tight loop.
constexpr int LongWindowRounds = 2;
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

int openFileDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class UnplugTest : public QObject
{
    Q_OBJECT

private slots:
    void unplugged_panelWaitsQuietlyAndTakesTheDeviceBack();
};

void UnplugTest::unplugged_panelWaitsQuietlyAndTakesTheDeviceBack()
{
    const int rounds = qEnvironmentVariableIntValue("RUZIRO_LONG_FAULTS") ? LongRounds : ShortRounds;
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    // Endless runs at the recipe's dose: the unplug always comes mid-run, and the
    // device's report after a reconnect matches the loaded recipe.
    fx.prepareDevice({"SET WORK=300", "SET REPEAT=0"});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    Profile recipe;
    recipe.name = QStringLiteral("0603");
    recipe.type = QStringLiteral("Резистор");
    recipe.group = QStringLiteral("Паста");
    recipe.steps = {{300, 0}};
    probe.store()->addProfile(recipe);
    window->applyProfile(recipe);
    QVERIFY(probe.currentProfileIndex() >= 0);
    const QString profileLabel = probe.ui().selectedProfileLabel->text();

    double largestShare = 0;
    qint64 slowestReturnMs = 0;
    int reports = 1;
    int descriptors = -1;
    for (int round = 0; round < rounds; ++round) {
        const bool midRun = round % 2 == 0;
        const bool newName = (round / 2) % 2 == 1;
        const QString at = QStringLiteral("round %1 (%2, %3): ")
                               .arg(round)
                               .arg(midRun ? "mid-run" : "idle", newName ? "new name" : "old name");

        if (midRun) {
            QVERIFY(SimulatorFixture::waitForClickLock(*window));
            probe.ui().startStopButton->click();
            QTRY_VERIFY2_WITH_TIMEOUT(fx.model.isRunning(), qPrintable(at + "the run did not start"), 20000);
            const qsizetype saidBefore = fx.said.size();
            QTRY_VERIFY_WITH_TIMEOUT(fx.said.size() >= saidBefore + 3, 20000); // cycle lines are flowing
            QCOMPARE(probe.ui().startStopButton->text(), stopCaption());
        }

        const QString oldPath = fx.pty.slavePath();
        const int logStart = int(probe.log().size());
        const auto since = [&] {
            return probe.log().mid(logStart);
        };
        fx.commands.clear();
        fx.unplug();
        const QString waitingLine = QStringLiteral("🔌 Ожидание прибора ") + oldPath + QStringLiteral("…");
        QTRY_VERIFY2_WITH_TIMEOUT(since().contains(waitingLine), qPrintable(at + "no waiting line"), 20000);
        QVERIFY2(!probe.port()->isOpen(), qPrintable(at + "the dead port is still open"));
        QCOMPARE(probe.ui().startStopButton->text(), startCaption());
        QVERIFY(probe.ui().connectPortButton->isEnabled());

        const int windowMs = round < LongWindowRounds ? LongWindowMs : ShortWindowMs;
        const double share = cpuShareOfEventLoop(windowMs);
        largestShare = qMax(largestShare, share);
        QVERIFY2(share < MaxCpuShare,
                 qPrintable(at + QStringLiteral("the panel used %1 % of a core over %2 ms "
                                                "while waiting")
                                     .arg(share * 100, 0, 'f', 1)
                                     .arg(windowMs)));

        QVERIFY2(fx.replug(newName), qPrintable(at + "no new terminal: " + fx.pty.errorString()));
        QElapsedTimer back;
        back.start();
        const QString backLine = QStringLiteral("🔌 Прибор снова на связи: ") + fx.pty.slavePath();
        QTRY_VERIFY2_WITH_TIMEOUT(since().contains(backLine), qPrintable(at + "not back by itself"), 10000);
        slowestReturnMs = qMax(slowestReturnMs, back.elapsed());
        QVERIFY2(probe.port()->isOpen(), qPrintable(at + "no connection to " + fx.pty.slavePath()));

        // The connect sequence on the wire, and nothing of a run.
        QTRY_VERIFY2_WITH_TIMEOUT(fx.commands.contains(QStringLiteral("GET")), qPrintable(at + "no GET"),
                                  5000);
        QCOMPARE(fx.commands.size(), 3);
        QVERIFY(fx.commands.at(0).startsWith(QStringLiteral("SETDATE=")));
        QCOMPARE(fx.commands.mid(1), (QStringList{"GETSTATS", "GET"}));
        QVERIFY2(SimulatorFixture::waitForSettings(*window, ++reports),
                 qPrintable(at + "no settings report"));
        QVERIFY2(!fx.model.isRunning(), qPrintable(at + "a run was started"));
        QCOMPARE(since().count(QStringLiteral("❌ Связь с прибором потеряна")), 1);
        QCOMPARE(since().count(waitingLine), 1);
        QCOMPARE(since().count(backLine), 1);
        QCOMPARE(probe.ui().startStopButton->text(), startCaption());
        QCOMPARE(probe.ui().selectedProfileLabel->text(), profileLabel);
        QVERIFY(probe.currentProfileIndex() >= 0);
        QVERIFY(!probe.waitingForDevice());

        const int fds = openFileDescriptors();
        if (descriptors < 0)
            descriptors = fds;
        QVERIFY2(
            fds <= descriptors + 2,
            qPrintable(at +
                       QStringLiteral("%1 open files, %2 after the first round").arg(fds).arg(descriptors)));
    }
    qInfo("largest CPU share while waiting: %.2f %% of a core", largestShare * 100);
    qInfo("slowest return after the replug: %lld ms", slowestReturnMs);
}

RUZIRO_TEST_MAIN(UnplugTest)
#include "tst_unplug.moc"
