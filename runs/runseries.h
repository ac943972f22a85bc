#pragma once

#include "runs/runrecord.h"

#include <QDate>
#include <QList>
#include <array>

// What the journal's window shows above its table, from rows alone: the chart's
// per-day series and the range's totals.
struct RunDay
{
    QDate day;
    int runs = 0;
    qint64 cycles = 0;     // of the day's completed runs
    qint64 workTimeMs = 0; // likewise
};

struct RunTotals
{
    int runs = 0;
    qint64 cycles = 0;
    qint64 workTimeMs = 0;
    std::array<int, RunEndCount> byEnd{};
};

// One entry per day from `from` to `to` inclusive, days without runs as zeros. A
// run belongs to the day it started on (its own clock's date). Empty when `to` is
// before `from`.
QList<RunDay> runsPerDay(const QList<RunRecord> &records, const QDate &from, const QDate &to);

RunTotals runTotals(const QList<RunRecord> &records);
