#pragma once

#include <QDateTime>
#include <QString>

// Texts of the statistics dialog, kept free of widgets so that their thresholds
// can be checked on their own.

// Total work time in milliseconds: whole seconds below one minute, whole minutes
// below one hour, then whole hours written with one (always zero) decimal, "1.0 ч".
QString formatWorkTime(qint64 ms);

// Time since the session started, in whole seconds; same steps as the work time.
QString formatSessionTime(qint64 seconds);

// Whole seconds from start to now; 0 when the start is unknown or lies ahead
// (the clock was set back).
qint64 secondsSince(const QDateTime &start, const QDateTime &now);

// A device date as "dd.MM.yyyy", or "не установлена" when the device gave none.
QString formatStatisticsDate(const QDateTime &date);
