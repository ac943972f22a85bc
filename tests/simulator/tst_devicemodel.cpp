/*
 * Drives DeviceModel by text commands and checks the lines it emits the way the panel would read
 * them. Device runs a model a thousand times faster than real time and records every lineOut line.
 * PanelView replays the panel's parsing rules over a settings report. The tests cover the settings
 * report, timed runs and their end lines, stopping endless runs, counting and resetting
 * statistics, and access codes. They also check that the model's own texts carry no panel fragment
 * except the ones a row allows. Timing checks poll with QTRY_VERIFY and depend on the scaled
 * timers.
 */
#include "common/testmain.h"
#include "common/waits.h"
#include "panelfragments.h"
#include "simulator/devicemodel.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

// Runs go a thousand times faster than real time.
constexpr double fastTime = 0.001;

// A model plus the lines it has emitted, in order.
struct Device
{
    DeviceModel model;
    QStringList lines;

    Device()
    {
        model.setTimeScale(fastTime);
        // The lambda captures this and the model is its context object, so the connection ends
        // with the model, which lives and dies inside the Device.
        QObject::connect(&model, &DeviceModel::lineOut, &model, [this](const QString &l) { lines << l; });
    }

    void send(const QByteArray &command) { model.handleCommand(command); }
    // Sends each command in turn as UTF-8, as a setup sequence.
    void send(const QStringList &commands)
    {
        for (const QString &c : commands)
            send(c.toUtf8());
    }
    // The lines one command produces.
    QStringList reply(const QByteArray &command)
    {
        // Clearing first means only lines emitted while handleCommand runs are returned; lines
        // from timers that fire later are not.
        lines.clear();
        send(command);
        return lines;
    }
};

// Returns the group as an int, or -1 when the pattern does not match. For example, "SET WORK=800"
// with the work pattern gives 800. Callers use -1 to tell "absent" from a real 0.
int capture(const QString &line, const QString &pattern, int group = 1)
{
    const QRegularExpression re(pattern);
    const auto m = re.match(line);
    return m.hasMatch() ? m.captured(group).toInt() : -1;
}

// The settings the panel takes from a report, following its rules: every line is
// searched for every value, and the mode line brings the values gathered so far
// into the widgets.
struct PanelView
{
    // -1 means the value never appeared in the report. The shown* fields are what the widgets hold
    // after the last mode line.
    int dispenserWork = -1;
    int vacuumWork = -1;
    int pause = -1;
    int release = -1;
    int repeat = -1;
    int mode = -1;
    int shownWork = -1;
    int shownPause = -1;
    int shownRelease = -1;
    int shownRepeat = -1;
    int indication = -1;
    int sound = -1;
    int reminder = -1;
    QString masked;
    QString control;

    void apply(const QString &line)
    {
        // The control-mode line is handled alone and returns before any value search, so numbers
        // on it are never read.
        if (line.contains(QStringLiteral("📌 РЕЖИМ РАБОТЫ:"))) {
            if (line.contains(QStringLiteral("АВТОНОМНЫЙ")))
                control = QStringLiteral("АВТОНОМНЫЙ");
            else if (line.contains(QStringLiteral("LINK")))
                control = QStringLiteral("LINK");
            return;
        }
        const QString work = QStringLiteral("WORK\\s*[=:]\\s*(\\d+)");
        // Work is only taken from a line that names its mode, and only when positive.
        if (line.contains(QStringLiteral("ДОЗАТОР:")) && capture(line, work) > 0)
            dispenserWork = capture(line, work);
        if (line.contains(QStringLiteral("ВАКУУМАТОР:")) && capture(line, work) > 0)
            vacuumWork = capture(line, work);
        if (capture(line, QStringLiteral("PAUSE\\s*[=:]\\s*(\\d+)")) > 0)
            pause = capture(line, QStringLiteral("PAUSE\\s*[=:]\\s*(\\d+)"));
        if (capture(line, QStringLiteral("RESET\\s*[=:]\\s*(\\d+)")) > 0)
            release = capture(line, QStringLiteral("RESET\\s*[=:]\\s*(\\d+)"));
        // The endless word maps repeat to 0. Otherwise >= 0 lets an explicit REPEAT=0 through.
        if (line.contains(QStringLiteral("REPEAT"))) {
            if (line.contains(QStringLiteral("БЕСКОНЕЧ")))
                repeat = 0;
            else if (capture(line, QStringLiteral("REPEAT\\s*[=:]\\s*(\\d+)")) >= 0)
                repeat = capture(line, QStringLiteral("REPEAT\\s*[=:]\\s*(\\d+)"));
        }
        // The mode line copies the values gathered so far into the shown ones, so values that come
        // after it in the report are kept but never shown. In the vacuum row the shown work
        // becomes vacuumWork, 120, not the dispenser's 500.
        if (line.contains(QStringLiteral("РЕЖИМ:")) &&
            (line.contains(QStringLiteral("ДОЗАТОР")) || line.contains(QStringLiteral("ВАКУУМАТОР")))) {
            // A line naming both modes counts as dispenser.
            mode = line.contains(QStringLiteral("ДОЗАТОР")) ? 0 : 1;
            shownWork = mode == 0 ? dispenserWork : vacuumWork;
            shownPause = pause;
            shownRelease = release;
            shownRepeat = repeat;
        }
        // A light line with 0..3 returns early, so sound, reminder or id text on that same line is
        // not read.
        if (line.contains(QStringLiteral("LIGHT"))) {
            const int light = capture(line, QStringLiteral("LIGHT\\s*(\\d+)"));
            if (light >= 0 && light <= 3) {
                indication = light;
                return;
            }
        }
        if (line.contains(QStringLiteral("Звук: ВКЛ")) || line.contains(QStringLiteral("🔊")))
            sound = 1;
        // Checked after the "on" test, so a line carrying both ends with sound 0.
        if (line.contains(QStringLiteral("Звук: ВЫКЛ")) || line.contains(QStringLiteral("🔇")))
            sound = 0;
        if (line.contains(QStringLiteral("Напоминание:"))) {
            if (line.contains(QStringLiteral("ОТКЛ")))
                reminder = 0;
            else
                reminder = capture(line, QStringLiteral("Напоминание:\\s*(\\d+)"));
        }
        // Either label is read, and a later match replaces an earlier one.
        const QRegularExpression id(QStringLiteral("(?:Маска:|Маскированный номер:)\\s*(\\d+)"));
        if (const auto m = id.match(line); m.hasMatch())
            masked = m.captured(1);
    }
};

} // namespace

class TestDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void settingsReport_carriesWhatThePanelReads_data();
    void settingsReport_carriesWhatThePanelReads();
    void run_endsWithItsEndLineAndKeepsTheRunningLook_data();
    void run_endsWithItsEndLineAndKeepsTheRunningLook();
    void endlessRun_stopsOnStopOrPedal_data();
    void endlessRun_stopsOnStopOrPedal();
    void statisticsReport_countsStartsStopsCyclesAndTime();
    void accessCodes_acceptedOrRefused_data();
    void accessCodes_acceptedOrRefused();
    void ownTexts_carryNoFragmentThePanelActsOn_data();
    void ownTexts_carryNoFragmentThePanelActsOn();
};

void TestDeviceModel::settingsReport_carriesWhatThePanelReads_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QList<int>>("shown"); // work, pause, release, repeat as the panel shows them
    QTest::addColumn<QList<int>>("works"); // dispenser work, vacuum work
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("indication");
    QTest::addColumn<int>("sound");
    QTest::addColumn<int>("reminder");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("control");

    // The factory state: dispenser work 500, vacuum work 30, light 1, sound on, reminder 20,
    // number 123456, LINK control.
    QTest::newRow("defaults") << QStringList() << QList<int>{500, 1, 500, 3} << QList<int>{500, 30} << 0 << 1
                              << 1 << 20 << "123456"
                              << "LINK";
    // IDWRITE uses the default code 1234. Endless repeat and reminder off must both reach the
    // panel as 0.
    QTest::newRow("dispenser values changed")
        << QStringList{"SET WORK=800", "SET PAUSE=2",  "SET RESET=300",     "SET REPEAT=0",   "LIGHT 3",
                       "SOUND OFF",    "SOUND IDLE=0", "AUTONOMOUS TOGGLE", "IDWRITE=42,1234"}
        << QList<int>{800, 2, 300, 0} << QList<int>{800, 30} << 0 << 3 << 0 << 0 << "42"
        << "АВТОНОМНЫЙ";
    // In vacuum mode the panel must end up with the vacuum values, not the dispenser's.
    QTest::newRow("vacuum mode") << QStringList{"MODE 1", "SET WORK=120", "SET PAUSE=5", "SET REPEAT=2",
                                                "SOUND IDLE=45"}
                                 << QList<int>{120, 5, 500, 2} << QList<int>{500, 120} << 1 << 1 << 1 << 45
                                 << "123456"
                                 << "LINK";
    // Lower-case commands must be accepted just like upper-case ones.
    QTest::newRow("lower-case commands")
        << QStringList{"set work=900", "mode 0", "light 0", "sound off"} << QList<int>{900, 1, 500, 3}
        << QList<int>{900, 30} << 0 << 0 << 0 << 20 << "123456"
        << "LINK";
}

// Applies the setup, asks for GET and feeds every report line to PanelView in order. The report
// must open with the header and close with the loaded line, with something in between.
void TestDeviceModel::settingsReport_carriesWhatThePanelReads()
{
    QFETCH(QStringList, setup);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, works);
    Device device;
    device.send(setup);

    const QStringList report = device.reply("GET");
    QVERIFY(report.size() > 2);
    QCOMPARE(report.first(), QStringLiteral("--- НАСТРОЙКИ ---"));
    QCOMPARE(report.last(), QStringLiteral("✅ Настройки загружены"));

    PanelView view;
    for (const QString &line : report)
        view.apply(line);
    QCOMPARE((QList<int>{view.shownWork, view.shownPause, view.shownRelease, view.shownRepeat}), shown);
    QCOMPARE((QList<int>{view.dispenserWork, view.vacuumWork}), works);
    QTEST(view.mode, "mode");
    QTEST(view.indication, "indication");
    QTEST(view.sound, "sound");
    QTEST(view.reminder, "reminder");
    QTEST(view.masked, "masked");
    QTEST(view.control, "control");
}

// cycleMs is what one cycle adds to the work time; the estimate is cycles times cycleMs, rounded
// up to whole seconds.
void TestDeviceModel::run_endsWithItsEndLineAndKeepsTheRunningLook_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("pedal");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<qint64>("cycleMs");
    QTest::addColumn<QString>("endLine");

    const QString dispenserEnd = QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QTest::newRow("dispenser, three cycles")
        << QStringList{"SET REPEAT=3"} << false << 3 << qint64(2000) << dispenserEnd;
    QTest::newRow("dispenser, one cycle, no release, no pause")
        << QStringList{"SET REPEAT=1", "SET RESET=0", "SET PAUSE=0"} << false << 1 << qint64(500)
        << dispenserEnd;
    QTest::newRow("vacuum, two cycles") << QStringList{"MODE 1", "SET WORK=2", "SET REPEAT=2"} << false << 2
                                        << qint64(3500) << QStringLiteral("✅ ВАКУУМАТОР ЗАВЕРШЁН");
    QTest::newRow("pedal") << QStringList{"SET REPEAT=2"} << true << 2 << qint64(2000) << dispenserEnd;
}

void TestDeviceModel::run_endsWithItsEndLineAndKeepsTheRunningLook()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, pedal);
    QFETCH(int, cycles);
    QFETCH(qint64, cycleMs);
    QFETCH(QString, endLine);
    Device device;
    device.send(setup);
    // Drops the setup confirmations so only the run's lines remain.
    device.lines.clear();

    if (pedal)
        device.model.pressPedal();
    else
        device.send("START");
    // A run starts at once on START or pedal, before any timer fires.
    QVERIFY(device.model.isRunning());
    // QTRY_VERIFY polls while the event loop runs the model's timers. The fast time scale keeps
    // the run well inside its default 5 s limit.
    QTRY_VERIFY(!device.model.isRunning());
    const QStringList run = device.lines;
    QVERIFY(run.size() >= 2);

    // START is answered at once with the estimate, which falls inside the panel's
    // caption hold; a pedal run is announced instead.
    if (pedal) {
        QCOMPARE(run.first(), QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН"));
    } else {
        QVERIFY2(run.first().startsWith(QStringLiteral("⏳ ОЖИДАНИЕ:")), qPrintable(run.first()));
        // Three cycles of 2000 ms give ceil(6.0) = 6 seconds; two vacuum cycles of 3500 ms give 7.
        const qint64 seconds = qint64(std::ceil(double(cycles) * cycleMs / 1000.0));
        QCOMPARE(capture(run.first(), QStringLiteral("⏳ ОЖИДАНИЕ: (\\d+) СЕК")), int(seconds));
    }
    QCOMPARE(run.last(), endLine);

    // In between, every line keeps the panel's stop look and nothing else.
    for (qsizetype i = 1; i + 1 < run.size(); ++i) {
        const QString &line = run.at(i);
        QVERIFY2(line.contains(QStringLiteral("РАБОТА")) || line.contains(QStringLiteral("ПАУЗА")),
                 qPrintable(line));
        const QStringList extra = PanelFragments::unexpected(
            line, PanelFragments::actedOn(), {QStringLiteral("РАБОТА"), QStringLiteral("ПАУЗА")});
        QVERIFY2(extra.isEmpty(), qPrintable(line + QStringLiteral(" carries ") + extra.join(", ")));
    }

    // A run that ends by itself counts one start and no stop. Work time is cycles times cycleMs,
    // e.g. 2 × 3500 = 7000 ms.
    const DeviceModel::Statistics stats = device.model.statistics();
    QCOMPARE(stats.starts, 1u);
    QCOMPARE(stats.stops, 0u);
    QCOMPARE(stats.cycles, quint32(cycles));
    QCOMPARE(stats.workMs, quint64(cycles * cycleMs));
}

void TestDeviceModel::endlessRun_stopsOnStopOrPedal_data()
{
    QTest::addColumn<bool>("byPedal");
    QTest::newRow("STOP") << false;
    QTest::newRow("pedal") << true;
}

void TestDeviceModel::endlessRun_stopsOnStopOrPedal()
{
    QFETCH(bool, byPedal);
    Device device;
    device.send("SET REPEAT=0");
    device.send("START");
    // Waiting for at least three cycles makes sure the endless run is well under way before it is
    // stopped.
    QTRY_VERIFY(device.model.statistics().cycles >= 3);
    QVERIFY(device.model.isRunning());

    device.lines.clear();
    if (byPedal)
        device.model.pressPedal();
    else
        device.send("STOP");
    // Stopping takes effect at once, without waiting for a timer.
    QVERIFY(!device.model.isRunning());
    // The last word is an idle line, which turns the panel back to its start look
    // also when the stop came from the pedal; it is not an estimate line.
    QVERIFY(!device.lines.isEmpty());
    QVERIFY(device.lines.last().contains(QStringLiteral("ОЖИДАНИЕ")));
    QVERIFY(!device.lines.last().contains(QStringLiteral("⏳ ОЖИДАНИЕ:")));
    // Neither a finished nor a ready word may appear, since either would make the panel treat the
    // run as completed.
    for (const QString &line : std::as_const(device.lines)) {
        QVERIFY2(!line.contains(QStringLiteral("ЗАВЕРШЕН")) && !line.contains(QStringLiteral("ГОТОВ")),
                 qPrintable(line));
    }

    const quint32 cycles = device.model.statistics().cycles;
    const int said = device.lines.size();
    // Fifty run-times' worth of cycles at this time scale, by the model's own timers.
    QVERIFY(waitPastTimers(50));
    // No new lines and no new cycles after the wait prove the run's timers were really stopped.
    // The single stop is counted.
    QCOMPARE(device.lines.size(), said);
    QCOMPARE(device.model.statistics().cycles, cycles);
    QCOMPARE(device.model.statistics().stops, 1u);
}

void TestDeviceModel::statisticsReport_countsStartsStopsCyclesAndTime()
{
    Device device;
    // The date is set before the run, so the first start and the period start both take it.
    device.send(QStringList{"SETDATE=20240305", "SET REPEAT=2"});
    device.send("START");
    // The first run ends on its own after two cycles: two cycles and, at 2000 ms each, 4000 ms of
    // work, which the report shows as 4.
    QTRY_VERIFY(!device.model.isRunning());
    // Starts a second run, bringing starts to 2.
    device.model.pressPedal();
    device.model.pressPedal(); // stopped before its first cycle ends: no cycle, no time

    // Returns the groups of the first line containing head, joined with dots, so a date comes back
    // as "05.03.2024". Gives "<missing>" when no line has the head, and "" when the line is there
    // but the pattern fails.
    const auto value = [](const QStringList &lines, const QString &head, const QString &pattern) {
        for (const QString &line : lines) {
            if (line.contains(head))
                return QRegularExpression(pattern).match(line).capturedTexts().mid(1).join(QLatin1Char('.'));
        }
        return QStringLiteral("<missing>");
    };
    QStringList stats = device.reply("GETSTATS");
    QCOMPARE(
        value(stats, "📅 Дата первого запуска:", "Дата первого запуска:\\s*(\\d{2})\\.(\\d{2})\\.(\\d{4})"),
        QStringLiteral("05.03.2024"));
    QCOMPARE(value(stats, "📅 Начало статистики:", "Начало статистики:\\s*(\\d{2})\\.(\\d{2})\\.(\\d{4})"),
             QStringLiteral("05.03.2024"));
    QCOMPARE(value(stats, "Запусков:", "Запусков:\\s*(\\d+)"), QStringLiteral("2"));
    QCOMPARE(value(stats, "Остановок:", "Остановок:\\s*(\\d+)"), QStringLiteral("1"));
    QCOMPARE(value(stats, "Циклов:", "Циклов:\\s*(\\d+)"), QStringLiteral("2"));
    QCOMPARE(value(stats, "Время работы:", "Время работы:\\s*(\\d+)"), QStringLiteral("4"));

    // A reset starts a new period on the device's date and keeps the first start.
    device.send(QStringList{"SETDATE=20240401", "RESETSTATS=1234"});
    stats = device.reply("GETSTATS");
    QCOMPARE(
        value(stats, "📅 Дата первого запуска:", "Дата первого запуска:\\s*(\\d{2})\\.(\\d{2})\\.(\\d{4})"),
        QStringLiteral("05.03.2024"));
    QCOMPARE(value(stats, "📅 Начало статистики:", "Начало статистики:\\s*(\\d{2})\\.(\\d{2})\\.(\\d{4})"),
             QStringLiteral("01.04.2024"));
    // Each label's pattern is built from the label itself, and after the reset all four counters
    // must read 0.
    for (const QString head : {"Запусков:", "Остановок:", "Циклов:", "Время работы:"})
        QCOMPARE(value(stats, head, head + QStringLiteral("\\s*(\\d+)")), QStringLiteral("0"));
}

// code is set on the model before the command. The comma row expects everything after the first
// comma, "1,2", to be taken as the code.
void TestDeviceModel::accessCodes_acceptedOrRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("reset, default code") << "1234" << QByteArray("RESETSTATS=1234") << true;
    QTest::newRow("reset, wrong code") << "1234" << QByteArray("RESETSTATS=4321") << false;
    QTest::newRow("reset, empty code") << "1234" << QByteArray("RESETSTATS=") << false;
    QTest::newRow("reset, code plus a digit") << "1234" << QByteArray("RESETSTATS=12345") << false;
    QTest::newRow("reset, own code") << "0042" << QByteArray("RESETSTATS=0042") << true;
    QTest::newRow("reset, default refused after change") << "0042" << QByteArray("RESETSTATS=1234") << false;
    QTest::newRow("reset, letters are case-sensitive") << "Ab" << QByteArray("RESETSTATS=ab") << false;
    QTest::newRow("access, right") << "1234" << QByteArray("IDACCESS=1234") << true;
    QTest::newRow("access, wrong") << "1234" << QByteArray("IDACCESS=0000") << false;
    QTest::newRow("write id, right") << "1234" << QByteArray("IDWRITE=42,1234") << true;
    QTest::newRow("write id, wrong code") << "1234" << QByteArray("IDWRITE=42,4321") << false;
    QTest::newRow("write id, code with a comma") << "1,2" << QByteArray("IDWRITE=42,1,2") << true;
}

void TestDeviceModel::accessCodes_acceptedOrRefused()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, command);
    QFETCH(bool, accepted);
    Device device;
    // Two pedal presses start and stop a run, giving starts 1 and stops 1, so a reset shows and a
    // refusal can be seen to keep both.
    device.model.setAccessCode(code);
    device.model.pressPedal();
    device.model.pressPedal();
    const DeviceModel::Statistics before = device.model.statistics();
    QCOMPARE(before.starts, 1u);

    const QStringList reply = device.reply(command);
    QVERIFY(!reply.isEmpty());
    const bool resets = command.startsWith("RESETSTATS");
    const bool writesId = command.startsWith("IDWRITE");
    if (accepted) {
        QVERIFY2(reply.first().startsWith(QStringLiteral("✅")), qPrintable(reply.first()));
        if (resets)
            QVERIFY(reply.contains(QStringLiteral("✅ Статистика сброшена")));
        QCOMPARE(device.model.statistics().starts, resets ? 0u : 1u);
        // 123456 is the factory device number, so only an accepted IDWRITE may change it.
        QCOMPARE(device.model.deviceNumber(), writesId ? 42 : 123456);
    } else {
        // A refusal is exactly that one line, and neither statistics nor the device number change.
        QCOMPARE(reply, QStringList{QStringLiteral("❌ Неверный код доступа")});
        QCOMPARE(device.model.statistics().starts, 1u);
        QCOMPARE(device.model.statistics().stops, 1u);
        QCOMPARE(device.model.deviceNumber(), 123456);
    }
}

// Each row gives setup commands, the command or event to test, fragments its lines may carry, and
// whether it must be refused.
void TestDeviceModel::ownTexts_carryNoFragmentThePanelActsOn_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("command"); // "<boot>" and "<button>" stand for those events
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("refusal");

    const QStringList none;
    // Leaves the model in an endless run for the while-running rows.
    const QStringList endlessRun{"SET REPEAT=0", "START"};

    QTest::newRow("help") << none << QByteArray("HELP") << none << false;
    QTest::newRow("boot") << none << QByteArray("<boot>") << QStringList{"ESP-ROM:", "Saved PC:"} << false;
    QTest::newRow("button") << none << QByteArray("<button>") << QStringList{"🔘 Кнопка нажата!"} << false;

    // Refusals: one line, nothing changed, and the input is never echoed.
    QTest::newRow("unknown command") << none << QByteArray("FROBNICATE") << none << true;
    QTest::newRow("unknown, full of panel fragments")
        << none << QByteArray("ГОТОВ ЗАВЕРШЕН REPEAT=5 LIGHT 0 🔊 Циклов: 7 ОЖИДАНИЕ") << none << true;
    QTest::newRow("unknown setting") << none << QByteArray("SET SPEED=5") << none << true;
    QTest::newRow("mode without a number") << none << QByteArray("MODE") << none << true;
    QTest::newRow("letters for a number") << none << QByteArray("SET WORK=abc") << none << true;
    // 99999999999 does not fit in 32 bits.
    QTest::newRow("number beyond 32 bits") << none << QByteArray("SET WORK=99999999999") << none << true;
    QTest::newRow("zero work") << none << QByteArray("SET WORK=0") << none << true;
    QTest::newRow("negative pause") << none << QByteArray("SET PAUSE=-1") << none << true;
    QTest::newRow("signed repeat") << none << QByteArray("SET REPEAT=+5") << none << true;
    QTest::newRow("release too long") << none << QByteArray("SET RESET=5001") << none << true;
    QTest::newRow("vacuum work too long")
        << QStringList{"MODE 1"} << QByteArray("SET WORK=3600") << none << true;
    QTest::newRow("mode out of range") << none << QByteArray("MODE 7") << none << true;
    QTest::newRow("light out of range") << none << QByteArray("LIGHT 9") << none << true;
    QTest::newRow("reminder out of range") << none << QByteArray("SOUND IDLE=500") << none << true;
    QTest::newRow("unknown sound") << none << QByteArray("SOUND LOUD") << none << true;
    QTest::newRow("impossible date") << none << QByteArray("SETDATE=20240230") << none << true;
    QTest::newRow("short date") << none << QByteArray("SETDATE=2024") << none << true;
    QTest::newRow("wrong code") << none << QByteArray("RESETSTATS=0000") << none << true;
    QTest::newRow("id without code") << none << QByteArray("IDWRITE=42") << none << true;
    QTest::newRow("id out of range") << none << QByteArray("IDWRITE=1000000,1234") << none << true;
    // A valid command made too long by 300 trailing spaces.
    QTest::newRow("over-long line") << none << QByteArray("LIGHT 2").append(300, ' ') << none << true;
    QTest::newRow("invalid UTF-8") << none << QByteArray("SET WORK=5\xc3\x28") << none << true;
    // The length 5 keeps the NUL and the X after it.
    QTest::newRow("NUL inside") << none << QByteArray("GET\0X", 5) << none << true;
    QTest::newRow("start while running") << endlessRun << QByteArray("START") << none << true;
    QTest::newRow("mode while running") << endlessRun << QByteArray("MODE 1") << none << true;

    // Confirmations carry nothing that would move the panel.
    QTest::newRow("stop while idle") << none << QByteArray("STOP") << none << false;
    QTest::newRow("set work") << none << QByteArray("SET WORK=800") << none << false;
    QTest::newRow("set work, vacuum") << QStringList{"MODE 1"} << QByteArray("SET WORK=60") << none << false;
    QTest::newRow("set pause") << none << QByteArray("SET PAUSE=2") << none << false;
    QTest::newRow("set release") << none << QByteArray("SET RESET=300") << none << false;
    QTest::newRow("set repeat") << none << QByteArray("SET REPEAT=7") << none << false;
    QTest::newRow("set repeat endless") << none << QByteArray("SET REPEAT=0") << none << false;
    QTest::newRow("mode") << none << QByteArray("MODE 1") << none << false;
    QTest::newRow("light") << none << QByteArray("LIGHT 2") << none << false;
    QTest::newRow("sound on") << none << QByteArray("SOUND ON") << none << false;
    QTest::newRow("sound off") << none << QByteArray("SOUND OFF") << none << false;
    QTest::newRow("sound test") << none << QByteArray("SOUND TEST") << none << false;
    QTest::newRow("reminder") << none << QByteArray("SOUND IDLE=15") << none << false;
    QTest::newRow("reminder off") << none << QByteArray("SOUND IDLE=0") << none << false;
    QTest::newRow("date") << none << QByteArray("SETDATE=20240305") << none << false;
    QTest::newRow("save statistics") << none << QByteArray("SAVESTATS") << none << false;
    QTest::newRow("access") << none << QByteArray("IDACCESS=1234") << none << false;
    QTest::newRow("write id") << none << QByteArray("IDWRITE=42,1234")
                              << QStringList{"Маскированный номер:", "🆔 Маскированный номер:"} << false;
    QTest::newRow("autonomous on") << none << QByteArray("AUTONOMOUS TOGGLE")
                                   << QStringList{"✅ Автономный режим ВКЛЮЧЕН"} << false;
    QTest::newRow("autonomous off") << QStringList{"AUTONOMOUS TOGGLE"} << QByteArray("AUTONOMOUS TOGGLE")
                                    << QStringList{"✅ Режим LINK (управление с компьютера)"} << false;
    QTest::newRow("reset statistics")
        << none << QByteArray("RESETSTATS=1234") << QStringList{"✅ Статистика сброшена"} << false;
}

void TestDeviceModel::ownTexts_carryNoFragmentThePanelActsOn()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, command);
    QFETCH(QStringList, allowed);
    QFETCH(bool, refusal);
    Device device;
    device.send(setup);
    // The settings report and statistics before the command, so a refusal can be shown to change
    // nothing.
    const QStringList settingsBefore = device.reply("GET");
    const DeviceModel::Statistics statsBefore = device.model.statistics();
    const bool runningBefore = device.model.isRunning();

    device.lines.clear();
    if (command == "<boot>")
        device.model.boot();
    else if (command == "<button>")
        device.model.pressButton();
    else
        device.send(command);
    const QStringList reply = device.lines;

    QVERIFY(!reply.isEmpty());
    for (const QString &line : reply) {
        // Every line is checked against both fragment lists, less what the row allows.
        QStringList found = PanelFragments::unexpected(line, PanelFragments::actedOn(), allowed);
        found += PanelFragments::unexpected(line, PanelFragments::hiddenFromLog(), allowed);
        QVERIFY2(found.isEmpty(), qPrintable(line + QStringLiteral("  carries  ") + found.join(" | ")));
    }
    if (command == "<boot>")
        QVERIFY(reply.first().startsWith(QStringLiteral("ESP-ROM:")));

    // A refusal must be one line starting with the refusal mark and must leave settings, starts
    // and running state as they were. Cycles are not compared, since an endless run keeps counting
    // them.
    if (refusal) {
        QCOMPARE(reply.size(), 1);
        QVERIFY2(reply.first().startsWith(QStringLiteral("❌ ")), qPrintable(reply.first()));
        QCOMPARE(device.reply("GET"), settingsBefore);
        QCOMPARE(device.model.statistics().starts, statsBefore.starts);
        QCOMPARE(device.model.isRunning(), runningBefore);
    }
}

RUZIRO_TEST_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
