#pragma once

#include "link/portidentity.h"

// The port on which the device last answered, kept in the per-user settings
// (organisation "Ruziro Rudi", application "Panel", group "link") so that the next
// start preselects it.
namespace RememberedPort {

// An empty identity when nothing is remembered or the record is unreadable.
PortIdentity load();
// Keeps port; writes only when it differs from what is kept.
void store(const PortIdentity &port);

} // namespace RememberedPort
