// The saves of one read gathered into one write leave the record exactly as a write
// per save would have left it, key by key.
#include "common/testmain.h"
#include "device/statisticsrecord.h"

#include <QObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using StatisticsRecord::Values;
using Saves = QList<Values>;
// Lets QList<Values> serve as a test-data column type read back by QFETCH.
Q_DECLARE_METATYPE(Values)

namespace {

// Builds one save; the dates default to an invalid QDateTime, which is how a row expresses an
// unset date.
Values counters(qint64 cycles, qint64 workMs, qint64 starts, qint64 stops, const QDateTime &first = {},
                const QDateTime &reset = {})
{
    Values v;
    v.totalCycles = cycles;
    v.totalWorkTime = workMs;
    v.startCount = starts;
    v.stopCount = stops;
    v.firstStart = first;
    v.lastReset = reset;
    return v;
}

// Reads every key back as text, so both files compare by stored string form whatever type each
// value had when written.
QMap<QString, QVariant> contents(const QString &path)
{
    QSettings record(path, QSettings::IniFormat);
    QMap<QString, QVariant> out;
    for (const QString &key : record.allKeys())
        out.insert(key, record.value(key).toString());
    return out;
}

// A record as an earlier session may have left it: a date the panel could not
// read (so its field is unset) and counters of another day.
void seed(const QString &path)
{
    QSettings record(path, QSettings::IniFormat);
    // Both files start from this seed, so every row also covers how a write treats keys already
    // present, including an unreadable date.
    record.setValue(QStringLiteral("lastResetDateTime"), QStringLiteral("not a date"));
    record.setValue(QStringLiteral("firstStartDateTime"), QStringLiteral("2019-01-01T00:00:00"));
    record.setValue(QStringLiteral("totalCycles"), 1);
}

} // namespace

class StatisticsRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void oneWriteEqualsAWritePerSave_data();
    void oneWriteEqualsAWritePerSave();
};

void StatisticsRecordTest::oneWriteEqualsAWritePerSave_data()
{
    QTest::addColumn<Saves>("saves");

    const QDateTime march(QDate(2024, 3, 5), QTime(0, 0));
    const QDateTime today(QDate(2026, 12, 13), QTime(9, 14, 2));
    // With no save the batch stays empty, and each file must keep exactly the seed.
    QTest::newRow("no save") << Saves{};
    QTest::newRow("changed values") << Saves{counters(900, 0, 0, 0), counters(900, 0, 12, 0),
                                             counters(900, 3725000, 12, 4)};
    QTest::newRow("unchanged values") << Saves{counters(5, 6, 7, 8), counters(5, 6, 7, 8)};
    QTest::newRow("unset date after a set one")
        << Saves{counters(1, 2, 3, 4, march), counters(1, 2, 3, 4), counters(9, 2, 3, 4)};
    QTest::newRow("set date after an unset one") << Saves{counters(1, 2, 3, 4), counters(1, 2, 3, 4, march)};
    QTest::newRow("counters of a run's end between two saves")
        << Saves{counters(900, 1000, 12, 4, march), counters(903, 8500, 12, 5, march)};
    QTest::newRow("reset confirmed in between")
        << Saves{counters(900, 1000, 12, 4, march), counters(0, 0, 0, 0, today, today), counters(0, 0, 3, 0)};
    QTest::newRow("work time beyond 32 bits") << Saves{counters(0, 5000000000LL, 0, 0)};
}

void StatisticsRecordTest::oneWriteEqualsAWritePerSave()
{
    QFETCH(Saves, saves);

    QTemporaryDir dir;
    const QString perSave = dir.filePath(QStringLiteral("per-save.ini"));
    const QString perRead = dir.filePath(QStringLiteral("per-read.ini"));
    seed(perSave);
    seed(perRead);

    // Reference result: a fresh QSettings and one write for every save, in order.
    for (const Values &values : saves) {
        QSettings record(perSave, QSettings::IniFormat);
        StatisticsRecord::write(record, values);
    }

    StatisticsRecord::Batch batch;
    for (const Values &values : saves)
        batch.collect(values);
    QCOMPARE(batch.isEmpty(), saves.isEmpty());
    // However many saves are collected, at most six entries may be pending, the number of fields
    // counters sets.
    QVERIFY(batch.pending().size() <= 6);
    {
        // Scoped so the QSettings is destroyed, writing its changes out, before contents reopens
        // the file.
        QSettings record(perRead, QSettings::IniFormat);
        batch.writeTo(record);
    }
    // writeTo leaves the batch empty, ready for the next read.
    QVERIFY(batch.isEmpty());

    const QMap<QString, QVariant> expected = contents(perSave);
    const QMap<QString, QVariant> actual = contents(perRead);
    // Keys are compared first, so a key present in only one file fails here before any value is
    // checked.
    QCOMPARE(actual.keys(), expected.keys());
    for (const QString &key : expected.keys())
        QCOMPARE(actual.value(key), expected.value(key));
}

RUZIRO_TEST_MAIN(StatisticsRecordTest)
#include "tst_statisticsrecord.moc"
