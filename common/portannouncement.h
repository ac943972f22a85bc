#pragma once

#include <QString>
#include <QStringList>

// A device simulator makes its pseudo-terminal known to the panel's port listing
// by an entry in a per-user folder; the listing skips entries of simulators that
// have exited.
namespace PortAnnouncement {

// The per-user runtime folder: $XDG_RUNTIME_DIR, or without it <temp>/runtime-<user>
// (where Qt would look), made if missing and only if it is this user's alone;
// empty when it cannot be had.
QString runtimeFolder();

// <per-user runtime folder>/ruziro-rudi
QString defaultFolder();

// Announces portPath for the calling process; returns the entry's path (empty on failure).
QString announce(const QString &folder, const QString &portPath);
// Removes an entry made by announce().
void withdraw(const QString &entryPath);
// Port paths of the living simulators announced in folder, oldest first.
QStringList announcedPorts(const QString &folder);

} // namespace PortAnnouncement
