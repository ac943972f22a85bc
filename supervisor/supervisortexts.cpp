/*
 * Builds the refusal line by putting the remaining wait seconds into the shown text.
 */
#include "supervisor/supervisortexts.h"

QString SupervisorTexts::tooManyWrong(int secondsLeft)
{
    return QStringLiteral("⛔ Слишком много неверных PIN: подождите %1 с").arg(secondsLeft);
}
