// The run journal's window as the statistics dialog opens it: one window, the
// range's rows newest first with their totals and chart, and the export.
#include "common/files.h"
#include "common/scriptedprompts.h"
#include "common/testmain.h"
#include "dialogs/runchartwidget.h"
#include "dialogs/runjournalwindow.h"
#include "dialogs/statisticsdialog.h"
#include "runs/runcsv.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

class RunJournalWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void button_opensOneWindowAndRaisesIt();
    void range_showsRowsNewestFirstWithTotalsAndChart();
    void export_writesTheRangeThroughThePrompts();
    void export_failureIsShownAndCancelWritesNothing();

private:
    // Each run starts on the hour at UTC+3 and lasts 30 seconds. Only Completed runs get 3 cycles
    // and 6000 ms of work, so only they add to those totals.
    static RunRecord run(const QDate &day, int hour, RunEnd end, const QString &name)
    {
        RunRecord r;
        r.start = QDateTime(day, QTime(hour, 0), Qt::OffsetFromUTC, 3 * 3600);
        r.end = r.start.addSecs(30);
        r.endKind = end;
        r.port = QStringLiteral("/dev/pts/7");
        r.profileName = name;
        r.profileType = QStringLiteral("Резистор");
        r.profileGroup = QStringLiteral("Паста");
        r.normalWork = 500;
        r.normalRepeat = 3;
        if (end == RunEnd::Completed) {
            r.cycles = 3;
            r.workTimeMs = 6000;
        }
        return r;
    }

    // Three runs in the last days, one long ago, and a torn row.
    QString writeJournal()
    {
        const QString path = dir.filePath(QStringLiteral("runs.csv"));
        QFile::remove(path);
        const QDate today = QDate::currentDate();
        // Forty days back lies outside the default 30-day range.
        RunCsv::append(path, run(today.addDays(-40), 9, RunEnd::Completed, QStringLiteral("давно")));
        // The "=", ";" and quotes in the name check that CSV quoting holds up through writing and
        // reading.
        RunCsv::append(path,
                       run(today.addDays(-2), 9, RunEnd::Completed, QStringLiteral("=первый;\"0603\"")));
        RunCsv::append(path, run(today.addDays(-2), 11, RunEnd::StoppedAtPanel, QStringLiteral("второй")));
        // A fragment with no line end is appended raw. The test then expects one damaged row to be
        // skipped while the record written after it is still read.
        TestSupport::writeBytes(path, TestSupport::readBytes(path) + "2026-01-01T00:00");
        // A name containing a line break must come back intact.
        RunCsv::append(path, run(today, 8, RunEnd::Completed, QStringLiteral("третий\nв две строки")));
        return path;
    }

    // Polls until the background read ends, for up to 10 s, and returns false on timeout.
    static bool waitRead(RunJournalWindow *window)
    {
        return QTest::qWaitFor([window] { return !window->isReading(); }, 10000);
    }

    // One temporary directory is shared by all tests; writeJournal removes the old file first, so
    // each test starts from the same five writes.
    QTemporaryDir dir;
};

void RunJournalWindowTest::button_opensOneWindowAndRaisesIt()
{
    StatisticsDialog dialog;
    dialog.setRunJournalFile(writeJournal());
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("journalButton"));
    auto *reset = dialog.findChild<QPushButton *>(QStringLiteral("resetButton"));
    QVERIFY(button && reset);
    QCOMPARE(button->text(), QStringLiteral("📒 Журнал работ"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The journal button must sit to the left of the reset button.
    QVERIFY(button->geometry().right() < reset->geometry().left());

    button->click();
    RunJournalWindow *window = dialog.runJournalWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QVERIFY(window->isWindow());
    QVERIFY(waitRead(window));
    window->close();
    // A second click after closing shows the same window again instead of creating another one.
    button->click();
    QCOMPARE(dialog.runJournalWindow(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(dialog.findChildren<RunJournalWindow *>().size(), 1);
    QVERIFY(waitRead(window));
}

void RunJournalWindowTest::range_showsRowsNewestFirstWithTotalsAndChart()
{
    RunJournalWindow window(writeJournal());
    window.open();
    QVERIFY(waitRead(&window));
    // The last 30 days: the old run stays out, the torn row is counted.
    QCOMPARE(window.shownRuns().size(), 3);
    QCOMPARE(window.shownRuns()[0].profileName, QStringLiteral("третий\nв две строки"));
    QCOMPARE(window.shownRuns()[1].profileName, QStringLiteral("второй"));
    QCOMPARE(window.shownRuns()[2].profileName, QStringLiteral("=первый;\"0603\""));
    auto *table = window.findChild<QTableView *>(QStringLiteral("runsTable"));
    // Worked totals: 3 runs; cycles 3 + 3 = 6, since the stopped run has none; work 6000 + 6000 ms
    // = 12 s.
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("стоп с панели"));
    QCOMPARE(table->model()->index(1, 9).data().toString(), QStringLiteral("—"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("⚠️ Пропущено повреждённых строк: 1"));
    const QString totals = window.findChild<QLabel *>(QStringLiteral("totalsLabel"))->text();
    QVERIFY2(totals.contains(QStringLiteral("Запусков: 3")) && totals.contains(QStringLiteral("Циклов: 6")) &&
                 totals.contains(QStringLiteral("Время работы: 12 сек")) &&
                 totals.contains(QStringLiteral("завершён: 2 · стоп с панели: 1")),
             qPrintable(totals));

    const QList<RunDay> &days = window.findChild<RunChartWidget *>(QStringLiteral("runChart"))->days();
    // The chart covers 30 days ending today: today holds the third run's 3 cycles, two days ago
    // holds 2 runs and yesterday holds none.
    QCOMPARE(days.size(), 30);
    QCOMPARE(days.last().day, QDate::currentDate());
    QCOMPARE(days.last().cycles, 3);
    QCOMPARE(days[days.size() - 3].runs, 2);
    QCOMPARE(days[days.size() - 2].runs, 0);

    // A wider range takes the old run in.
    window.setRange(QDate::currentDate().addDays(-60), QDate::currentDate());
    QVERIFY(waitRead(&window));
    QCOMPARE(window.shownRuns().size(), 4);
    // A start later than the end gives an empty list and a status message instead of rows.
    window.setRange(QDate::currentDate(), QDate::currentDate().addDays(-1));
    QVERIFY(waitRead(&window));
    QVERIFY(window.shownRuns().isEmpty());
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("⚠️ Начало периода позже его конца"));
}

void RunJournalWindowTest::export_writesTheRangeThroughThePrompts()
{
    auto prompts = std::make_shared<ScriptedPrompts>();
    DialogServices services;
    services.prompts = prompts;
    RunJournalWindow window(writeJournal(), services);
    window.open();
    QVERIFY(waitRead(&window));

    const QString target = dir.filePath(QStringLiteral("export/range.csv"));
    // The target's folder is created beforehand, so the export itself should succeed.
    QDir().mkpath(dir.filePath(QStringLiteral("export")));
    prompts->answer(target);
    window.findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
    QCOMPARE(prompts->asked().size(), 1);
    QCOMPARE(prompts->asked()[0].kind, QStringLiteral("savefile"));
    QVERIFY(prompts->asked()[0].text.endsWith(QStringLiteral(".csv")));

    const RunCsv::ReadResult exported = RunCsv::read(target);
    QCOMPARE(exported.skipped, 0);
    QCOMPARE(exported.records.size(), 3);
    // Oldest first, as the journal itself; every name intact.
    QCOMPARE(exported.records[0].profileName, QStringLiteral("=первый;\"0603\""));
    QCOMPARE(exported.records[2].profileName, QStringLiteral("третий\nв две строки"));
    // The exported file must begin with the UTF-8 byte order mark.
    QVERIFY(TestSupport::readBytes(target).startsWith("\xEF\xBB\xBF"));
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("statusLabel"))
                ->text()
                .startsWith(QStringLiteral("✅ Сохранено строк: 3")));
}

void RunJournalWindowTest::export_failureIsShownAndCancelWritesNothing()
{
    auto prompts = std::make_shared<ScriptedPrompts>();
    DialogServices services;
    services.prompts = prompts;
    RunJournalWindow window(writeJournal(), services);
    window.open();
    QVERIFY(waitRead(&window));
    auto *button = window.findChild<QPushButton *>(QStringLiteral("exportButton"));

    // A cancelled save prompt counts as one question and writes nothing.
    prompts->cancel();
    button->click();
    QCOMPARE(prompts->asked().size(), 1);

    // A folder stands where the file should go.
    const QString folder = dir.filePath(QStringLiteral("taken.csv"));
    QDir().mkpath(folder);
    prompts->answer(folder);
    button->click();
    // The folder answer produces a save prompt and then a warning, three prompts in total, and the
    // folder is left in place.
    QCOMPARE(prompts->asked().size(), 3);
    QCOMPARE(prompts->asked()[2].kind, QStringLiteral("warning"));
    QCOMPARE(prompts->asked()[2].title, QStringLiteral("Ошибка"));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(prompts->unscripted(), 0);
}

RUZIRO_TEST_MAIN(RunJournalWindowTest)
#include "tst_runjournalwindow.moc"
