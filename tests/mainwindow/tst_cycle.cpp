// Runs end to end through a pseudo-terminal: the start and boost chains on the
// wire, stops, the click lock, the end of a run, the mode switch and the
// control-mode button.
#include "common/devicefixture.h"
#include "common/recipes.h"
#include "common/stylechanges.h"
#include "common/testmain.h"
#include "common/virtualclock.h"

#include "app/buttonlooks.h"
#include "device/devicelink.h"
#include "device/runcontrol.h"
#include "profiles/profilestore.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The device's settings report as far as a start needs it: the work and repeat,
// then the mode line that brings them into the boxes.
void reportSettings(MainWindowProbe &probe, int work, int repeat)
{
    // Both lines go through interpretLine as if the device had sent them. With repeat 0, as most
    // callers pass, a click starts an endless run and only START goes out, as
    // endlessStartSendsOnlyStart shows.
    probe.interpretLine(QStringLiteral("📌 ДОЗАТОР: WORK=%1 REPEAT=%2").arg(work).arg(repeat));
    probe.interpretLine("📌 РЕЖИМ: ДОЗАТОР");
}

} // namespace

// Each slot builds its own fixture. A DeviceFixture talks over a pseudo-terminal and keeps each
// line the panel wrote in fx.lines. A PanelFixture window has no open port.
class CycleTest : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutPortDoesNothing();
    void endlessStartSendsOnlyStart();
    void countedStartSendsChain();
    void stopDuringRun();
    void secondClickWithinLockIgnored();
    void stopCancelsPendingChain();
    void chainValuesStayInTheMirror();
    void boostPlanEndToEnd();
    void loadedProfileWithEmptyNormalPhaseReachesDevice_data();
    void loadedProfileWithEmptyNormalPhaseReachesDevice();
    void vacuumEndLineSkipsMessage();
    void deviceButtonRunsStartStop();
    void stateBurstSetsTheLookPerRead();
    void modeSwitchFollowUp();
    void modeSwitchWithoutPort();
    void autonomousToggle();
    void autonomousWithoutPort();
    void disconnectEndsTheRun_data();
    void disconnectEndsTheRun();
    void lostLineEndsTheRun();
    void closedLinkAfterABoostedRun_cancelsNothing();
};

void CycleTest::startWithoutPortDoesNothing()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QStringList before = probe.log();
    // With no port the click leaves no trace: no log line and no counted start. The mode and
    // autonomous buttons, by contrast, log a missing link.
    probe.ui().startStopButton->click();
    QCOMPARE(probe.log(), before);
    QCOMPARE(probe.startCount(), 0);
}

void CycleTest::endlessStartSendsOnlyStart()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // The settings report sets repeat 0, so the run is endless and the panel sends no SET chain
    // before START.
    reportSettings(probe, 500, 0);
    const int start = probe.log().size();
    probe.ui().startStopButton->click();
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
    // The caption has already turned on the click. After the quiet period the wire still holds the
    // single START.
    QVERIFY(fx.quiet(700));
    QCOMPARE(fx.lines, QStringList{"START"});
    // Only commands the panel sends on its own are logged as "Отправлено".
    QCOMPARE(probe.log().mid(start), QStringList{"✅ Отправлено: START"});
    QCOMPARE(probe.startCount(), 1);
}

void CycleTest::countedStartSendsChain()
{
    VirtualClock clock;
    DeviceFixture fx;
    fx.timeSource = &clock;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.ui().workSpinBox->setValue(640);
    probe.ui().repeatSpinBox->setValue(3);
    // Restarting the virtual clock right before the click makes fx.times count from it. SET WORK
    // then lands at 0, and the later steps land at whole multiples of ChainStepMs.
    fx.restartClock();
    probe.ui().startStopButton->click();
    // The caption turns when START goes out, a chain step after SET REPEAT.
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QTRY_COMPARE(fx.lines.size(), 1);
    // The second chain step, SET REPEAT, arrives one ChainStepMs after the first. The caption
    // still reads start because START has not gone out.
    QVERIFY(fx.nextLineAt(RunControl::ChainStepMs));
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QVERIFY(fx.nextLineAt(2 * RunControl::ChainStepMs));
    QCOMPARE(fx.lines, (QStringList{"SET WORK=640", "SET REPEAT=3", "START"}));
    // The times show that ChainStepMs is 250 ms here: SET WORK at 0, SET REPEAT at 250, START at
    // 500.
    QCOMPARE(fx.times, (QList<qint64>{0, 250, 500}));
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
    // The SET steps of the chain are not logged; only START is.
    QCOMPARE(probe.log().filter("Отправлено"), QStringList{"✅ Отправлено: START"});
}

void CycleTest::stopDuringRun()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // A running-state line turns the button into a stop button, so the next click sends STOP and
    // not a start.
    probe.interpretLine("⚙ РАБОТА 1/5");
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
    const int start = probe.log().size();
    probe.ui().startStopButton->click();
    QTRY_COMPARE(fx.lines, QStringList{"STOP"});
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QCOMPARE(probe.log().mid(start), QStringList{"✅ Отправлено: STOP"});
    // The stop is counted once. The caption turns to start as soon as STOP goes out.
    QCOMPARE(probe.stopCount(), 1);
    // For a second after the click, state lines may not turn the caption back.
    probe.interpretLine("⚙ РАБОТА 2/5");
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
}

void CycleTest::secondClickWithinLockIgnored()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    reportSettings(probe, 500, 0);
    probe.ui().startStopButton->click();
    // The second click falls inside the click lock of the first and is dropped: no STOP goes out
    // and no stop is counted.
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(400));
    QCOMPARE(fx.lines, QStringList{"START"});
    QCOMPARE(probe.stopCount(), 0);
    // The button stays busy for the whole click lock, which is longer than the 400 ms already
    // waited.
    QVERIFY(probe.startStopBusy());
    QVERIFY(fx.quiet(RunControl::ClickLockMs - 400)); // the click lock opens
    QVERIFY(!probe.startStopBusy());
    // Once the lock has opened, a click on the running panel sends STOP.
    probe.ui().startStopButton->click();
    QTRY_COMPARE(fx.lines, (QStringList{"START", "STOP"}));
}

void CycleTest::stopCancelsPendingChain()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    loadStored(*window, recipe(600, 6, 2)); // 600 ms × 4, then 900 ms × 2
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(RunControl::ClickLockMs)); // past the chain and the click lock
    // By then the normal chain has gone out in full: SET WORK, SET REPEAT and START.
    QCOMPARE(fx.lines.size(), 3);
    QVERIFY(!probe.startStopBusy());

    // The normal phase ends; the boost chain starts; the operator stops inside the
    // send lock of the boost chain's first command.
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    // The end line starts the boost chain at once. Its first command, SET WORK=900, holds the send
    // lock right after it goes out.
    QVERIFY(probe.sendLocked());
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(900));
    // The stop cuts the boost chain short: its SET REPEAT and START never go out, and STOP follows
    // the one SET that did.
    QCOMPARE(fx.lines, (QStringList{"SET WORK=600", "SET REPEAT=4", "START", "SET WORK=900", "STOP"}));
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    // The device holds what went out, and nothing of the cancelled step.
    QCOMPARE(probe.dispenserWork(), 900);
    // The mirror keeps the normal phase's repeat of 4 because the boost SET REPEAT=2 was cancelled
    // before it went out.
    QCOMPARE(probe.repeatCount(), 4);
}

void CycleTest::chainValuesStayInTheMirror()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // The device first reports 500/5. The boxes are then changed to 640/3 without sending
    // anything.
    reportSettings(probe, 500, 5);
    probe.ui().workSpinBox->setValue(640);
    probe.ui().repeatSpinBox->setValue(3);
    // The operator's GET holds the send lock: the chain's first step waits for it.
    probe.ui().getSettingsButton->click();
    QVERIFY(probe.sendLocked());
    probe.ui().startStopButton->click();
    // Right after the click the mirror still holds 500. It takes a chain value only once that SET
    // goes out, and the first SET is waiting behind GET's lock.
    QCOMPARE(probe.dispenserWork(), 500);
    // ChainMs covers the whole chain: the delayed first SET, then SET REPEAT and START.
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines, (QStringList{"GET", "SET WORK=640", "SET REPEAT=3", "START"}));
    // After the chain, the mirror and the boxes agree on the values sent.
    QCOMPARE(probe.dispenserWork(), 640);
    QCOMPARE(probe.repeatCount(), 3);
    QCOMPARE(probe.ui().workSpinBox->value(), 640);
    QCOMPARE(probe.ui().repeatSpinBox->value(), 3);
}

void CycleTest::boostPlanEndToEnd()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    loadStored(*window, recipe(800, 10, 3)); // 800 ms × 7, then 1200 ms × 3
    // The totals checked below match WORK plus reset plus pause for each cycle: 800 + 1000 + 1000
    // = 2800 ms in the normal phase and 1200 + 1000 + 1000 = 3200 ms in the boost phase.
    probe.resetMs() = 1000;
    probe.pauseSeconds() = 1;

    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(2 * RunControl::ChainStepMs));
    QCOMPARE(fx.lines.size(), 3);
    // After the normal chain, the boost phase waits for the device to report that the normal
    // cycles have ended.
    QVERIFY(probe.boostPending());

    const int start = probe.log().size();
    // The first end line belongs to the normal phase. It switches to the boost phase and sends the
    // boost chain.
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QVERIFY(probe.boostPhase());
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QCOMPARE(fx.lines.size(), 6);
    // The boost chain carries 800 × 1.5 = 1200 ms and the three boost doses, then a fresh START.
    QCOMPARE(fx.lines.mid(3), (QStringList{"SET WORK=1200", "SET REPEAT=3", "START"}));
    QCOMPARE(probe.log().mid(start), QStringList()); // the boost chain is silent
    // The button keeps showing stop across the phase change, so the run reads as a single run.
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));

    // The boost run's own start line is not news.
    probe.interpretLine("▶ ЦИКЛ ЗАПУЩЕН");
    QCOMPARE(probe.log().mid(start), QStringList());

    // The second end line closes the boost phase and with it the whole run: 7 + 3 = 10 cycles.
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(probe.totalCycles(), 10);
    // 7 × 2.8 s + 3 × 3.2 s
    QCOMPARE(probe.totalWorkTime(), 19600 + 9600);
    QVERIFY(!probe.boostPhase());
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    // The run's end reloads the recipe for the next start, reports the end, and adds an empty line
    // to the log.
    QCOMPARE(
        probe.log().mid(start),
        (QStringList{"📦 Загружен профиль: 0805 (Резистор) (WORK: 800 мс-REPEAT: 7, WORK: 1200 мс-REPEAT: 3)",
                     "🔄 Профиль перезагружен для следующего запуска", "✅ Циклы завершены", QString()}));
}

void CycleTest::loadedProfileWithEmptyNormalPhaseReachesDevice_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("boost");
    QTest::addColumn<QStringList>("wire");

    // A single step with repeat 0 has an endless normal phase. It goes out as it is, with
    // REPEAT=0.
    QTest::newRow("endless step") << 0 << false << QStringList{"SET WORK=800", "SET REPEAT=0", "START"};
    // Three doses with a boost of five leave no normal cycles. The start goes straight to the
    // boost values, 800 × 1.5 = 1200 ms with REPEAT=5.
    QTest::newRow("boost covers every dose")
        << 3 << true << QStringList{"SET WORK=1200", "SET REPEAT=5", "START"};
}

void CycleTest::loadedProfileWithEmptyNormalPhaseReachesDevice()
{
    QFETCH(int, repeat);
    QFETCH(bool, boost);
    QFETCH(QStringList, wire);

    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    Profile profile;
    profile.name = "0805";
    profile.type = "Резистор";
    profile.group = "Паста";
    profile.steps = {{800, repeat}};
    profile.boostEnabled = boost;
    profile.boostCount = 5;
    profile.boostMultiplier = 1.5;
    window->applyProfile(profile);
    probe.currentProfileIndex() = 0; // as if found in the store
    // Both rows leave the normal phase empty, yet the start still has to reach the device.
    QCOMPARE(probe.normalRepeat(), 0);

    probe.ui().startStopButton->click();
    // With a boost the caption turns on the click itself. Without one it waits for START.
    QCOMPARE(probe.ui().startStopButton->text(),
             boost ? QStringLiteral("⏹ СТОП") : QStringLiteral("▶ СТАРТ"));
    QVERIFY(fx.quiet(2 * RunControl::ChainStepMs));
    QCOMPARE(fx.lines.size(), 3);
    // Exactly one three-line chain goes out in each row, never a normal chain followed by a boost
    // chain.
    QCOMPARE(fx.lines, wire);
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
}

void CycleTest::vacuumEndLineSkipsMessage()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int start = probe.log().size();
    // The vacuum mode's end line adds nothing to the log.
    probe.interpretLine("✅ ВАКУУМАТОР ЗАВЕРШЁН");
    QCOMPARE(probe.log().mid(start), QStringList());
    // The line is not among those hidden from the log, so its absence comes from how the panel
    // handles the end line, not from the log filter.
    QVERIFY(!probe.isHiddenFromLog("✅ ВАКУУМАТОР ЗАВЕРШЁН"));
}

void CycleTest::deviceButtonRunsStartStop()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    // The test waits for the panel to be reading the terminal before it writes to it from the
    // device side.
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());
    reportSettings(probe, 500, 0);
    // The device's own button line makes the panel send START, and the line itself still appears
    // in the log.
    fx.pty.writeLine("🔘 Кнопка нажата!");
    QTRY_COMPARE(fx.lines, QStringList{"START"});
    QCOMPARE(probe.log().filter("Кнопка нажата"), QStringList{"🔘 Кнопка нажата!"});
}

// A burst of state lines switches the start/stop look at every line. The caption
// follows each line (the panel reads its state from it); the button's style sheet is
// set for the look a read leaves, not once per line, and ends as the last line says.
void CycleTest::stateBurstSetsTheLookPerRead()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());
    window->show(); // a widget never shown takes a sheet without re-polishing
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QPushButton *button = probe.ui().startStopButton;
    // The counter records every style-sheet change of the button from here on.
    const StyleChangeCounter sheets(button);
    constexpr int Switches = 200;
    QByteArray burst;
    for (int i = 0; i < Switches; ++i)
        burst += i % 2 ? "⏳ ОЖИДАНИЕ: 5 СЕК\r\n" : "▶ ДОЗАТОР — РАБОТА 500 мс, цикл 1/3\r\n";
    burst +=
        "▶ ДОЗАТОР — РАБОТА 500 мс, цикл 1/3\r\nℹ️ конец пачки\r\n"; // ends running
    QVERIFY(fx.pty.writeRaw(burst));
    // The marker line arrives after the burst, so once it is logged every state line has been
    // read.
    QTRY_COMPARE(probe.log().value(probe.log().size() - 1), QStringLiteral("ℹ️ конец пачки"));
    QCOMPARE(button->text(), QString::fromUtf8(Looks::StopCaption));
    QCOMPARE(button->styleSheet(), QString::fromUtf8(Looks::StopStyle));
    // At least one sheet change happened, but fewer than 50 for 200 flips. The sheet follows each
    // read, not each line.
    QVERIFY2(sheets.count > 0 && sheets.count < Switches / 4, qPrintable(QString::number(sheets.count)));
}

void CycleTest::modeSwitchFollowUp()
{
    VirtualClock clock;
    DeviceFixture fx;
    fx.timeSource = &clock;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    const int start = probe.log().size();
    fx.restartClock();
    // The mode and the caption switch on the click, before anything reaches the wire.
    probe.ui().modeToggleButton->click();
    QCOMPARE(probe.mode(), 1);
    QCOMPARE(probe.ui().modeToggleButton->text(), QStringLiteral("ВАКУУМАТОР"));
    QTRY_COMPARE(fx.lines, QStringList{"MODE 1"});
    // The follow-up GET comes 300 ms after MODE 1 on the virtual clock.
    QVERIFY(fx.nextLineAt(300));
    QCOMPARE(fx.lines, (QStringList{"MODE 1", "GET"}));
    QCOMPARE(fx.times, (QList<qint64>{0, 300}));
    // Only the MODE command is logged; the follow-up GET is not.
    QCOMPARE(probe.log().mid(start), QStringList{"✅ Отправлено: MODE 1"});
}

void CycleTest::modeSwitchWithoutPort()
{
    VirtualClock clock;
    PanelFixture fx;
    fx.timeSource = &clock;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.ui().workSpinBox->setValue(700);
    // The slot is called by name instead of clicking the button.
    QMetaObject::invokeMethod(window.get(), "on_modeToggleButton_clicked");
    QCOMPARE(probe.mode(), 1);
    // Vacuum mode sets WORK to 30000 even with no port open.
    QCOMPARE(probe.ui().workSpinBox->value(), 30000);
    QCOMPARE(probe.log().last(), QStringLiteral("❌ Нет соединения с прибором"));
    clock.advance(400); // the follow-up GET falls into the quiet time
    // The single error line shows that the follow-up GET added no second error.
    QCOMPARE(probe.log().filter("Нет соединения").size(), 1);
}

void CycleTest::autonomousToggle()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    Profile profile;
    profile.name = "0603";
    profile.type = "Конденсатор";
    profile.steps = {{400, 2}};
    window->applyProfile(profile);
    probe.currentProfileIndex() = 0;
    const QString look = probe.ui().autonomousButton->text();

    const int start = probe.log().size();
    probe.ui().autonomousButton->click();
    // The toggle drops the loaded profile: the index becomes -1 and the label shows no profile.
    QCOMPARE(probe.currentProfileIndex(), -1);
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("Профиль: ---"));
    QCOMPARE(probe.log().mid(start),
             QStringList{"⚠️ Профиль сброшен (автономный режим)"});
    QVERIFY(fx.quiet(300)); // the follow-up GET
    // The panel sends the toggle and then a GET to learn the new state.
    QCOMPARE(fx.lines, (QStringList{"AUTONOMOUS TOGGLE", "GET"}));
    QCOMPARE(probe.ui().autonomousButton->text(), look); // only a report changes the look
}

void CycleTest::autonomousWithoutPort()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int start = probe.log().size();
    QMetaObject::invokeMethod(window.get(), "on_autonomousButton_clicked");
    QMetaObject::invokeMethod(window.get(), "on_autonomousButton_clicked");
    // Every press without a port logs its own error; repeats are not merged.
    QCOMPARE(probe.log().mid(start),
             (QStringList{"❌ Нет соединения с прибором", "❌ Нет соединения с прибором"}));
}

void CycleTest::disconnectEndsTheRun_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("wire"); // all that went out once the port is closed
    QTest::addColumn<bool>("boostCancelled");

    // The disconnect comes while the chain's first SET holds the send lock, so SET REPEAT and
    // START never go out.
    QTest::newRow("start chain") << "chain" << QStringList{"SET WORK=700"} << false;
    // The normal chain is complete and the boost phase is only armed, so the disconnect cancels it
    // and says so.
    QTest::newRow("boost still to run")
        << "boost pending" << QStringList{"SET WORK=800", "SET REPEAT=7", "START"} << true;
    // The disconnect comes after the boost chain's first SET, which is cancelled with the rest of
    // that chain.
    QTest::newRow("boost chain") << "boost chain"
                                 << QStringList{"SET WORK=800", "SET REPEAT=7", "START", "SET WORK=1200"}
                                 << true;
    // STOP waits behind GET's lock and still goes out before the port closes. There was no start,
    // so there is no boost to cancel.
    QTest::newRow("stop waiting for the send lock") << "stop" << QStringList{"GET", "STOP"} << false;
    // An endless start leaves no chain and no boost, only the click lock to clear.
    QTest::newRow("endless start in the click lock") << "endless" << QStringList{"START"} << false;
}

// Whatever the run was doing, the closed link leaves no run on the button, nothing
// queued for later, and a start that works at once on the next connection.
void CycleTest::disconnectEndsTheRun()
{
    QFETCH(QString, state);
    QFETCH(QStringList, wire);
    QFETCH(bool, boostCancelled);

    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    QPushButton *button = probe.ui().startStopButton;

    if (state == "chain") {
        loadStored(*window, recipe(700, 3));
        button->click();
        // Right after the click only the chain's first SET is on the wire.
        QVERIFY(fx.quiet(0));
        QCOMPARE(fx.lines.size(), 1);
    } else if (state == "boost pending" || state == "boost chain") {
        loadStored(*window, recipe(800, 10, 3));
        button->click();
        QVERIFY(fx.quiet(2 * RunControl::ChainStepMs));
        QCOMPARE(fx.lines.size(), 3);
        if (state == "boost chain") {
            probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
            QVERIFY(fx.quiet(DeviceLink::SendLockMs)); // the boost chain's first step
            QCOMPARE(fx.lines.size(), 4);
        }
    } else if (state == "stop") {
        probe.interpretLine("⚙ РАБОТА 1/5");
        // The GET is sent so that its send lock is held when the stop click comes.
        probe.sendCommand("GET", true);
        button->click(); // meets the send lock of GET
    } else {
        probe.interpretLine("📌 ДОЗАТОР: WORK=500 REPEAT=0");
        probe.interpretLine("📌 РЕЖИМ: ДОЗАТОР");
        button->click();
    }
    // The chain row has not reached START yet, and the stop row has just turned the caption, so
    // both show start. The other rows are running.
    QCOMPARE(button->text(), state == "chain" || state == "stop" ? QStringLiteral("▶ СТАРТ")
                                                                 : QStringLiteral("⏹ СТОП"));
    // The snapshot shows that the disconnect sends and counts no STOP of its own.
    const qint64 stops = probe.stopCount();
    probe.ui().disconnectPortButton->click();

    // The waiting stop went out before the port closed; nothing follows it.
    QTRY_COMPARE_WITH_TIMEOUT(fx.lines, wire, 5000);
    QVERIFY(fx.quiet(800)); // past what was left of any chain
    QCOMPARE(fx.lines, wire);
    QCOMPARE(button->text(), QStringLiteral("▶ СТАРТ"));
    QVERIFY(!probe.startStopBusy());
    QVERIFY(!probe.captionHold());
    QVERIFY(!probe.boostPending());
    QVERIFY(!probe.boostPhase());
    // The stop row never started a run; every other row counted exactly one start.
    QCOMPARE(probe.startCount(), state == "stop" ? 0 : 1);
    QCOMPARE(probe.stopCount(), stops);
    QCOMPARE(probe.totalCycles(), 0);
    const QStringList expectedLog = boostCancelled
                                        ? QStringList{"🔌 Соединение разорвано. Подключитесь заново.",
                                                      "⚠️ Усиленная фаза отменена: "
                                                      "связь с прибором прервана"}
                                        : QStringList{"🔌 Соединение разорвано. Подключитесь заново."};
    // The whole log is compared, not its tail: after the disconnect it holds only these lines.
    QCOMPARE(probe.log(), expectedLog);

    // Reconnected: the first press starts a run.
    fx.clearWire();
    probe.ui().connectPortButton->click();
    // Connecting again opens the port at once, before the click.
    QVERIFY(probe.port()->isOpen());
    button->click();
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    QVERIFY(fx.lines.contains("START"));
    // No STOP goes out. A run state left over from before would have turned the first press into a
    // stop.
    QCOMPARE(fx.lines.filter("STOP"), QStringList());
    QCOMPARE(button->text(), QStringLiteral("⏹ СТОП"));
    // The new press adds one start to the count.
    QCOMPARE(probe.startCount(), state == "stop" ? 1 : 2);
}

void CycleTest::lostLineEndsTheRun()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    QVERIFY(fx.settle());
    loadStored(*window, recipe(800, 10, 3));
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(2 * RunControl::ChainStepMs));
    QCOMPARE(fx.lines.size(), 3);
    const int start = probe.log().size();

    // Closing the terminal from the device side ends the link without a press on the panel.
    fx.pty.close();
    QTRY_VERIFY_WITH_TIMEOUT(!probe.port()->isOpen(), 5000);
    // A lost line logs its own message, which differs from the manual disconnect message, and
    // cancels the armed boost phase in the same way.
    QCOMPARE(
        probe.log().mid(start),
        (QStringList{"❌ Связь с прибором потеряна",
                     "⚠️ Усиленная фаза отменена: связь с прибором "
                     "прервана"}));
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
    QVERIFY(!probe.startStopBusy());
    QVERIFY(!probe.boostPending());
    // The one start sent before the loss stays counted. No cycles were reported, so none are
    // counted.
    QCOMPARE(probe.startCount(), 1);
    QCOMPARE(probe.totalCycles(), 0);
}

// A finished boosted run loads its recipe again, boost phase armed for the next
// start: a link closed then cancels no boost phase, and says none.
void CycleTest::closedLinkAfterABoostedRun_cancelsNothing()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    loadStored(*window, recipe(800, 10, 3));
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(RunControl::ClickLockMs));
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QVERIFY(fx.quiet(DeviceFixture::ChainMs));
    // The second end line finishes the boost phase, which completes the run and reloads the
    // recipe.
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(fx.lines.size(), 6);
    QCOMPARE(probe.totalCycles(), 10);
    QVERIFY(probe.boostPending()); // armed for the next start

    probe.ui().disconnectPortButton->click();
    // Only the disconnect line is logged. The re-armed boost phase belongs to the next start, so
    // there is nothing to cancel.
    QCOMPARE(probe.log(), QStringList{"🔌 Соединение разорвано. Подключитесь заново."});
    // The next start still runs the recipe's boost phase.
    probe.ui().connectPortButton->click();
    QVERIFY(fx.settle());
    // After reconnecting, the boost is either still pending or still set in the loaded profile.
    QVERIFY(probe.boostPending() || probe.profileBoost());
}

RUZIRO_TEST_MAIN(CycleTest)
#include "tst_cycle.moc"
