/*
 * Runs the simulator executable as a child process and checks it from outside, the way a script or
 * an operator would. The program's port is found through PortAnnouncement::defaultFolder and
 * talked to with SlaveEnd. Operator keys are written as lines to its stdin, and its printed
 * transcript is read from stdout. Simulator wraps one run with its port, identity and transcript,
 * for tests that need several runs or two at once. The test class keeps one QProcess, always
 * started with --fresh and stopped in cleanup after every test function. Covered are replugging,
 * ending by key or signal, bad options, the state file across restarts, damaged or shared state
 * files, and the hang key.
 */
#include "common/portannouncement.h"
#include "common/testmain.h"
#include "simulator/devicememoryfile.h"
#include "slaveend.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// One simulator program with its own state file, read as a person reads its
// terminal: the transcript grows as the program prints.
struct Simulator
{
    // The simulator process itself; the destructor kills it if it is still running.
    QProcess process;
    // Accumulated stdout text; says appends to it and never clears it, so later checks also match
    // earlier output.
    QString transcript;
    // The port path and identity of this run's announcement, filled in by start.
    QString port;
    PortAnnouncement::Identity identity;

    // Kills a run that is still going, so a failed check does not leave the program running after
    // the test.
    ~Simulator()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Starts it and waits for its announcement (one not among `others`).
    bool start(const QStringList &arguments, const QStringList &others = {})
    {
        // --fast and --time-scale 0.001 are given to every run, with the caller's arguments after
        // them.
        process.start(
            QStringLiteral(RUZIRO_SIMULATOR_PATH),
            QStringList{QStringLiteral("--fast"), QStringLiteral("--time-scale"), QStringLiteral("0.001")} +
                arguments);
        if (!process.waitForStarted())
            return false;
        // Polls the shared folder for up to 5 s and takes the first announcement whose port is not
        // in others, so a second run does not pick up the first run's port.
        return QTest::qWaitFor(
            [&] {
                for (const auto &a : PortAnnouncement::announcements(PortAnnouncement::defaultFolder())) {
                    if (!others.contains(a.port)) {
                        port = a.port;
                        identity = a.identity;
                        return true;
                    }
                }
                return false;
            },
            5000);
    }

    bool says(const QString &text)
    {
        return QTest::qWaitFor(
            [&] {
                // readAllStandardOutput returns only the bytes not yet read, so the transcript
                // grows across polls.
                transcript += QString::fromUtf8(process.readAllStandardOutput());
                return transcript.contains(text);
            },
            5000);
    }

    bool quit()
    {
        // q asks the program to end itself; success needs it to finish within 5 s with exit code
        // 0.
        process.write("q\n");
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }
};

} // namespace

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
    void program_keepsItsCountersAndIdentityAcrossARestart();
    void program_startsFromFactoryValuesWhenItsStateIsNotWhole_data();
    void program_startsFromFactoryValuesWhenItsStateIsNotWhole();
    void program_startsFreshWhenItsStateFileIsInUse();
    void program_freshWritesNoStateFile();
    void program_keepsItsIdentityAcrossReplugAndHangsOnH_data();
    void program_keepsItsIdentityAcrossReplugAndHangsOnH();

private:
    // Starts the simulator; returns its port path from the announcement folder.
    QString start(const QStringList &extraArguments = {});

    // Used by the tests that call start(); cleanup stops it after each test.
    QProcess m_process;
};

QString TestSimulatorProgram::start(const QStringList &extraArguments)
{
    // Every run here gets --fresh; program_freshWritesNoStateFile shows what that means for the
    // state file.
    m_process.setProgram(QStringLiteral(RUZIRO_SIMULATOR_PATH));
    m_process.setArguments(QStringList{QStringLiteral("--fresh"), QStringLiteral("--fast"),
                                       QStringLiteral("--time-scale"), QStringLiteral("0.001")} +
                           extraArguments);
    m_process.start();
    if (!m_process.waitForStarted())
        return QString();
    QString port;
    // Takes the first announced port and waits up to 15 s for one, so it relies on no other
    // simulator being announced in the shared default folder.
    const bool announced = QTest::qWaitFor(
        [&] {
            const QStringList ports = PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder());
            port = ports.isEmpty() ? QString() : ports.first();
            return !port.isEmpty();
        },
        15000);
    // An empty result means the program failed to start or never announced a port.
    return announced ? port : QString();
}

// Runs after each test function: it asks the process to end and kills it if it has not finished
// within 3 s, so the next start does not find an old announcement.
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

    // Clears what the panel has received so far, so the checks that follow look only at output
    // after the key.
    panel.forget();
    // b and p are operator keys typed on the program's stdin; their effect is seen on the panel's
    // port.
    m_process.write("b\n");
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("🔘 Кнопка нажата!")), 15000);
    m_process.write("p\n");
    QTRY_VERIFY_WITH_TIMEOUT(panel.hasLine(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")), 15000);
    QVERIFY(panel.lines().contains(QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН")));

    // Unplugging hangs up the panel's end and withdraws the port; plugging in again
    // announces a port that answers.
    m_process.write("u\n");
    // The first u unplugs: the panel's open end hangs up and the port leaves the folder.
    QTRY_VERIFY_WITH_TIMEOUT(panel.hungUp(), 15000);
    panel.close();
    QTRY_VERIFY_WITH_TIMEOUT(PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).isEmpty(),
                             15000);
    // The second u plugs the device back in; the new port path is kept in again for the transcript
    // check below.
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
    // The process is still running after its stdin has ended and two requests have been answered.
    QCOMPARE(m_process.state(), QProcess::Running);

    // The transcript comes through another pipe, read on its own schedule: an answer
    // on the line says nothing about how much of it has been read yet.
    QString transcript;
    const auto transcriptHas = [&](const QString &text) {
        transcript += QString::fromUtf8(m_process.readAllStandardOutput());
        return transcript.contains(text);
    };
    // Waits for the last expected transcript entry; the entries printed before it are then already
    // in transcript.
    QTRY_VERIFY_WITH_TIMEOUT(transcriptHas(QStringLiteral("-> Запусков: 1")), 15000);
    // Both ports, from before and after the replug, appear in the transcript.
    QVERIFY(transcript.contains(QStringLiteral("Порт: ") + port));
    QVERIFY(transcript.contains(QStringLiteral("Порт: ") + again));
    QVERIFY(transcript.contains(QStringLiteral("<- GETSTATS")));
}

void TestSimulatorProgram::program_withdrawsItsPortWhenItEnds_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("signal");
    // The key q and three signals must each end the program normally with exit code 0.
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
    // NormalExit with code 0 shows the signal was caught and the program ended itself instead of
    // being killed by it.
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
    // Each row must be rejected before any port is announced.
    QTest::newRow("zero time scale") << QStringList{"--time-scale", "0"};
    QTest::newRow("time scale not a number") << QStringList{"--time-scale", "fast"};
    QTest::newRow("empty code") << QStringList{"--code", ""};
    QTest::newRow("code with spaces around") << QStringList{"--code", " 12 "};
    QTest::newRow("empty state path") << QStringList{"--state", ""};
    // --fresh and --state are refused together.
    QTest::newRow("state and fresh") << QStringList{"--fresh", "--state", "x.json"};
}

void TestSimulatorProgram::program_refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(RUZIRO_SIMULATOR_PATH), arguments);
    QVERIFY(process.waitForFinished(30000));
    // Exit code 2 plus text on stderr marks an option error, and the empty folder shows the
    // program stopped before announcing.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardError().isEmpty());
    QVERIFY(PortAnnouncement::announcedPorts(PortAnnouncement::defaultFolder()).isEmpty());
}

void TestSimulatorProgram::program_keepsItsCountersAndIdentityAcrossARestart()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("device.json"));
    PortAnnouncement::Identity identity;
    {
        Simulator sim;
        QVERIFY(sim.start({QStringLiteral("--state"), state}));
        // A run with a state file announces a valid identity, and after the restart it must come
        // back unchanged.
        QVERIFY(sim.identity.isValid());
        identity = sim.identity;
        SlaveEnd panel;
        QVERIFY(panel.open(sim.port));
        // The PAUSE=0 set here must still be in the settings after the restart.
        QVERIFY(panel.write("SET PAUSE=0\n"));
        QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Пауза между циклами: 0 сек")));
        sim.process.write("p\n");
        QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")));
        // SAVESTATS stores the counters; the run after it happens later and so is missing from the
        // restarted totals.
        QVERIFY(panel.write("SAVESTATS\n"));
        QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Статистика сохранена")));
        // A run after the last SAVESTATS is lost with the power, as on the device.
        sim.process.write("p\n");
        // Two completion lines show the second run really finished before the quit.
        QTRY_COMPARE(panel.lines().count(QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ")), 2);
        QVERIFY(sim.quit());
    }
    Simulator again;
    QVERIFY(again.start({QStringLiteral("--state"), state}));
    QVERIFY(again.says(QStringLiteral("Состояние прибора: ") + state));
    QCOMPARE(again.identity, identity);
    SlaveEnd panel;
    QVERIFY(panel.open(again.port));
    QVERIFY(panel.write("GETSTATS\n"));
    QTRY_VERIFY(panel.hasLine(QStringLiteral("Время работы: 3 сек")));
    // Only the first run's cycles count: with REPEAT=3 that is 3, where the unsaved second run
    // would have made it 6.
    QVERIFY(panel.lines().contains(QStringLiteral("Циклов: 3")));
    QVERIFY(panel.lines().contains(QStringLiteral("Запусков: 1")));
    QVERIFY(panel.write("GET\n"));
    QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Настройки загружены")));
    // The settings survive too, with PAUSE=0 instead of the PAUSE=1 seen from a fresh DeviceModel.
    QVERIFY(panel.lines().contains(QStringLiteral("📌 ДОЗАТОР: WORK=500 PAUSE=0 RESET=500 REPEAT=3")));
}

void TestSimulatorProgram::program_startsFromFactoryValuesWhenItsStateIsNotWhole_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("note");
    // The note is the text the program prints about its state file; both damaged rows expect the
    // same note.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("нет — заводские значения");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("пуст — заводские значения");
    QTest::newRow("truncated") << QByteArray("{\"format\": 1, \"identity\": {\"vendorId\": 46")
                               << QStringLiteral("повреждён");
    // Bytes that are not in the state format at all.
    QTest::newRow("garbage") << QByteArray("\x7f\x45\x4c\x46 not a state") << QStringLiteral("повреждён");
}

void TestSimulatorProgram::program_startsFromFactoryValuesWhenItsStateIsNotWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("device.json"));
    // A null array means no file is created; the empty but non-null row creates a zero-length
    // file.
    if (!bytes.isNull()) {
        QFile f(state);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    {
        Simulator sim;
        QVERIFY(sim.start({QStringLiteral("--state"), state}));
        QVERIFY(sim.says(note));
        SlaveEnd panel;
        QVERIFY(panel.open(sim.port));
        QVERIFY(panel.write("GETSTATS\n"));
        // The counter reads 0 in every row: nothing usable was taken from the file.
        QTRY_VERIFY(panel.hasLine(QStringLiteral("Запусков: 0")));
        QVERIFY(sim.quit());
        // A damaged file is kept aside before it is replaced.
        if (note == QStringLiteral("повреждён")) {
            QFile aside(state + QStringLiteral(".bad"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            // The .bad copy holds exactly the original bytes.
            QCOMPARE(aside.readAll(), bytes);
        }
    }
    // The new device's state is written at once: its identity stays its own.
    Simulator again;
    // The same path again: a new run must start on the file the first run left behind.
    QVERIFY(again.start({QStringLiteral("--state"), state}));
    QVERIFY(again.says(QStringLiteral("Состояние прибора: ")));
}

void TestSimulatorProgram::program_startsFreshWhenItsStateFileIsInUse()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("device.json"));
    Simulator first;
    QVERIFY(first.start({QStringLiteral("--state"), state}));
    // Waiting for the port line makes sure the first run is up before the second one starts on the
    // same state file.
    QVERIFY(first.says(QStringLiteral("Порт: ")));
    Simulator second;
    // first.port is excluded so the second run's own announcement is picked.
    QVERIFY(second.start({QStringLiteral("--state"), state}, {first.port}));
    QVERIFY(second.says(QStringLiteral("занят другим симулятором")));
    // Another device, which writes nothing into the first one's memory.
    QVERIFY(!(second.identity == first.identity));
    SlaveEnd panel;
    QVERIFY(panel.open(second.port));
    QVERIFY(panel.write("SET WORK=777\n"));
    // A setting changed only in the second run; the checks at the end show it never reached the
    // file.
    QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Работа компрессора: 777 мс")));
    QVERIFY(second.quit());
    QVERIFY(first.quit());
    DeviceMemoryFile::Contents kept;
    // The file loads whole and keeps the first run's identity and the WORK value of 500, not the
    // 777 set through the second run.
    QCOMPARE(DeviceMemoryFile::load(state, &kept), DeviceMemoryFile::Outcome::Loaded);
    QCOMPARE(kept.identity, first.identity);
    QCOMPARE(kept.memory.settings[DeviceModel::Dispenser].work, 500);
}

void TestSimulatorProgram::program_freshWritesNoStateFile()
{
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--fresh")}));
    QVERIFY(sim.says(QStringLiteral("--fresh")));
    SlaveEnd panel;
    QVERIFY(panel.open(sim.port));
    // Both a setting change and SAVESTATS, yet no file may appear at DeviceMemoryFile::defaultPath
    // afterwards.
    QVERIFY(panel.write("SET WORK=777\nSAVESTATS\n"));
    QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Статистика сохранена")));
    QVERIFY(sim.quit());
    QVERIFY(!QFileInfo::exists(DeviceMemoryFile::defaultPath()));
}

void TestSimulatorProgram::program_keepsItsIdentityAcrossReplugAndHangsOnH_data()
{
    QTest::addColumn<QByteArray>("hang");
    // h and the letter on the same key of a Russian keyboard layout both toggle the hang.
    QTest::newRow("h") << QByteArray("h\n");
    QTest::newRow("Russian layout") << QByteArray("р\n");
}

void TestSimulatorProgram::program_keepsItsIdentityAcrossReplugAndHangsOnH()
{
    QFETCH(QByteArray, hang);
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--fresh")}));
    const PortAnnouncement::Identity identity = sim.identity;
    QVERIFY(identity.isValid());

    // Unplugging and plugging in: the announcement disappears, then returns with the same
    // identity.
    sim.process.write("u\n");
    QTRY_VERIFY(PortAnnouncement::announcements(PortAnnouncement::defaultFolder()).isEmpty());
    sim.process.write("u\n");
    QList<PortAnnouncement::Announced> back;
    QTRY_VERIFY(!(back = PortAnnouncement::announcements(PortAnnouncement::defaultFolder())).isEmpty());
    QCOMPARE(back.first().identity, identity);

    SlaveEnd panel;
    QVERIFY(panel.open(back.first().port));
    QTRY_VERIFY(panel.received().startsWith("ESP-ROM:"));
    sim.process.write(hang);
    // From here requests reach the program but get no answer, as the transcript line for the GET
    // shows.
    QVERIFY(sim.says(QStringLiteral("[прибор не отвечает")));
    panel.forget();
    QVERIFY(panel.write("GET\n"));
    QVERIFY(sim.says(QStringLiteral("<- GET   [не отвечает]")));
    // b while hung: the transcript notes the device button, but the panel must not receive the
    // button message later.
    sim.process.write("b\n");
    QVERIFY(sim.says(QStringLiteral("[кнопка прибора]")));
    // The hang key pressed a second time makes the device answer again.
    sim.process.write(hang);
    QVERIFY(sim.says(QStringLiteral("[прибор снова отвечает]")));
    QVERIFY(panel.write("GET\n"));
    QTRY_VERIFY(panel.hasLine(QStringLiteral("✅ Настройки загружены")));
    // The line keeps its order: whatever the hung device had said would be here first.
    QCOMPARE(panel.lines().count(QStringLiteral("✅ Настройки загружены")), 1);
    QVERIFY(!panel.lines().contains(QStringLiteral("🔘 Кнопка нажата!")));
}

RUZIRO_TEST_MAIN(TestSimulatorProgram)
#include "tst_simulatorprogram.moc"
