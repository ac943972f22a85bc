#pragma once

#include <QString>

// A supervisor's PIN is 6 to 12 digits 0-9. What is wrong with a new one, as the
// line the log shows; empty when it may be set.
QString pinProblem(const QString &pin);
// The same for the PIN and its repetition when setting it.
QString newPinProblem(const QString &pin, const QString &repeated);
