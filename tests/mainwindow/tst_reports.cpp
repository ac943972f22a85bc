// What the window makes of the device's report lines: the log filter, the
// interpreter's order and stops, the settings mirror and the control-mode looks.
#include "common/devicefixture.h"
#include "common/panelfixture.h"
#include "common/stylechanges.h"
#include "common/testmain.h"
#include "common/virtualclock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

class ReportsTest : public QObject
{
    Q_OBJECT

private slots:
    void settingsBlockFillsWidgetsOnModeLine();
    void vacuumModeLineShowsVacuumView();
    void settingsOnAnyLine_data();
    void settingsOnAnyLine();
    void indicationLineStopsLaterTests();
    void reminderKeepsReportedValue();
    void maskedIdentifier_data();
    void maskedIdentifier();
    void stateLinesDriveCaption_data();
    void stateLinesDriveCaption();
    void pedalStart();
    void boostPhaseDropsRunStartLine();
    void controlModeLines_data();
    void controlModeLines();
    void repeatedReportKeepsLook_data();
    void repeatedReportKeepsLook();
    void statisticsLineStopsHandling();
    void timerReadyWritesBlankLine();
    void estimateLines_data();
    void estimateLines();
    void compactFormFollowsMode();
    void helpLikeChatterChangesNothing();
};

// The settings line only updates the probe's stored values, with normalRepeat set alongside
// repeatCount; nothing reaches the spin boxes until a mode line arrives.
void ReportsTest::settingsBlockFillsWidgetsOnModeLine()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();

    // One settings line carries all four values at once, and each one is read from it separately.
    probe.interpretLine("📌 ДОЗАТОР: WORK=500 PAUSE=2 RESET=300 REPEAT=5");
    QCOMPARE(probe.dispenserWork(), 500);
    QCOMPARE(probe.pauseSeconds(), 2);
    QCOMPARE(probe.resetMs(), 300);
    QCOMPARE(probe.repeatCount(), 5);
    QCOMPARE(probe.normalRepeat(), 5);
    // The values wait for the mode line before they reach the widgets.
    QCOMPARE(ui.pauseSpinBox->value(), 0);
    QCOMPARE(ui.repeatSpinBox->value(), 0);

    // The dispenser mode line copies the stored values into the four spin boxes and switches the
    // work tooltip to milliseconds.
    probe.interpretLine("📌 РЕЖИМ: ДОЗАТОР");
    QCOMPARE(ui.workSpinBox->value(), 500);
    QCOMPARE(ui.pauseSpinBox->value(), 2);
    QCOMPARE(ui.resetSpinBox->value(), 300);
    QCOMPARE(ui.repeatSpinBox->value(), 5);
    QCOMPARE(ui.modeToggleButton->text(), QStringLiteral("ДОЗАТОР"));
    QCOMPARE(ui.workSpinBox->toolTip(), QStringLiteral("Время работы компрессора (мс)"));
}

// The window is shown and given the ready layout first, so the hidden widgets checked below are
// hidden because of the vacuum mode and not because the window is unshown or still in the
// no-device layout.
void ReportsTest::vacuumModeLineShowsVacuumView()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    window->show();
    MainWindowProbe probe(*window);
    probe.showReadyLayout();
    auto &ui = probe.ui();

    probe.interpretLine("📌 ВАКУУМАТОР: WORK=45");
    QCOMPARE(probe.vacuumWork(), 45);
    // The mode line selects mode 1 and pushes vacuumWork into the shared work spin box. That box's
    // minimum of 50 is checked in the shell tests.
    probe.interpretLine("📌 РЕЖИМ: ВАКУУМАТОР");
    QCOMPARE(probe.mode(), 1);
    QCOMPARE(ui.workSpinBox->value(), 50); // clamped by the spin box; the member keeps 45
    QCOMPARE(probe.vacuumWork(), 45);
    QCOMPARE(ui.modeToggleButton->text(), QStringLiteral("ВАКУУМАТОР"));
    QVERIFY(ui.modeToggleButton->styleSheet().contains("#5fb8b8"));
    // Vacuum mode hides the pause, repeat and profile controls, and the work tooltip switches from
    // milliseconds to seconds.
    QVERIFY(!ui.pauseSpinBox->isVisible());
    QVERIFY(!ui.repeatSpinBox->isVisible());
    QVERIFY(!ui.profilesGroup->isVisible());
    QCOMPARE(ui.workSpinBox->toolTip(), QStringLiteral("Время работы компрессора (сек)"));
}

// Rows that must change nothing expect a fresh window's values: pause 1, reset 1000, repeat 2,
// dispenser work 1000 and vacuum work 30000.
void ReportsTest::settingsOnAnyLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("reset");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("dispenserWork");
    QTest::addColumn<int>("vacuumWork");

    QTest::newRow("pause anywhere") << "something PAUSE=5 else" << 5 << 1000 << 2 << 1000 << 30000;
    // A zero PAUSE or RESET is dropped and the defaults stay, while the next row shows that
    // REPEAT=0 is kept.
    QTest::newRow("zero pause and reset ignored") << "PAUSE=0 RESET=0" << 1 << 1000 << 2 << 1000 << 30000;
    QTest::newRow("repeat zero stored") << "REPEAT=0" << 1 << 1000 << 0 << 1000 << 30000;
    // The endless word stores the same repeat count as REPEAT=0, which is 0.
    QTest::newRow("endless") << "🔄 REPEAT: БЕСКОНЕЧНО" << 1 << 1000 << 0 << 1000 << 30000;
    // When a line names both modes, a single WORK value sets both work members, here 77 each.
    QTest::newRow("both modes one work") << "ДОЗАТОР: ВАКУУМАТОР: WORK=77" << 1 << 1000 << 2 << 77 << 77;
    // A number too large for an int leaves pause at its default of 1 instead of storing a wrapped
    // value.
    QTest::newRow("number too big") << "PAUSE=99999999999999999999" << 1 << 1000 << 2 << 1000 << 30000;
    // The run-end word does not end the line's handling, so RESET=250 on the same line still takes
    // effect.
    QTest::newRow("run end line still feeds settings") << "ГОТОВ RESET=250" << 1 << 250 << 2 << 1000 << 30000;
}

// Fragments are found anywhere in the line, not only at its start, as the "something PAUSE=5 else"
// row shows.
void ReportsTest::settingsOnAnyLine()
{
    QFETCH(QString, line);
    QFETCH(int, pause);
    QFETCH(int, reset);
    QFETCH(int, repeat);
    QFETCH(int, dispenserWork);
    QFETCH(int, vacuumWork);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine(line);
    QCOMPARE(probe.pauseSeconds(), pause);
    QCOMPARE(probe.resetMs(), reset);
    QCOMPARE(probe.repeatCount(), repeat);
    QCOMPARE(probe.dispenserWork(), dispenserWork);
    QCOMPARE(probe.vacuumWork(), vacuumWork);
}

void ReportsTest::indicationLineStopsLaterTests()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();

    // Sound is forced off here so that when it later reads true, that proves the sound fragment
    // was applied.
    probe.soundOn() = false;
    // The LIGHT fragment sets indication mode 2 and then ends the handling of the line, so the
    // sound and mask fragments later in it are never applied.
    probe.interpretLine("💡 LIGHT 2 🔊 Маска: 255");
    QCOMPARE(probe.indicationMode(), 2);
    QCOMPARE(ui.indicationComboBox->currentIndex(), 2);
    QVERIFY(!probe.soundOn()); // the stop came before the sound test
    QCOMPARE(ui.idDisplayLabel->text(), QStringLiteral("ID: ---"));

    // The word search does not stop the line.
    probe.interpretLine("📌 ИНДИКАЦИЯ: Динамичный 🔊");
    // The indication name "Динамичный" maps to mode 3, and the sound icon in the same line turns
    // sound on and checks the box.
    QCOMPARE(probe.indicationMode(), 3);
    QVERIFY(probe.soundOn());
    QVERIFY(ui.soundCheckBox->isChecked());

    // The off word turns sound off again in both the member and the checkbox.
    probe.interpretLine("🔊 Звук: ВЫКЛ");
    QVERIFY(!probe.soundOn());
    QVERIFY(!ui.soundCheckBox->isChecked());
}

// The member keeps the reported 90 while the spin box, whose maximum is 60, shows 60. The off word
// sets both to 0.
void ReportsTest::reminderKeepsReportedValue()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine("Напоминание: 90");
    QCOMPARE(probe.reminderMinutes(), 90);
    QCOMPARE(probe.ui().idleTimeoutSpinBox->value(), 60);
    probe.interpretLine("⏳ Напоминание: ОТКЛ");
    QCOMPARE(probe.reminderMinutes(), 0);
    QCOMPARE(probe.ui().idleTimeoutSpinBox->value(), 0);
}

// The masked number is shown as eight hex digits in upper case: 255 becomes 0X000000FF and 123456
// becomes 0X0001E240. A value above 4294967295, which is more than eight hex digits can hold, is
// shown as the digits it arrived with.
void ReportsTest::maskedIdentifier_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("255") << "🆔 Маскированный номер: 255"
                         << "ID: 0X000000FF";
    QTest::newRow("123456") << "Маска: 123456"
                            << "ID: 0X0001E240";
    QTest::newRow("too large") << "Маска: 99999999999"
                               << "ID: 99999999999";
}

void ReportsTest::maskedIdentifier()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine(line);
    QCOMPARE(probe.ui().idDisplayLabel->text(), shown);
    // After an identifier report the label's font is 20px, while the shell tests check that it
    // starts at 16px.
    QCOMPARE(probe.ui().idDisplayLabel->styleSheet(),
             QStringLiteral("color: #1e1e2e; font-weight: bold; font-size: 20px;"));
}

// startRunning puts the caption in its stop form before the line arrives, hold instead starts a
// run with a click so the caption lock is active, and running is the caption form expected after
// the line.
void ReportsTest::stateLinesDriveCaption_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("startRunning");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("running");

    QTest::newRow("work shows stop") << "⚙ РАБОТА 1/3" << false << false << true;
    QTest::newRow("pause shows stop") << "ПАУЗА" << false << false << true;
    QTest::newRow("waiting shows start") << "ОЖИДАНИЕ команды" << true << false << false;
    // A line holding both the waiting and the work word ends up running, because the work test is
    // made after the waiting test.
    QTest::newRow("last test wins") << "ОЖИДАНИЕ РАБОТА" << false << false << true;
    // While the click lock is on, a waiting line does not put the start caption back.
    QTest::newRow("held caption stays") << "ОЖИДАНИЕ" << true << true << true;
    // The estimate line contains the waiting word, so it turns the caption back to start like any
    // other waiting line.
    QTest::newRow("estimate line is a waiting line") << "⏳ ОЖИДАНИЕ: 7 СЕК" << true << false << false;
}

void ReportsTest::stateLinesDriveCaption()
{
    QFETCH(QString, line);
    QFETCH(bool, startRunning);
    QFETCH(bool, hold);
    QFETCH(bool, running);

    VirtualClock clock;
    DeviceFixture fx;
    fx.timeSource = &clock;
    // Only the held row needs a connected window with a peer, since its click sends START to the
    // device. The virtual clock makes the lock's timing exact.
    auto window = hold ? fx.connectedWindow() : fx.makeWindow();
    MainWindowProbe probe(*window);
    if (hold) {
        // The operator's start: its START goes out at the chain's end, and the
        // click lock holds the caption for a second from the click.
        QVERIFY(fx.waitForPeer());
        clock.advance(2000); // past the connect sequence
        probe.ui().startStopButton->click();
        // Two chain steps after the click, the START has gone out and captionHold must still be
        // true, so the line below arrives while the lock is on.
        clock.advance(2 * RunControl::ChainStepMs);
        QVERIFY(probe.captionHold());
    } else if (startRunning) {
        probe.interpretLine("РАБОТА");
    }
    QCOMPARE(probe.ui().startStopButton->text(),
             startRunning ? QStringLiteral("⏹ СТОП") : QStringLiteral("▶ СТАРТ"));
    probe.interpretLine(line);
    QCOMPARE(probe.ui().startStopButton->text(),
             running ? QStringLiteral("⏹ СТОП") : QStringLiteral("▶ СТАРТ"));
}

void ReportsTest::pedalStart()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // Only the lines added after this index are compared, so the start-up lines in the log do not
    // matter.
    const int start = probe.log().size();
    probe.interpretLine("▶ ЦИКЛ ЗАПУЩЕН");
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("⏹ СТОП"));
    QCOMPARE(probe.log().mid(start), QStringList{"🔘 Цикл запущен (педаль)"});
    // A second identical pedal line logs nothing more: the log grows by exactly one line over the
    // two calls.
    probe.interpretLine("▶ ЦИКЛ ЗАПУЩЕН");
    QCOMPARE(probe.log().size(), start + 1);
}

void ReportsTest::boostPhaseDropsRunStartLine()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // With the boost phase on, the whole run-start line is dropped: no log line, PAUSE=7 is not
    // applied and the caption stays at start.
    probe.boostPhase() = true;
    const QStringList before = probe.log();
    // Even the device-button fragment on the same line is not reached.
    probe.interpretLine("▶ ЦИКЛ ЗАПУЩЕН 🔘 Кнопка нажата! PAUSE=7");
    QCOMPARE(probe.log(), before);
    QCOMPARE(probe.pauseSeconds(), 1);
    QCOMPARE(probe.ui().startStopButton->text(), QStringLiteral("▶ СТАРТ"));
}

// Of these rows only the autonomous confirmation writes a log line, and the other reports change
// just the button.
void ReportsTest::controlModeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("autonomous confirmed")
        << "✅ Автономный режим ВКЛЮЧЕН"
        << "🔓 АВТОНОМНЫЙ" << QStringList{"🔓 Автономный режим ВКЛЮЧЕН (педаль управляет циклом)"};
    QTest::newRow("link confirmed") << "✅ Режим LINK (управление с компьютера)"
                                    << "🔒 LINK" << QStringList();
    QTest::newRow("report autonomous") << "📌 РЕЖИМ РАБОТЫ: АВТОНОМНЫЙ"
                                       << "🔓 АВТОНОМНЫЙ" << QStringList();
    QTest::newRow("report link") << "📌 РЕЖИМ РАБОТЫ: LINK"
                                 << "🔒 LINK" << QStringList();
    // When both words are present the autonomous caption wins, so the autonomous test decides the
    // outcome.
    QTest::newRow("both words: autonomous first") << "📌 РЕЖИМ РАБОТЫ: LINK АВТОНОМНЫЙ"
                                                  << "🔓 АВТОНОМНЫЙ" << QStringList();
}

void ReportsTest::controlModeLines()
{
    QFETCH(QString, line);
    QFETCH(QString, caption);
    QFETCH(QStringList, logged);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int start = probe.log().size();
    // PAUSE=9 is appended so that pause staying at 1 shows the handling ended at the control-mode
    // fragment.
    probe.interpretLine(line + " PAUSE=9");
    QCOMPARE(probe.ui().autonomousButton->text(), caption);
    // The button's style colour follows its caption, with one colour for LINK and another for
    // autonomous.
    QVERIFY(
        probe.ui().autonomousButton->styleSheet().contains(caption.contains("LINK") ? "#c45a5a" : "#4a8f4a"));
    QCOMPARE(probe.log().mid(start), logged);
    QCOMPARE(probe.pauseSeconds(), 1); // the handling stopped
}

void ReportsTest::repeatedReportKeepsLook_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");

    QTest::newRow("link") << "📌 РЕЖИМ РАБОТЫ: LINK"
                          << "autonomousButton"
                          << "🔒 LINK";
    QTest::newRow("autonomous") << "📌 РЕЖИМ РАБОТЫ: АВТОНОМНЫЙ"
                                << "autonomousButton"
                                << "🔓 АВТОНОМНЫЙ";
    QTest::newRow("identifier") << "🆔 Маскированный номер: 255"
                                << "idDisplayLabel"
                                << "ID: 0X000000FF";
}

// A report that repeats the look already shown leaves the widget's style alone;
// the next change of look still shows.
void ReportsTest::repeatedReportKeepsLook()
{
    QFETCH(QString, line);
    QFETCH(QString, widget);
    QFETCH(QString, shown);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // The ready layout is shown and the window exposed so the target is visible and polished, and
    // style changes reach it as they would in use.
    probe.showReadyLayout();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *target = window->findChild<QWidget *>(widget);
    QVERIFY(target);
    // The first report sets the look, and the counter is attached only after it, so it sees just
    // the three repeats.
    probe.interpretLine(line);
    const QString sheet = target->styleSheet();
    StyleChangeCounter changes(target);
    for (int i = 0; i < 3; ++i)
        probe.interpretLine(line);
    QCOMPARE(changes.count, 0);
    QCOMPARE(target->styleSheet(), sheet);
    QCOMPARE(target->property("text").toString(), shown);

    // Only the button has an opposite report to switch to, which proves that a real change of look
    // is still applied.
    if (widget == QLatin1String("autonomousButton")) {
        probe.interpretLine(shown.contains("LINK") ? "📌 РЕЖИМ РАБОТЫ: АВТОНОМНЫЙ" : "📌 РЕЖИМ РАБОТЫ: LINK");
        QVERIFY(changes.count > 0);
        QVERIFY(target->styleSheet() != sheet);
    }
}

void ReportsTest::statisticsLineStopsHandling()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // The start count is stored and the line's handling stops, so PAUSE=3 is not applied and pause
    // stays 1.
    probe.interpretLine("Запусков: 12 PAUSE=3");
    QCOMPARE(probe.startCount(), 12);
    QCOMPARE(probe.pauseSeconds(), 1);
    // A statistics fragment without its number is consumed without effect.
    probe.interpretLine("Запусков: много PAUSE=3");
    QCOMPARE(probe.startCount(), 12);
    QCOMPARE(probe.pauseSeconds(), 1);
    // "Время работы:" is statistics, not the hidden "Время:" chatter.
    QVERIFY(!probe.isHiddenFromLog("Время работы: 10"));
}

void ReportsTest::timerReadyWritesBlankLine()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int start = probe.log().size();
    // The timer-ready line is replaced in the log by a single empty line.
    probe.interpretLine("Таймер готов к работе");
    QCOMPARE(probe.log().mid(start), QStringList{QString()});
}

void ReportsTest::estimateLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("boostPhase");
    QTest::addColumn<QStringList>("logged");

    // With work 500, repeat 3 and the default pause and reset still in place, the dispenser row
    // expects three cycles of 2.500 s, which is 7.5 s in all.
    QTest::newRow("dispenser") << 0 << false << QStringList{"⏳ ОЖИДАНИЕ: 7.5 СЕК (3 цикла × 2.500 СЕК)"};
    QTest::newRow("vacuum logs the device line") << 1 << false << QStringList{"⏳ ОЖИДАНИЕ: 7 СЕК"};
    QTest::newRow("boost phase says nothing") << 0 << true << QStringList();
}

void ReportsTest::estimateLines()
{
    QFETCH(int, mode);
    QFETCH(bool, boostPhase);
    QFETCH(QStringList, logged);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // A run from the pedal before any start from the panel: the device's own values.
    probe.dispenserWork() = 500;
    probe.repeatCount() = 3;
    probe.mode() = mode;
    probe.boostPhase() = boostPhase;
    const int start = probe.log().size();
    // The device's estimate line is hidden from the plain log, so whatever appears comes from the
    // interpreter's own handling of it.
    QVERIFY(probe.isHiddenFromLog("⏳ ОЖИДАНИЕ: 7 СЕК"));
    probe.interpretLine("⏳ ОЖИДАНИЕ: 7 СЕК");
    QCOMPARE(probe.log().mid(start), logged);
}

// With the compact log on, lines about the current mode's fragment are hidden and those about the
// other mode are shown, and switching mode swaps the two.
void ReportsTest::compactFormFollowsMode()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.ui().compactLogCheckBox->setChecked(true);
    QVERIFY(probe.isHiddenFromLog("X ДОЗАТОР: 1"));
    QVERIFY(!probe.isHiddenFromLog("X ВАКУУМАТОР: 1"));
    probe.interpretLine("📌 РЕЖИМ: ВАКУУМАТОР");
    QVERIFY(!probe.isHiddenFromLog("X ДОЗАТОР: 1"));
    QVERIFY(probe.isHiddenFromLog("X ВАКУУМАТОР: 1"));
}

// Lines that carry none of the fragments the panel acts on change nothing but the log.
void ReportsTest::helpLikeChatterChangesNothing()
{
    // After the chatter lines, every checked value still holds a fresh window's default: pause 1,
    // repeat 2 and start count 0.
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const QString before = probe.ui().startStopButton->text();
    for (const QString &line :
         {QStringLiteral("Команды: GET, HELP, START, STOP, MODE 0|1"),
          QStringLiteral("ESP-ROM:esp32s3-20210327"), QStringLiteral("неизвестная команда")})
        probe.interpretLine(line);
    QCOMPARE(probe.ui().startStopButton->text(), before);
    QCOMPARE(probe.pauseSeconds(), 1);
    QCOMPARE(probe.repeatCount(), 2);
    QCOMPARE(probe.startCount(), 0);
}

RUZIRO_TEST_MAIN(ReportsTest)
#include "tst_reports.moc"
