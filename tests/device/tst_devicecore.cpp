// The device core as the window binds it, without a window: what goes out on the
// wire and when, on a clock the test advances. The link's send lock and its queue,
// the connect sequence, the close routines; run control's chains, click lock and
// boost phase, and the mirror that follows what the device was told.
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "device/devicelink.h"
#include "device/devicemirror.h"
#include "device/runcontrol.h"
#include "simulator/pseudoterminal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A link, its mirror and run control on a virtual clock, with a fake device that
// records every line the panel writes and the clock's time it came at.
struct Core
{
    VirtualClock clock;
    PseudoTerminal pty;
    QTemporaryDir dir;
    DeviceLink link{clock, [this] { return QList<PortIdentity>{}; }, {}};
    DeviceMirror mirror;
    RunControl runs{clock, link, mirror, dir.filePath(QStringLiteral("runs.csv"))};
    QStringList lines;
    QList<qint64> times;
    QStringList log;
    QByteArray partial;

    Core()
    {
        pty.setPaced(false);
        QObject::connect(&pty, &PseudoTerminal::bytesReceived, [this](const QByteArray &bytes) {
            for (char c : bytes) {
                if (c != '\n') {
                    partial += c;
                    continue;
                }
                lines << QString::fromUtf8(partial);
                times << clock.monotonicMs();
                partial.clear();
            }
        });
        QObject::connect(&link, &DeviceLink::logLine, [this](const QString &text, bool error) {
            log << (error ? QStringLiteral("❌ ") + text : text);
        });
        QObject::connect(&runs, &RunControl::logLine, [this](const QString &text, bool) { log << text; });
        QObject::connect(&link, &DeviceLink::chainCommandSent, &mirror, &DeviceMirror::noteToldDevice);
        runs.boxes = [] {
            StartPlan::Boxes boxes;
            boxes.work = 640;
            boxes.workMinimum = 1;
            boxes.workMaximum = 100000;
            boxes.repeat = 3;
            boxes.repeatMinimum = 0;
            boxes.repeatMaximum = 1000;
            return boxes;
        };
    }

    bool open()
    {
        if (!pty.open() || !link.openPort(pty.slavePath()))
            return false;
        link.beginSession({pty.slavePath(), PortIdentity::Kind::Plain, 0, 0, {}});
        return QTest::qWaitFor([this] { return pty.isPeerConnected(); }, 20000);
    }

    // Waits until `count` lines have reached the device.
    bool received(int count)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, 20000) && lines.size() == count;
    }

    // The next line reaches the device exactly at `at` on the clock, not a
    // millisecond earlier; its time in `times` is then `at`.
    bool nextLineAt(qint64 at)
    {
        const qsizetype before = lines.size();
        clock.advance(at - 1 - clock.monotonicMs());
        if (!quiet() || lines.size() != before)
            return false;
        clock.advance(1);
        return received(int(before) + 1);
    }

    // Nothing more reaches the device: a marker written behind everything the link
    // wrote comes back last.
    bool quiet()
    {
        const QString marker = QStringLiteral("~quiet~");
        link.port()->write((marker + QLatin1Char('\n')).toUtf8());
        if (!QTest::qWaitFor([&] { return lines.contains(marker); }, 20000))
            return false;
        times.removeAt(lines.indexOf(marker));
        lines.removeAll(marker);
        return true;
    }
};

} // namespace

class DeviceCoreTest : public QObject
{
    Q_OBJECT

private slots:
    void connectSequence_stepsComeOnTheClock();
    void sendLock_dropsCommandsButChainStepsWait();
    void closePort_sendsTheWaitingStopAndNothingElse();
    void saveStatisticsAndClose_waitsOutTheLockThenTheDevice();
    void noConnection_isSaidOncePerQuietTime();
    void counterStart_sendsItsChainAndHoldsTheClickForASecond();
    void boostedRecipe_runsItsBoostPhaseAfterTheEndLineAndCountsBoth();
};

void DeviceCoreTest::connectSequence_stepsComeOnTheClock()
{
    Core core;
    QVERIFY(core.open());
    core.link.runConnectSequence();
    QVERIFY(core.received(1));
    QVERIFY(core.nextLineAt(500));
    QVERIFY(core.nextLineAt(1500));
    QCOMPARE(core.lines, (QStringList{"SETDATE=20261213", "GETSTATS", "GET"}));
    QCOMPARE(core.times, (QList<qint64>{0, 500, 1500}));
    QVERIFY(core.log.isEmpty()); // the sequence is silent
}

void DeviceCoreTest::sendLock_dropsCommandsButChainStepsWait()
{
    Core core;
    QVERIFY(core.open());
    core.link.sendCommand(QStringLiteral("SET PAUSE=2"));
    core.link.sendCommand(QStringLiteral("SOUND TEST")); // meets the lock: dropped
    core.link.sendChainCommand(QStringLiteral("SET WORK=700"), true);
    core.link.sendChainCommand(QStringLiteral("SET REPEAT=4"), true);
    QVERIFY(core.link.isSendLocked());
    QVERIFY(core.received(1));
    // One waiting step per lock period, each noted in the mirror once it went out.
    QCOMPARE(core.mirror.dispenserWork, 1000);
    QVERIFY(core.nextLineAt(DeviceLink::SendLockMs));
    QCOMPARE(core.mirror.dispenserWork, 700);
    QCOMPARE(core.mirror.repeatCount, 2);
    QVERIFY(core.nextLineAt(2 * DeviceLink::SendLockMs));
    QCOMPARE(core.lines, (QStringList{"SET PAUSE=2", "SET WORK=700", "SET REPEAT=4"}));
    QCOMPARE(core.times, (QList<qint64>{0, 200, 400}));
    QCOMPARE(core.mirror.repeatCount, 4);
    QCOMPARE(core.log, QStringList{"✅ Отправлено: SET PAUSE=2"});
    QVERIFY(core.link.lastWriteWithinLock());
    core.clock.advance(DeviceLink::SendLockMs);
    QVERIFY(!core.link.lastWriteWithinLock());
}

void DeviceCoreTest::closePort_sendsTheWaitingStopAndNothingElse()
{
    Core core;
    QVERIFY(core.open());
    core.link.sendCommand(QStringLiteral("GET"), true);
    core.link.sendChainCommand(QStringLiteral("SET WORK=500"), true);
    core.link.sendChainCommand(QStringLiteral("STOP"), false);
    core.link.sendChainCommand(QStringLiteral("START"), false);
    QVERIFY(core.link.closePort()); // a START was waiting
    QVERIFY(!core.link.portIsOpen());
    QVERIFY(core.received(2));
    QCOMPARE(core.lines, (QStringList{"GET", "STOP"}));
    core.clock.advance(10 * DeviceLink::SendLockMs);
    QCOMPARE(core.log, QStringList{"✅ Отправлено: STOP"});
    // Nothing was noted as told: the waiting SET never went out.
    QCOMPARE(core.mirror.dispenserWork, 1000);
}

void DeviceCoreTest::saveStatisticsAndClose_waitsOutTheLockThenTheDevice()
{
    Core core;
    QVERIFY(core.open());
    core.link.sendCommand(QStringLiteral("GET"), true);
    core.clock.advance(80);
    core.link.saveStatisticsAndClose();
    QCOMPARE(core.clock.blockedMs(), qint64(DeviceLink::SendLockMs - 80 + 500));
    QVERIFY(!core.link.portIsOpen());
    QVERIFY(core.received(2));
    QCOMPARE(core.lines, (QStringList{"GET", "SAVESTATS"}));
}

void DeviceCoreTest::noConnection_isSaidOncePerQuietTime()
{
    Core core;
    core.link.sendCommand(QStringLiteral("GET"));
    core.link.sendCommand(QStringLiteral("HELP"));
    QCOMPARE(core.log, QStringList{"❌ Нет соединения с прибором"});
    core.clock.advance(DeviceLink::NoConnectionQuietMs - 1);
    core.link.sendCommand(QStringLiteral("GET"));
    QCOMPARE(core.log.size(), 1);
    core.clock.advance(1);
    core.link.sendCommand(QStringLiteral("GET"));
    QCOMPARE(core.log.size(), 2);
}

void DeviceCoreTest::counterStart_sendsItsChainAndHoldsTheClickForASecond()
{
    Core core;
    QVERIFY(core.open());
    QSignalSpy running(&core.runs, &RunControl::runningChanged);
    core.runs.startStopClicked(false);
    QVERIFY(core.runs.isClickLocked());
    core.runs.startStopClicked(false); // a second click within the lock does nothing
    QVERIFY(core.received(1));
    QVERIFY(core.nextLineAt(RunControl::ChainStepMs));
    QVERIFY(!core.runs.isRunning());
    QVERIFY(core.nextLineAt(2 * RunControl::ChainStepMs));
    QCOMPARE(core.lines, (QStringList{"SET WORK=640", "SET REPEAT=3", "START"}));
    QCOMPARE(core.times, (QList<qint64>{0, 250, 500}));
    QVERIFY(core.runs.isRunning());
    QCOMPARE(core.mirror.startCount, 1);
    // The device's idle line right after the click does not turn the caption back.
    core.runs.followStateLine(QStringLiteral("ОЖИДАНИЕ"));
    QVERIFY(core.runs.isRunning());
    core.clock.advance(RunControl::ClickLockMs - 2 * RunControl::ChainStepMs - 1);
    QVERIFY(core.runs.isClickLocked());
    core.clock.advance(1);
    QVERIFY(!core.runs.isClickLocked());
    core.runs.startStopClicked(false);
    QVERIFY(!core.runs.isRunning());
    QCOMPARE(core.mirror.stopCount, 1);
    core.clock.advance(DeviceLink::SendLockMs);
    QVERIFY(core.received(4));
    QCOMPARE(core.lines.last(), QStringLiteral("STOP"));
}

void DeviceCoreTest::boostedRecipe_runsItsBoostPhaseAfterTheEndLineAndCountsBoth()
{
    Core core;
    QVERIFY(core.open());
    Profile recipe;
    recipe.name = QStringLiteral("Паста");
    recipe.steps = {ProfileStep{400, 5}};
    recipe.boostEnabled = true;
    recipe.boostCount = 2;
    recipe.boostMultiplier = 1.5;
    core.runs.loadedRecipe = [&recipe]() -> const Profile * {
        return &recipe;
    };
    int reloads = 0;
    core.runs.reloadRecipe = [&] {
        ++reloads;
        core.runs.loadPlan(recipe);
    };
    core.runs.loadPlan(recipe);
    QCOMPARE(core.runs.normalRepeat, 3);
    QCOMPARE(core.runs.boostWork, 600);

    core.runs.startStopClicked(false);
    core.clock.advance(RunControl::ClickLockMs);
    QVERIFY(core.received(3));
    QCOMPARE(core.lines, (QStringList{"SET WORK=400", "SET REPEAT=3", "START"}));

    // The normal phase's end line starts the boost phase's chain, silently.
    core.runs.handleRunEnd(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ"));
    QVERIFY(core.runs.boostPhase);
    core.clock.advance(2 * RunControl::ChainStepMs);
    QVERIFY(core.received(6));
    QCOMPARE(core.lines.mid(3), (QStringList{"SET WORK=600", "SET REPEAT=2", "START"}));
    QCOMPARE(core.mirror.totalCycles, 0);

    // Its end ends the run: both phases counted, the recipe loaded again for the
    // next start while the mirror keeps what the device was last told.
    core.runs.handleRunEnd(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ"));
    QVERIFY(!core.runs.boostPhase);
    QVERIFY(!core.runs.isRunning());
    QCOMPARE(core.mirror.totalCycles, 5);
    QCOMPARE(reloads, 1);
    QCOMPARE(core.mirror.dispenserWork, 600);
    QCOMPARE(core.mirror.repeatCount, 2);
    QVERIFY(core.runs.boostPending);
    QVERIFY(core.log.contains(QStringLiteral("🔄 Профиль перезагружен для следующего запуска")));
}

RUZIRO_TEST_MAIN(DeviceCoreTest)
#include "tst_devicecore.moc"
