/*
 * A tool button that shows the supervisor lock's state and offers its actions. Its caption,
 * tooltip and menu follow the lock's signals through refresh(). A click while locked asks for the
 * PIN; otherwise the click opens a menu for locking, setting or removing the PIN. Changes made
 * through the prompts go through perform(), which holds back lines the lock's signals produce
 * during the call. It then emits the outcome's lines followed by the held-back ones through
 * logLine.
 */
#include "dialogs/supervisorcontrol.h"

#include "dialogs/prompts.h"
#include "supervisor/pinrules.h"
#include "supervisor/supervisorlock.h"
#include "supervisor/supervisortexts.h"

#include <QMenu>
#include <utility>

namespace {
// Title of every PIN prompt this control opens.
const QString Title = QStringLiteral("PIN руководителя");
} // namespace

SupervisorControl::SupervisorControl(SupervisorLock &lock, std::shared_ptr<Prompts> prompts, QWidget *parent)
    : QToolButton(parent), m_lock(lock), m_prompts(std::move(prompts)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("supervisorControl"));
    setAutoRaise(true);
    // Connected straight to the lock, not through perform(), so the line from the resulting
    // lockedChanged is emitted at once.
    m_lockNow =
        m_menu->addAction(QStringLiteral("👷 Перейти в режим оператора"), &m_lock, &SupervisorLock::lock);
    m_lockNow->setObjectName(QStringLiteral("lockNowAction"));
    // Left empty here; refresh() sets it according to whether a PIN is in force.
    m_setPin = m_menu->addAction(QString(), this, &SupervisorControl::askSetPin);
    m_setPin->setObjectName(QStringLiteral("setPinAction"));
    m_removePin =
        m_menu->addAction(QStringLiteral("Убрать PIN руководителя…"), this, &SupervisorControl::askRemovePin);
    m_removePin->setObjectName(QStringLiteral("removePinAction"));

    // Acts only while locked; when unlocked the menu is attached in instant mode and takes the
    // click instead.
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_lock.isLocked())
            askUnlock();
    });
    connect(&m_lock, &SupervisorLock::stateChanged, this, &SupervisorControl::refresh);
    connect(&m_lock, &SupervisorLock::lockedChanged, this, &SupervisorControl::onLockedChanged);
    // During perform() this line is deferred behind the outcome's own lines.
    connect(&m_lock, &SupervisorLock::refused, this, [this] { say({SupervisorTexts::OnlySupervisor}); });
    // Run once so the caption matches the lock before any signal arrives.
    refresh();
}

void SupervisorControl::refresh()
{
    // Three states: no PIN in force, PIN in force and open (supervisor), PIN in force and closed
    // (operator).
    const bool guarding = m_lock.isGuarding();
    const bool open = m_lock.isOpen();
    if (!guarding) {
        setText(SupervisorTexts::UnusedCaption);
        setToolTip(QStringLiteral("PIN руководителя не задан: все изменения доступны"));
    } else if (open) {
        setText(SupervisorTexts::SupervisorCaption);
        setToolTip(QStringLiteral("Режим руководителя: изменения доступны"));
    } else {
        setText(SupervisorTexts::OperatorCaption);
        setToolTip(QStringLiteral("Режим оператора: нажмите, чтобы ввести PIN руководителя"));
    }
    m_lockNow->setVisible(open);
    m_setPin->setText(guarding ? QStringLiteral("Сменить PIN руководителя…")
                               : QStringLiteral("Задать PIN руководителя…"));
    m_removePin->setVisible(open);
    // A machine-wide PIN is the administrator's: the panel neither changes nor removes it.
    m_setPin->setEnabled(!m_lock.isMachineWide());
    m_removePin->setEnabled(!m_lock.isMachineWide());
    // Locked, a click asks for the PIN; otherwise the click opens the menu.
    setMenu(m_lock.isLocked() ? nullptr : m_menu);
    // With no menu attached the button acts as a plain button, so clicked reaches askUnlock().
    setPopupMode(m_lock.isLocked() ? QToolButton::DelayedPopup : QToolButton::InstantPopup);
}

void SupervisorControl::onLockedChanged(bool locked)
{
    // Locking is always announced; an unlock that does not leave the lock open says nothing.
    if (locked)
        say({SupervisorTexts::OperatorMode});
    else if (m_lock.isOpen())
        say({SupervisorTexts::SupervisorOpened});
}

void SupervisorControl::say(const QStringList &lines)
{
    // Inside perform() lines are queued in arrival order instead of emitted.
    if (m_inCall) {
        m_deferred << lines;
        return;
    }
    for (const QString &line : lines)
        emit logLine(line);
}

void SupervisorControl::perform(const std::function<SupervisorLock::Outcome()> &call)
{
    m_inCall = true;
    const SupervisorLock::Outcome outcome = call();
    m_inCall = false;
    say(outcome.lines);
    // Outcome lines come first, then the queued ones; std::exchange empties the queue before they
    // are said. Example: an unlock that emits lockedChanged(false) queues the opened line, which
    // then follows the unlock's own lines.
    say(std::exchange(m_deferred, {}));
}

std::optional<QString> SupervisorControl::askPin(const QString &label)
{
    return m_prompts->getText(window(), Title, label, true);
}

void SupervisorControl::askUnlock()
{
    // A stored PIN that does not parse cannot be matched: say how to reset it
    // instead of asking.
    if (m_lock.isDamaged()) {
        perform([this] { return m_lock.unlock(QString()); });
        return;
    }
    const std::optional<QString> pin = askPin(QStringLiteral("Введите PIN руководителя:"));
    // A cancelled prompt ends here, silently.
    if (!pin)
        return;
    perform([&] { return m_lock.unlock(*pin); });
}

void SupervisorControl::askSetPin()
{
    // The dialog is a guarded one: the idle time waits for it.
    m_lock.holdIdle(true);
    const std::optional<QString> pin = askPin(QStringLiteral("Новый PIN руководителя (6–12 цифр):"));
    std::optional<QString> repeated;
    // A PIN that breaks the rules is said at once, not after asking it twice.
    const QString problem = pin ? pinProblem(*pin) : QString();
    // A cancelled first prompt yields no problem and no second prompt, so the method returns
    // below.
    if (!problem.isEmpty())
        say({problem});
    else if (pin)
        repeated = askPin(QStringLiteral("Повторите новый PIN:"));
    // The idle hold is released on every path before anything is changed.
    m_lock.holdIdle(false);
    if (!repeated)
        return;
    // Both entries are passed on; the lock compares them and reports the result.
    perform([&] { return m_lock.setPin(*pin, *repeated); });
}

void SupervisorControl::askRemovePin()
{
    // The same idle hold brackets the prompt; removePin() checks the PIN itself.
    m_lock.holdIdle(true);
    const std::optional<QString> pin = askPin(QStringLiteral("Введите PIN руководителя, чтобы убрать его:"));
    m_lock.holdIdle(false);
    if (!pin)
        return;
    perform([&] { return m_lock.removePin(*pin); });
}
