/*
 * Checks a PIN's characters, then its length, and for a new PIN also its repetition. Each check
 * returns the first problem's text, or an empty string when the PIN is acceptable.
 */
#include "supervisor/pinrules.h"

#include "supervisor/supervisortexts.h"

#include <algorithm>

namespace {
constexpr int ShortestPin = 6;
constexpr int LongestPin = 12;
} // namespace

QString pinProblem(const QString &pin)
{
    // Only 0-9: other scripts' digits look alike on screen but are other bytes.
    const bool digits = std::all_of(pin.cbegin(), pin.cend(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Order decides the message: "12a" is reported as not digits rather than too short, and an
    // empty PIN passes the digit test and is reported as too short.
    if (!digits)
        return SupervisorTexts::PinNotDigits;
    if (pin.size() < ShortestPin)
        return SupervisorTexts::PinTooShort;
    if (pin.size() > LongestPin)
        return SupervisorTexts::PinTooLong;
    return {};
}

QString newPinProblem(const QString &pin, const QString &repeated)
{
    const QString problem = pinProblem(pin);
    if (!problem.isEmpty())
        return problem;
    return pin == repeated ? QString() : SupervisorTexts::PinsDiffer;
}
