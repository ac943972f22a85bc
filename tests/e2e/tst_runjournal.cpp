// Every way a run starts and ends, against the simulated device: each leaves one
// row in the run journal saying how, with the recipe and what the panel counted.
#include "common/testmain.h"
#include "profiles/profilestore.h"
#include "runs/runcsv.h"
#include "simulatorfixture.h"

#include <QSpinBox>

// Qt Test case whose private slots each run against a fresh SimulatorFixture and then read the run
// journal back with RunCsv::read to check the single row each run leaves.
class RunJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void everyEnd_leavesOneRow_data();
    void everyEnd_leavesOneRow();
    void unwritableJournal_isSaidOnceAndRunsGoOn();
    void pedalRun_bookedAndCountedWithWhatTheDeviceHolds_data();
    void pedalRun_bookedAndCountedWithWhatTheDeviceHolds();
};

namespace {

// How a test row begins its run; the data functions store these values as int columns, and the
// test body casts them back with Start(start).
enum Start
{
    AtPanel,
    WithButton,
    WithPedal,
    // Nothing is pressed: the device is sent START before the panel connects, so the panel meets a
    // run already going.
    BeforeConnecting,
    WithRecipe
};
// How a test row ends its run; only Completes lets the device finish, so every other value needs
// an endless run to interrupt.
enum End
{
    Completes,
    ClickStop,
    ButtonStop,
    PedalStop,
    Unplug,
    Disconnect,
    ClosePanel
};

// The name holds '=', ';', a double quote and Cyrillic, so comparing it after reading the file
// back checks that the journal keeps these characters intact. One step of 5 doses with a boost of
// 2 at ×1.5 is expected back as 3 normal doses of 800 ms and 2 boost doses of 1200 ms.
Profile boostedRecipe()
{
    Profile p;
    p.name = QStringLiteral("=0805; \"тест\"");
    p.type = QStringLiteral("Резистор");
    p.group = QStringLiteral("Паста");
    p.steps = {{800, 5}};
    p.boostEnabled = true;
    p.boostCount = 2;
    p.boostMultiplier = 1.5;
    return p;
}

} // namespace

// Each row pairs a way in and a way out with the start and end kinds the journal must record.
// Stops by the device's button and by the pedal both map to StoppedAtDevice.
void RunJournalTest::everyEnd_leavesOneRow_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<RunStart>("startKind");
    QTest::addColumn<RunEnd>("endKind");

    QTest::newRow("completed") << int(AtPanel) << int(Completes) << RunStart::Panel << RunEnd::Completed;
    QTest::newRow("boosted recipe completed")
        << int(WithRecipe) << int(Completes) << RunStart::Panel << RunEnd::Completed;
    QTest::newRow("stopped at the panel")
        << int(AtPanel) << int(ClickStop) << RunStart::Panel << RunEnd::StoppedAtPanel;
    QTest::newRow("stopped with the device's button")
        << int(AtPanel) << int(ButtonStop) << RunStart::Panel << RunEnd::StoppedAtDevice;
    QTest::newRow("stopped with the pedal")
        << int(AtPanel) << int(PedalStop) << RunStart::Panel << RunEnd::StoppedAtDevice;
    QTest::newRow("link lost") << int(AtPanel) << int(Unplug) << RunStart::Panel << RunEnd::LinkLost;
    QTest::newRow("disconnected") << int(AtPanel) << int(Disconnect) << RunStart::Panel
                                  << RunEnd::Disconnected;
    QTest::newRow("panel closed") << int(AtPanel) << int(ClosePanel) << RunStart::Panel
                                  << RunEnd::PanelClosed;
    QTest::newRow("pedal run completed")
        << int(WithPedal) << int(Completes) << RunStart::Pedal << RunEnd::Completed;
    QTest::newRow("pedal run stopped with the pedal")
        << int(WithPedal) << int(PedalStop) << RunStart::Pedal << RunEnd::StoppedAtDevice;
    QTest::newRow("started with the device's button")
        << int(WithButton) << int(Completes) << RunStart::DeviceButton << RunEnd::Completed;
    QTest::newRow("found running after connecting")
        << int(BeforeConnecting) << int(ClickStop) << RunStart::FoundRunning << RunEnd::StoppedAtPanel;
}

void RunJournalTest::everyEnd_leavesOneRow()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(RunStart, startKind);
    QFETCH(RunEnd, endKind);

    // Taken one second early, before the fixture exists, so run.start can be checked as no earlier
    // than this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    // Runs that do not complete are endless, so the end always comes mid-run.
    if (end != Completes)
        fx.prepareDevice({QStringLiteral("SET REPEAT=0")});
    // Sent after SET REPEAT=0 for this row, since its end is ClickStop, so the run found on
    // connecting is still going when the click comes.
    if (start == BeforeConnecting)
        fx.prepareDevice({QStringLiteral("START")});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // A fresh store holds only this recipe, so it sits at index 0 and becomes the current profile.
    if (start == WithRecipe) {
        probe.store()->addProfile(boostedRecipe());
        window->applyProfile(probe.store()->profileAt(0));
        QCOMPARE(probe.currentProfileIndex(), 0);
    }
    // The journal's port column must match the name of the port the panel opened, which is the
    // simulator's pty.
    const QString port = probe.port()->portName();
    QVERIFY(fx.pty.slavePath().endsWith(port));
    // Snapshot of the device's counters before the run, so what the run did is the difference
    // afterwards.
    const DeviceModel::Statistics device = fx.model.statistics();

    switch (Start(start)) {
    case AtPanel:
    case WithRecipe:
        probe.ui().startStopButton->click();
        break;
    case WithButton:
        fx.model.pressButton();
        break;
    case WithPedal:
        fx.model.pressPedal();
        break;
    case BeforeConnecting:
        break;
    }
    // Five doses of the boosted recipe take longer than the default timeout, hence the 10 s wait.
    if (end == Completes) {
        QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("✅ Циклы завершены")), 10000);
    } else {
        // Before ending mid-run, the device must be running, the button must show the stop caption
        // and the click lock must be waited out.
        QTRY_VERIFY(fx.model.isRunning());
        QTRY_COMPARE(probe.ui().startStopButton->text(), stopCaption());
        QVERIFY(SimulatorFixture::waitForClickLock(*window));
    }

    switch (End(end)) {
    case Completes:
        break;
    case ClickStop:
        probe.ui().startStopButton->click();
        break;
    case ButtonStop:
        fx.model.pressButton();
        break;
    case PedalStop:
        fx.model.pressPedal();
        break;
    // The pty is closed under the panel; the panel noticing is seen as its port no longer being
    // open.
    case Unplug:
        fx.pty.close();
        QTRY_VERIFY(!probe.port()->isOpen());
        break;
    case Disconnect:
        probe.ui().disconnectPortButton->click();
        break;
    // Destroying the window ends the run from the panel's side, and the row must still be written.
    case ClosePanel:
        window.reset();
        break;
    }
    // The last three endings act only on the panel's side, so the device's running state is
    // checked only for the others.
    if (end != Unplug && end != Disconnect && end != ClosePanel)
        QTRY_VERIFY(!fx.model.isRunning());

    // The row may be written after the ending action returns, so the file's appearance is polled.
    QTRY_VERIFY(QFileInfo::exists(fx.runsFile()));
    const RunCsv::ReadResult journal = RunCsv::read(fx.runsFile());
    QCOMPARE(journal.skipped, 0);
    QCOMPARE(journal.records.size(), 1);
    const RunRecord &run = journal.records.front();
    QCOMPARE(run.startKind, startKind);
    QCOMPARE(run.endKind, endKind);
    QVERIFY(run.start >= before);
    QVERIFY(run.end >= run.start);
    QVERIFY(run.end <= QDateTime::currentDateTime());
    QCOMPARE(run.port, port);
    QCOMPARE(run.mode, 0);

    if (start == WithRecipe) {
        QCOMPARE(run.profileName, boostedRecipe().name);
        QCOMPARE(run.profileType, boostedRecipe().type);
        QCOMPARE(run.profileGroup, boostedRecipe().group);
        // Boost phase: 800 × 1.5 = 1200 ms for 2 doses, and the normal phase keeps 5 − 2 = 3.
        QCOMPARE(run.normalWork, 800);
        QCOMPARE(run.normalRepeat, 3);
        QCOMPARE(run.boostWork, std::optional<int>(1200));
        QCOMPARE(run.boostRepeat, std::optional<int>(2));
    } else {
        // The simulator's own settings: 500 ms, 3 doses (or endless).
        QVERIFY(!run.hasProfile());
        // Without a recipe the row holds the device's own 500 ms. The repeat is 0 for rows that
        // were made endless with SET REPEAT=0.
        QCOMPARE(run.normalWork, 500);
        QCOMPARE(run.normalRepeat, end == Completes ? 3 : 0);
        QVERIFY(!run.boostWork);
    }
    if (endKind == RunEnd::Completed) {
        // What the row counts is what the device ran, a pedal's run too.
        QCOMPARE(*run.cycles, start == WithRecipe ? 5 : 3);
        QCOMPARE(run.cycles, std::optional<qint64>(fx.model.statistics().cycles - device.cycles));
        QCOMPARE(run.workTimeMs, std::optional<qint64>(fx.model.statistics().workMs - device.workMs));
    } else {
        // The panel cannot know how far it got.
        QVERIFY(!run.cycles);
        QVERIFY(!run.workTimeMs);
    }
}

// A folder is made at the journal's path, so every write must fail.
void RunJournalTest::unwritableJournal_isSaidOnceAndRunsGoOn()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    QVERIFY(QDir().mkpath(fx.runsFile())); // a folder where the file should be
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    // Two completed runs: the second shows that runs keep going after a failed write and that the
    // failure is not logged again.
    for (int run = 0; run < 2; ++run) {
        const int done = probe.log().count(QStringLiteral("✅ Циклы завершены"));
        QVERIFY(SimulatorFixture::waitForClickLock(*window));
        probe.ui().startStopButton->click();
        // Waits for this run's own completion line, counted against the number seen before the
        // click, not just for any such line.
        QTRY_VERIFY_WITH_TIMEOUT(probe.log().count(QStringLiteral("✅ Циклы завершены")) == done + 1, 10000);
    }
    QStringList failures;
    for (const QString &line : probe.log()) {
        if (line.startsWith(QStringLiteral("❌ Журнал работ не записан")))
            failures << line;
    }
    // Exactly one failure line, naming the journal path, and the folder is left in place.
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.front().contains(fx.runsFile()));
    QVERIFY(QFileInfo(fx.runsFile()).isDir());
}

namespace {

// What the panel did before the pedal is pressed; each of these except NothingElse leaves the
// device holding settings other than those it reported on connecting.
enum BeforePedal
{
    NothingElse,
    PanelStart,
    PanelStartThenGet,
    PanelStartThenSetRepeat,
    BoostedRecipe,
    PanelStartThenReconnect
};

// The number of completion lines in the log, used as a count of finished runs.
int finishedRuns(MainWindowProbe &probe)
{
    return probe.log().count(QStringLiteral("✅ Циклы завершены"));
}

} // namespace

void RunJournalTest::pedalRun_bookedAndCountedWithWhatTheDeviceHolds_data()
{
    QTest::addColumn<int>("before");
    QTest::newRow("before any start from the panel") << int(NothingElse);
    QTest::newRow("after a start from the panel") << int(PanelStart);
    QTest::newRow("after a start and GET") << int(PanelStartThenGet);
    QTest::newRow("after a start and SET REPEAT") << int(PanelStartThenSetRepeat);
    QTest::newRow("after a recipe with a boost phase") << int(BoostedRecipe);
    QTest::newRow("after a start and a reconnect") << int(PanelStartThenReconnect);
}

// The device runs a pedal's run on what it was last told, which the panel's own
// start chains change without a line that says so.
void RunJournalTest::pedalRun_bookedAndCountedWithWhatTheDeviceHolds()
{
    QFETCH(int, before);

    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    if (before == BoostedRecipe) {
        probe.store()->addProfile(boostedRecipe());
        window->applyProfile(probe.store()->profileAt(0));
    } else if (before != NothingElse) {
        // A panel start with repeat 2 leaves the device holding 2 instead of its reported 3.
        probe.ui().repeatSpinBox->setValue(2);
    }
    // Every case except NothingElse first completes one panel run, which leaves its own row in the
    // journal.
    if (before != NothingElse) {
        probe.ui().startStopButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(finishedRuns(probe), 1, 10000);
        QVERIFY(SimulatorFixture::waitForClickLock(*window));
    }
    switch (BeforePedal(before)) {
    case PanelStartThenGet:
        probe.ui().getSettingsButton->click();
        QVERIFY(fx.settle(*window, 2));
        break;
    case PanelStartThenSetRepeat:
        QTRY_VERIFY(!probe.sendLocked());
        probe.ui().repeatSpinBox->setValue(4);
        probe.ui().setRepeatButton->click();
        // Waits until the simulated device itself holds 4, not just until the button has been
        // clicked.
        QTRY_COMPARE(fx.model.settings(DeviceModel::Dispenser).repeat, 4);
        break;
    case PanelStartThenReconnect:
        fx.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
        QVERIFY(fx.replug(false));
        QVERIFY(fx.settle(*window, 2));
        break;
    default:
        break;
    }
    // No panel command may still be in flight when the pedal starts the run.
    QTRY_VERIFY(!probe.sendLocked());
    // The device has dosed differently from its own report at connecting in
    // every case but the first.
    const DeviceModel::ModeSettings held = fx.model.settings(DeviceModel::Dispenser);
    // Shows that what the device holds really differs from its report at connecting before the
    // pedal run is checked against it.
    QVERIFY(before == NothingElse || held.repeat != 3);
    const DeviceModel::Statistics device = fx.model.statistics();
    const qint64 panelCycles = probe.totalCycles();
    const qint64 panelWorkTime = probe.totalWorkTime();
    // Rows already written by earlier panel runs; the pedal run must add exactly one.
    const qsizetype rows = RunCsv::read(fx.runsFile()).records.size();
    const int finished = finishedRuns(probe);

    fx.model.pressPedal();
    QTRY_COMPARE_WITH_TIMEOUT(finishedRuns(probe), finished + 1, 10000);
    QTRY_VERIFY(!fx.model.isRunning());

    const RunCsv::ReadResult journal = RunCsv::read(fx.runsFile());
    QCOMPARE(journal.skipped, 0);
    QCOMPARE(journal.records.size(), rows + 1);
    const RunRecord &run = journal.records.last();
    QCOMPARE(run.startKind, RunStart::Pedal);
    QCOMPARE(run.endKind, RunEnd::Completed);
    // The row must carry what the device held when the pedal was pressed, not what the panel last
    // showed.
    QCOMPARE(run.normalWork, held.work);
    QCOMPARE(run.normalRepeat, held.repeat);
    const DeviceModel::Statistics after = fx.model.statistics();
    const qint64 ranCycles = after.cycles - device.cycles;
    const qint64 ranMs = qint64(after.workMs - device.workMs);
    QVERIFY(ranCycles > 0);
    QCOMPARE(run.cycles, std::optional<qint64>(ranCycles));
    QCOMPARE(run.workTimeMs, std::optional<qint64>(ranMs));
    // The panel's running totals must grow by exactly what the device counted for this run.
    QCOMPARE(probe.totalCycles() - panelCycles, ranCycles);
    QCOMPARE(probe.totalWorkTime() - panelWorkTime, ranMs);
}

RUZIRO_TEST_MAIN(RunJournalTest)
#include "tst_runjournal.moc"
