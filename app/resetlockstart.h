#pragma once

#include <QString>
#include <QStringList>

class Prompts;
class TimeSource;

// A start with --reset-lock, the one command-line option the panel reads: instead
// of the window, the confirmation to remove this user's supervisor PIN. What was
// removed goes into the day journal as the window's lines do, with no port.
namespace ResetLockStart {

// Whether the arguments (the program's name first) ask for it.
bool requested(const QStringList &arguments);

// Asks, removes the per-user PIN, writes the journal line into `journalFolder`
// (none when empty) and returns the process's exit code.
int run(Prompts &prompts, TimeSource &time, const QString &journalFolder);

} // namespace ResetLockStart
