// The device's own controls and modes as the panel follows them: its button and
// its pedal starting and stopping runs, the mode switch with the settings report
// that follows it, and the control-mode button with both of its looks.
#include "app/buttonlooks.h"
#include "common/testmain.h"
#include "simulatorfixture.h"

#include <QGroupBox>
#include <QSpinBox>

// Each test builds its own simulator fixture and connected window, lets the connect sequence
// settle, then drives the device model directly and checks the button captions, the log lines
// after a recorded mark and the commands the device received.
class ControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void deviceButtonStartsAndStops();
    void pedalStartsAndStops();
    void modeSwitchBringsVacuumValues();
    void autonomousToggleShowsBothLooks();
};

void ControlsTest::deviceButtonStartsAndStops()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    // A minute's pause per cycle keeps the run going until the second press.
    fx.prepareDevice({"SET PAUSE=60", "SET REPEAT=10"});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // Log lines written during the connect are skipped by taking mid(start) below.
    const int start = probe.log().size();

    // The device only reports its button; the panel starts the run as on a click.
    fx.model.pressButton();
    QTRY_VERIFY(fx.model.isRunning());
    QCOMPARE(probe.ui().startStopButton->text(), stopCaption());
    // The start/stop button takes a second press only after its click lock clears, so the stop
    // would be lost without this wait.
    QVERIFY(SimulatorFixture::waitForClickLock(*window));
    fx.model.pressButton();
    QTRY_VERIFY(!fx.model.isRunning());
    QCOMPARE(probe.ui().startStopButton->text(), startCaption());
    QTRY_VERIFY(probe.log().contains(QStringLiteral("💤 ОЖИДАНИЕ ЗАПУСКА")));

    // The panel sends its own work and repeat values before START; the pause set on the device is
    // not sent again.
    QCOMPARE(fx.commands, (QStringList{"SET WORK=500", "SET REPEAT=10", "START", "STOP"}));
    // The wait line is the repeat count times the per-cycle time the panel computes: 10 × 61.000 s
    // = 610.0 s.
    QCOMPARE(probe.log().mid(start),
             (QStringList{"🔘 Кнопка нажата!", "✅ Работа компрессора: 500 мс", "✅ Повторов: 10",
                          "✅ Отправлено: START", "⏳ ОЖИДАНИЕ: 610.0 СЕК (10 цикла × 61.000 СЕК)",
                          "🔘 Кнопка нажата!", "✅ Отправлено: STOP", "💤 ОЖИДАНИЕ ЗАПУСКА"}));
    // The device's button counts as a panel start and stop, one of each.
    QCOMPARE(probe.startCount(), 1);
    QCOMPARE(probe.stopCount(), 1);
}

void ControlsTest::pedalStartsAndStops()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    fx.prepareDevice({"SET PAUSE=60", "SET REPEAT=10"});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const int start = probe.log().size();

    // The pedal runs the device by itself; the panel only follows its lines.
    fx.model.pressPedal();
    // A pedal run is only followed: one log line, the caption switched to stop, and no command
    // sent.
    QTRY_COMPARE(probe.log().mid(start), QStringList{"🔘 Цикл запущен (педаль)"});
    QCOMPARE(probe.ui().startStopButton->text(), stopCaption());

    fx.model.pressPedal();
    QTRY_COMPARE(probe.ui().startStopButton->text(), startCaption());
    QCOMPARE(probe.log().mid(start), (QStringList{"🔘 Цикл запущен (педаль)", "💤 ОЖИДАНИЕ ЗАПУСКА"}));
    QCOMPARE(fx.commands, QStringList());
}

void ControlsTest::modeSwitchBringsVacuumValues()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // The vacuum work value the panel read during the connect, before the device's vacuum values
    // change behind its back.
    const int reportedVacuumWork = probe.vacuumWork();
    {
        // Changed at the device without a word to the panel.
        const QSignalBlocker quiet(fx.model);
        // The signal blocker silences the model's lineOut, so these changes leave the panel's
        // mirror untouched.
        fx.prepareDevice({"MODE 1", "SET WORK=120", "SET RESET=700", "MODE 0"});
    }

    probe.ui().modeToggleButton->click();
    QCOMPARE(probe.ui().modeToggleButton->text(), QString::fromUtf8(Looks::VacuumCaption));
    QCOMPARE(probe.vacuumWork(), reportedVacuumWork); // still the panel's own mirror
    // Two reports: the connect's and the one from the GET sent after MODE 1, which brings the new
    // vacuum values 120 and 700.
    QVERIFY(SimulatorFixture::waitForSettings(*window, 2));
    QCOMPARE(fx.commands, (QStringList{"MODE 1", "GET"}));
    QCOMPARE(fx.model.mode(), DeviceModel::Vacuum);

    MainWindowUi &ui = probe.ui();
    QCOMPARE(probe.mode(), 1);
    QCOMPARE(probe.vacuumWork(), 120);
    QCOMPARE(ui.workSpinBox->value(), 120);
    QCOMPARE(ui.resetSpinBox->value(), 700);
    QCOMPARE(ui.workSpinBox->toolTip(), QStringLiteral("Время работы компрессора (сек)"));
    QCOMPARE(ui.modeToggleButton->styleSheet(), QString::fromUtf8(Looks::VacuumStyle));
    // In vacuum mode the pause, repeat and profile controls must be hidden inside the window; the
    // object name in the failure message says which one was not.
    for (QWidget *w : {static_cast<QWidget *>(ui.pauseSpinBox), static_cast<QWidget *>(ui.setPauseButton),
                       static_cast<QWidget *>(ui.repeatSpinBox), static_cast<QWidget *>(ui.setRepeatButton),
                       static_cast<QWidget *>(ui.profilesGroup)})
        QVERIFY2(!w->isVisibleTo(window.get()), qPrintable(w->objectName()));
    QVERIFY(probe.log().contains(QStringLiteral("✅ Отправлено: MODE 1")));
}

void ControlsTest::autonomousToggleShowsBothLooks()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    QPushButton *button = probe.ui().autonomousButton;
    QCOMPARE(button->text(), QString::fromUtf8(Looks::LinkCaption));
    QCOMPARE(button->styleSheet(), QString::fromUtf8(Looks::LinkStyle));
    int start = probe.log().size();

    button->click();
    QTRY_VERIFY(fx.model.isAutonomous());
    // Each toggle is followed by a GET, so the settings report count rises to 2 here and to 3
    // after the second toggle.
    QVERIFY(SimulatorFixture::waitForSettings(*window, 2));
    QCOMPARE(button->text(), QString::fromUtf8(Looks::AutonomousCaption));
    QCOMPARE(button->styleSheet(), QString::fromUtf8(Looks::AutonomousStyle));
    QCOMPARE(
        probe.log().mid(start, 2),
        (QStringList{"✅ Автономный режим ВКЛЮЧЕН", "🔓 Автономный режим ВКЛЮЧЕН (педаль управляет циклом)"}));
    QVERIFY(probe.log().mid(start).contains(QStringLiteral("📌 РЕЖИМ РАБОТЫ: АВТОНОМНЫЙ")));

    start = probe.log().size();
    button->click();
    QTRY_VERIFY(!fx.model.isAutonomous());
    QVERIFY(SimulatorFixture::waitForSettings(*window, 3));
    QCOMPARE(button->text(), QString::fromUtf8(Looks::LinkCaption));
    QCOMPARE(button->styleSheet(), QString::fromUtf8(Looks::LinkStyle));
    QCOMPARE(probe.log().at(start), QStringLiteral("✅ Режим LINK (управление с компьютера)"));
    // Returning to link mode must not repeat the autonomous unlock line.
    QVERIFY(probe.log().mid(start).filter(QStringLiteral("🔓")).isEmpty());
    QCOMPARE(fx.commands, (QStringList{"AUTONOMOUS TOGGLE", "GET", "AUTONOMOUS TOGGLE", "GET"}));
}

RUZIRO_TEST_MAIN(ControlsTest)
#include "tst_controls.moc"
