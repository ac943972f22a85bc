// Runs cut off by a kill (SIGKILL) at random moments: the run journal and the
// open run's record beside it are always whole, and the next start books the cut
// run once, as interrupted. First the run book alone, killed a hundred times in a
// writer that books runs back to back; then the panel's window itself, killed in
// the middle of a run on the simulated device.
#include "common/testmain.h"
#include "e2e/simulatorfixture.h"
#include "runs/openrunfile.h"
#include "runs/runcsv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace {

constexpr int WriterKills = 100;
constexpr int PanelKills = 4;

QStringList kept(const QString &journalPath)
{
    const QFileInfo journal(journalPath);
    return journal.dir().entryList(
        {journal.fileName() + QStringLiteral(".open-*") + OpenRunFile::recordSuffix()}, QDir::Files);
}

// The journal reads whole, and no run is in it twice.
bool journalIsWhole(const QString &path, qsizetype *rows)
{
    const RunCsv::ReadResult journal = RunCsv::read(path);
    QSet<QString> starts;
    for (const RunRecord &run : journal.records)
        starts.insert(RunCsv::formatDateTime(run.start) + run.port);
    *rows = journal.records.size();
    return journal.error.isEmpty() && journal.skipped == 0 && starts.size() == journal.records.size();
}

// A dead owner's record, if it left one, is one whole row.
bool recordsAreWhole(const QString &journalPath)
{
    const QStringList records = kept(journalPath);
    for (const QString &name : records) {
        const RunCsv::ReadResult read = RunCsv::read(QFileInfo(journalPath).dir().filePath(name));
        if (read.skipped != 0 || read.records.size() != 1)
            return false;
    }
    return records.size() <= 1;
}

} // namespace

class RunKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedRunBook_leavesWholeFilesAndBooksEachRunOnce();
    void killedPanel_runIsBookedAtNextStart();
};

void RunKillTest::killedRunBook_leavesWholeFilesAndBooksEachRunOnce()
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("runs.csv"));

    // How long one run of the writer takes here, so that the kills spread over
    // all of it (the record's writes, the row, the removal) on any machine.
    qint64 runNs = 0;
    qint64 first = 0;
    {
        QProcess writer;
        writer.start(QStringLiteral(RUNBOOK_WRITER_PATH), {journal, QString::number(first)});
        QVERIFY2(writer.waitForStarted(30000), qPrintable(writer.errorString()));
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while ((clock.elapsed() < 500 || said.count("booked") < 2) && writer.waitForReadyRead(30000))
            said += writer.readAllStandardOutput();
        const qint64 elapsedNs = clock.nsecsElapsed();
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        QVERIFY(said.count("booked") >= 2);
        runNs = elapsedNs / said.count("booked");
        OpenRunFile::recover(journal);
        first = 100000;
    }

    QRandomGenerator random(20261213); // fixed: a failure can be replayed
    int interrupted = 0;
    for (int round = 0; round < WriterKills; ++round, first += 100000) {
        QProcess writer;
        writer.start(QStringLiteral(RUNBOOK_WRITER_PATH), {journal, QString::number(first)});
        QVERIFY2(writer.waitForStarted(30000), qPrintable(writer.errorString()));
        QVERIFY(writer.waitForReadyRead(30000)); // past its start-up
        QThread::usleep(random.bounded(2 * runNs / 1000 + 1));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));

        qsizetype rows = 0;
        QVERIFY2(journalIsWhole(journal, &rows), qPrintable(QStringLiteral("kill %1").arg(round)));
        QVERIFY2(recordsAreWhole(journal), qPrintable(QStringLiteral("kill %1").arg(round)));

        const OpenRunFile::Recovery recovery = OpenRunFile::recover(journal);
        QCOMPARE(recovery.errors, QStringList());
        QVERIFY(recovery.booked.size() <= 1);
        interrupted += int(recovery.booked.size());
        qsizetype after = 0;
        QVERIFY2(journalIsWhole(journal, &after), qPrintable(QStringLiteral("kill %1").arg(round)));
        QCOMPARE(after, rows + recovery.booked.size());
        QCOMPARE(kept(journal), QStringList());
        // Its lock, held from its first run on, goes as well, unless the kill came
        // between the lock file's creation and its owner's line: an empty lock says
        // nothing of its owner, so it is left until it is old enough to be stale.
        for (const QFileInfo &left :
             QDir(dir.path()).entryInfoList({QStringLiteral("runs.csv.open-*")}, QDir::Files | QDir::Hidden))
            QVERIFY2(left.fileName().endsWith(QLatin1String(".lock")) && left.size() == 0,
                     qPrintable(QStringLiteral("kill %1 left %2 (%3 bytes)")
                                    .arg(round)
                                    .arg(left.fileName())
                                    .arg(left.size())));
        for (const RunRecord &run : recovery.booked)
            QCOMPARE(run.endKind, RunEnd::Interrupted);
    }
    qInfo("one run takes about %.1f ms; %d of %d kills cut a run off", double(runNs) / 1e6, interrupted,
          WriterKills);
}

void RunKillTest::killedPanel_runIsBookedAtNextStart()
{
    SimulatorFixture fx;
    QVERIFY(fx.ok);
    fx.prepareDevice({QStringLiteral("SET REPEAT=0")}); // endless: the kill always comes mid-run
    QRandomGenerator random(20261214);

    for (int round = 0; round < PanelKills; ++round) {
        QProcess panel;
        QByteArray said;
        connect(&panel, &QProcess::readyReadStandardOutput, this,
                [&] { said += panel.readAllStandardOutput(); });
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        panel.start(QStringLiteral(RUN_PANEL_DRIVER_PATH), {fx.dir.path(), fx.pty.slavePath()});
        QVERIFY2(panel.waitForStarted(30000), qPrintable(panel.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(said.contains("running"), 30000);
        // The panel's START and its word come by two ways; the device may read its
        // line a moment after the word arrived.
        QTRY_VERIFY_WITH_TIMEOUT(fx.model.isRunning(), 30000);
        // The device runs on under the panel, which keeps the run as it goes.
        QTest::qWait(random.bounded(2500));
        panel.kill();
        QVERIFY(panel.waitForFinished(30000));

        qsizetype rows = 0;
        QVERIFY(journalIsWhole(fx.runsFile(), &rows));
        QCOMPARE(rows, qsizetype(round));
        QVERIFY(recordsAreWhole(fx.runsFile()));
        QCOMPARE(kept(fx.runsFile()).size(), 1);

        {
            auto window = fx.makeWindow();
            MainWindowProbe probe(*window);
            const QStringList said = probe.log().filter(QStringLiteral("прерван остановкой панели"));
            QCOMPARE(said.size(), 1);
            QVERIFY(said.front().startsWith(QStringLiteral("⚠️ ")));
        }
        QVERIFY(journalIsWhole(fx.runsFile(), &rows));
        QCOMPARE(rows, qsizetype(round + 1));
        QCOMPARE(kept(fx.runsFile()), QStringList());
        const RunRecord run = RunCsv::read(fx.runsFile()).records.last();
        QCOMPARE(run.startKind, RunStart::Panel);
        QCOMPARE(run.endKind, RunEnd::Interrupted);
        QVERIFY(!run.port.isEmpty() && fx.pty.slavePath().endsWith(run.port));
        QCOMPARE(run.normalRepeat, 0);
        QVERIFY(run.start >= before);
        QVERIFY(run.end >= run.start);
        QVERIFY(run.end <= QDateTime::currentDateTime());
        QVERIFY(!run.cycles);

        fx.model.handleCommand("STOP");
        QVERIFY(!fx.model.isRunning());
    }
}

RUZIRO_TEST_MAIN(RunKillTest)
#include "tst_runkill.moc"
