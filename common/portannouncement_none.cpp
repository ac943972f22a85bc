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

QString announce(const QString &, const QString &)
{
    return QString();
}

void withdraw(const QString &) {}

QStringList announcedPorts(const QString &)
{
    return {};
}

} // namespace PortAnnouncement
