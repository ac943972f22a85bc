/*
 * Builds port identities from the platform's port list and from simulator announcements, and
 * matches a remembered identity against such a list. isSameDevice holds the matching rules by
 * kind; indexOfSameDevice applies it to each listed port in order, and byName falls back to an
 * Unknown identity, which never matches anything.
 */
#include "link/portidentity.h"

#include "common/portannouncement.h"

#include <QSerialPortInfo>

namespace PortIdentities {

bool isPseudoTerminal(const QString &portName)
{
    return portName.startsWith(QLatin1String("/dev/pts/")) || portName.startsWith(QLatin1String("pts/"));
}

bool isSameDevice(const PortIdentity &lost, const PortIdentity &candidate)
{
    // Ports of different kinds never match, so a USB adapter is never taken for a simulator with
    // the same ids.
    if (lost.kind != candidate.kind)
        return false;
    switch (lost.kind) {
    case PortIdentity::Kind::Announced:
        // An announcement with an empty serial number never matches again, not even itself.
        return !lost.serialNumber.isEmpty() && candidate.vendorId == lost.vendorId &&
               candidate.productId == lost.productId && candidate.serialNumber == lost.serialNumber;
    case PortIdentity::Kind::Usb:
        if (candidate.vendorId != lost.vendorId || candidate.productId != lost.productId)
            return false;
        if (!lost.serialNumber.isEmpty())
            return candidate.serialNumber == lost.serialNumber;
        // With no serial number on record, a candidate that has one is a different adapter;
        // otherwise only the same name matches.
        return candidate.serialNumber.isEmpty() && candidate.portName == lost.portName;
    case PortIdentity::Kind::Plain:
        return candidate.portName == lost.portName && !isPseudoTerminal(lost.portName);
    case PortIdentity::Kind::Unknown:
        break;
    }
    return false;
}

QList<PortIdentity> platformPorts()
{
    QList<PortIdentity> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        PortIdentity p;
        p.portName = info.portName();
        // Both ids are needed to count as USB; a port with only one of them is treated as Plain.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            p.kind = PortIdentity::Kind::Usb;
            p.vendorId = info.vendorIdentifier();
            p.productId = info.productIdentifier();
            // Trimmed, so that surrounding spaces do not make two readings of one serial number
            // differ.
            p.serialNumber = info.serialNumber().trimmed();
        } else {
            p.kind = PortIdentity::Kind::Plain;
        }
        ports << p;
    }
    return ports;
}

QList<PortIdentity> announcedPorts(const QString &folder)
{
    QList<PortIdentity> ports;
    for (const PortAnnouncement::Announced &a : PortAnnouncement::announcements(folder)) {
        PortIdentity p;
        p.portName = a.port;
        // A simulator that announces no identity can be listed and connected by
        // hand, but never recognised again.
        if (a.identity.isValid()) {
            p.kind = PortIdentity::Kind::Announced;
            p.vendorId = a.identity.vendorId;
            p.productId = a.identity.productId;
            p.serialNumber = a.identity.serialNumber;
        }
        ports << p;
    }
    return ports;
}

PortIdentity byName(const QList<PortIdentity> &listed, const QString &portName)
{
    for (const PortIdentity &p : listed) {
        if (p.portName == portName)
            return p;
    }
    // Kind stays Unknown and the ids zero, so isSameDevice never matches this identity.
    PortIdentity unknown;
    unknown.portName = portName;
    return unknown;
}

int indexOfSameDevice(const QList<PortIdentity> &listed, const PortIdentity &remembered)
{
    for (int i = 0; i < listed.size(); ++i) {
        if (isSameDevice(remembered, listed.at(i)))
            return i;
    }
    return -1;
}

} // namespace PortIdentities
