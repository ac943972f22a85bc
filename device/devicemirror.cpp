/*
 * Keeps the mirror's settings in step with commands sent to the device, and moves statistics to
 * and from a QSettings record. Saves go straight to the record unless collectStatistics() was
 * called; then they gather in the batch until writeCollectedStatistics() writes them once.
 */
#include "device/devicemirror.h"

#include <QSettings>

namespace {

QDateTime readDate(const QSettings &record, const QString &key)
{
    const QString text = record.value(key).toString();
    // An absent key and a text that is not an ISO date both give an invalid QDateTime, which is
    // the mirror's "no date".
    if (text.isEmpty())
        return {};
    const QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    return value.isValid() ? value : QDateTime();
}

} // namespace

void DeviceMirror::noteToldDevice(const QString &command)
{
    static const QString setWork = QStringLiteral("SET WORK=");
    static const QString setRepeat = QStringLiteral("SET REPEAT=");
    bool ok = false;
    // Only the two SET forms change the mirror: "SET WORK=1500" stores 1500 in the work of the
    // mode held at that moment. A non-numeric value, or any other command, changes nothing.
    if (command.startsWith(setWork)) {
        const int value = command.mid(setWork.size()).toInt(&ok);
        if (ok)
            work() = value;
    } else if (command.startsWith(setRepeat)) {
        const int value = command.mid(setRepeat.size()).toInt(&ok);
        if (ok)
            repeatCount = value;
    }
}

void DeviceMirror::loadStatistics()
{
    const QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    firstStartDateTime = readDate(record, QStringLiteral("firstStartDateTime"));
    lastResetDateTime = readDate(record, QStringLiteral("lastResetDateTime"));
}

void DeviceMirror::saveStatistics()
{
    StatisticsRecord::Values values;
    values.totalCycles = totalCycles;
    values.totalWorkTime = totalWorkTime;
    values.startCount = startCount;
    values.stopCount = stopCount;
    values.firstStart = firstStartDateTime;
    values.lastReset = lastResetDateTime;
    // A statistics report is several lines in one read; each save would rewrite and
    // sync the record, so inside a read they are written together at its end.
    if (statisticsCollecting) {
        statisticsBatch.collect(values);
        return;
    }
    QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    StatisticsRecord::write(record, values);
}

void DeviceMirror::writeCollectedStatistics()
{
    // Collecting ends even when nothing was collected, so later saves write at once.
    statisticsCollecting = false;
    if (statisticsBatch.isEmpty())
        return;
    QSettings record(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    statisticsBatch.writeTo(record);
}
