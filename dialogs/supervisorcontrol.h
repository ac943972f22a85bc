#pragma once

#include "supervisor/supervisorlock.h"

#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

class Prompts;
class QAction;
class QMenu;

// The supervisor lock's button in the status bar. Without a PIN it shows «👷»
// with a menu to set one; locked it shows «👷 Оператор» and asks for the PIN when
// clicked; open it shows «🛠 Руководитель» with a menu to go back to the operator's
// mode, change the PIN or remove it. PINs are asked through the prompts seam as
// hidden input. It writes nothing itself: every line for the log comes out of
// logLine(), including the lock's own changes (opened, closed after the idle
// time) and its refusals of guarded commands.
class SupervisorControl : public QToolButton
{
    Q_OBJECT

public:
    SupervisorControl(SupervisorLock &lock, std::shared_ptr<Prompts> prompts, QWidget *parent = nullptr);

    void askUnlock();
    void askSetPin();
    void askRemovePin();

signals:
    void logLine(const QString &line);

private:
    void refresh();
    void onLockedChanged(bool locked);
    std::optional<QString> askPin(const QString &label);
    void say(const QStringList &lines);
    void perform(const std::function<SupervisorLock::Outcome()> &call);

    SupervisorLock &m_lock;
    std::shared_ptr<Prompts> m_prompts;
    QMenu *m_menu;
    QAction *m_lockNow;
    QAction *m_setPin;
    QAction *m_removePin;
    // The lock's own lines come after the lines of the call that caused them.
    bool m_inCall = false;
    QStringList m_deferred;
};
