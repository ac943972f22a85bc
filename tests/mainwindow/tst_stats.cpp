// The window's statistics: counter lines, the persisted record, the dialog it
// keeps, the reset request and the close sequence.
#include "common/devicefixture.h"
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "device/devicelink.h"
#include "device/runcontrol.h"
#include "dialogs/statisticsdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

// Each slot builds its own window from a fresh fixture, so the window's counters start over in
// every test. The persisted record is shared across tests, and init() clears it.
class StatsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void counterLines_data();
    void counterLines();
    void dateLines_data();
    void dateLines();
    void recordWrittenAndReadBack();
    void recordAfterAReadEqualsPerLineSaves();
    void damagedRecordDoesNotStopStartup();
    void resetConfirmation();
    void resetRequestSendsCode();
    void resetWithoutPortShowsCountersAgainAtOnce();
    void resetTellsTheDeviceANewDateFirst_data();
    void resetTellsTheDeviceANewDateFirst();
    void statsButtonKeepsOneDialog();
    void runsAddToCounters();
    void closeWhileConnectedSendsSaveStats();
    void closeWhileDisconnectedWritesRecord();
};

// Opens a new QSettings on the statistics record for every call, so the reader sees whatever the
// window has already written and synced.
static QVariant recorded(const QString &key)
{
    const QSettings r(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    return r.value(key);
}

// Takes every stored value as a string. This lets two records be compared key by key even when
// their stored types differ.
static QMap<QString, QString> wholeRecord()
{
    const QSettings r(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    QMap<QString, QString> out;
    for (const QString &key : r.allKeys())
        out.insert(key, r.value(key).toString());
    return out;
}

// QtTest runs init() before every test function and every data row. Clearing and syncing here
// keeps keys from an earlier test out of checks such as "lastResetDateTime is not written".
void StatsTest::init()
{
    QSettings r(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    r.clear();
    r.sync();
}

// Each row pairs one device line with the four counters expected after it. Counters the line does
// not name stay at 0 because each row uses a new window.
void StatsTest::counterLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("starts");
    QTest::addColumn<qint64>("stops");
    QTest::addColumn<qint64>("cycles");
    QTest::addColumn<qint64>("workMs");

    QTest::newRow("starts") << "🚀 Запусков: 12 раз" << 12LL << 0LL << 0LL << 0LL;
    QTest::newRow("stops") << "Остановок: 4" << 0LL << 4LL << 0LL << 0LL;
    QTest::newRow("cycles") << "Циклов: 900" << 0LL << 0LL << 900LL << 0LL;
    // Work time arrives in seconds and is held in milliseconds, so 3725 becomes 3725000.
    QTest::newRow("work seconds") << "Время работы: 3725" << 0LL << 0LL << 0LL << 3725000LL;
    // 5000000 s is 5000000000 ms, which is above 2147483647, so the count must stay 64-bit all the
    // way to the record.
    QTest::newRow("work beyond 32 bits") << "Время работы: 5000000" << 0LL << 0LL << 0LL << 5000000000LL;
    // Only the first counter fragment in a line is taken: "3" is read and the cycles fragment is
    // dropped. In the next row a fragment without digits still uses up the line, so the cycles
    // after it are not read either.
    QTest::newRow("first fragment wins") << "Запусков: 3 Циклов: 8" << 3LL << 0LL << 0LL << 0LL;
    QTest::newRow("no digits: consumed") << "Запусков: нет Циклов: 8" << 0LL << 0LL << 0LL << 0LL;
}

void StatsTest::counterLines()
{
    QFETCH(QString, line);
    QFETCH(qint64, starts);
    QFETCH(qint64, stops);
    QFETCH(qint64, cycles);
    QFETCH(qint64, workMs);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine(line);
    QCOMPARE(probe.startCount(), starts);
    QCOMPARE(probe.stopCount(), stops);
    QCOMPARE(probe.totalCycles(), cycles);
    QCOMPARE(probe.totalWorkTime(), workMs);
    // A counter line is also left visible in the log. The record check reads only totalWorkTime,
    // which every row predicts: 0 where work time is not named.
    QVERIFY(!probe.isHiddenFromLog(line));
    // Every changing line is saved at once.
    QCOMPARE(recorded("totalWorkTime").toLongLong(), workMs);
}

// Dates are read as dd.MM.yyyy. A row with an impossible date, or none, expects the seeded
// first-start date to stay and nothing to be logged.
void StatsTest::dateLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDate>("firstStart");
    QTest::addColumn<QDate>("periodStart");
    QTest::addColumn<QString>("logged");

    QTest::newRow("first start") << "📅 Дата первого запуска: 05.03.2024" << QDate(2024, 3, 5) << QDate()
                                 << "📅 Дата первого запуска загружена: 05.03.2024";
    QTest::newRow("period") << "📅 Начало статистики: 01.12.2026" << QDate() << QDate(2026, 12, 1)
                            << "📅 Начало статистики загружена: 01.12.2026";
    QTest::newRow("impossible date ignored")
        << "📅 Дата первого запуска: 31.02.2024" << QDate(2020, 1, 1) << QDate() << "";
    QTest::newRow("no date") << "📅 Начало статистики: скоро" << QDate(2020, 1, 1) << QDate() << "";
}

void StatsTest::dateLines()
{
    QFETCH(QString, line);
    QFETCH(QDate, firstStart);
    QFETCH(QDate, periodStart);
    QFETCH(QString, logged);

    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // Seeds a known first-start date so the rows that must not touch it can compare against
    // 2020-01-01.
    probe.firstStartDateTime() = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    const int start = probe.log().size();
    probe.interpretLine(line);
    // The "period" row gives no first-start date, so this check is skipped for it.
    if (firstStart.isValid())
        QCOMPARE(probe.firstStartDateTime(), QDateTime(firstStart, QTime(0, 0)));
    // Rows that set no period start expect an invalid date, so a new window holds none.
    QCOMPARE(probe.periodStartDateTime().date(), periodStart);
    // Only the entries logged after this line are compared. An empty expectation means the line
    // added nothing to the log.
    QCOMPARE(probe.log().mid(start), logged.isEmpty() ? QStringList() : QStringList{logged});
}

void StatsTest::recordWrittenAndReadBack()
{
    PanelFixture fx;
    {
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        probe.interpretLine("📅 Дата первого запуска: 05.03.2024");
        probe.interpretLine("Циклов: 77");
    }
    QCOMPARE(recorded("totalCycles").toLongLong(), 77LL);
    QCOMPARE(recorded("firstStartDateTime").toString(), QStringLiteral("2024-03-05T00:00:00"));
    // The record holds no reset date because none was set, so no key for it is written.
    QVERIFY(!recorded("lastResetDateTime").isValid()); // unset dates are not written

    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QCOMPARE(probe.firstStartDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // A new window loads the first-start date from the record but starts its counters at zero.
    QCOMPARE(probe.totalCycles(), 0); // counters come from the device, not the record
}

// A statistics report comes in one read; its saves reach the record together after
// the read, leaving exactly what a save per line leaves.
void StatsTest::recordAfterAReadEqualsPerLineSaves()
{
    // The same sequence is fed twice, once line by line and once as one device read. It mixes
    // repeated, invalid and run-end lines, which change the counters without saving.
    const QStringList lines{
        "📅 Дата первого запуска: 05.03.2024",
        "Запусков: 12",
        "Циклов: 900",
        "Циклов: 900",                        // unchanged, saved again
        "📅 Дата первого запуска: 31.02.2024", // impossible: the held date stays
        "✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ",              // a run's end counts without a save
        "Время работы: 3725",
        "📅 Начало статистики: 01.12.2026",
        "Остановок: 4",
        "✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ", // after the last save: not in the record
    };
    // Both passes must start from an identical record. The unparseable reset date shows that
    // neither path writes over a key it could not read.
    const auto seedRecord = [] {
        QSettings r(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
        r.clear();
        r.setValue("lastResetDateTime", "not a date"); // read as unset, so never written over
        r.sync();
    };

    // Each line handled on its own: every save written at once.
    seedRecord();
    QMap<QString, QString> perLine;
    {
        PanelFixture fx;
        auto window = fx.makeWindow();
        MainWindowProbe probe(*window);
        // Repeat 3 makes each run end add 3 cycles: 900, then 903 after the first run end, then
        // 906 after the second. Only the saves in between reach the record, so it ends at 903.
        probe.runNormalRepeat() = 3;
        probe.runNormalWork() = 500;
        for (const QString &line : lines)
            probe.interpretLine(line);
        QCOMPARE(probe.totalCycles(), 906);
        perLine = wholeRecord();
    }
    QCOMPARE(perLine.value("totalCycles"), QStringLiteral("903"));
    QCOMPARE(perLine.value("lastResetDateTime"), QStringLiteral("not a date"));

    // The same lines in one read from the device.
    seedRecord();
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    // Waits for the connection traffic to finish before the lines are written, so the counting
    // starts from a quiet link.
    QVERIFY(fx.settle());
    probe.runNormalRepeat() = 3;
    probe.runNormalWork() = 500;
    // Joined with CRLF and written in one call so that all lines arrive in a single read.
    QVERIFY(fx.pty.writeRaw((lines.join("\r\n") + "\r\n").toUtf8()));
    // 906 appears only once the final run-end line is handled, which marks the whole chunk as
    // processed. The wait is allowed up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(probe.totalCycles(), 906, 10000);
    const QMap<QString, QString> perRead = wholeRecord();
    // Equal key lists first, so a key missing from one record cannot pass unnoticed in the value
    // loop.
    QCOMPARE(perRead.keys(), perLine.keys());
    for (const QString &key : perLine.keys())
        QCOMPARE(perRead.value(key), perLine.value(key));
}

// The inner scope destroys QSettings, which writes both unparseable dates before the window
// starts. Startup must then hold both dates as invalid rather than fail.
void StatsTest::damagedRecordDoesNotStopStartup()
{
    {
        QSettings r(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
        r.setValue("firstStartDateTime", "not a date");
        r.setValue("lastResetDateTime", "2024-13-45T99:00:00");
    }
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    QVERIFY(!probe.firstStartDateTime().isValid());
    QVERIFY(!probe.lastResetDateTime().isValid());
}

// A confirmation line resets both counters and sets both dates to today. It updates the already
// open dialog in place and saves the zeroed record.
void StatsTest::resetConfirmation()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine("Циклов: 50");
    probe.interpretLine("Запусков: 5");
    probe.ui().statsButton->click();
    auto *dialog = probe.statisticsDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel *>("cyclesLabel")->text(), QStringLiteral("50"));

    const int start = probe.log().size();
    probe.interpretLine("✅ Статистика сброшена");
    QCOMPARE(probe.log().mid(start), QStringList{"🧹 Статистика сброшена"});
    QCOMPARE(probe.totalCycles(), 0);
    QCOMPARE(probe.startCount(), 0);
    QCOMPARE(probe.firstStartDateTime().date(), QDate::currentDate());
    QCOMPARE(probe.lastResetDateTime().date(), QDate::currentDate());
    QCOMPARE(dialog->findChild<QLabel *>("cyclesLabel")->text(), QStringLiteral("0"));
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    QCOMPARE(dialog->findChild<QLabel *>("firstStartLabel")->text(), today);
    QCOMPARE(dialog->findChild<QLabel *>("periodStartLabel")->text(), today);
    QCOMPARE(recorded("totalCycles").toLongLong(), 0LL);
}

// The prompt answer, leading spaces included, is appended to the command as given. The log shows
// only that a code was sent, never the command carrying it.
void StatsTest::resetRequestSendsCode()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.ui().statsButton->click();
    fx.prompts->answer(QStringLiteral(" 12 34"));
    // Calls the dialog's slot by name, skipping the button.
    QMetaObject::invokeMethod(probe.statisticsDialog(), "onResetClicked");
    QTRY_COMPARE(fx.lines, QStringList{"RESETSTATS= 12 34"});
    QCOMPARE(probe.log().last(), QStringLiteral("🔑 Код доступа отправлен"));
    QVERIFY(probe.log().filter("RESETSTATS").isEmpty());
}

// With no port the reset still logs that the code was sent. It then reports no confirmation at
// once, without waiting, and keeps the old counters on show.
void StatsTest::resetWithoutPortShowsCountersAgainAtOnce()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.interpretLine("Циклов: 50");
    probe.interpretLine("Запусков: 5");
    probe.ui().statsButton->click();
    auto *dialog = probe.statisticsDialog();
    QVERIFY(dialog);
    auto *button = dialog->findChild<QPushButton *>("resetButton");
    auto *note = dialog->findChild<QLabel *>("resetPendingLabel");

    const int start = probe.log().size();
    fx.prompts->answer(QStringLiteral("1234"));
    button->click();
    QCOMPARE(probe.log().mid(start),
             (QStringList{"❌ Нет соединения с прибором", "🔑 Код доступа отправлен",
                          "⚠️ Прибор не подтвердил сброс статистики"}));
    QCOMPARE(dialog->findChild<QLabel *>("cyclesLabel")->text(), QStringLiteral("50"));
    QCOMPARE(dialog->findChild<QLabel *>("startCountLabel")->text(), QStringLiteral("5"));
    // The button is enabled again and the pending note is visible, so the user can retry.
    QVERIFY(button->isEnabled());
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(),
             QStringLiteral("⚠️ Прибор не подтвердил сброс статистики"));

    // A confirmation that comes after all is taken as always.
    probe.interpretLine("✅ Статистика сброшена");
    QVERIFY(note->isHidden());
    QCOMPARE(dialog->findChild<QLabel *>("cyclesLabel")->text(), QStringLiteral("0"));
    QCOMPARE(probe.totalCycles(), 0);
    QCOMPARE(probe.log().filter("не подтвердил").size(), 1);
}

void StatsTest::resetTellsTheDeviceANewDateFirst_data()
{
    // The rows cross a change of day with a command sent just before. The new date goes out in
    // yyyyMMdd form before the reset, and a preceding GET stays first.
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<bool>("commandJustBefore"); // its send lock still holds
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("same day") << false << false << QStringList{"RESETSTATS=1234"};
    QTest::newRow("next day") << true << false << QStringList{"SETDATE=20260315", "RESETSTATS=1234"};
    QTest::newRow("same day, behind a command") << false << true << QStringList{"GET", "RESETSTATS=1234"};
    QTest::newRow("next day, behind a command")
        << true << true << QStringList{"GET", "SETDATE=20260315", "RESETSTATS=1234"};
}

// The device stores the day of a reset as the start of its new period, so it holds
// today's date before the reset goes out; and the reset is not lost to a send lock.
void StatsTest::resetTellsTheDeviceANewDateFirst()
{
    QFETCH(bool, nextDay);
    QFETCH(bool, commandJustBefore);
    QFETCH(QStringList, sent);
    DeviceFixture fx;
    // The clock and the test share one QDateTime, so setting *now moves the window's time without
    // rebuilding the fixture.
    auto now = std::make_shared<QDateTime>(QDate(2026, 3, 14), QTime(10, 0));
    fx.journalClock = [now] {
        return *now;
    };
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.ui().statsButton->click();
    // The day changes after the dialog has opened. The date must therefore be checked when the
    // reset is sent, not when the dialog is shown.
    if (nextDay)
        *now = QDateTime(QDate(2026, 3, 15), QTime(9, 0));

    if (commandJustBefore)
        probe.ui().getSettingsButton->click();
    fx.prompts->answer(QStringLiteral("1234"));
    QMetaObject::invokeMethod(probe.statisticsDialog(), "onResetClicked");
    // Two send-lock periods cover a wait behind GET and another behind SETDATE before the reset
    // can go out.
    QVERIFY(fx.quiet(2 * DeviceLink::SendLockMs)); // behind a command and the new date
    QCOMPARE(fx.lines, sent);
    // The confirmation is awaited from the reset on, and its lapse said once.
    const QString notConfirmed =
        QStringLiteral("⚠️ Прибор не подтвердил сброс статистики");
    QVERIFY(!probe.log().contains(notConfirmed));
    // Within 3000 ms the wait for a confirmation lapses and the lapse is logged. The extra 300 ms
    // then show that nothing is resent and no message repeats.
    QVERIFY(fx.quiet(3000));
    QVERIFY(probe.log().contains(notConfirmed));
    QVERIFY(fx.quiet(300));
    QCOMPARE(fx.lines, sent);
    QCOMPARE(probe.log().count(QStringLiteral("🔑 Код доступа отправлен")), 1);
    QCOMPARE(probe.log().count(notConfirmed), 1);
}

// The button reuses one non-modal dialog. Even while hidden it keeps getting counter updates, so
// reopening shows 9 stops.
void StatsTest::statsButtonKeepsOneDialog()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    probe.ui().statsButton->click();
    auto *first = probe.statisticsDialog();
    QVERIFY(first && first->isVisible());
    QVERIFY(!first->isModal());
    first->hide();
    probe.interpretLine("Остановок: 9");
    probe.ui().statsButton->click();
    QCOMPARE(probe.statisticsDialog(), first);
    QCOMPARE(window->findChildren<StatisticsDialog *>().size(), 1);
    QCOMPARE(first->findChild<QLabel *>("stopCountLabel")->text(), QStringLiteral("9"));
}

void StatsTest::runsAddToCounters()
{
    DeviceFixture fx;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.interpretLine("Запусков: 10");
    probe.interpretLine("Остановок: 2");
    // Work 500 and repeat 2. As asserted below, the run end adds 2 cycles and 2500 ms of work per
    // cycle.
    probe.ui().workSpinBox->setValue(500);
    probe.ui().repeatSpinBox->setValue(2);
    probe.ui().startStopButton->click();
    QVERIFY(fx.quiet(2 * RunControl::ChainStepMs));
    // Starting a run sends three lines and raises the start count from 10 to 11 at once, without
    // waiting for the device.
    QCOMPARE(fx.lines.size(), 3);
    QCOMPARE(probe.startCount(), 11);
    probe.interpretLine("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ");
    QCOMPARE(probe.totalCycles(), 2);
    QCOMPARE(probe.totalWorkTime(), 2 * 2500);
    // The click lock must open before another click is accepted. The "РАБОТА" line then makes the
    // next click a stop, which raises stops from 2 to 3.
    QVERIFY(fx.quiet(RunControl::ClickLockMs)); // the click lock opens
    QVERIFY(!probe.startStopBusy());
    probe.interpretLine("РАБОТА");
    probe.ui().startStopButton->click();
    QCOMPARE(probe.stopCount(), 3);
}

void StatsTest::closeWhileConnectedSendsSaveStats()
{
    // The virtual clock counts blocked time instead of sleeping, so the close waits can be
    // measured exactly.
    VirtualClock clock;
    DeviceFixture fx;
    fx.timeSource = &clock;
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle());
    probe.interpretLine("Циклов: 31");
    // Right behind another command: the rest of its send lock is waited out, and the
    // device gets half a second to store its counters before the port closes.
    clock.advance(50);
    probe.ui().getSettingsButton->click();
    clock.advance(50);
    const qint64 blockedBefore = clock.blockedMs();
    window.reset();
    // 150 is what remains of GET's send lock 50 ms after it was sent. 500 is the pause after
    // SAVESTATS before the port closes.
    QCOMPARE(clock.blockedMs() - blockedBefore, qint64(150 + 500));
    QTRY_COMPARE(fx.lines, (QStringList{"GET", "SAVESTATS"}));
    // Closing also writes the record, with the 31 cycles from the line above.
    QCOMPARE(recorded("totalCycles").toLongLong(), 31LL);
}

void StatsTest::closeWhileDisconnectedWritesRecord()
{
    PanelFixture fx;
    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    // Set through the probe, with no line and so no save. The record gets 5 only from the write on
    // close.
    probe.totalCycles() = 5;
    window.reset();
    QCOMPARE(recorded("totalCycles").toLongLong(), 5LL);
}

RUZIRO_TEST_MAIN(StatsTest)
#include "tst_stats.moc"
