#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// What a serial port says about the device behind it, as far as the panel can
// tell that device from another one when it comes back after a lost link.
struct PortIdentity
{
    enum class Kind
    {
        Unknown,   // a name the panel was given but did not list: nothing to recognise it by
        Plain,     // a port the platform lists without USB identity (a built-in port)
        Usb,       // a USB adapter: vendor and product id, maybe a serial number
        Announced, // a device simulator, by the identity it announces with its port
    };

    QString portName; // as the panel opens it: "ttyUSB0", "COM3", "/dev/pts/4"
    Kind kind = Kind::Unknown;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;

    bool isEmpty() const { return portName.isEmpty(); }
    bool operator==(const PortIdentity &o) const
    {
        return portName == o.portName && kind == o.kind && vendorId == o.vendorId &&
               productId == o.productId && serialNumber == o.serialNumber;
    }
    bool operator!=(const PortIdentity &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(PortIdentity)

namespace PortIdentities {

// Whether candidate is the device that was lost as `lost`:
// - a USB adapter with a serial number: the same vendor id, product id and serial
//   number, under any port name;
// - a USB adapter without one: the same vendor and product id under the same name;
// - a port without USB identity: the same name;
// - a simulator: only a live announcement with the same identity. Pseudo-terminal
//   numbers are reused, so such a name alone never makes the same device.
bool isSameDevice(const PortIdentity &lost, const PortIdentity &candidate);

// Whether a port name is a pseudo-terminal's.
bool isPseudoTerminal(const QString &portName);

// The ports the platform lists, with their USB identities.
QList<PortIdentity> platformPorts();
// The ports device simulators announce in folder, with the identities they announce.
QList<PortIdentity> announcedPorts(const QString &folder);
// The listed port of that name, or a port of Kind::Unknown with only the name.
PortIdentity byName(const QList<PortIdentity> &listed, const QString &portName);
// Index of the first listed port that is the same device as remembered, or -1.
int indexOfSameDevice(const QList<PortIdentity> &listed, const PortIdentity &remembered);

} // namespace PortIdentities
