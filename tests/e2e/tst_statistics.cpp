// The device's statistics through the panel: a reset asked for in the statistics
// dialog with the right and with a wrong access code, a reset on a day after the
// connect, the record kept across a restart, and the save request sent when the
// window closes.
#include "common/testmain.h"
#include "dialogs/statisticsdialog.h"
#include "simulatorfixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>

class StatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void resetWithRightCodeKeptAcrossRestart();
    void resetWithWrongCodeKeepsCounters();
    void resetOnTheDayAfterTheConnect_startsThePeriodToday();
    void closeRightAfterCommandStillSaves();
};

namespace {

QString labelText(StatisticsDialog *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

// Start, stop and cycle counts and work time as the dialog shows them.
QStringList counters(StatisticsDialog *dialog)
{
    return {labelText(dialog, "startCountLabel"), labelText(dialog, "stopCountLabel"),
            labelText(dialog, "cyclesLabel"), labelText(dialog, "workTimeLabel")};
}

QPushButton *resetButton(StatisticsDialog *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("resetButton"));
}

// The note that the panel waits for the device's word on a reset.
bool waitingShown(StatisticsDialog *dialog)
{
    auto *note = dialog->findChild<QLabel *>(QStringLiteral("resetPendingLabel"));
    return note && !note->isHidden() && !resetButton(dialog)->isEnabled();
}

const QString NotConfirmed =
    QStringLiteral("⚠️ Прибор не подтвердил сброс статистики");

} // namespace

void StatisticsTest::init()
{
    QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    record.clear();
    record.sync();
}

void StatisticsTest::resetWithRightCodeKeptAcrossRestart()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    QVERIFY(fx.runDeviceAlone());
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    QCOMPARE(probe.totalCycles(), 3);

    probe.ui().statsButton->click();
    StatisticsDialog *dialog = probe.statisticsDialog();
    QVERIFY(dialog && resetButton(dialog));
    QCOMPARE(counters(dialog), (QStringList{"1", "0", "3", "6 сек"}));
    const int start = probe.log().size();

    fx.prompts->answer(QStringLiteral("1234"));
    resetButton(dialog)->click();
    QVERIFY(waitingShown(dialog));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe.log().contains(QStringLiteral("🧹 Статистика сброшена")), 20000);
    QVERIFY(!waitingShown(dialog));
    QVERIFY(resetButton(dialog)->isEnabled());
    QCOMPARE(fx.commands, QStringList{"RESETSTATS=1234"});
    QCOMPARE(probe.log().mid(start), (QStringList{"🔑 Код доступа отправлен", "✅ Статистика сброшена",
                                                  "🧹 Статистика сброшена"}));
    QCOMPARE(fx.model.statistics().cycles, 0u);

    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(counters(dialog), (QStringList{"0", "0", "0", "0 сек"}));
    QCOMPARE(labelText(dialog, "firstStartLabel"), today);
    QCOMPARE(labelText(dialog, "periodStartLabel"), today);
    QCOMPARE(probe.totalCycles(), 0);
    QCOMPARE(probe.totalWorkTime(), 0);
    QCOMPARE(probe.startCount(), 0);
    QCOMPARE(probe.stopCount(), 0);
    const QString firstStart = probe.firstStartDateTime().toString(Qt::ISODate);
    const QString lastReset = probe.lastResetDateTime().toString(Qt::ISODate);
    QCOMPARE(probe.lastResetDateTime().date(), QDate::currentDate());
    // The confirmation ended the wait: past its deadline nothing changes.
    QVERIFY(waitPastTimers(3000));
    QVERIFY(!probe.log().contains(NotConfirmed));
    QCOMPARE(counters(dialog), (QStringList{"0", "0", "0", "0 сек"}));

    // Closing while connected asks the device to store its counters.
    QTRY_VERIFY(!probe.sendLocked());
    fx.commands.clear();
    window.reset();
    QTRY_COMPARE(fx.commands, QStringList{"SAVESTATS"});
    QVERIFY(fx.said.contains(QStringLiteral("✅ Статистика сохранена")));

    auto restarted = fx.makeWindow();
    MainWindowProbe again(*restarted);
    QCOMPARE(again.firstStartDateTime().toString(Qt::ISODate), firstStart);
    QCOMPARE(again.lastResetDateTime().toString(Qt::ISODate), lastReset);
}

void StatisticsTest::resetWithWrongCodeKeepsCounters()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    QVERIFY(fx.runDeviceAlone());
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    const DeviceModel::Statistics device = fx.model.statistics();
    const QDateTime firstStart = probe.firstStartDateTime();
    QVERIFY(firstStart.isValid());

    probe.ui().statsButton->click();
    StatisticsDialog *dialog = probe.statisticsDialog();
    QVERIFY(dialog && resetButton(dialog));
    const QStringList shown = counters(dialog);
    QCOMPARE(shown, (QStringList{"1", "0", "3", "6 сек"}));

    auto *note = dialog->findChild<QLabel *>(QStringLiteral("resetPendingLabel"));
    auto *cycles = dialog->findChild<QLabel *>(QStringLiteral("cyclesLabel"));
    const QPoint gridPlace = cycles->mapTo(dialog, QPoint(0, 0));

    fx.prompts->answer(QStringLiteral("0000"));
    QElapsedTimer clock;
    clock.start();
    resetButton(dialog)->click();
    // The dialog shows zeros as soon as the request leaves, and that it waits.
    QCOMPARE(counters(dialog), (QStringList{"0", "0", "0", "0 сек"}));
    QVERIFY(waitingShown(dialog));
    QTRY_VERIFY_WITH_TIMEOUT(probe.log().contains(QStringLiteral("❌ Неверный код доступа")), 20000);
    QCOMPARE(fx.commands, QStringList{"RESETSTATS=0000"});

    // No confirmation within 3 s: the counters come back, once said in the log.
    QTRY_VERIFY_WITH_TIMEOUT(!waitingShown(dialog), 30000);
    QVERIFY(clock.elapsed() >= 3000);
    QCOMPARE(counters(dialog), shown);
    QVERIFY(resetButton(dialog)->isEnabled());
    QCOMPARE(probe.log().count(NotConfirmed), 1);
    // The dialog says it too, where the operator looks, and nothing in it moved.
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), NotConfirmed);
    QCOMPARE(cycles->mapTo(dialog, QPoint(0, 0)), gridPlace);
    // The panel keeps its counters.
    QCOMPARE(probe.startCount(), qint64(device.starts));
    QCOMPARE(probe.totalCycles(), qint64(device.cycles));
    QCOMPARE(probe.totalWorkTime(), qint64(device.workMs));
    QCOMPARE(probe.firstStartDateTime(), firstStart);
    QVERIFY(!probe.lastResetDateTime().isValid());
    QVERIFY(probe.log().filter(QStringLiteral("Статистика сброшена")).isEmpty());
    QCOMPARE(fx.model.statistics().cycles, device.cycles);

    probe.ui().statsButton->click();
    QCOMPARE(probe.statisticsDialog(), dialog);
    QCOMPARE(counters(dialog), shown);
    QVERIFY(!note->isHidden()); // still open: still said

    // Closed and opened again: the refusal is no longer news.
    dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    probe.ui().statsButton->click();
    QVERIFY(note->isHidden());
}

void StatisticsTest::resetOnTheDayAfterTheConnect_startsThePeriodToday()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    QVERIFY(fx.runDeviceAlone());
    auto now = std::make_shared<QDateTime>(QDate(2026, 3, 14), QTime(22, 0));
    fx.journalClock = [now] {
        return *now;
    };
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));
    QCOMPARE(fx.model.date(), QDate(2026, 3, 14));

    *now = QDateTime(QDate(2026, 3, 15), QTime(8, 0));
    probe.ui().statsButton->click();
    StatisticsDialog *dialog = probe.statisticsDialog();
    fx.prompts->answer(QStringLiteral("1234"));
    resetButton(dialog)->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        probe.log().contains(QStringLiteral("🧹 Статистика сброшена")), 20000);
    QCOMPARE(fx.commands, (QStringList{"SETDATE=20260315", "RESETSTATS=1234"}));
    QCOMPARE(fx.model.statistics().periodStart, QDate(2026, 3, 15));
    QCOMPARE(labelText(dialog, "periodStartLabel"), QStringLiteral("15.03.2026"));
}

// The device keeps its counters in RAM until told to store them: the request sent
// at closing must not be lost to the send lock of a command just before it.
void StatisticsTest::closeRightAfterCommandStillSaves()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    auto window = fx.connectedWindow();
    MainWindowProbe probe(*window);
    QVERIFY(fx.settle(*window));

    probe.ui().getSettingsButton->click();
    window.reset();
    // The device reads what the panel wrote before it notices the port closed.
    QTRY_VERIFY(!fx.pty.isPeerConnected());
    QCOMPARE(fx.commands, (QStringList{"GET", "SAVESTATS"}));
}

RUZIRO_TEST_MAIN(StatisticsTest)
#include "tst_statistics.moc"
