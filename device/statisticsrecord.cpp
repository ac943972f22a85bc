/*
 * Turns the panel's values into settings keys and writes them, either at once or gathered in a map
 * so that the saves of one read become one write. Both paths take their keys from entries, so they
 * write the same keys. A later collect replaces an earlier value key by key, and writeTo empties
 * the map.
 */
#include "device/statisticsrecord.h"

#include <QSettings>

namespace StatisticsRecord {

QList<QPair<QString, QVariant>> entries(const Values &values)
{
    QList<QPair<QString, QVariant>> out{
        {QStringLiteral("totalCycles"), values.totalCycles},
        {QStringLiteral("totalWorkTime"), values.totalWorkTime},
        {QStringLiteral("startCount"), values.startCount},
        {QStringLiteral("stopCount"), values.stopCount},
    };
    // An unset date adds no entry, so a save leaves that stored key as it was.
    if (values.firstStart.isValid())
        out.append({QStringLiteral("firstStartDateTime"), values.firstStart.toString(Qt::ISODate)});
    if (values.lastReset.isValid())
        out.append({QStringLiteral("lastResetDateTime"), values.lastReset.toString(Qt::ISODate)});
    return out;
}

void write(QSettings &record, const Values &values)
{
    for (const auto &[key, value] : entries(values))
        record.setValue(key, value);
}

void Batch::collect(const Values &values)
{
    // An insert replaces a key already held, so the last save wins.
    for (const auto &[key, value] : entries(values))
        m_pending.insert(key, value);
}

void Batch::writeTo(QSettings &record)
{
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        record.setValue(it.key(), it.value());
    m_pending.clear();
}

} // namespace StatisticsRecord
