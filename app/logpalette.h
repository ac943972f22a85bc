#pragma once

#include <QPalette>

// The colours of the event log: dark text on the panel's pale green, as on the
// bench's other tools, whatever the desktop's theme.
QPalette logPalette();
