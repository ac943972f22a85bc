// The open run kept beside the run journal: it lasts exactly as long as the run,
// a dead panel's record becomes one interrupted row at the next start, and the
// record of a panel that still runs is left alone.
#include "common/files.h"
#include "common/testmain.h"
#include "runfixture.h"
#include "runs/runbook.h"

#include <QTemporaryDir>

namespace {

// Everything the open run leaves beside the journal.
QStringList beside(const QString &journalPath)
{
    const QFileInfo journal(journalPath);
    return journal.dir().entryList({journal.fileName() + QStringLiteral(".open-*")},
                                   QDir::Files | QDir::Hidden);
}

QDateTime keptEnd(const RunBook &book)
{
    const RunCsv::ReadResult read = RunCsv::read(book.openFile().recordPath());
    return read.records.size() == 1 ? read.records.front().end : QDateTime();
}

RunRecord openRun()
{
    RunRecord run = sampleRun();
    run.cycles.reset();
    run.workTimeMs.reset();
    return run;
}

} // namespace

class OpenRunTest : public QObject
{
    Q_OBJECT

private slots:
    void endedRun_leavesItsRowAndNothingBeside();
    void stillRunning_keepsTheLastMomentAtMostOnceASecond();
    void deadPanelsRun_isBookedOnceAsInterrupted();
    void runBookedBeforeDying_isNotBookedAgain();
    void livePanelsRun_isLeftAlone();
};

void OpenRunTest::endedRun_leavesItsRowAndNothingBeside()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("runs.csv"));
    {
        RunBook book(journal);
        QVERIFY(beside(journal).isEmpty());
        // Two runs of one panel: the second keeps the lock the first took.
        for (int run = 1; run <= 2; ++run) {
            RunRecord started = openRun();
            started.start = started.start.addSecs(60 * run);
            QVERIFY(book.begin(started));
            QCOMPARE(beside(journal).size(), 2); // the record and its lock
            QVERIFY(QFileInfo::exists(book.openFile().recordPath()));
            QVERIFY(QFileInfo::exists(book.openFile().lockPath()));

            QVERIFY(book.end(RunEnd::StoppedAtPanel, started.start.addSecs(42), {}, {}));
            // The panel lives on: its lock stays, the record is gone.
            QCOMPARE(beside(journal), QStringList{QFileInfo(book.openFile().lockPath()).fileName()});
            const RunCsv::ReadResult read = RunCsv::read(journal);
            QCOMPARE(read.records.size(), run);
            QCOMPARE(read.records.last().endKind, RunEnd::StoppedAtPanel);
            // Nothing is left for a later start to book.
            QVERIFY(OpenRunFile::recover(journal).booked.isEmpty());
            QCOMPARE(RunCsv::read(journal).records.size(), run);
        }
    }
    QCOMPARE(beside(journal), QStringList());
}

void OpenRunTest::stillRunning_keepsTheLastMomentAtMostOnceASecond()
{
    QTemporaryDir dir;
    RunBook book(dir.filePath(QStringLiteral("runs.csv")));
    const RunRecord run = openRun();
    QVERIFY(book.stillRunning(run.start)); // no run open: nothing kept
    QVERIFY(!QFileInfo::exists(book.openFile().recordPath()));

    QVERIFY(book.begin(run));
    QCOMPARE(keptEnd(book), run.start);
    const struct
    {
        qint64 atMs;
        qint64 keptMs;
    } steps[] = {{500, 0}, {2000, 2000}, {2500, 2000}, {3000, 3000}, {3999, 3000}, {9000, 9000}};
    for (const auto &step : steps) {
        QVERIFY(book.stillRunning(run.start.addMSecs(step.atMs)));
        QCOMPARE(keptEnd(book), run.start.addMSecs(step.keptMs));
    }
    // A correction of the open run keeps the moment it was last seen.
    RunRecord corrected = run;
    corrected.normalRepeat = 2;
    QVERIFY(book.begin(corrected));
    QCOMPARE(keptEnd(book), run.start.addSecs(9));
    QCOMPARE(RunCsv::read(book.openFile().recordPath()).records.front().normalRepeat, 2);
}

void OpenRunTest::deadPanelsRun_isBookedOnceAsInterrupted()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("runs.csv"));
    QVERIFY(RunCsv::append(journal, sampleRun(sampleRun().start.addDays(-1))));
    // A panel died mid-run: its record and its lock stay, and a save it was
    // killed in left its temporary file.
    RunRecord kept = openRun();
    kept.end = kept.start.addSecs(17);
    const QString record = dir.filePath(QStringLiteral("runs.csv.open-dead.run"));
    QVERIFY(RunCsv::writeFile(record, {kept}));
    QVERIFY(TestSupport::writeBytes(record + QStringLiteral(".new"), "torn"));
    QCOMPARE(beside(journal).size(), 2);

    const OpenRunFile::Recovery recovery = OpenRunFile::recover(journal);
    QCOMPARE(recovery.errors, QStringList());
    QCOMPARE(recovery.booked.size(), 1);
    QCOMPARE(beside(journal), QStringList());
    const RunCsv::ReadResult read = RunCsv::read(journal);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.records.size(), 2);
    const RunRecord &booked = read.records.last();
    QCOMPARE(booked.endKind, RunEnd::Interrupted);
    QCOMPARE(runEndText(booked.endKind), QStringLiteral("прервано (панель остановлена)"));
    QCOMPARE(booked.start, kept.start);
    QCOMPARE(booked.end, kept.end);
    QCOMPARE(rowText(booked).section(u';', 4), rowText(kept).section(u';', 4));
    QVERIFY(!booked.cycles);

    QVERIFY(OpenRunFile::recover(journal).booked.isEmpty());
    QCOMPARE(RunCsv::read(journal).records.size(), 2);
}

void OpenRunTest::runBookedBeforeDying_isNotBookedAgain()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("runs.csv"));
    RunRecord run = openRun();
    run.end = run.start.addSecs(30);
    QVERIFY(RunCsv::append(journal, run));
    RunRecord kept = run;
    kept.end = run.start.addSecs(29);
    QVERIFY(RunCsv::writeFile(dir.filePath(QStringLiteral("runs.csv.open-dead.run")), {kept}));

    QVERIFY(OpenRunFile::recover(journal).booked.isEmpty());
    QCOMPARE(beside(journal), QStringList());
    QCOMPARE(RunCsv::read(journal).records.size(), 1);
}

void OpenRunTest::livePanelsRun_isLeftAlone()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("runs.csv"));
    RunBook live(journal);
    QVERIFY(live.begin(openRun()));
    const QStringList files = beside(journal);

    QVERIFY(OpenRunFile::recover(journal).booked.isEmpty());
    QCOMPARE(beside(journal), files);
    QVERIFY(!QFileInfo::exists(journal));
    QVERIFY(live.end(RunEnd::Completed, openRun().end, 3, 6000));
    QCOMPARE(RunCsv::read(journal).records.size(), 1);
}

RUZIRO_TEST_MAIN(OpenRunTest)
#include "tst_openrun.moc"
