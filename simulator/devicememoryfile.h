#pragma once

#include "common/portannouncement.h"
#include "devicemodel.h"

#include <QString>

// The simulator's memory on disk: what the device keeps when it is switched off,
// and the identity it announces with its port, so that a simulator started again
// is the same device with the same counters. One JSON file, replaced atomically.
namespace DeviceMemoryFile {

struct Contents
{
    DeviceModel::Memory memory = DeviceModel::factoryMemory();
    PortAnnouncement::Identity identity;
};

enum class Outcome
{
    Loaded,
    Missing,
    Empty,
    Damaged, // truncated, not JSON, or a value the device could not hold
    Unreadable
};

// <per-user state folder>/ruziro-rudi/simulator.json
QString defaultPath();

// A new device: factory memory and a freshly made identity.
Contents factoryContents();

// Reads path into *contents; on anything but Loaded *contents is left as it was and
// *detail (when given) says what was wrong.
Outcome load(const QString &path, Contents *contents, QString *detail = nullptr);

// Replaces the file with contents, atomically: the path holds the old or the new
// whole file, never a part. False with *error on failure.
bool save(const QString &path, const Contents &contents, QString *error = nullptr);

} // namespace DeviceMemoryFile
