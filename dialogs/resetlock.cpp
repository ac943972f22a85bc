/*
 * Handles a start with the reset option. It first reports when there is no per-user PIN, then asks
 * for confirmation. It then turns the outcome of SupervisorLock::resetUserPin into a journal line
 * and an exit code, with a warning box for each failure.
 */
#include "dialogs/resetlock.h"

#include "dialogs/prompts.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

namespace {
const QString Title = QStringLiteral("Сброс PIN руководителя");
const QString MachineOnly = QStringLiteral("PIN руководителя задан администратором для всего компьютера. "
                                           "Сбросить его может только администратор.");
} // namespace

ResetLockResult resetLockAtStart(Prompts &prompts, SupervisorLock &lock, QWidget *parent)
{
    // Read once, because both the no-user-PIN branch and the question text depend on it.
    const bool machine = lock.hasMachinePin();
    if (!lock.hasUserPin()) {
        if (machine) {
            prompts.warning(parent, Title, MachineOnly);
            // Only a machine-wide PIN exists, which this user cannot remove, so it counts as
            // refused; with no PIN at all there is nothing to do, giving exit 0.
            return {QString(), 1};
        }
        prompts.warning(parent, Title, QStringLiteral("На этом компьютере PIN руководителя не задан."));
        return {QString(), 0};
    }
    QString question = QStringLiteral("Сбросить PIN руководителя на этом компьютере? "
                                      "Изменения в панели станут доступны без PIN.");
    if (machine)
        question = QStringLiteral("Сбросить PIN руководителя этого пользователя? PIN, заданный "
                                  "администратором для всего компьютера, останется: "
                                  "сбросить его может только администратор.");
    // Declining leaves everything as it was and exits with 1 and no journal line.
    if (!prompts.question(parent, Title, question))
        return {QString(), 1};
    switch (lock.resetUserPin()) {
    case SupervisorLock::Reset::Removed:
    case SupervisorLock::Reset::RemovedMachinePinRemains:
        return {SupervisorTexts::PinReset, 0};
    // Nothing left to remove counts as success, but no journal line is written.
    case SupervisorLock::Reset::NoUserPin:
        return {QString(), 0};
    case SupervisorLock::Reset::MachinePinOnly:
        prompts.warning(parent, Title, MachineOnly);
        return {QString(), 1};
    // Falls through to the shared warning below the switch.
    case SupervisorLock::Reset::NotWritten:
        break;
    }
    prompts.warning(parent, Title,
                    QStringLiteral("Не удалось записать настройки: PIN руководителя не сброшен."));
    return {QString(), 1};
}
