#pragma once

#include "profiles/profile.h"

#include <QList>
#include <QStringList>

// The items the calibration tools offer for choosing the reference: one per
// profile, in store order, so the chosen item's position is the profile's store
// index. An item reads "name (type)"; items that would read alike get
// " — " + group, and where texts still repeat, each of those gets " #n"
// (1, 2, … in store order); every item differs. A paste and a flux recipe for
// one package, the usual pair, can so be told apart.
QStringList referenceItems(const QList<Profile> &profiles);
