#pragma once

#include <QString>

// A push button with a style sheet of its own draws that sheet whether or not it is
// enabled, so a disabled one looks usable. Installed once on the application, this
// watches every push button: while one with its own sheet is disabled it carries a
// dimmed sheet, and once enabled again exactly its own sheet. A sheet set while the
// button is disabled is the one it gets back.
namespace ButtonDimming {

// Installs the watcher on the application (again: nothing happens). Buttons that
// exist already are dimmed at once where disabled.
void install();

// The sheet a disabled button with this sheet shows.
QString dimmedSheet(const QString &sheet);

} // namespace ButtonDimming
