// Platforms without pseudo-terminals have no device simulator, so nothing is ever
// announced there and the port listing shows the platform's ports alone.
#include "portannouncement.h"

namespace PortAnnouncement {

QString runtimeFolder()
{
    return QString();
}

QString defaultFolder()
{
    return QString();
}

bool Identity::isValid() const
{
    return !serialNumber.isEmpty();
}

QString announce(const QString &, const QString &, const Identity &)
{
    return QString();
}

void withdraw(const QString &) {}

QList<Announced> announcements(const QString &)
{
    return {};
}

QStringList announcedPorts(const QString &)
{
    return {};
}

} // namespace PortAnnouncement
