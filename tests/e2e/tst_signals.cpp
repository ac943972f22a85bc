// The panel program asked to stop by its session (SIGTERM at logout or shutdown,
// SIGINT from Ctrl+C, SIGHUP when its terminal goes) closes as «✖» closes it:
// the device is told to store its counters and the program ends with code 0. The
// real executable runs on a virtual X display beside the simulated device; the
// test clicks «Подключиться» as an operator would.
#include "app/desktopsetup.h"
#include "common/testmain.h"
#include "link/rememberedport.h"
#include "simulatorfixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <csignal>

class SignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stopRequest_closesAsTheCloseButtonDoes_data();
    void stopRequest_closesAsTheCloseButtonDoes();

private:
    QProcess xvfb;
    QString display;
    QPoint connectPoint; // the centre of «Подключиться» in the window
};

void SignalsTest::initTestCase()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty())
        QSKIP("Xvfb is not installed (scripts/setup.sh --display installs it)");
    // The server picks a free display and prints its number.
    xvfb.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QVERIFY2(xvfb.waitForStarted(10000), qPrintable(xvfb.errorString()));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += xvfb.readAllStandardOutput()).contains('\n'), 15000);
    display = QLatin1Char(':') + QString::fromLatin1(said.trimmed());

    // Where the button sits in the program's window: the same window, laid out with
    // the same application font.
    DesktopSetup::applyFont(*qApp);
    PanelFixture panel;
    auto window = panel.makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QPushButton *button = MainWindowProbe(*window).ui().connectPortButton;
    connectPoint = button->mapTo(window.get(), button->rect().center());
}

void SignalsTest::cleanupTestCase()
{
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(10000);
    }
}

void SignalsTest::stopRequest_closesAsTheCloseButtonDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void SignalsTest::stopRequest_closesAsTheCloseButtonDoes()
{
    QFETCH(int, signalNumber);
    SimulatorFixture device;
    QVERIFY(device.ok);
    device.announce(PortAnnouncement::defaultFolder());
    // The device answered on this port last time: the panel preselects it (beside
    // the machine's own serial ports).
    RememberedPort::store(PortIdentities::byName(
        PortIdentities::announcedPorts(PortAnnouncement::defaultFolder()), device.pty.slavePath()));

    // The program in a folder of its own: its profile file lives beside it.
    const QString program = device.dir.filePath(QStringLiteral("ruziro-rudi"));
    QVERIFY(QFile::copy(QStringLiteral(PANEL_PATH), program));
    QProcess panel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // In the sanitizer build: the system's D-Bus library leaks on the real display.
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("suppressions=") + QStringLiteral(XCB_LEAKS_PATH));
    panel.setProcessEnvironment(environment);
    panel.setWorkingDirectory(device.dir.path());
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.start(program, {});
    QVERIFY2(panel.waitForStarted(10000), qPrintable(panel.errorString()));
    const auto stopPanel = qScopeGuard([&panel] {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished(10000);
        }
    });

    // Click until the device hears the panel connect (the first click may come
    // before the window takes input).
    const auto click = [this] {
        QProcess clicker;
        QProcessEnvironment clickerEnvironment = QProcessEnvironment::systemEnvironment();
        clickerEnvironment.insert(QStringLiteral("DISPLAY"), display);
        clicker.setProcessEnvironment(clickerEnvironment);
        clicker.setProcessChannelMode(QProcess::ForwardedChannels);
        clicker.start(QStringLiteral(X11CLICK_PATH),
                      {QStringLiteral("ruziro-rudi"), QString::number(connectPoint.x()),
                       QString::number(connectPoint.y())});
        return clicker.waitForFinished(10000) && clicker.exitCode() == 0;
    };
    const auto connected = [&device] {
        return device.commands.contains(QStringLiteral("GET"));
    };
    for (int attempt = 0; attempt < 20 && !connected() && panel.state() == QProcess::Running; ++attempt) {
        if (click())
            static_cast<void>(QTest::qWaitFor(connected, 3000));
        else
            QTest::qWait(250); // the window is not shown yet
    }
    QVERIFY2(connected(), qPrintable(QStringLiteral("clicked at %1,%2; the device heard: %3")
                                         .arg(connectPoint.x())
                                         .arg(connectPoint.y())
                                         .arg(device.commands.join(QLatin1Char(' ')))));
    QCOMPARE(panel.state(), QProcess::Running);
    QVERIFY(!device.commands.contains(QStringLiteral("SAVESTATS")));

    QCOMPARE(::kill(pid_t(panel.processId()), signalNumber), 0);
    QTRY_COMPARE_WITH_TIMEOUT(panel.state(), QProcess::NotRunning, 15000);
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(device.commands.count(QStringLiteral("SAVESTATS")), 1, 5000);
    PortAnnouncement::withdraw(device.announcement);
}

RUZIRO_TEST_MAIN(SignalsTest)
#include "tst_signals.moc"
