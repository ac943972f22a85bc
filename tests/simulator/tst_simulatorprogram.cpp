#include "common/portannouncement.h"
#include "common/testmain.h"
#include "slaveend.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

// The ruziro-rudi-sim program as a script or a person drives it: keys as lines on
// stdin, the port found through the announcement folder.
class TestSimulatorProgram : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void program_answersOnItsAnnouncedPortAndTakesOperatorKeys();
    void program_withdrawsItsPortWhenItEnds_data();
    void program_withdrawsItsPortWhenItEnds();
    void program_refusesBadOptions_data();
    void program_refusesBadOptions();

private:
    // Starts the simulator; returns its port path from the announcement folder.
    QString start(const QStringList &extraArguments = {});

    QProcess m_process;
};

QString TestSimulatorProgram::start(const QStringList &extraArguments)
{
    m_process.setProgram(QStringLiteral(RUZIRO_SIMULATOR_PATH));
    m_process.setArguments(
        QStringList{QStringLiteral("--fast"), QStringLiteral("--time-scale"), QStringLiteral("0.001")} +
        extraArguments);
    m_process.start();
    if (!m_process.waitForStarted())
        return QString();
    QString port;
    const bool announced = QTest::qWaitFor(
        [&] {
            const QStringList ports = PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder());
            port = ports.isEmpty() ? QString() : ports.first();
            return !port.isEmpty();
        },
        15000);
    return announced ? port : QString();
}

void TestSimulatorProgram::cleanup()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

void TestSimulatorProgram::program_answersOnItsAnnouncedPortAndTakesOperatorKeys()
{
    const QString port = start();
    QVERIFY(!port.isEmpty());

    SlaveEnd panel;
    QVERIFY(panel.open(port));
    // The board restarts when the port is opened, as boards with auto-reset do.
    QTRY_VERIFY_WITH_TIMEOUT(panel.received().startsWith("ESP-ROM:"), 15000);
    QVERIFY(panel.write("GET\n"));
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("✅ Настройки загружены")), 15000);
    QVERIFY(panel.lines().contains(QStringLiteral("📌 РЕЖИМ РАБОТЫ: LINK")));

    panel.forget();
    m_process.write("b\n");
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("🔘 Кнопка нажата!")), 15000);
    m_process.write("p\n");
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")), 15000);
    QVERIFY(panel.lines().contains(QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН")));

    // Unplugging hangs up the panel's end and withdraws the port; plugging in again
    // announces a port that answers.
    m_process.write("u\n");
    QTRY_VERIFY_WITH_TIMEOUT(panel.hungUp(), 15000);
    panel.close();
    QTRY_VERIFY_WITH_TIMEOUT(PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).isEmpty(),
                             15000);
    m_process.write("u\n");
    QString again;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(again = PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).value(0)).isEmpty(),
        15000);
    QVERIFY(panel.open(again));
    QVERIFY(panel.write("HELP\n"));
    QTRY_VERIFY_WITH_TIMEOUT(
        panel.hasLine(QStringLiteral("autonomous toggle — педаль или управление с компьютера")), 15000);

    // The end of stdin is not the end of the device: scripts start it with no input.
    // The end of input is readable before the first request is written, so by the
    // second answer the simulator has been through it and kept running.
    m_process.closeWriteChannel();
    panel.forget();
    QVERIFY(panel.write("GET\n"));
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("✅ Настройки загружены")), 15000);
    panel.forget();
    QVERIFY(panel.write("GETSTATS\n"));
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("Запусков: 1")), 15000);
    QCOMPARE(m_process.state(), QProcess::Running);

    // The transcript comes through another pipe, read on its own schedule: an answer
    // on the line says nothing about how much of it has been read yet.
    QString transcript;
    const auto transcriptHas = [&](const QString &text) {
        transcript += QString::fromUtf8(m_process.readAllStandardOutput());
        return transcript.contains(text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(transcriptHas(QStringLiteral("-> Запусков: 1")), 15000);
    QVERIFY(transcript.contains(QStringLiteral("Порт: ") + port));
    QVERIFY(transcript.contains(QStringLiteral("Порт: ") + again));
    QVERIFY(transcript.contains(QStringLiteral("<- GETSTATS")));
}

void TestSimulatorProgram::program_withdrawsItsPortWhenItEnds_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("signal");
    QTest::newRow("q") << QByteArray("q\n") << 0;
    QTest::newRow("SIGTERM") << QByteArray() << int(SIGTERM);
    QTest::newRow("SIGINT") << QByteArray() << int(SIGINT);
    QTest::newRow("SIGHUP") << QByteArray() << int(SIGHUP);
}

void TestSimulatorProgram::program_withdrawsItsPortWhenItEnds()
{
    QFETCH(QByteArray, key);
    QFETCH(int, signal);
    const QString port = start({QStringLiteral("--quiet")});
    QVERIFY(!port.isEmpty());

    if (!key.isEmpty())
        m_process.write(key);
    else
        ::kill(pid_t(m_process.processId()), signal);
    QVERIFY(m_process.waitForFinished(30000));
    QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process.exitCode(), 0);
    // Withdrawn, not merely skipped: the entry itself is gone.
    QVERIFY(QDir(PortAnnouncement::defaultFolder())
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
}

void TestSimulatorProgram::program_refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("zero time scale") << QStringList{"--time-scale", "0"};
    QTest::newRow("time scale not a number") << QStringList{"--time-scale", "fast"};
    QTest::newRow("empty code") << QStringList{"--code", ""};
    QTest::newRow("code with spaces around") << QStringList{"--code", " 12 "};
}

void TestSimulatorProgram::program_refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(RUZIRO_SIMULATOR_PATH), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardError().isEmpty());
    QVERIFY(PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).isEmpty());
}

RUZIRO_TEST_MAIN(TestSimulatorProgram)
#include "tst_simulatorprogram.moc"
