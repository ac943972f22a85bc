// The copy of the profile file a calibration tool keeps before it rescales every
// recipe: its name, its content, the ten copies that are kept, and a copy that
// cannot be written.
#include "common/files.h"
#include "common/testmain.h"
#include "profiles/calibrationbackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace TestSupport;
using CalibrationBackup::Tool;

namespace {

// Fixed timestamp. The copy names below show it as 20240305-142233.
const QDateTime At(QDate(2024, 3, 5), QTime(14, 22, 33));

QStringList folderEntries(const QString &folder)
{
    // Hidden and system entries are included and sorted by name, so a stray temporary or partial
    // file shows up in comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class CalibrationBackupTest : public QObject
{
    Q_OBJECT

private slots:
    void copy_namedByTimeAndToolWithClashesNumbered();
    void copy_ofMissingFileHoldsStoreContent_data();
    void copy_ofMissingFileHoldsStoreContent();
    void prune_keepsTenNewestOfBothToolsAndNothingElse();
    void prune_sparesTheCopyJustMadeAfterClockWentBack();
    void copy_thatCannotBeWrittenLeavesNothing_data();
    void copy_thatCannotBeWrittenLeavesNothing();
};

void CalibrationBackupTest::copy_namedByTimeAndToolWithClashesNumbered()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("profiles.json"));
    const QByteArray file("{\n    \"profiles\": []\n}\n");
    QVERIFY(writeBytes(store, file));

    QStringList made;
    // Four copies in the same second. The second dose copy becomes -2. The area copy takes the
    // plain name because its tool differs. The third dose copy becomes -3.
    for (Tool tool : {Tool::Dose, Tool::Dose, Tool::Area, Tool::Dose}) {
        QString error;
        // The store file exists, so its bytes are copied and the "not this" content passed in is
        // ignored.
        made << CalibrationBackup::make(store, tool, "not this", At, &error);
        QVERIFY2(!made.last().isEmpty(), qPrintable(error));
        QCOMPARE(readBytes(made.last()), file); // the file itself, not the store's document
    }
    QCOMPARE(made,
             (QStringList{store + ".calib-20240305-142233-dose", store + ".calib-20240305-142233-dose-2",
                          store + ".calib-20240305-142233-area", store + ".calib-20240305-142233-dose-3"}));
    // Making copies leaves the store file itself unchanged.
    QCOMPARE(readBytes(store), file);
}

void CalibrationBackupTest::copy_ofMissingFileHoldsStoreContent_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("file missing") << QString();
    QTest::newRow("folder missing too") << QStringLiteral("profiles");
}

void CalibrationBackupTest::copy_ofMissingFileHoldsStoreContent()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    // In the second row the folder profiles/ does not exist either, yet the copy appears inside
    // it.
    const QString store = dir.filePath(folder.isEmpty() ? QStringLiteral("profiles.json")
                                                        : folder + QStringLiteral("/profiles.json"));
    // With no file on disk, the passed-in content is what gets written to the copy.
    const QString copy = CalibrationBackup::make(store, Tool::Area, "{\"profiles\": [1]}", At);
    QCOMPARE(copy, store + ".calib-20240305-142233-area");
    QCOMPARE(readBytes(copy), QByteArray("{\"profiles\": [1]}"));
    // Only the copy is created, not the store file.
    QVERIFY(!QFileInfo::exists(store));
}

void CalibrationBackupTest::prune_keepsTenNewestOfBothToolsAndNothingElse()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("profiles.json"));
    // The store file must exist here so make copies it.
    QVERIFY(writeBytes(store, "{}"));
    // Files that only look alike, the store's own copies of an unreadable file,
    // and a copy of another file are not ours to remove.
    const QStringList foreign{"profiles.json.bad-20200101-000000", "profiles.json.calib-notes.txt",
                              "profiles.json.calib-20200101-000000-dose.txt",
                              "other.json.calib-20200101-000000-dose", "profiles.json"};
    for (const QString &name : foreign)
        QVERIFY(writeBytes(dir.filePath(name), "{}"));

    // Eleven runs, one a minute, the tools taking turns.
    QStringList made;
    for (int run = 0; run < 11; ++run) {
        // Even runs use Dose and odd runs use Area, one minute apart, and the copies are pruned
        // after each run.
        made << CalibrationBackup::make(store, run % 2 ? Tool::Area : Tool::Dose, {}, At.addSecs(60 * run));
        CalibrationBackup::prune(store, made.last());
    }
    // Eleven copies were made and ten are kept, so only the first, oldest one goes. copies() lists
    // newest first, hence the reversed order.
    const QStringList kept = made.mid(1);
    QCOMPARE(CalibrationBackup::copies(store), QStringList(kept.crbegin(), kept.crend()));
    QVERIFY(!QFileInfo::exists(made.first()));
    for (const QString &name : foreign)
        QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    // Nothing is left but the foreign files and the ten kept copies.
    QCOMPARE(folderEntries(dir.path()).size(), foreign.size() + 10);
}

void CalibrationBackupTest::prune_sparesTheCopyJustMadeAfterClockWentBack()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("profiles.json"));
    QVERIFY(writeBytes(store, "{}"));
    for (int run = 0; run < 10; ++run)
        CalibrationBackup::make(store, Tool::Dose, {}, At.addSecs(run));
    const QString newest = CalibrationBackup::copies(store).first();
    const QString oldest = CalibrationBackup::copies(store).last();

    // Dated a year back, this copy is the oldest of the eleven, yet prune must keep it because it
    // is passed as the copy just made. The oldest of the earlier ten goes instead.
    const QString made = CalibrationBackup::make(store, Tool::Area, {}, At.addYears(-1));
    CalibrationBackup::prune(store, made);
    const QStringList kept = CalibrationBackup::copies(store);
    QCOMPARE(kept.size(), 10);
    QVERIFY(kept.contains(made));
    QVERIFY(kept.contains(newest));
    QVERIFY(!kept.contains(oldest));
}

void CalibrationBackupTest::copy_thatCannotBeWrittenLeavesNothing_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("disk full") << true;
    QTest::newRow("folder read-only") << false;
}

void CalibrationBackupTest::copy_thatCannotBeWrittenLeavesNothing()
{
    QFETCH(bool, fullDisk);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("profiles.json"));
    // At 4096 bytes, the file is larger than the 1000-byte limit below, so a full copy cannot be
    // written.
    const QByteArray file(4096, 'x');
    QVERIFY(writeBytes(store, file));
    const QStringList before = folderEntries(dir.path());

    QString copy;
    QString error;
    if (fullDisk) {
        // The limit lasts only for this block, so readBytes and the checks below are not affected.
        FileSizeLimit limit(1000);
        QVERIFY(limit.active());
        copy = CalibrationBackup::make(store, Tool::Dose, {}, At, &error);
    } else {
        // Owner read and execute only, so new files cannot be created in the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(dir.filePath(QStringLiteral("probe")));
        // A probe file tests whether the permission really stops writes. Running as root ignores
        // it, and that case is skipped.
        const bool writable = probe.open(QIODevice::WriteOnly);
        if (!writable) {
            copy = CalibrationBackup::make(store, Tool::Dose, {}, At, &error);
        } else {
            probe.remove();
        }
        // Write permission is restored before any QSKIP, so QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (writable)
            QSKIP("a read-only folder does not stop this user (root) from writing");
    }
    QVERIFY(copy.isEmpty());
    QVERIFY(!error.isEmpty());
    // No partial or temporary copy is left in the folder, and the store keeps its bytes.
    QCOMPARE(folderEntries(dir.path()), before);
    QCOMPARE(readBytes(store), file);
}

RUZIRO_TEST_MAIN(CalibrationBackupTest)
#include "tst_calibrationbackup.moc"
