// A session with the simulated device: connecting fills the panel from the
// device's reports, a help request changes nothing but the log, and a device
// unplugged mid-run is reconnected by the operator.
#include "app/buttonlooks.h"
#include "common/testmain.h"
#include "simulatorfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>

// Each slot builds its own SimulatorFixture and window, so no device state, port or log carries
// over from one test to the next.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void connectFillsPanelFromDeviceReports();
    void helpChangesOnlyTheLog();
    void unplugMidRunAndReconnect();
};

namespace {

QString today()
{
    // The first-start log line checked in connectFillsPanelFromDeviceReports shows the date in
    // this day.month.year form, so the expected text is built from today's date the same way.
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Everything of the window but its log, one line per widget and per state member.
QStringList panelState(MainWindow &window)
{
    // A fresh probe on each call gives access to the log widget; that widget and its descendants
    // are skipped, because a help request is allowed to change them.
    MainWindowProbe probe(window);
    QWidget *log = probe.ui().logTextEdit;
    QStringList state{QStringLiteral("title: ") + window.windowTitle(),
                      QStringLiteral("status: ") + window.statusBar()->currentMessage()};

    // findChildren searches recursively, so widgets nested in containers are listed too. The index
    // is part of each line, so two snapshots compare equal only when the same widgets appear in
    // the same order.
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    for (int i = 0; i < widgets.size(); ++i) {
        QWidget *w = widgets.at(i);
        // Skipping the log's descendants matters because a QTextEdit owns its viewport and scroll
        // bars, which can change as lines are added.
        if (w == log || log->isAncestorOf(w))
            continue;
        // These facts are gathered for every widget, so a change in visibility relative to the
        // window, enabled state, style sheet or tooltip alters the snapshot.
        QStringList facts{QString::number(i),
                          QString::fromLatin1(w->metaObject()->className()),
                          w->objectName(),
                          w->isVisibleTo(&window) ? QStringLiteral("shown") : QStringLiteral("hidden"),
                          w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                          w->styleSheet(),
                          w->toolTip()};
        // The casts are separate ifs rather than else-ifs, so a widget that matches several types
        // adds every group; a QCheckBox is a QAbstractButton and reports its check state here.
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            facts << button->text() << QString::number(button->isChecked());
        // The pixmap's cacheKey changes when the label gets a different pixmap, so swapping an
        // icon shows up even when the text stays the same.
        if (auto *label = qobject_cast<QLabel *>(w))
            facts << label->text() << QString::number(label->pixmap().cacheKey());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            facts << edit->text();
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            facts << QString::number(spin->value());
        // The item list, the index and the current text are all recorded, so refilling the combo
        // with different items is caught even when the selected text is unchanged.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int item = 0; item < combo->count(); ++item)
                items << combo->itemText(item);
            facts << items.join(QLatin1Char(';')) << QString::number(combo->currentIndex())
                  << combo->currentText();
        }
        if (auto *group = qobject_cast<QGroupBox *>(w))
            facts << group->title();
        state << facts.join(QStringLiteral(" | "));
    }

    // Each state member becomes a "name = value" line through QVariant::toString, which lets
    // values of different types be compared as text.
    const auto member = [&state](const char *name, const QVariant &value) {
        state << QString::fromLatin1(name) + QStringLiteral(" = ") + value.toString();
    };
    member("dispenserWork", probe.dispenserWork());
    member("vacuumWork", probe.vacuumWork());
    member("pauseSeconds", probe.pauseSeconds());
    member("resetMs", probe.resetMs());
    member("repeatCount", probe.repeatCount());
    member("mode", probe.mode());
    member("indicationMode", probe.indicationMode());
    member("soundOn", probe.soundOn());
    member("reminderMinutes", probe.reminderMinutes());
    member("compactLog", probe.compactLog());
    member("tooltipsEnabled", probe.tooltipsEnabled());
    member("sendLocked", probe.sendLocked());
    member("captionHold", probe.captionHold());
    member("startStopBusy", probe.startStopBusy());
    member("currentProfileIndex", probe.currentProfileIndex());
    member("profileBoost", probe.profileBoost());
    member("boostPending", probe.boostPending());
    member("boostPhase", probe.boostPhase());
    member("normalWork", probe.normalWork());
    member("normalRepeat", probe.normalRepeat());
    member("boostWork", probe.boostWork());
    member("boostRepeat", probe.boostRepeat());
    member("totalCycles", probe.totalCycles());
    member("totalWorkTime", probe.totalWorkTime());
    member("startCount", probe.startCount());
    member("stopCount", probe.stopCount());
    member("firstStartDateTime", probe.firstStartDateTime());
    member("lastResetDateTime", probe.lastResetDateTime());
    member("periodStartDateTime", probe.periodStartDateTime());
    member("sessionStartDateTime", probe.sessionStartDateTime());
    // Only whether the statistics dialog exists is recorded, so opening it changes the snapshot
    // but its contents do not.
    member("statisticsDialog", probe.statisticsDialog() != nullptr);
    // The null check comes first, so a window without a port reads as false instead of being
    // dereferenced.
    member("portOpen", probe.port() && probe.port()->isOpen());
    return state;
}

} // namespace

void SessionTest::connectFillsPanelFromDeviceReports()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    // A device in service: every setting away from the panel's start-up values, and
    // one run behind it.
    fx.prepareDevice({"SET WORK=640", "SET PAUSE=2", "SET RESET=300", "SET REPEAT=4", "MODE 1", "SET WORK=90",
                      "MODE 0", "LIGHT 2", "SOUND OFF", "SOUND IDLE=45", "IDWRITE=777,1234",
                      "AUTONOMOUS TOGGLE"});
    // REPEAT=4 is set before this run, so the run the device makes on its own leaves four cycles
    // in its statistics.
    QVERIFY(fx.runDeviceAlone());
    const DeviceModel::Statistics device = fx.model.statistics();
    QCOMPARE(device.cycles, 4u);

    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    // The port came from the simulator's announcement, not from the platform.
    QCOMPARE(probe.ui().portsCombo->count(), 1);
    QVERIFY(fx.waitForSettings(*window));
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The commands must come in this order: the date synchronisation, using today's date in
    // yyyyMMdd form, then the statistics request, then the settings request.
    QCOMPARE(fx.commands, (QStringList{"SETDATE=" + date, "GETSTATS", "GET"}));
    QCOMPARE(fx.model.date(), QDate::currentDate());

    MainWindowUi &ui = probe.ui();
    QCOMPARE(ui.workSpinBox->value(), 640);
    QCOMPARE(ui.pauseSpinBox->value(), 2);
    QCOMPARE(ui.resetSpinBox->value(), 300);
    QCOMPARE(ui.repeatSpinBox->value(), 4);
    // WORK=90 was sent while MODE 1 was active, so it lands in vacuumWork, while the spin box
    // shows the mode 0 value of 640.
    QCOMPARE(probe.vacuumWork(), 90);
    QCOMPARE(probe.normalRepeat(), 4);
    QCOMPARE(ui.modeToggleButton->text(), QString::fromUtf8(Looks::DispenserCaption));
    QCOMPARE(ui.modeToggleButton->styleSheet(), QString::fromUtf8(Looks::DispenserStyle));
    QVERIFY(ui.repeatSpinBox->isVisibleTo(window.get()));
    QCOMPARE(ui.indicationComboBox->currentIndex(), 2);
    QVERIFY(!ui.soundCheckBox->isChecked());
    QCOMPARE(ui.idleTimeoutSpinBox->value(), 45);
    // IDWRITE=777 is reported back as hexadecimal: 777 = 3·256 + 9 = 0x309, padded to eight digits
    // behind an upper-case prefix.
    QCOMPARE(ui.idDisplayLabel->text(), QStringLiteral("ID: 0X00000309"));
    QCOMPARE(ui.idDisplayLabel->styleSheet(), QString::fromUtf8(Looks::IdLabelReportedStyle));
    QCOMPARE(ui.autonomousButton->text(), QString::fromUtf8(Looks::AutonomousCaption));
    QCOMPARE(ui.autonomousButton->styleSheet(), QString::fromUtf8(Looks::AutonomousStyle));
    QCOMPARE(ui.startStopButton->text(), QString::fromUtf8(Looks::StartCaption));

    // The statistics report: the device counts work in milliseconds and reports whole
    // seconds.
    QCOMPARE(probe.startCount(), qint64(device.starts));
    QCOMPARE(probe.stopCount(), qint64(device.stops));
    QCOMPARE(probe.totalCycles(), qint64(device.cycles));
    // Integer division drops the milliseconds; for example, 6480 ms becomes 6 s and then 6000.
    QCOMPARE(probe.totalWorkTime(), qint64(device.workMs / 1000 * 1000));
    // The device reports only dates, so the panel's date-times fall at midnight.
    QCOMPARE(probe.firstStartDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(probe.periodStartDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QVERIFY(probe.log().contains("📅 Дата первого запуска загружена: " + today()));
}

void SessionTest::helpChangesOnlyTheLog()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // Status messages expire on their own; start from none.
    QTRY_VERIFY(window->statusBar()->currentMessage().isEmpty());
    const QStringList before = panelState(*window);
    // The log size before the click marks where the lines produced by the help request begin.
    const int start = probe.log().size();

    probe.ui().helpButton->click();
    // The test waits until the device has replied and the log has grown by at least as many lines
    // as the device said.
    QTRY_VERIFY(!fx.said.isEmpty() && probe.log().size() >= start + fx.said.size());
    QTRY_VERIFY(!probe.sendLocked());
    QCOMPARE(fx.commands, QStringList{"HELP"});
    QVERIFY(fx.said.size() > 5);
    // The new log lines must equal the device's replies exactly and in order, with nothing added
    // or left out.
    QCOMPARE(probe.log().mid(start), fx.said);
    QCOMPARE(panelState(*window), before);
}

void SessionTest::unplugMidRunAndReconnect()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    // REPEAT=0 is set before connecting, so it should survive the reboot, while WORK=720 is set
    // only after the reboot; both are read back after reconnecting.
    fx.prepareDevice({"SET REPEAT=0"});
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    // The old path is kept so the test can prove that the reopened port has a new name.
    const QString oldPath = fx.pty.slavePath();

    probe.ui().startStopButton->click();
    QTRY_VERIFY(fx.model.isRunning());
    QCOMPARE(probe.ui().startStopButton->text(), QString::fromUtf8(Looks::StopCaption));

    // The cable is pulled: the device loses power, its port vanishes, and it comes
    // back under another name with a setting changed meanwhile.
    fx.model.powerOff();
    QVERIFY(fx.pty.reopen());
    QVERIFY(fx.pty.slavePath() != oldPath);
    fx.model.boot();
    fx.prepareDevice({"SET WORK=720"});
    // Up to 20 s are allowed for the panel to notice the loss and close its port on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!probe.port()->isOpen(), 20000);
    QVERIFY(waitPastTimers(300)); // a second report of the loss would come now
    QCOMPARE(probe.log().filter(QStringLiteral("Связь с прибором потеряна")),
             QStringList{"❌ Связь с прибором потеряна"});

    // The new path is announced so that refreshing the port list can find it.
    fx.announce();
    probe.ui().disconnectPortButton->click();
    // The whole log is compared, so after the disconnect it holds only this line.
    QCOMPARE(probe.log(), QStringList{"🔌 Соединение разорвано. Подключитесь заново."});
    probe.ui().refreshPortsButton->click();
    QCOMPARE(probe.ui().portsCombo->count(), 1);
    QCOMPARE(probe.ui().portsCombo->currentText(), fx.pty.slavePath());
    // Clearing the list means the count of three covers only the new connection's date, statistics
    // and settings commands.
    fx.commands.clear();
    probe.ui().connectPortButton->click();
    // No wait is used: the port must already be open when the click returns.
    QVERIFY(probe.port()->isOpen());
    QVERIFY(fx.waitForSettings(*window));
    QCOMPARE(fx.commands.size(), 3);
    QCOMPARE(probe.ui().workSpinBox->value(), 720);
    QCOMPARE(probe.ui().repeatSpinBox->value(), 0);
    QVERIFY(probe.log().contains("Подключено к " + fx.pty.slavePath()));

    // The run went with the line: the panel shows the start look again.
    QCOMPARE(probe.ui().startStopButton->text(), QString::fromUtf8(Looks::StartCaption));
}

RUZIRO_TEST_MAIN(SessionTest)
#include "tst_session.moc"
