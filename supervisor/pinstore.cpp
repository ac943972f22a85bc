#include "supervisor/pinstore.h"

#include <QSettings>
#include <memory>

namespace {

const QString PinKey = QStringLiteral("supervisor/pin");
const QString WrongKey = QStringLiteral("supervisor/wrongInRow");
const QString WaitStartedKey = QStringLiteral("supervisor/waitStarted");
const QString WaitSecondsKey = QStringLiteral("supervisor/waitSeconds");

// Each scope on its own: the per-user settings would otherwise show the
// machine-wide values as their own.
std::unique_ptr<QSettings> open(QSettings::Scope scope)
{
    auto settings =
        std::make_unique<QSettings>(scope, QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    settings->setFallbacksEnabled(false);
    return settings;
}

// A machine-wide file that cannot be read counts as holding a damaged PIN: the
// lock must not open because the administrator's file became unreadable. The
// per-user file is the user's own to edit anyway, and its status also reports a
// write that failed before (a full disk), which must not lock anyone out.
PinStore::Pin readPin(QSettings::Scope scope, PinStore::Scope as)
{
    const auto settings = open(scope);
    if (scope == QSettings::SystemScope && settings->status() != QSettings::NoError)
        return {as, std::nullopt};
    if (!settings->contains(PinKey))
        return {};
    return {as, PinHash::parse(settings->value(PinKey).toString())};
}

bool written(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

PinStore::Pin PinStore::current() const
{
    const Pin machine = readPin(QSettings::SystemScope, Scope::Machine);
    if (machine.scope != Scope::None)
        return machine;
    return readPin(QSettings::UserScope, Scope::User);
}

bool PinStore::hasUserPin() const
{
    return readPin(QSettings::UserScope, Scope::User).scope != Scope::None;
}

bool PinStore::hasMachinePin() const
{
    return readPin(QSettings::SystemScope, Scope::Machine).scope != Scope::None;
}

bool PinStore::writeUserPin(const PinHash &hash)
{
    const auto settings = open(QSettings::UserScope);
    settings->setValue(PinKey, hash.toString());
    return written(*settings);
}

bool PinStore::removeUserPin()
{
    const auto settings = open(QSettings::UserScope);
    for (const QString &key : {PinKey, WrongKey, WaitStartedKey, WaitSecondsKey})
        settings->remove(key);
    return written(*settings);
}

PinStore::Attempts PinStore::attempts() const
{
    // A value edited into nonsense counts as none: editing the file is open to
    // anyone who could do that anyway.
    const auto settings = open(QSettings::UserScope);
    Attempts a;
    a.wrongInRow = qMax(0, settings->value(WrongKey).toInt());
    a.waitStarted = QDateTime::fromString(settings->value(WaitStartedKey).toString(), Qt::ISODateWithMs);
    a.waitSeconds = qMax(0, settings->value(WaitSecondsKey).toInt());
    if (!a.waitStarted.isValid())
        a.waitSeconds = 0;
    return a;
}

bool PinStore::writeAttempts(const Attempts &a)
{
    const auto settings = open(QSettings::UserScope);
    if (a.wrongInRow == 0 && a.waitSeconds == 0) {
        settings->remove(WrongKey);
        settings->remove(WaitStartedKey);
        settings->remove(WaitSecondsKey);
    } else {
        settings->setValue(WrongKey, a.wrongInRow);
        settings->setValue(WaitStartedKey, a.waitStarted.toUTC().toString(Qt::ISODateWithMs));
        settings->setValue(WaitSecondsKey, a.waitSeconds);
    }
    return written(*settings);
}
