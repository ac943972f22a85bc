#pragma once

#include <QString>

// The supervisor lock's lines and captions, in one place so the window, the
// status-bar control and the reset at start say the same.
namespace SupervisorTexts {

inline const QString WrongPin = QStringLiteral("⛔ Неверный PIN");
inline const QString SupervisorOpened =
    QStringLiteral("🛠 Режим руководителя открыт");
inline const QString OperatorMode = QStringLiteral("👷 Режим оператора");
inline const QString OnlySupervisor = QStringLiteral("👷 Доступно после ввода PIN руководителя");
inline const QString PinReset =
    QStringLiteral("🧹 PIN руководителя сброшен с этого компьютера");
inline const QString PinSet = QStringLiteral("🛠 PIN руководителя задан");
inline const QString PinRemoved = QStringLiteral("🧹 PIN руководителя убран");

// «⛔ Слишком много неверных PIN: подождите N с»
QString tooManyWrong(int secondsLeft);

// The rules of a new PIN.
inline const QString PinNotDigits = QStringLiteral("⛔ PIN состоит только из цифр");
inline const QString PinTooShort = QStringLiteral("⛔ PIN короче 6 цифр");
inline const QString PinTooLong = QStringLiteral("⛔ PIN длиннее 12 цифр");
inline const QString PinsDiffer = QStringLiteral("⛔ PIN и повтор не совпали, PIN не задан");

// Faults of the stored PIN and of writing it.
inline const QString UserPinDamaged = QStringLiteral(
    "⛔ PIN руководителя в настройках повреждён: сбросьте его, запустив ruziro-rudi --reset-lock");
inline const QString MachinePinDamaged = QStringLiteral(
    "⛔ PIN руководителя в общих настройках компьютера повреждён: исправить его может только администратор");
inline const QString MachinePinInEffect =
    QStringLiteral("⛔ PIN руководителя задан администратором для всего компьютера: изменить его может только "
                   "администратор");
inline const QString NotWritten = QStringLiteral("⛔ Не удалось записать настройки, PIN не изменён");

// The status-bar control.
inline const QString OperatorCaption = QStringLiteral("👷 Оператор");
inline const QString SupervisorCaption = QStringLiteral("🛠 Руководитель");
inline const QString UnusedCaption = QStringLiteral("👷");

} // namespace SupervisorTexts
