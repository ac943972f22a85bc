// A process that saves the profile file over and over is killed (SIGKILL) at a
// hundred random moments: the file on disk is always one whole document, the one
// from before the save or the one after it, and the store reads it in whole.
#include "common/files.h"
#include "common/testmain.h"
#include "profiles/profilestore.h"
#include "profiles/saverplan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace TestSupport;

namespace {

constexpr int Kills = 100;

// The saver (tests/profiles/profilesaver.cpp) prints "saved <n>" after each save.
bool startSaver(QProcess &saver, const QString &path)
{
    saver.start(QStringLiteral(PROFILE_SAVER_PATH), {path});
    return saver.waitForStarted(30000) && saver.waitForReadyRead(30000);
}

} // namespace

class SaveKillTest : public QObject
{
    Q_OBJECT

private slots:
    void killedSaves_leaveOldOrNewWholeFile();
};

void SaveKillTest::killedSaves_leaveOldOrNewWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles/profiles.json"));
    QVERIFY(writeBytes(path, SaverPlan::seedDocument()));

    // The two documents the saver alternates between, as the store writes them.
    QByteArray oldFile;
    QByteArray newFile;
    QList<Profile> oldProfiles;
    QList<Profile> newProfiles;
    {
        ProfileStore store(path);
        QVERIFY(store.save(path));
        oldFile = readBytes(path);
        oldProfiles = store.profiles();
        Profile p = store.profileAt(0);
        p.package = SaverPlan::packageOf(1);
        store.updateProfile(0, p);
        newFile = readBytes(path);
        newProfiles = store.profiles();
    }
    QVERIFY(oldFile != newFile);

    // How long one save takes here, so that the kills spread over every part of
    // it (writing, flushing, syncing, renaming) on a fast or a slow machine alike.
    qint64 saveNs = 0;
    {
        QVERIFY(writeBytes(path, oldFile));
        QProcess saver;
        QVERIFY2(startSaver(saver, path), qPrintable(saver.errorString()));
        QElapsedTimer clock;
        clock.start();
        // At least half a second and at least two saves, however busy the machine.
        QByteArray said = saver.readAllStandardOutput();
        while ((clock.elapsed() < 500 || said.count("saved") < 2) && saver.waitForReadyRead(30000))
            said += saver.readAllStandardOutput();
        const qint64 elapsedNs = clock.nsecsElapsed();
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));
        const qint64 saves = said.count("saved");
        QVERIFY(saves >= 2);
        saveNs = elapsedNs / saves;
    }

    QRandomGenerator random(20240917); // fixed: a failure can be replayed
    int completedSaves = 0;
    for (int round = 0; round < Kills; ++round) {
        QVERIFY(writeBytes(path, round % 2 ? newFile : oldFile));
        QProcess saver;
        QVERIFY2(startSaver(saver, path), qPrintable(saver.errorString() + saver.readAllStandardError()));
        QThread::usleep(random.bounded(2 * saveNs / 1000 + 1));
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));
        completedSaves += int(saver.readAllStandardOutput().count("saved"));

        const QByteArray now = readBytes(path);
        QVERIFY2(now == oldFile || now == newFile,
                 qPrintable(QStringLiteral("kill %1: the file has %2 bytes and is neither document")
                                .arg(round)
                                .arg(now.size())));
        const ProfileStore reread(path);
        QVERIFY2(reread.loadProblem().isEmpty(), qPrintable(reread.loadProblem()));
        QCOMPARE(reread.profiles(), now == oldFile ? oldProfiles : newProfiles);
    }
    // Each round lets the saver finish at least the save it announced.
    QVERIFY(completedSaves >= Kills);

    // A killed save cannot remove its temporary file; they stay beside the profile
    // file and are only counted here.
    const QStringList beside =
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    qInfo("one save takes about %.1f ms; %d saves completed; %lld temporary files left by killed saves",
          double(saveNs) / 1e6, completedSaves, qlonglong(beside.size() - 1));
}

RUZIRO_TEST_MAIN(SaveKillTest)
#include "tst_savekill.moc"
