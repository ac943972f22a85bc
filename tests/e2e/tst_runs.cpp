// Runs of the simulated device started from the panel: on the device's own
// settings, endless until stopped, and a profile with a boost phase picked in the
// selector and run to its end.
#include "app/buttonlooks.h"
#include "common/testmain.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/profilestore.h"
#include "simulatorfixture.h"

#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

class RunsTest : public QObject
{
    Q_OBJECT

private slots:
    void countedRunWithDeviceSettings();
    void endlessRunStoppedByStopButton();
    void boostPlanFromSelector();
    void operatorSessionDosesWhatIsShown();
};

void RunsTest::countedRunWithDeviceSettings()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const int start = probe.log().size();

    // No plan was set: the start sends what the device reported (500 ms × 3).
    probe.ui().startStopButton->click();
    QTRY_VERIFY(probe.log().contains(QStringLiteral("✅ Циклы завершены")));
    QCOMPARE(fx.commands, (QStringList{"SET WORK=500", "SET REPEAT=3", "START"}));
    // The device's cycle chatter stays out of the log; the panel's short lines stand in.
    QCOMPARE(probe.log().mid(start),
             (QStringList{"✅ Работа компрессора: 500 мс", "✅ Повторов: 3", "✅ Отправлено: START",
                          "⏳ ОЖИДАНИЕ: 6.0 СЕК (3 цикла × 2.000 СЕК)", "✅ Циклы завершены", QString()}));
    QCOMPARE(probe.ui().startStopButton->text(), startCaption());
    QCOMPARE(probe.ui().startStopButton->styleSheet(), QString::fromUtf8(Looks::StartStyle));
    QVERIFY(!fx.model.isRunning());

    // What the panel counted is what the device ran.
    const DeviceModel::Statistics device = fx.model.statistics();
    QCOMPARE(device.cycles, 3u);
    QCOMPARE(probe.startCount(), qint64(device.starts));
    QCOMPARE(probe.totalCycles(), qint64(device.cycles));
    QCOMPARE(probe.totalWorkTime(), qint64(device.workMs));
}

void RunsTest::endlessRunStoppedByStopButton()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const int start = probe.log().size();

    probe.ui().repeatSpinBox->setValue(0);
    probe.ui().setRepeatButton->click();
    QTRY_COMPARE(fx.model.settings(DeviceModel::Dispenser).repeat, 0);
    QTRY_VERIFY(!probe.sendLocked());

    probe.ui().startStopButton->click();
    QCOMPARE(probe.ui().startStopButton->text(), stopCaption());
    QTRY_VERIFY(fx.model.isRunning());
    QVERIFY(SimulatorFixture::waitForClickLock(*window));
    // Well past the device's three default cycles: it runs on.
    QTRY_VERIFY(fx.model.statistics().cycles > 3);
    QVERIFY(fx.model.isRunning());
    QCOMPARE(probe.ui().startStopButton->text(), stopCaption());

    probe.ui().startStopButton->click();
    QTRY_VERIFY(!fx.model.isRunning());
    QCOMPARE(probe.ui().startStopButton->text(), startCaption());
    QTRY_VERIFY(probe.log().contains(QStringLiteral("💤 ОЖИДАНИЕ ЗАПУСКА")));

    QCOMPARE(fx.commands, (QStringList{"SET REPEAT=0", "START", "STOP"}));
    QCOMPARE(probe.log().mid(start),
             (QStringList{"✅ Отправлено: SET REPEAT=0", "✅ Повторов: без ограничения", "✅ Отправлено: START",
                          "⏳ ОЖИДАНИЕ: 0.0 СЕК (0 цикл × 2.000 СЕК)", "✅ Отправлено: STOP",
                          "💤 ОЖИДАНИЕ ЗАПУСКА"}));
    QCOMPARE(probe.startCount(), qint64(fx.model.statistics().starts));
    QCOMPARE(probe.stopCount(), qint64(fx.model.statistics().stops));
    QCOMPARE(probe.totalCycles(), 0); // a stopped run is not counted as finished
}

void RunsTest::boostPlanFromSelector()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);

    Profile boosted;
    boosted.name = QStringLiteral("0805");
    boosted.type = QStringLiteral("Резистор");
    boosted.group = QStringLiteral("Паста");
    boosted.steps = {{300, 2}, {800, 5}};
    boosted.boostEnabled = true;
    boosted.boostCount = 2;
    boosted.boostMultiplier = 1.5;
    Profile neighbour = boosted;
    neighbour.name = QStringLiteral("1206");
    neighbour.steps = {{450, 4}};
    neighbour.boostEnabled = false;
    Profile flux = neighbour;
    flux.name = QStringLiteral("0805");
    flux.group = QStringLiteral("Флюс");
    for (const Profile &p : {neighbour, flux, boosted})
        probe.store()->addProfile(p);
    QVERIFY(fx.settle(*window));

    probe.ui().pasteButton->click();
    auto *selector = window->findChild<ProfileSelectorDialog *>();
    QVERIFY(selector);
    auto *list = selector->findChild<QListWidget *>(QStringLiteral("profileList"));
    QVERIFY(list);
    const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("0805"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
    selector->onLoadClicked();
    QTRY_VERIFY(!window->findChild<ProfileSelectorDialog *>());
    const QString loaded = QStringLiteral(
        "📦 Загружен профиль: 0805 (Резистор) (WORK: 800 мс-REPEAT: 3, WORK: 1200 мс-REPEAT: 2)");
    QCOMPARE(probe.log().last(), loaded);
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("📦 0805 (Резистор)"));
    QCOMPARE(probe.ui().workSpinBox->value(), 800);
    QCOMPARE(probe.ui().repeatSpinBox->value(), 5);
    const DeviceModel::Statistics before = fx.model.statistics();
    const int start = probe.log().size();

    probe.ui().startStopButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("✅ Циклы завершены")), 20000);
    QCOMPARE(fx.commands, (QStringList{"SET WORK=800", "SET REPEAT=3", "START", "SET WORK=1200",
                                       "SET REPEAT=2", "START"}));
    // The boost chain is silent and its run's estimate is no news; the profile is
    // loaded again for the next start.
    QCOMPARE(probe.log().mid(start),
             (QStringList{"✅ Работа компрессора: 800 мс", "✅ Повторов: 3", "✅ Отправлено: START",
                          "⏳ ОЖИДАНИЕ: 12.3 СЕК (всего: 3 обычных × 2.300 СЕК + 2 усиленных × 2.700 СЕК)",
                          "✅ Работа компрессора: 1200 мс", "✅ Повторов: 2", loaded,
                          "🔄 Профиль перезагружен для следующего запуска", "✅ Циклы завершены", QString()}));
    QCOMPARE(probe.ui().startStopButton->text(), startCaption());
    QVERIFY(!probe.boostPhase());
    QVERIFY(probe.boostPending()); // armed again by the reload
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("📦 0805 (Резистор)"));

    // Both phases counted as the device ran them: 3 × 2.3 s + 2 × 2.7 s.
    const DeviceModel::Statistics after = fx.model.statistics();
    QCOMPARE(after.cycles - before.cycles, 5u);
    QCOMPARE(probe.totalCycles(), 5);
    QCOMPARE(probe.totalWorkTime(), 12300);
    QCOMPARE(qint64(after.workMs - before.workMs), probe.totalWorkTime());
    QCOMPARE(probe.startCount(), 1);
}

// A working session as the operator has it: a recipe kept through GET, a typed
// value dosed, a run left behind by a disconnect, the vacuum device's own 30.
void RunsTest::operatorSessionDosesWhatIsShown()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    Profile recipe;
    recipe.name = QStringLiteral("0603");
    recipe.type = QStringLiteral("Резистор");
    recipe.group = QStringLiteral("Паста");
    recipe.steps = {{800, 2}};
    probe.store()->addProfile(recipe);
    QVERIFY(fx.settle(*window));
    QPushButton *button = probe.ui().startStopButton;

    // The recipe survives the device's report and is what the run doses.
    window->applyProfile(probe.store()->profileAt(0));
    probe.ui().getSettingsButton->click();
    QVERIFY(fx.settle(*window, 2));
    QCOMPARE(probe.ui().selectedProfileLabel->text(), QStringLiteral("📦 0603 (Резистор)"));
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("✅ Циклы завершены")), 8000);
    QCOMPARE(fx.commands, (QStringList{"SET WORK=800", "SET REPEAT=2", "START"}));
    QVERIFY(probe.currentProfileIndex() >= 0);

    // A typed value, never set, is the dose.
    QVERIFY(SimulatorFixture::waitForClickLock(*window));
    fx.commands.clear();
    probe.ui().workSpinBox->setValue(650);
    probe.ui().repeatSpinBox->setValue(0);
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(fx.model.isRunning(), 5000);
    QCOMPARE(fx.commands, (QStringList{"SET WORK=650", "SET REPEAT=0", "START"}));
    QCOMPARE(fx.model.settings(DeviceModel::Dispenser).work, 650);

    // Disconnected mid-run; the device is stopped at its pedal meanwhile.
    probe.ui().disconnectPortButton->click();
    QCOMPARE(button->text(), startCaption());
    fx.model.pressPedal();
    QVERIFY(!fx.model.isRunning());
    fx.commands.clear();
    probe.ui().connectPortButton->click();
    QVERIFY(fx.settle(*window));
    QCOMPARE(button->text(), startCaption());

    // The vacuum device's 30 does not fit the box: what the box shows goes out, and
    // the log says so.
    probe.ui().modeToggleButton->click();
    QVERIFY(fx.settle(*window, 2));
    QCOMPARE(probe.ui().workSpinBox->value(), 50);
    const int start = probe.log().size();
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(fx.commands.contains(QStringLiteral("START")), 5000);
    QCOMPARE(fx.commands, (QStringList{"SET WORK=50", "SET REPEAT=1", "START"}));
    QCOMPARE(probe.log().mid(start).first(),
             QStringLiteral("⚠️ Значение прибора 30 вне диапазона поля: "
                            "отправлено 50"));
    QCOMPARE(probe.log().filter(QStringLiteral("вне диапазона поля")).size(), 1);
}

RUZIRO_TEST_MAIN(RunsTest)
#include "tst_runs.moc"
