// The disk fills up while the profile file is saved. A file-size limit stands in
// for the full disk (no mounts needed): writes past it fail with EFBIG. The old
// file stays whole, nothing half-written is left beside it, the window tells the
// operator which file was not saved, and the change is written once there is room.
#include "common/files.h"
#include "common/panelfixture.h"
#include "common/testmain.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace TestSupport;

namespace {

Profile makeProfile(const QString &name, int packageChars)
{
    Profile p;
    p.name = name;
    p.type = QStringLiteral("Резистор");
    p.group = QStringLiteral("Паста");
    p.package = QString(packageChars, QChar(u'ж'));
    p.isDefault = false;
    p.steps = {{450, 3}};
    return p;
}

} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void save_onFullDiskKeepsOldFileAndTellsOperator_data();
    void save_onFullDiskKeepsOldFileAndTellsOperator();
};

void FullDiskTest::save_onFullDiskKeepsOldFileAndTellsOperator_data()
{
    // Where the disk runs out, as a share of the new document.
    QTest::addColumn<double>("roomShare");
    QTest::newRow("no byte fits") << 0.0;
    QTest::newRow("half the document fits") << 0.5;
    QTest::newRow("all but the last byte fits") << -1.0;
}

void FullDiskTest::save_onFullDiskKeepsOldFileAndTellsOperator()
{
    QFETCH(double, roomShare);

    PanelFixture fx;
    const QString path = fx.profileFile();
    ProfileStore(path).addProfile(makeProfile(QStringLiteral("R1"), 100));
    const QByteArray oldFile = readBytes(path);
    QVERIFY(!oldFile.isEmpty());

    // The size of the document the change will write, from the same change made
    // on a copy.
    const Profile added = makeProfile(QStringLiteral("R2"), 30000);
    QTemporaryDir scratch;
    const QString copyPath = scratch.filePath(QStringLiteral("profiles.json"));
    QVERIFY(QFile::copy(path, copyPath));
    ProfileStore(copyPath).addProfile(added);
    const qint64 newSize = readBytes(copyPath).size();
    QVERIFY(newSize > oldFile.size());
    const rlim_t room = roomShare < 0 ? rlim_t(newSize - 1) : rlim_t(double(newSize) * roomShare);

    auto window = fx.makeWindow();
    MainWindowProbe probe(*window);
    const int logBefore = probe.log().size();
    {
        const FileSizeLimit fullDisk(room);
        QVERIFY(fullDisk.active());
        probe.store()->addProfile(added);
    }

    QCOMPARE(readBytes(path), oldFile);
    QCOMPARE(
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("profiles.json")});
    const QStringList told = probe.log().mid(logBefore);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("❌ Не удалось сохранить профили в файл ") + path),
             qPrintable(told.first()));

    // Nothing is lost: the profile stays in the store and reaches the file with the
    // next change once there is room again.
    QCOMPARE(probe.store()->profiles().size(), 2);
    probe.store()->addType(QStringLiteral("Дроссель"));
    const ProfileStore reread(path);
    QVERIFY(reread.loadProblem().isEmpty());
    QCOMPARE(reread.profiles(), probe.store()->profiles());
}

RUZIRO_TEST_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"
