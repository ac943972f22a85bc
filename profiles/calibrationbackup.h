#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The copy of the profile file that a calibration tool keeps before it rescales
// every recipe: "<file>.calib-<yyyyMMdd-HHmmss>-<dose|area>" beside the file
// ("-2", "-3" when that name is taken). Putting the copy in place of the file
// while the panel is closed brings back the recipes as they were.
//
// A copy is complete or absent: it is written through a temporary file. Of the
// copies of both tools together the newest `Kept` stay; the store's own
// ".bad-*" copies and every other file are never touched.
namespace CalibrationBackup {

enum class Tool
{
    Dose,
    Area
};

constexpr int Kept = 10;

// Copies the file at storePath; when there is no file, writes currentContent (what
// the store holds) instead. Returns the copy's path, or an empty text with the
// reason in *error; nothing is left behind then.
QString make(const QString &storePath, Tool tool, const QByteArray &currentContent,
             const QDateTime &now = QDateTime::currentDateTime(), QString *error = nullptr);

// The copies beside storePath, newest first.
QStringList copies(const QString &storePath);

// Removes all but the `keep` newest copies; never `justMade` (after the clock
// was set back, the copy just made can carry the oldest time).
void prune(const QString &storePath, const QString &justMade = QString(), int keep = Kept);

} // namespace CalibrationBackup
