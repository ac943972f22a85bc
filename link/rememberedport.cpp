/*
 * Saves and restores one PortIdentity in the per-user settings: store writes the name, the kind as
 * a word, the ids as four hex digits and the serial number, and load reads them back with unknown
 * or malformed values falling to defaults. store calls load first so that an unchanged identity is
 * not written again.
 */
#include "link/rememberedport.h"

#include <QSettings>

namespace RememberedPort {

namespace {

const char *const Group = "link";

struct KindName
{
    PortIdentity::Kind kind;
    const char *name;
};

// The words stored for each kind; a word not in this table reads back as Unknown.
const KindName kindNames[] = {
    {PortIdentity::Kind::Plain, "plain"},
    {PortIdentity::Kind::Usb, "usb"},
    {PortIdentity::Kind::Announced, "simulator"},
    {PortIdentity::Kind::Unknown, "unknown"},
};

QString nameOf(PortIdentity::Kind kind)
{
    for (const KindName &k : kindNames) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return QStringLiteral("unknown");
}

PortIdentity::Kind kindOf(const QString &name)
{
    for (const KindName &k : kindNames) {
        if (name == QLatin1String(k.name))
            return k.kind;
    }
    return PortIdentity::Kind::Unknown;
}

quint16 idOf(const QSettings &settings, const char *key)
{
    bool ok = false;
    // Read as hex text, the form store writes; anything unparsable or above 0xffff gives 0. E.g.
    // "0403" reads as 1027.
    const uint value = settings.value(QLatin1String(key)).toString().toUInt(&ok, 16);
    return ok && value <= 0xffff ? quint16(value) : 0;
}

} // namespace

PortIdentity load()
{
    QSettings settings(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    // Unreadable settings give an empty identity rather than partial values.
    if (settings.status() != QSettings::NoError)
        return {};
    settings.beginGroup(QLatin1String(Group));
    PortIdentity port;
    port.portName = settings.value(QStringLiteral("portName")).toString();
    port.kind = kindOf(settings.value(QStringLiteral("kind")).toString());
    port.vendorId = idOf(settings, "vendorId");
    port.productId = idOf(settings, "productId");
    port.serialNumber = settings.value(QStringLiteral("serialNumber")).toString();
    return port;
}

void store(const PortIdentity &port)
{
    // An empty name is never stored, so a remembered port is not erased by one.
    if (port.isEmpty() || load() == port)
        return;
    QSettings settings(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    settings.beginGroup(QLatin1String(Group));
    settings.setValue(QStringLiteral("portName"), port.portName);
    settings.setValue(QStringLiteral("kind"), nameOf(port.kind));
    settings.setValue(QStringLiteral("vendorId"),
                      QStringLiteral("%1").arg(port.vendorId, 4, 16, QLatin1Char('0')));
    settings.setValue(QStringLiteral("productId"),
                      QStringLiteral("%1").arg(port.productId, 4, 16, QLatin1Char('0')));
    settings.setValue(QStringLiteral("serialNumber"), port.serialNumber);
}

} // namespace RememberedPort
