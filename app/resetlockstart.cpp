/*
 * Handles a start with --reset-lock by running the reset confirmation against a supervisor lock
 * and recording its outcome in the day journal.
 */
#include "app/resetlockstart.h"

#include "dialogs/resetlock.h"
#include "journal/dayjournal.h"
#include "supervisor/supervisorlock.h"

namespace ResetLockStart {

bool requested(const QStringList &arguments)
{
    // The search starts at index 1, so the program name at index 0 is never taken for the option;
    // indexOf gives -1 when it is absent.
    return arguments.indexOf(QStringLiteral("--reset-lock"), 1) > 0;
}

int run(Prompts &prompts, TimeSource &time, const QString &journalFolder)
{
    SupervisorLock lock(time);
    const ResetLockResult result = resetLockAtStart(prompts, lock);
    // Nothing is journaled when the reset gave no line or when no folder is set.
    if (!result.journalLine.isEmpty() && !journalFolder.isEmpty()) {
        // Written when the journal is destroyed at the end of this scope.
        DayJournal journal(
            {journalFolder, {}, DayJournal::retentionDaysSetting(), DayJournal::DefaultMaxKeptLines, 1000});
        journal.append(QStringLiteral("-"), result.journalLine);
    }
    return result.exitCode;
}

} // namespace ResetLockStart
