// The chart's per-day series and the range's totals over a small known journal.
#include "common/testmain.h"
#include "runfixture.h"
#include "runs/runseries.h"

class RunSeriesTest : public QObject
{
    Q_OBJECT

private slots:
    void perDay_acrossAMonthWithEmptyDays();
    void totals_countEveryEndKind();
};

namespace {

// Runs of a late January and an early February, one of them on another clock's
// offset, read back from the journal's own form.
QList<RunRecord> knownJournal()
{
    // Times fall on whole hours, with an offset of +03:00 unless another is given.
    const auto at = [](int month, int day, int hour, int offsetHours = 3) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::OffsetFromUTC, offsetHours * 3600);
    };
    const auto run = [](const QDateTime &start, RunEnd end, std::optional<qint64> cycles,
                        std::optional<qint64> workMs) {
        RunRecord r = sampleRun(start);
        r.endKind = end;
        r.cycles = cycles;
        r.workTimeMs = workMs;
        return r;
    };
    // The range keeps six runs. The -05:00 run is 07:00 on 1 February at +03:00, yet it must still
    // count on 31 January.
    const QList<RunRecord> written{
        run(at(1, 28, 10), RunEnd::Completed, 5, 10000), // before the range
        run(at(1, 30, 9), RunEnd::Completed, 10, 23600),
        run(at(1, 31, 8), RunEnd::Completed, 3, 6000),
        run(at(1, 31, 23, -5), RunEnd::StoppedAtPanel, {},
            {}), // 1 February in UTC+3, 31 January where it ran
        run(at(2, 2, 12), RunEnd::LinkLost, {}, {}),
        run(at(2, 2, 13), RunEnd::Completed, 7, 14000),
        run(at(2, 2, 14), RunEnd::PanelClosed, {}, {}),
        run(at(2, 4, 9), RunEnd::Completed, 1, 1000), // after the range
    };
    // The file has no BOM; parse reads such a file as well.
    QByteArray file = RunCsv::headerRow() + "\r\n";
    for (const RunRecord &r : written)
        file += RunCsv::formatRow(r) + "\r\n";
    RunCsv::ReadOptions range;
    range.from = QDate(2026, 1, 29);
    range.to = QDate(2026, 2, 3);
    // The date range is applied while parsing, so the series and totals only ever see the six runs
    // inside it.
    return RunCsv::parse(file, range).records;
}

} // namespace

void RunSeriesTest::perDay_acrossAMonthWithEmptyDays()
{
    // Both ends of the range are included, and days without runs still appear with zeros.
    const QList<RunDay> days = runsPerDay(knownJournal(), QDate(2026, 1, 29), QDate(2026, 2, 3));
    QCOMPARE(days.size(), 6);
    const QList<QDate> dates{QDate(2026, 1, 29), QDate(2026, 1, 30), QDate(2026, 1, 31),
                             QDate(2026, 2, 1),  QDate(2026, 2, 2),  QDate(2026, 2, 3)};
    // Every end kind counts as a run. On 2 February three runs are counted, but only the completed
    // one adds cycles and work time.
    const QList<int> runs{0, 1, 2, 0, 3, 0};
    const QList<qint64> cycles{0, 10, 3, 0, 7, 0};
    const QList<qint64> work{0, 23600, 6000, 0, 14000, 0};
    for (int i = 0; i < days.size(); ++i) {
        QCOMPARE(days[i].day, dates[i]);
        QCOMPARE(days[i].runs, runs[i]);
        QCOMPARE(days[i].cycles, cycles[i]);
        QCOMPARE(days[i].workTimeMs, work[i]);
    }
    // A start date after the end date gives no days at all.
    QVERIFY(runsPerDay(knownJournal(), QDate(2026, 2, 3), QDate(2026, 1, 29)).isEmpty());
}

void RunSeriesTest::totals_countEveryEndKind()
{
    // Cycles 10+3+7 = 20 and work time 23600+6000+14000 = 43600; runs without values add nothing.
    const RunTotals totals = runTotals(knownJournal());
    QCOMPARE(totals.runs, 6);
    QCOMPARE(totals.cycles, 20);
    QCOMPARE(totals.workTimeMs, 43600);
    QCOMPARE(totals.byEnd[int(RunEnd::Completed)], 3);
    QCOMPARE(totals.byEnd[int(RunEnd::StoppedAtPanel)], 1);
    QCOMPARE(totals.byEnd[int(RunEnd::StoppedAtDevice)], 0);
    QCOMPARE(totals.byEnd[int(RunEnd::LinkLost)], 1);
    QCOMPARE(totals.byEnd[int(RunEnd::Disconnected)], 0);
    QCOMPARE(totals.byEnd[int(RunEnd::PanelClosed)], 1);
}

RUZIRO_TEST_MAIN(RunSeriesTest)
#include "tst_runseries.moc"
