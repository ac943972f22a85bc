#include "dialogs/statisticsformat.h"

namespace {

// Whole hours, shown with one decimal so the unit reads like a measurement. The
// division truncates, so the decimal is always zero; building the text from the
// integer keeps it exact for any count and independent of the locale.
QString wholeHours(qint64 hours)
{
    return QString::number(hours) + QStringLiteral(".0 ч");
}

} // namespace

QString formatWorkTime(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    if (ms <= 59999)
        return QString::number(ms / 1000) + QStringLiteral(" сек");
    if (ms <= 3599999)
        return QString::number(ms / 60000) + QStringLiteral(" мин");
    return wholeHours(ms / 3600000);
}

QString formatSessionTime(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" сек");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" мин");
    return wholeHours(seconds / 3600);
}

qint64 secondsSince(const QDateTime &start, const QDateTime &now)
{
    if (!start.isValid() || !now.isValid())
        return 0;
    const qint64 seconds = now.toSecsSinceEpoch() - start.toSecsSinceEpoch();
    return seconds > 0 ? seconds : 0;
}

QString formatStatisticsDate(const QDateTime &date)
{
    if (!date.isValid())
        return QStringLiteral("не установлена");
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}
