#pragma once

// The persisted statistics record: which keys a save writes, and the saves of one
// read of the port gathered into one write.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

class QSettings;

namespace StatisticsRecord {

// What the panel holds when it saves: the four counters and the two dates.
struct Values
{
    qint64 totalCycles = 0;
    qint64 totalWorkTime = 0; // ms
    qint64 startCount = 0;
    qint64 stopCount = 0;
    QDateTime firstStart; // unset: its key keeps what it held
    QDateTime lastReset;
};

// The keys and values one save writes, in the order it writes them: the counters
// always, a date only when it is set.
QList<QPair<QString, QVariant>> entries(const Values &values);

// One save, written to the record at once.
void write(QSettings &record, const Values &values);

// The saves of one read, written once after its last line. Each key keeps the value
// the last save that wrote it would have left, so the record after the write holds
// exactly what a write per save would have left. At most the six keys of the
// record are held.
class Batch
{
public:
    // The values as they are at the moment of a save (later changes without a save
    // do not reach the record, as before).
    void collect(const Values &values);
    bool isEmpty() const { return m_pending.isEmpty(); }
    const QMap<QString, QVariant> &pending() const { return m_pending; }
    // Writes what was collected and forgets it.
    void writeTo(QSettings &record);

private:
    QMap<QString, QVariant> m_pending;
};

} // namespace StatisticsRecord
