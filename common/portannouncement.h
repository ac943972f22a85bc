#pragma once

#include <QList>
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

// What a simulator says it is, as a USB adapter would: a pretend vendor and product
// id and a serial number of letters and digits that it keeps across restarts.
struct Identity
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber; // [A-Za-z0-9]{1,64}; empty: the entry carries no identity

    bool isValid() const;
    bool operator==(const Identity &other) const
    {
        return vendorId == other.vendorId && productId == other.productId &&
               serialNumber == other.serialNumber;
    }
};

struct Announced
{
    QString port;
    Identity identity; // invalid when the simulator announced none
};

// Announces portPath for the calling process, with identity when it is valid; returns
// the entry's path (empty on failure, also for an identity that is not valid).
QString announce(const QString &folder, const QString &portPath, const Identity &identity = {});
// Removes an entry made by announce().
void withdraw(const QString &entryPath);
// The living simulators announced in folder, oldest first, one entry per port.
QList<Announced> announcements(const QString &folder);
// Port paths of the living simulators announced in folder, oldest first.
QStringList announcedPorts(const QString &folder);

} // namespace PortAnnouncement
