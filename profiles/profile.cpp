/*
 * Converts a Profile to and from JSON and compares profiles. fromJson reads each key through a
 * typed reader that falls back to a default and clears a shared completeness flag when a present
 * value had the wrong type; toJson writes every field back, so a profile read completely
 * round-trips apart from unknown keys. extractNumber and the start-up type registration stand
 * beside it.
 */
#include "profiles/profile.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Each reader returns the value of the key, or the fallback when the key is
// missing or holds another JSON type. A key that is present with the wrong type
// clears *complete: its value is lost when the profile is written back.

QString readString(const QJsonObject &object, QLatin1String key, bool *complete)
{
    // A missing key reads as an empty text without touching *complete.
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    // E.g. "name": 5 gives an empty name and marks the profile incomplete.
    if (!value.isUndefined())
        *complete = false;
    return QString();
}

bool readBool(const QJsonObject &object, QLatin1String key, bool fallback, bool *complete)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    if (!value.isUndefined())
        *complete = false;
    return fallback;
}

// Only a whole JSON number within the 32-bit range counts as an integer:
// 2.5 or 3000000000 fall back rather than being truncated or wrapped.
int readInt(const QJsonObject &object, QLatin1String key, int fallback, bool *complete)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        // The bounds are exact as doubles, so 2147483647 itself still passes.
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number &&
            number >= double(std::numeric_limits<int>::min()) &&
            number <= double(std::numeric_limits<int>::max()))
            return int(number);
    }
    if (!value.isUndefined())
        *complete = false;
    return fallback;
}

double readNumber(const QJsonObject &object, QLatin1String key, double fallback, bool *complete)
{
    const QJsonValue value = object.value(key);
    // Any JSON number is accepted as it is, with no range check; e.g. a negative padWidth stays
    // negative.
    if (value.isDouble())
        return value.toDouble();
    if (!value.isUndefined())
        *complete = false;
    return fallback;
}

} // namespace

Profile Profile::fromJson(const QJsonObject &object)
{
    bool complete = true;
    // The flag is discarded; the two-argument form does the work.
    return fromJson(object, &complete);
}

Profile Profile::fromJson(const QJsonObject &object, bool *complete)
{
    // A local flag lets complete be null; it starts true and each reader only ever clears it.
    bool whole = true;
    Profile p;
    p.name = readString(object, QLatin1String("name"), &whole);
    p.type = readString(object, QLatin1String("type"), &whole);
    p.group = readString(object, QLatin1String("group"), &whole);
    p.package = readString(object, QLatin1String("package"), &whole);
    p.imageName = readString(object, QLatin1String("imageName"), &whole);
    // A profile without isDefault counts as a default one.
    p.isDefault = readBool(object, QLatin1String("isDefault"), true, &whole);
    p.boostEnabled = readBool(object, QLatin1String("boostEnabled"), false, &whole);
    p.boostCount = readInt(object, QLatin1String("boostCount"), 1, &whole);
    p.boostMultiplier = readNumber(object, QLatin1String("boostMultiplier"), 1.5, &whole);
    p.padWidth = readNumber(object, QLatin1String("padWidth"), 0.0, &whole);
    p.padHeight = readNumber(object, QLatin1String("padHeight"), 0.0, &whole);

    const QJsonValue steps = object.value(QLatin1String("steps"));
    // A missing steps key leaves the list empty and the profile complete; a steps value that is
    // not an array drops all steps.
    if (steps.isArray()) {
        const QJsonArray array = steps.toArray();
        p.steps.reserve(array.size());
        for (const QJsonValue &element : array) {
            // A non-object element is dropped, so the step list shrinks and later indexes shift.
            if (!element.isObject()) {
                whole = false;
                continue;
            }
            const QJsonObject stepObject = element.toObject();
            ProfileStep step;
            // Each missing key in a step takes the ProfileStep defaults, 500 ms and 3 doses.
            step.work = readInt(stepObject, QLatin1String("work"), 500, &whole);
            step.repeat = readInt(stepObject, QLatin1String("repeat"), 3, &whole);
            p.steps.append(step);
        }
    } else if (!steps.isUndefined()) {
        whole = false;
    }

    if (complete)
        *complete = whole;
    return p;
}

QJsonObject Profile::toJson() const
{
    QJsonArray stepArray;
    for (const ProfileStep &step : steps)
        stepArray.append(
            QJsonObject{{QLatin1String("work"), step.work}, {QLatin1String("repeat"), step.repeat}});

    // Every field is written, defaults included, so nothing depends on the reader's fallbacks.
    return QJsonObject{
        {QLatin1String("name"), name},
        {QLatin1String("type"), type},
        {QLatin1String("group"), group},
        {QLatin1String("package"), package},
        {QLatin1String("imageName"), imageName},
        {QLatin1String("isDefault"), isDefault},
        {QLatin1String("boostEnabled"), boostEnabled},
        {QLatin1String("boostCount"), boostCount},
        {QLatin1String("boostMultiplier"), boostMultiplier},
        {QLatin1String("padWidth"), padWidth},
        {QLatin1String("padHeight"), padHeight},
        {QLatin1String("steps"), stepArray},
    };
}

bool operator==(const Profile &a, const Profile &b)
{
    // Doubles compare exactly, so a profile differing only by rounding counts as changed.
    return a.name == b.name && a.type == b.type && a.group == b.group && a.package == b.package &&
           a.imageName == b.imageName && a.isDefault == b.isDefault && a.steps == b.steps &&
           a.boostEnabled == b.boostEnabled && a.boostCount == b.boostCount &&
           a.boostMultiplier == b.boostMultiplier && a.padWidth == b.padWidth && a.padHeight == b.padHeight;
}

int extractNumber(const QString &text)
{
    // ASCII digits only: a name such as "٣" (an Arabic-Indic three) has no number.
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = digits.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // A run too long for int gives ok false and so 0; e.g. "Cap 12a34" gives 12.
    const int number = match.capturedView().toInt(&ok, 10);
    return ok ? number : 0;
}

// A Profile travels by value in queued signals (the selector's profileLoaded);
// registering the name once at start-up makes both connection styles work.
static void registerProfileMetaType()
{
    qRegisterMetaType<Profile>("Profile");
}
// Runs registerProfileMetaType once when the program is loaded, before main.
Q_CONSTRUCTOR_FUNCTION(registerProfileMetaType)
