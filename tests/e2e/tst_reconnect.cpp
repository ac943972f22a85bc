// The link that survives the workshop, end to end: the panel waits for the same
// device after a lost link and only for it, a connect by hand or «Отключиться» ends
// the wait, the label says when nothing answers, the port on which the device
// last answered is chosen at the next start, the port list follows the port the
// device came back on, and while the device is lost the window says so and offers
// no command it cannot hear.
#include "common/testmain.h"
#include "device/linkwatcher.h"
#include "device/noanswerwatch.h"
#include "dialogs/statisticsdialog.h"
#include "e2e/simulatorfixture.h"
#include "profiles/profilestore.h"

#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>

namespace {

// The watcher looks once a second: waiting this long lets it look at least twice.
constexpr int TwoLooksMs = 2 * LinkWatcher::LookIntervalMs + 500;

QString waitingLine(const QString &port)
{
    return QStringLiteral("🔌 Ожидание прибора ") + port + QStringLiteral("…");
}

QString backLine(const QString &port)
{
    return QStringLiteral("🔌 Прибор снова на связи: ") + port;
}

// Every control that sends the device a command.
const QStringList DeviceCommandControls{
    "startStopButton",   "setWorkButton",         "setPauseButton",       "setResetButton",
    "setRepeatButton",   "getSettingsButton",     "helpButton",           "soundStatusButton",
    "soundTestButton",   "applyIndicationButton", "setIdleTimeoutButton", "idAccessSendButton",
    "idWriteSendButton", "autonomousButton"};

// Those of `names` that take a press.
QStringList enabledAmong(const QWidget &window, const QStringList &names)
{
    QStringList enabled;
    for (const QString &name : names) {
        auto *widget = window.findChild<QWidget *>(name);
        if (!widget)
            enabled << QStringLiteral("<no %1>").arg(name);
        else if (widget->isEnabled())
            enabled << name;
    }
    return enabled;
}

QString noAnswerText(const QString &port)
{
    return QStringLiteral("⚠️ Прибор не отвечает на ") + port +
           QStringLiteral(": проверьте порт, питание прибора и кабель");
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void disconnectByOperator_isNotFollowedByAReconnect();
    void anotherDeviceUnderTheOldName_isNotTakenForTheLostOne();
    void connectingByHandWhileWaiting_endsTheWait();
    void deviceThatRefusesToOpen_isSaidOnceAndTheWaitGoesOn();
    void bootBannerWhileConnected_runsTheConnectSequenceAgain();
    void noAnswer_labelComesAfterThreeSilentSecondsOnly_data();
    void noAnswer_labelComesAfterThreeSilentSecondsOnly();
    void rememberedPort_isChosenAtStartAndRefreshKeepsTheChoice();
    void runGoingOnWithTheCableOut_isCountedWithoutTheCancelledBoost();
    void reconnectUnderAnotherName_listFollowsAndConnectOpensTheDevice();
    void lostLink_windowSaysSoAndOffersNoDeviceCommand_data();
    void lostLink_windowSaysSoAndOffersNoDeviceCommand();
};

void TestReconnect::disconnectByOperator_isNotFollowedByAReconnect()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    probe.ui().disconnectPortButton->click();
    QVERIFY(!probe.waitingForDevice());
    fx.unplug();
    QVERIFY(fx.replug(false));
    QTest::qWait(TwoLooksMs); // nothing may happen: the watcher would have looked twice
    QVERIFY(!probe.port()->isOpen());
    QCOMPARE(probe.log(), QStringList{"🔌 Соединение разорвано. Подключитесь заново."});

    // A lost link while waiting for nothing, then «Отключиться»: the wait ends too.
    probe.ui().portsCombo->setCurrentText(fx.pty.slavePath());
    probe.ui().refreshPortsButton->click();
    probe.ui().portsCombo->setCurrentText(fx.pty.slavePath());
    probe.ui().connectPortButton->click();
    QVERIFY(fx.settle(*window));
    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
    probe.ui().disconnectPortButton->click();
    QVERIFY(!probe.waitingForDevice());
    QVERIFY(fx.replug(false));
    QTest::qWait(TwoLooksMs);
    QVERIFY(!probe.port()->isOpen());
}

void TestReconnect::anotherDeviceUnderTheOldName_isNotTakenForTheLostOne()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const QString oldPath = fx.pty.slavePath();

    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(waitingLine(oldPath)), 5000);
    // Another simulator comes up; pseudo-terminal numbers are reused, so it usually
    // gets the old name.
    SimulatorFixture stranger;
    QVERIFY(stranger.ok);
    PortAnnouncement::withdraw(stranger.announcement);
    const QString strangerEntry = PortAnnouncement::announce(fx.dir.filePath(QStringLiteral("announce")),
                                                             stranger.pty.slavePath(), stranger.identity);
    QVERIFY(!strangerEntry.isEmpty());
    QTest::qWait(TwoLooksMs); // the watcher looks twice and must pass it by
    QVERIFY(!probe.port()->isOpen());
    QVERIFY(probe.waitingForDevice());
    QVERIFY(stranger.commands.isEmpty());

    // The lost device itself is taken back, under whatever name it has now.
    QVERIFY(fx.replug(true));
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(backLine(fx.pty.slavePath())), 5000);
    QVERIFY(fx.settle(*window, 2));
    QVERIFY(stranger.commands.isEmpty());
    PortAnnouncement::withdraw(strangerEntry);
}

void TestReconnect::connectingByHandWhileWaiting_endsTheWait()
{
    SimulatorFixture fx;
    SimulatorFixture other;
    QVERIFY(fx.ok && other.ok);
    // The other device is announced where the panel looks.
    PortAnnouncement::withdraw(other.announcement);
    const QString otherEntry = PortAnnouncement::announce(fx.dir.filePath(QStringLiteral("announce")),
                                                          other.pty.slavePath(), other.identity);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
    QVERIFY(probe.ui().connectPortButton->isEnabled());
    probe.ui().refreshPortsButton->click(); // listing works while waiting
    probe.ui().portsCombo->setCurrentText(other.pty.slavePath());
    probe.ui().connectPortButton->click();
    QVERIFY(!probe.waitingForDevice());
    QVERIFY(probe.port()->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(other.commands.contains(QStringLiteral("GET")), 5000);

    QVERIFY(fx.replug(false));
    QTest::qWait(TwoLooksMs);
    QVERIFY(probe.port()->isOpen());
    QVERIFY(fx.commands.isEmpty());
    QVERIFY(other.pty.isPeerConnected());
    PortAnnouncement::withdraw(otherEntry);
}

void TestReconnect::deviceThatRefusesToOpen_isSaidOnceAndTheWaitGoesOn()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
    // The device is listed again, on a port that cannot be opened as a serial port.
    const QString unopenable = fx.dir.filePath(QStringLiteral("not-a-terminal"));
    {
        QFile file(unopenable);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString entry =
        PortAnnouncement::announce(fx.dir.filePath(QStringLiteral("announce")), unopenable, fx.identity);
    QVERIFY(!entry.isEmpty());
    const QString failed = QStringLiteral("❌ Ошибка: не удалось открыть ") + unopenable;
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(failed), 5000);
    QTest::qWait(TwoLooksMs); // two more failed opens, which must not be said again
    QCOMPARE(probe.log().count(failed), 1);
    QVERIFY(probe.waitingForDevice());
    QVERIFY(fx.prompts->asked().isEmpty());

    PortAnnouncement::withdraw(entry);
    QVERIFY(fx.replug(false));
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(backLine(fx.pty.slavePath())), 5000);
    QCOMPARE(probe.log().count(failed), 1);
}

void TestReconnect::bootBannerWhileConnected_runsTheConnectSequenceAgain()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // Only the sequence of the connect itself, even though the banner of a board
    // that restarts at the open may come within it.
    QVERIFY(fx.commands.isEmpty());

    fx.model.boot(); // restarted behind a live adapter
    QTRY_VERIFY_WITH_TIMEOUT(fx.commands.contains(QStringLiteral("GET")), 5000);
    QCOMPARE(fx.commands.size(), 3);
    QVERIFY(fx.commands.at(0).startsWith(QStringLiteral("SETDATE=")));
    QCOMPARE(fx.commands.mid(1), (QStringList{"GETSTATS", "GET"}));
    QVERIFY(probe.log().contains(QStringLiteral("🔌 Прибор перезапустился: ") + fx.pty.slavePath()));
    QVERIFY(fx.settle(*window, 2));
}

void TestReconnect::noAnswer_labelComesAfterThreeSilentSecondsOnly_data()
{
    QTest::addColumn<bool>("hung");
    QTest::newRow("device answers") << false;
    QTest::newRow("device hung") << true;
}

void TestReconnect::noAnswer_labelComesAfterThreeSilentSecondsOnly()
{
    QFETCH(bool, hung);
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    QLabel *label = probe.noAnswerLabel();
    QVERIFY(label);
    QVERIFY(label->isHidden());
    const int logSize = int(probe.log().size());

    fx.hung = hung;
    probe.ui().getSettingsButton->click();
    if (!hung) {
        QVERIFY(SimulatorFixture::waitForSettings(*window, 2));
        QTest::qWait(NoAnswerWatch::TimeoutMs + 500); // the deadline passes without a word
        QVERIFY(label->isHidden());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!label->isHidden(), NoAnswerWatch::TimeoutMs + 5000);
    QCOMPARE(label->text(), noAnswerText(fx.pty.slavePath()));
    QCOMPARE(probe.log().size(), logSize); // the log is untouched by it

    // The next line clears it.
    fx.hung = false;
    probe.ui().getSettingsButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(label->isHidden(), 5000);

    // And so does a close.
    fx.hung = true;
    QVERIFY(SimulatorFixture::waitForSettings(*window, 2));
    probe.ui().getSettingsButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!label->isHidden(), NoAnswerWatch::TimeoutMs + 5000);
    probe.ui().disconnectPortButton->click();
    QVERIFY(label->isHidden());
}

void TestReconnect::rememberedPort_isChosenAtStartAndRefreshKeepsTheChoice()
{
    QSettings(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel")).clear();
    SimulatorFixture other;
    SimulatorFixture fx;
    QVERIFY(fx.ok && other.ok);
    // The other device is listed first.
    PortAnnouncement::withdraw(other.announcement);
    const QString otherEntry = PortAnnouncement::announce(fx.dir.filePath(QStringLiteral("announce")),
                                                          other.pty.slavePath(), other.identity);
    fx.announce();

    {
        // Nothing remembered: the first port, as always.
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        QCOMPARE(probe.ui().portsCombo->currentIndex(), 0);
        QCOMPARE(probe.ui().portsCombo->currentText(), other.pty.slavePath());
        probe.ui().portsCombo->setCurrentText(fx.pty.slavePath());
        probe.ui().connectPortButton->click();
        QVERIFY(fx.settle(*window));
    }
    // The device restarts under another name meanwhile: it is still the one chosen.
    fx.unplug();
    QVERIFY(fx.replug(true));
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QCOMPARE(probe.ui().portsCombo->currentText(), fx.pty.slavePath());

    probe.ui().portsCombo->setCurrentText(other.pty.slavePath());
    probe.ui().refreshPortsButton->click();
    QCOMPARE(probe.ui().portsCombo->currentText(), other.pty.slavePath());
    PortAnnouncement::withdraw(otherEntry);
}

void TestReconnect::runGoingOnWithTheCableOut_isCountedWithoutTheCancelledBoost()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    fx.model.setTimeScale(1); // the run must outlast the reconnect
    fx.prepareDevice({"SET PAUSE=3"});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    Profile boosted;
    boosted.name = QStringLiteral("0805");
    boosted.type = QStringLiteral("Резистор");
    boosted.group = QStringLiteral("Паста");
    boosted.steps = {{300, 5}}; // three doses, then a boost of two
    boosted.boostEnabled = true;
    boosted.boostCount = 2;
    boosted.boostMultiplier = 1.5;
    probe.store()->addProfile(boosted);
    window->applyProfile(boosted);
    QVERIFY(probe.boostPending());
    const qint64 cyclesBefore = probe.totalCycles();

    probe.ui().startStopButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(fx.model.isRunning(), 5000);
    // The cable only: the device keeps its power and goes on with the run.
    PortAnnouncement::withdraw(fx.announcement);
    fx.pty.close();
    QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
    QVERIFY(fx.pty.open());
    fx.announce();
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(backLine(fx.pty.slavePath())), 5000);
    QVERIFY(fx.model.isRunning());
    fx.commands.clear();

    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("✅ Циклы завершены")), 15000);
    QCOMPARE(probe.totalCycles() - cyclesBefore, 3); // the doses that ran, not the cancelled boost
    QVERIFY(!fx.commands.contains(QStringLiteral("START")));
    QCOMPARE(probe.ui().startStopButton->text(), startCaption());
}

void TestReconnect::reconnectUnderAnotherName_listFollowsAndConnectOpensTheDevice()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const QString oldPath = fx.pty.slavePath();

    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.waitingForDevice(), 5000);
    // Back under another name, while the old name still exists (another program
    // holds it).
    QVERIFY(fx.replug(true));
    QVERIFY(fx.pty.slavePath() != oldPath);
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(backLine(fx.pty.slavePath())), 5000);
    QVERIFY(fx.settle(*window, 2));
    QCOMPARE(probe.ui().portsCombo->currentText(), fx.pty.slavePath());

    // «Отключиться», «Подключиться»: the device's port opens again.
    probe.ui().disconnectPortButton->click();
    probe.ui().connectPortButton->click();
    QVERIFY(probe.port()->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(fx.commands.contains(QStringLiteral("GET")), 5000);
}

void TestReconnect::lostLink_windowSaysSoAndOffersNoDeviceCommand_data()
{
    QTest::addColumn<bool>("recognisable");
    QTest::newRow("device waited for") << true;
    QTest::newRow("bare terminal, no wait") << false;
}

void TestReconnect::lostLink_windowSaysSoAndOffersNoDeviceCommand()
{
    QFETCH(bool, recognisable);
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    if (!recognisable) {
        // Listed by its name alone: nothing tells it apart once it is gone.
        PortAnnouncement::withdraw(fx.announcement);
        fx.announcement.clear();
        fx.platformPorts = {fx.pty.slavePath()};
    }
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    probe.ui().statsButton->click();
    auto *resetButton = probe.statisticsDialog()->findChild<QPushButton *>(QStringLiteral("resetButton"));
    auto *label = window->findChild<QLabel *>(QStringLiteral("linkLostLabel"));
    QVERIFY(resetButton && label);
    QCOMPARE(enabledAmong(*window, DeviceCommandControls), DeviceCommandControls);
    QVERIFY(label->isHidden());

    fx.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("❌ Связь с прибором потеряна")), 5000);
    QCOMPARE(probe.waitingForDevice(), recognisable);
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), QStringLiteral("🔌 Ожидание прибора…"));
    QCOMPARE(enabledAmong(*window, DeviceCommandControls), QStringList());
    QVERIFY(!resetButton->isEnabled());
    // What works without the device, and what ends the wait.
    QCOMPARE(enabledAmong(*window, {"modeToggleButton", "disconnectPortButton", "connectPortButton",
                                    "refreshPortsButton", "statsButton"}),
             (QStringList{"modeToggleButton", "disconnectPortButton", "connectPortButton",
                          "refreshPortsButton", "statsButton"}));
    // The status bar's passing messages do not cover it.
    probe.ui().idleTimeoutSpinBox->setValue(probe.ui().idleTimeoutSpinBox->value() + 1);
    QVERIFY(!window->statusBar()->currentMessage().isEmpty());
    QVERIFY(!label->isHidden());

    if (recognisable) {
        QVERIFY(fx.replug(false));
        QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(backLine(fx.pty.slavePath())), 5000);
        QVERIFY(fx.settle(*window, 2));
    } else {
        probe.ui().disconnectPortButton->click();
        QVERIFY(!probe.ui().disconnectPortButton->isEnabled());
    }
    QVERIFY(label->isHidden());
    QCOMPARE(enabledAmong(*window, DeviceCommandControls), DeviceCommandControls);
    QVERIFY(resetButton->isEnabled());
}

RUZIRO_TEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
