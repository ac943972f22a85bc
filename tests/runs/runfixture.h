/*
 * Builds one fixed sample run record for the run tests, and turns a record into the text of its
 * journal row. Tests change the sample's start or clear its optional fields to make other cases.
 */
#pragma once

#include "runs/runcsv.h"
#include "runs/runrecord.h"

#include <QDateTime>

// A completed run of a known recipe, started at `start` (offset +03:00).
inline RunRecord sampleRun(const QDateTime &start = QDateTime(QDate(2026, 3, 10), QTime(9, 15, 0),
                                                              Qt::OffsetFromUTC, 3 * 3600))
{
    RunRecord r;
    r.start = start;
    r.end = start.addSecs(42);
    r.startKind = RunStart::Panel;
    r.endKind = RunEnd::Completed;
    r.mode = 0;
    r.port = QStringLiteral("COM3");
    r.deviceId = QStringLiteral("0x0000007B");
    r.profileName = QStringLiteral("0603");
    r.profileType = QStringLiteral("Резистор");
    r.profileGroup = QStringLiteral("Паста");
    r.normalWork = 800;
    r.normalRepeat = 7;
    r.boostWork = 1200;
    r.boostRepeat = 3;
    r.cycles = 10;
    r.workTimeMs = 23600;
    return r;
}

// Gives the row without a line ending, so tests can compare cells with QString::section.
inline QString rowText(const RunRecord &r)
{
    return QString::fromUtf8(RunCsv::formatRow(r));
}
