// The serial link end to end through a pseudo-terminal: ports, the connect
// sequence, sending with its lock, the command buttons, receiving and losing the
// line, and the device's date across midnight.
#include "common/devicefixture.h"
#include "common/testmain.h"
#include "common/virtualclock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>

// Each slot builds its own fixture and window. A PanelFixture gives a window with no device
// attached; a DeviceFixture connects it to a pseudo-terminal whose written lines are recorded.
class LinkTest : public QObject
{
    Q_OBJECT

private slots:
    void connectSequence();
    void connectWithoutPort_data();
    void connectWithoutPort();
    void failedOpenKeepsButtons();
    void alreadyOpen();
    void disconnectClearsLog();
    void disconnectCancelsSequence();
    void sendLockDropsSecondCommand();
    void noConnectionQuietTime();
    void commandButtons_data();
    void commandButtons();
    void emptyCodeSendsNothing();
    void indicationSentOnce();
    void reminderStatusMessage();
    void receivedLinesReachLog();
    void simulatorAnnouncementListed();
    void unpluggedDeviceClosesPortOnce();
    void midnightWhileConnected_sendsTheNewDateOnceBehindTheSendLock();
};

void LinkTest::connectSequence()
{
    // The virtual clock is given to the fixture before the window exists, so the recorded send
    // times are measured on it. The expected times 0, 500 and 1500 are exact rather than
    // approximate.
    VirtualClock clock;
    DeviceFixture fx;
    fx.timeSource = &clock;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    // SETDATE goes out with the click, the others by their timers.
    QTRY_COMPARE_WITH_TIMEOUT(fx.lines.size(), 1, 20000);
    QVERIFY(fx.nextLineAt(500));
    QVERIFY(fx.nextLineAt(1500));
    QCOMPARE(fx.lines,
             (QStringList{"SETDATE=" + clock.now().date().toString("yyyyMMdd"), "GETSTATS", "GET"}));
    QCOMPARE(fx.times, (QList<qint64>{0, 500, 1500}));
    // Commands end in a bare newline. No carriage return is ever written.
    QVERIFY(!fx.wire.contains('\r'));

    // The connect message follows the first three log entries written at startup and is the last
    // entry.
    QCOMPARE(probe.log().mid(3), QStringList{"Подключено к " + fx.pty.slavePath()});
    QVERIFY(!probe.ui().connectPortButton->isEnabled());
    QVERIFY(probe.ui().disconnectPortButton->isEnabled());
    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi"));
    // The port runs at 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
    QCOMPARE(probe.port()->baudRate(), 9600);
    QCOMPARE(probe.port()->dataBits(), QSerialPort::Data8);
    QCOMPARE(probe.port()->parity(), QSerialPort::NoParity);
    QCOMPARE(probe.port()->stopBits(), QSerialPort::OneStop);
    QCOMPARE(probe.port()->flowControl(), QSerialPort::NoFlowControl);
}

// Two ways of having no usable port: an empty list, where the combo shows a placeholder, and a
// single empty name. Both must be refused before any port object is created.
void LinkTest::connectWithoutPort_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("no ports, placeholder") << QStringList();
    QTest::newRow("empty name") << QStringList{QString()};
}

void LinkTest::connectWithoutPort()
{
    QFETCH(QStringList, ports);
    PanelFixture fx;
    fx.platformPorts = ports;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.ui().connectPortButton->click();
    QCOMPARE(probe.log().last(), QStringLiteral("❌ Выберите COM-порт"));
    QVERIFY(!probe.port());
}

void LinkTest::failedOpenKeepsButtons()
{
    PanelFixture fx;
    // The path lies inside the fixture's directory and does not exist, so opening fails every
    // time.
    fx.platformPorts = {fx.dir.filePath("no-such-port")};
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // The failure is repeated to show that the first attempt leaves the state unchanged: no port,
    // the connect button still enabled and the usual title.
    for (int attempt = 0; attempt < 2; ++attempt) {
        probe.ui().connectPortButton->click();
        QCOMPARE(probe.log().last(), "❌ Ошибка: не удалось открыть " + fx.platformPorts.first());
        QVERIFY(!probe.port());
        QVERIFY(probe.ui().connectPortButton->isEnabled());
        QVERIFY(!probe.ui().disconnectPortButton->isEnabled());
        QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi"));
    }
}

void LinkTest::alreadyOpen()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(probe.port() && probe.port()->isOpen());
    QSerialPort *first = probe.port();
    // The slot is called by name because the connect button is disabled while connected. The port
    // pointer stays the same, so no second port is created.
    QMetaObject::invokeMethod(window.get(), "on_connectPortButton_clicked");
    QCOMPARE(probe.log().last(), QStringLiteral("Порт уже открыт"));
    QCOMPARE(probe.port(), first);

    // Refreshing the list while connected leaves the connection alone.
    probe.ui().refreshPortsButton->click();
    QVERIFY(probe.port()->isOpen());
}

void LinkTest::disconnectClearsLog()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    probe.ui().disconnectPortButton->click();
    // A disconnect replaces the whole log with the single reconnect hint and switches the title to
    // the prompt layout.
    QCOMPARE(probe.log(), QStringList{"🔌 Соединение разорвано. Подключитесь заново."});
    QVERIFY(!probe.port()->isOpen());
    QVERIFY(probe.ui().connectPortButton->isEnabled());
    QVERIFY(!probe.ui().disconnectPortButton->isEnabled());
    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi — подключите прибор"));

    // A new connect brings the ready layout back.
    probe.ui().connectPortButton->click();
    QVERIFY(probe.port()->isOpen());
    QCOMPARE(window->windowTitle(), QStringLiteral("Ruziro Rudi"));
}

void LinkTest::disconnectCancelsSequence()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    probe.ui().disconnectPortButton->click();
    // The disconnect comes before the connect sequence's timers at 500 and 1500 ms. Those steps
    // still fire but find no port, so only SETDATE ever reached the wire.
    QVERIFY(fx.quiet(1600)); // past the connect sequence's GETSTATS and GET
    // GETSTATS and GET found no port: one warning, the second inside the quiet time.
    QCOMPARE(probe.log(),
             (QStringList{"🔌 Соединение разорвано. Подключитесь заново.", "❌ Нет соединения с прибором"}));
    QTRY_COMPARE(fx.lines.size(), 1);
}

void LinkTest::sendLockDropsSecondCommand()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    // HELP takes the send lock. GET, clicked while the lock is held, is dropped rather than
    // queued, so after 400 ms only HELP has been written.
    probe.ui().helpButton->click();
    QVERIFY(probe.sendLocked());
    probe.ui().getSettingsButton->click();
    QVERIFY(fx.quiet(400));
    QCOMPARE(fx.wire, QByteArray("HELP\n"));
}

void LinkTest::noConnectionQuietTime()
{
    VirtualClock clock;
    PanelFixture fx;
    fx.timeSource = &clock;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // The ready layout is shown without a device, so the command buttons are reachable while no
    // port is open.
    probe.showReadyLayout();
    const int start = probe.log().size();
    probe.ui().helpButton->click();
    probe.ui().soundTestButton->click();
    probe.ui().setPauseButton->click();
    // Three sends in a row produce one warning. The first opens the quiet time and the next two
    // fall inside it.
    QCOMPARE(probe.log().mid(start), QStringList{"❌ Нет соединения с прибором"});
    // The quiet time is counted from the first warning, not from later attempts. The click at
    // NoConnectionQuietMs − 1 stays silent and does not restart it, so the click at exactly
    // NoConnectionQuietMs warns again.
    clock.advance(DeviceLink::NoConnectionQuietMs - 1);
    probe.ui().helpButton->click();
    QCOMPARE(probe.log().mid(start), QStringList{"❌ Нет соединения с прибором"});
    clock.advance(1); // the quiet time is over
    probe.ui().helpButton->click();
    QCOMPARE(probe.log().mid(start),
             (QStringList{"❌ Нет соединения с прибором", "❌ Нет соединения с прибором"}));
}

// Each command control: what it writes and what the log says.
void LinkTest::commandButtons_data()
{
    // setup holds ';'-separated key=value pairs, applied to the matching controls before the
    // click. logged is the part of the log that follows the click; it is empty for GET and HELP,
    // which write without a sent entry.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("GET") << "getSettingsButton"
                         << "" << QByteArray("GET\n") << QStringList();
    QTest::newRow("HELP") << "helpButton"
                          << "" << QByteArray("HELP\n") << QStringList();
    // The code is trimmed before sending ("  7788 " goes out as 7788) and shown masked in the log.
    QTest::newRow("IDACCESS") << "idAccessSendButton"
                              << "code=  7788 " << QByteArray("IDACCESS=7788\n")
                              << QStringList{"✅ Отправлено: IDACCESS=••••", "🔑 Код отправлен"};
    // IDWRITE puts the id before the code, giving 42,55. Only the code part is masked in the log.
    QTest::newRow("IDWRITE") << "idWriteSendButton"
                             << "code= 55 ;id=42" << QByteArray("IDWRITE=42,55\n")
                             << QStringList{"✅ Отправлено: IDWRITE=42,••••", "📝 IDWRITE: 42"};
    QTest::newRow("SOUND OFF") << "soundStatusButton"
                               << "" << QByteArray("SOUND OFF\n") << QStringList{"✅ Отправлено: SOUND OFF"};
    QTest::newRow("SOUND TEST") << "soundTestButton"
                                << "" << QByteArray("SOUND TEST\n")
                                << QStringList{"✅ Отправлено: SOUND TEST"};
    QTest::newRow("SOUND IDLE") << "setIdleTimeoutButton"
                                << "idle=0" << QByteArray("SOUND IDLE=0\n")
                                << QStringList{"✅ Отправлено: SOUND IDLE=0"};
    QTest::newRow("LIGHT") << "applyIndicationButton"
                           << "light=2" << QByteArray("LIGHT 2\n") << QStringList{"✅ Отправлено: LIGHT 2"};
    QTest::newRow("MODE") << "modeToggleButton"
                          << "" << QByteArray("MODE 1\n") << QStringList{"✅ Отправлено: MODE 1"};
    QTest::newRow("SET WORK") << "setWorkButton"
                              << "work=730" << QByteArray("SET WORK=730\n")
                              << QStringList{"✅ Отправлено: SET WORK=730"};
    QTest::newRow("SET PAUSE") << "setPauseButton"
                               << "pause=4" << QByteArray("SET PAUSE=4\n")
                               << QStringList{"✅ Отправлено: SET PAUSE=4"};
    QTest::newRow("SET RESET") << "setResetButton"
                               << "reset=300" << QByteArray("SET RESET=300\n")
                               << QStringList{"✅ Отправлено: SET RESET=300"};
    QTest::newRow("SET REPEAT") << "setRepeatButton"
                                << "repeat=0" << QByteArray("SET REPEAT=0\n")
                                << QStringList{"✅ Отправлено: SET REPEAT=0"};
}

void LinkTest::commandButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, setup);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, logged);

    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    auto &ui = probe.ui();
    QVERIFY(fx.settle());

    // The key is trimmed but the value is not, so the code's spaces reach the line edit and the
    // panel's own trimming is what gets tested.
    for (const QString &item : setup.split(';', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0).trimmed();
        const QString value = item.section('=', 1);
        if (key == "code")
            ui.lineEdit->setText(value);
        else if (key == "id")
            ui.idWriteSpinBox->setValue(value.toInt());
        else if (key == "idle")
            ui.idleTimeoutSpinBox->setValue(value.toInt());
        else if (key == "light")
            ui.indicationComboBox->setCurrentIndex(value.toInt());
        else if (key == "work")
            ui.workSpinBox->setValue(value.toInt());
        else if (key == "pause")
            ui.pauseSpinBox->setValue(value.toInt());
        else if (key == "reset")
            ui.resetSpinBox->setValue(value.toInt());
        else if (key == "repeat")
            ui.repeatSpinBox->setValue(value.toInt());
    }
    const int start = probe.log().size();
    window->findChild<QPushButton *>(button)->click();
    // Writing happens asynchronously, so the wire is polled until it matches.
    QTRY_COMPARE(fx.wire, wire);
    QCOMPARE(probe.log().mid(start), logged);
    // The two ID rows, whose button names start with "id", also clear the code field once the code
    // is sent.
    if (button.startsWith("id"))
        QVERIFY(ui.lineEdit->text().isEmpty());
}

void LinkTest::emptyCodeSendsNothing()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    const QStringList before = probe.log();
    // A code made only of spaces counts as empty. Neither ID button writes anything or adds a log
    // entry.
    probe.ui().lineEdit->setText("   ");
    probe.ui().idAccessSendButton->click();
    probe.ui().idWriteSendButton->click();
    QVERIFY(fx.quiet(300));
    QVERIFY(fx.wire.isEmpty());
    QCOMPARE(probe.log(), before);
}

void LinkTest::indicationSentOnce()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.ui().indicationComboBox->setCurrentIndex(1);
    probe.ui().applyIndicationButton->click();
    // The second click comes only after the first has released the send lock. The single LIGHT 1
    // on the wire therefore shows that an unchanged indication is not sent again, rather than a
    // dropped send.
    QVERIFY(fx.waitForSendLock());
    probe.ui().applyIndicationButton->click();
    QVERIFY(fx.quiet(300));
    QCOMPARE(fx.wire, QByteArray("LIGHT 1\n"));
}

void LinkTest::reminderStatusMessage()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // A timeout of 0 is shown as off. The status message is temporary and clears on its own within
    // 20 s.
    probe.ui().idleTimeoutSpinBox->setValue(0);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Напоминание: ОТКЛЮЧЕНО"));
    probe.ui().idleTimeoutSpinBox->setValue(15);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Напоминание: 15 мин"));
    QTRY_VERIFY_WITH_TIMEOUT(window->statusBar()->currentMessage().isEmpty(), 20000);
}

void LinkTest::receivedLinesReachLog()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    const int start = probe.log().size();
    // Incoming lines are trimmed, and blank or whitespace-only lines are skipped. Markup is logged
    // as literal text. The unfinished "split " is held until a newline arrives, so the next write
    // completes it as "split line".
    fx.pty.writeRaw("  hello \r\n\r\n   \n<b>5</b>\nsplit ");
    QTRY_COMPARE(probe.log().mid(start), (QStringList{"hello", "<b>5</b>"}));
    fx.pty.writeRaw("line\n");
    QTRY_COMPARE(probe.log().mid(start), (QStringList{"hello", "<b>5</b>", "split line"}));

    // Many lines in one read: the view, at the end before, is at the end after.
    window->show();
    QScrollBar *bar = probe.ui().logTextEdit->verticalScrollBar();
    QByteArray burst;
    for (int i = 0; i < 300; ++i)
        burst += "line " + QByteArray::number(i) + "\n";
    fx.pty.writeRaw(burst);
    QTRY_COMPARE(probe.log().last(), QStringLiteral("line 299"));
    // The check needs a scrollable view, which the 300-line burst provides. The view that was at
    // the end before the burst is at the end after it.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Scrolled back, it stays where the operator left it.
    bar->setValue(5);
    fx.pty.writeRaw("one more\n");
    QTRY_COMPARE(probe.log().last(), QStringLiteral("one more"));
    QCOMPARE(bar->value(), 5);

    // A device that never ends its line: the tail is dropped with one warning.
    fx.pty.writeRaw(QByteArray(12000, 'x'));
    QTRY_COMPARE(probe.log().last(), QStringLiteral("❌ ⚠️ Буфер переполнен"));
}

void LinkTest::simulatorAnnouncementListed()
{
    PanelFixture fx;
    PseudoTerminal pty;
    QVERIFY(pty.open());
    // The announcement makes the pseudo-terminal's path appear in the port list, which is read
    // when the window is built. The log's second entry reports one port.
    const QString entry = PortAnnouncement::announce(fx.dir.filePath("announce"), pty.slavePath());
    QVERIFY(!entry.isEmpty());
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QCOMPARE(probe.ui().portsCombo->itemText(0), pty.slavePath());
    QCOMPARE(probe.log().at(1), QStringLiteral("Найдено портов: 1"));

    // Once the announcement is withdrawn, a refresh finds no ports and the combo shows its
    // placeholder.
    PortAnnouncement::withdraw(entry);
    probe.ui().refreshPortsButton->click();
    QCOMPARE(probe.ui().portsCombo->itemText(0), QStringLiteral("Нет доступных портов"));
}

void LinkTest::unpluggedDeviceClosesPortOnce()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.waitForPeer());
    // Closing the pseudo-terminal makes the open port fail. The panel closes it, and the loss is
    // logged only once even though the port keeps reporting errors.
    fx.pty.close();
    QTRY_VERIFY_WITH_TIMEOUT(!probe.port()->isOpen(), 20000);
    QVERIFY(fx.quiet(300)); // a second report of the loss would come now
    QCOMPARE(probe.log().filter(QStringLiteral("Связь с прибором потеряна")),
             QStringList{"❌ Связь с прибором потеряна"});
    // The layout stays: the operator recovers with Отключиться / Подключиться.
    QVERIFY(probe.ui().disconnectPortButton->isEnabled());
    // Reopening may give a new path, so it is announced again. The operator then disconnects,
    // refreshes, selects the path and connects, and the port opens on the new terminal.
    QVERIFY(fx.pty.open());
    QVERIFY(!PortAnnouncement::announce(fx.dir.filePath("announce"), fx.pty.slavePath()).isEmpty());
    probe.ui().disconnectPortButton->click();
    probe.ui().refreshPortsButton->click();
    probe.ui().portsCombo->setCurrentText(fx.pty.slavePath());
    probe.ui().connectPortButton->click();
    QVERIFY(probe.port()->isOpen());
}

void LinkTest::midnightWhileConnected_sendsTheNewDateOnceBehindTheSendLock()
{
    DeviceFixture fx;
    // The clock is held through a shared pointer, so the lambda reads the value changed later in
    // the test. It starts 100 ms before midnight.
    auto now = std::make_shared<QDateTime>(QDate(2026, 3, 14), QTime(23, 59, 59, 900));
    fx.journalClock = [now] {
        return *now;
    };
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QTRY_VERIFY(!fx.lines.isEmpty());
    QCOMPARE(fx.lines.first(), QStringLiteral("SETDATE=20260314"));
    QVERIFY(fx.settle());
    QVERIFY(fx.quiet(500)); // the clock stays on the same day: nothing more
    // After settle the recorded lines start empty, so any line here would be new. Staying on the
    // same day must send nothing.
    QCOMPARE(fx.lines, QStringList());

    // Midnight passes while an operator's command holds the send lock: neither is
    // lost, and the new date goes out silently.
    probe.ui().getSettingsButton->click();
    *now = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 0, 100));
    QVERIFY(fx.quiet(500));
    // GET holds the send lock when the day changes. SETDATE waits behind it rather than being
    // dropped, and it is written without a log entry.
    QCOMPARE(fx.lines, (QStringList{"GET", "SETDATE=20260315"}));
    QVERIFY(probe.log().filter(QStringLiteral("SETDATE")).isEmpty());
}

RUZIRO_TEST_MAIN(LinkTest)
#include "tst_link.moc"
