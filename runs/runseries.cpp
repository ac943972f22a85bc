/*
 * Turns journal rows into the window's per-day chart series and its totals. A run without counts
 * adds 0 cycles and 0 work time but still counts as a run.
 */
#include "runs/runseries.h"

QList<RunDay> runsPerDay(const QList<RunRecord> &records, const QDate &from, const QDate &to)
{
    QList<RunDay> days;
    if (!from.isValid() || !to.isValid() || to < from)
        return days;
    // The range is inclusive: from one day to two days later gives 3 entries, and a run that
    // starts on the middle day lands at index 1.
    const qint64 count = from.daysTo(to) + 1;
    days.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        days.append(RunDay{from.addDays(i), 0, 0, 0});
    for (const RunRecord &record : records) {
        const qint64 index = from.daysTo(record.start.date());
        if (index < 0 || index >= count)
            continue;
        RunDay &day = days[index];
        ++day.runs;
        day.cycles += record.cycles.value_or(0);
        day.workTimeMs += record.workTimeMs.value_or(0);
    }
    return days;
}

RunTotals runTotals(const QList<RunRecord> &records)
{
    RunTotals totals;
    for (const RunRecord &record : records) {
        ++totals.runs;
        totals.cycles += record.cycles.value_or(0);
        totals.workTimeMs += record.workTimeMs.value_or(0);
        // Indexed by the end kind's value, so each kind must stay below RunEndCount.
        ++totals.byEnd[std::size_t(record.endKind)];
    }
    return totals;
}
