/*
 * Tests the simulator's memory file and the model's side of it. The first test saves contents and
 * loads them back field by field. The second feeds load files that are missing, blank, cut short,
 * malformed or out of range, and checks that the caller's contents stay untouched. Two more tests
 * check which commands make the model signal a memory change, and that restoreMemory rejects
 * memory it cannot hold. sample() fills every kept field with a non-factory value, and
 * savedBytes() turns it into the on-disk text that the refusal rows alter one substring at a time.
 */
#include "common/testmain.h"
#include "simulator/devicememoryfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The simulator's memory on disk: what a device would keep comes back whole, and a
// file that is not a whole, sensible one is never half applied.
class TestDeviceMemoryFile : public QObject
{
    Q_OBJECT

private slots:
    void saveThenLoad_bringsBackEverythingTheDeviceKeeps();
    void load_refusesWhatIsNotAWholeStateFile_data();
    void load_refusesWhatIsNotAWholeStateFile();
    void model_storesItsMemoryWhenTheDeviceWould_data();
    void model_storesItsMemoryWhenTheDeviceWould();
    void model_refusesMemoryItCouldNotHold();

private:
    // Starts from factoryContents so the identity is a real one, then overrides the memory. The
    // values sit at edges a careless encoding would lose: zero reminder and repeat, non-ASCII code
    // letters, and counters wider than a signed 32-bit field.
    static DeviceMemoryFile::Contents sample()
    {
        DeviceMemoryFile::Contents c = DeviceMemoryFile::factoryContents();
        DeviceModel::Memory &m = c.memory;
        // Dispenser work 1234 is the exact text the "work out of range" row rewrites, so changing
        // it here breaks that row.
        m.settings[DeviceModel::Dispenser] = {1234, 7, 300, 0};
        m.settings[DeviceModel::Vacuum] = {60, 2, 100, 4};
        m.mode = DeviceModel::Vacuum;
        m.indication = 3;
        m.soundOn = false;
        m.reminderMinutes = 0;
        m.deviceNumber = 4242;
        m.autonomous = true;
        m.accessCode = QStringLiteral("кодА1");
        // 4000000000 is above 2147483647, so it only survives the round trip if the count is not
        // kept as a signed 32-bit number.
        m.statistics.starts = 4000000000u;
        m.statistics.stops = 2;
        m.statistics.cycles = 17;
        // 2^40 + 999 = 1099511628775 ms, more than 32 bits can hold.
        m.statistics.workMs = (quint64(1) << 40) + 999;
        // The refusal rows search for this date as "2025-03-05" in the saved text.
        m.statistics.firstStart = QDate(2025, 3, 5);
        m.statistics.periodStart = QDate(2026, 1, 31);
        return c;
    }

    // Returns the file text that save writes for sample(). It returns an empty array if saving or
    // reading fails, which the refusal data function rejects with QVERIFY. The temporary folder is
    // removed at return, after the bytes are read.
    static QByteArray savedBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        if (!DeviceMemoryFile::save(path, sample()))
            return {};
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void TestDeviceMemoryFile::saveThenLoad_bringsBackEverythingTheDeviceKeeps()
{
    QTemporaryDir dir;
    // The folders under the temporary dir do not exist yet, so save must create them.
    const QString path = dir.filePath(QStringLiteral("deep/folder/simulator.json"));
    const DeviceMemoryFile::Contents saved = sample();
    QString error;
    QVERIFY2(DeviceMemoryFile::save(path, saved, &error), qPrintable(error));

    DeviceMemoryFile::Contents loaded;
    QCOMPARE(DeviceMemoryFile::load(path, &loaded), DeviceMemoryFile::Outcome::Loaded);
    QCOMPARE(loaded.identity, saved.identity);
    const DeviceModel::Memory &a = loaded.memory;
    const DeviceModel::Memory &b = saved.memory;
    // 0 and 1 are the two mode slots; each setting is compared on its own.
    for (int mode : {0, 1}) {
        QCOMPARE(a.settings[mode].work, b.settings[mode].work);
        QCOMPARE(a.settings[mode].pause, b.settings[mode].pause);
        QCOMPARE(a.settings[mode].release, b.settings[mode].release);
        QCOMPARE(a.settings[mode].repeat, b.settings[mode].repeat);
    }
    QCOMPARE(a.mode, b.mode);
    QCOMPARE(a.indication, b.indication);
    QCOMPARE(a.soundOn, b.soundOn);
    QCOMPARE(a.reminderMinutes, b.reminderMinutes);
    QCOMPARE(a.deviceNumber, b.deviceNumber);
    QCOMPARE(a.autonomous, b.autonomous);
    QCOMPARE(a.accessCode, b.accessCode);
    QCOMPARE(a.statistics.starts, b.statistics.starts);
    QCOMPARE(a.statistics.stops, b.statistics.stops);
    QCOMPARE(a.statistics.cycles, b.statistics.cycles);
    QCOMPARE(a.statistics.workMs, b.statistics.workMs);
    QCOMPARE(a.statistics.firstStart, b.statistics.firstStart);
    QCOMPARE(a.statistics.periodStart, b.statistics.periodStart);

    // A new device has dates only after its first run.
    const DeviceMemoryFile::Contents fresh = DeviceMemoryFile::factoryContents();
    // Saving to the same path again must replace the earlier file.
    QVERIFY(DeviceMemoryFile::save(path, fresh));
    QCOMPARE(DeviceMemoryFile::load(path, &loaded), DeviceMemoryFile::Outcome::Loaded);
    // An invalid first-start date must come back invalid, not turned into some real date.
    QVERIFY(!loaded.memory.statistics.firstStart.isValid());
    QCOMPARE(loaded.identity, fresh.identity);
    // Each new device is another device.
    QVERIFY(!(DeviceMemoryFile::factoryContents().identity == fresh.identity));
}

// Each row gives the bytes to put on disk, or none at all, and the expected Outcome as an int.
void TestDeviceMemoryFile::load_refusesWhatIsNotAWholeStateFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<int>("outcome");
    const QByteArray whole = savedBytes();
    // Without a whole saved file every altered row below would test nothing.
    QVERIFY(!whole.isEmpty());
    const auto damaged = int(DeviceMemoryFile::Outcome::Damaged);
    // Works on a copy, since QByteArray::replace changes the array in place and every row needs
    // the untouched text.
    const auto replaced = [&](const char *from, const char *to) {
        QByteArray b = whole;
        return b.replace(from, to);
    };
    QTest::newRow("missing") << QByteArray() << int(DeviceMemoryFile::Outcome::Missing);
    QTest::newRow("empty") << QByteArray("") << int(DeviceMemoryFile::Outcome::Empty);
    QTest::newRow("blank") << QByteArray(" \n\n") << int(DeviceMemoryFile::Outcome::Empty);
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << damaged;
    // Keeps everything before the final closing brace, so only that brace is missing.
    QTest::newRow("cut before the last brace") << whole.left(whole.lastIndexOf('}')) << damaged;
    // The length is given because the data starts with a NUL byte, which would end a plain C
    // string at once.
    QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage", 10) << damaged;
    QTest::newRow("a list") << QByteArray("[1, 2]") << damaged;
    // Renaming the key keeps the JSON valid while the "sound" field is gone.
    QTest::newRow("a field missing") << replaced("\"sound\"", "\"noise\"") << damaged;
    QTest::newRow("a field of another kind") << replaced("\"sound\": false", "\"sound\": 0") << damaged;
    QTest::newRow("work out of range") << replaced("\"work\": 1234", "\"work\": 0") << damaged;
    QTest::newRow("a fraction") << replaced("\"cycles\": 17", "\"cycles\": 17.5") << damaged;
    QTest::newRow("a negative counter") << replaced("\"stops\": 2", "\"stops\": -2") << damaged;
    QTest::newRow("not a date") << replaced("2025-03-05", "2025-13-45") << damaged;
    // Relies on the saved serial number beginning with "RR". Otherwise nothing is replaced and the
    // row loads as Loaded.
    QTest::newRow("a serial number a file name cannot carry")
        << replaced("\"serialNumber\": \"RR", "\"serialNumber\": \"R-/") << damaged;
    QTest::newRow("another format") << replaced("\"format\": 1", "\"format\": 2") << damaged;
}

// Writes the row's bytes, loads over factory contents and checks that a refusal changes nothing.
// Starts of 0 and the factory device number show that none of sample()'s 4000000000 and 4242
// leaked in.
void TestDeviceMemoryFile::load_refusesWhatIsNotAWholeStateFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("simulator.json"));
    // QByteArray() is null while QByteArray("") is empty but not null, which is how the "missing"
    // row differs from "empty".
    if (!bytes.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The QFile closes at the end of this block, so the bytes are on disk before load opens
        // the file.
        f.write(bytes);
    }
    DeviceMemoryFile::Contents contents = DeviceMemoryFile::factoryContents();
    const DeviceMemoryFile::Contents before = contents;
    QString detail;
    QCOMPARE(int(DeviceMemoryFile::load(path, &contents, &detail)), outcome);
    // Every refusal, a missing file included, must say why.
    QVERIFY(!detail.isEmpty());
    QCOMPARE(contents.identity, before.identity);
    QCOMPARE(contents.memory.statistics.starts, 0u);
    QCOMPARE(contents.memory.deviceNumber, DeviceModel::factoryMemory().deviceNumber);
}

// Each row is one command sent to a fresh model, and whether it should lead to exactly one
// memoryChanged. Refused values, wrong codes, reports, the sound test and the date set nothing
// that the device keeps.
void TestDeviceMemoryFile::model_storesItsMemoryWhenTheDeviceWould_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("stores");
    QTest::newRow("SAVESTATS") << QByteArray("SAVESTATS") << true;
    QTest::newRow("SET WORK") << QByteArray("SET WORK=700") << true;
    QTest::newRow("SET PAUSE") << QByteArray("SET PAUSE=3") << true;
    QTest::newRow("SET RESET") << QByteArray("SET RESET=300") << true;
    QTest::newRow("SET REPEAT") << QByteArray("SET REPEAT=0") << true;
    QTest::newRow("MODE") << QByteArray("MODE 1") << true;
    QTest::newRow("LIGHT") << QByteArray("LIGHT 2") << true;
    QTest::newRow("SOUND OFF") << QByteArray("SOUND OFF") << true;
    QTest::newRow("SOUND IDLE") << QByteArray("SOUND IDLE=5") << true;
    QTest::newRow("AUTONOMOUS TOGGLE") << QByteArray("AUTONOMOUS TOGGLE") << true;
    QTest::newRow("IDWRITE") << QByteArray("IDWRITE=77,1234") << true;
    QTest::newRow("RESETSTATS") << QByteArray("RESETSTATS=1234") << true;
    QTest::newRow("refused value") << QByteArray("SET WORK=0") << false;
    QTest::newRow("wrong code") << QByteArray("RESETSTATS=9") << false;
    QTest::newRow("GET") << QByteArray("GET") << false;
    QTest::newRow("GETSTATS") << QByteArray("GETSTATS") << false;
    QTest::newRow("SOUND TEST") << QByteArray("SOUND TEST") << false;
    QTest::newRow("SETDATE") << QByteArray("SETDATE=20260101") << false;
}

void TestDeviceMemoryFile::model_storesItsMemoryWhenTheDeviceWould()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, stores);
    DeviceModel model;
    QSignalSpy stored(&model, &DeviceModel::memoryChanged);
    model.handleCommand(command);
    // Exactly one, so a command that signals twice also fails.
    QCOMPARE(stored.size(), stores ? 1 : 0);
}

// An indication of 9 is outside what the model accepts, so the whole memory must be refused and
// the factory indication kept; the intact sample is then accepted.
void TestDeviceMemoryFile::model_refusesMemoryItCouldNotHold()
{
    DeviceModel model;
    DeviceModel::Memory m = sample().memory;
    m.indication = 9;
    QVERIFY(!model.restoreMemory(m));
    QCOMPARE(model.indication(), DeviceModel::factoryMemory().indication);
    m = sample().memory;
    QVERIFY(model.restoreMemory(m));
    QCOMPARE(model.mode(), DeviceModel::Vacuum);
    QCOMPARE(model.statistics().cycles, 17u);
    QCOMPARE(model.accessCode(), QStringLiteral("кодА1"));
}

RUZIRO_TEST_MAIN(TestDeviceMemoryFile)
#include "tst_devicememoryfile.moc"
