#pragma once

// Generated profile collections for the benchmarks: realistic names, types and
// groups, a few pictures in a pictures folder, written as the panel's profile file.

#include "profiles/profile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ProfileGen {

// `count` profiles, the same for the same count; names such as "0603 10 кОм v17",
// the built-in types and a few of the operator's own, groups "Паста" (about 60 %)
// and "Флюс", pictures from `pictureNames` (some left empty).
QList<Profile> profiles(int count, const QStringList &pictureNames);

// Draws `count` pictures (PNG, 256 × 256) into folder; returns their names.
QStringList writePictures(const QString &folder, int count);

// The names of the built-in pictures a profile may name.
QStringList builtInPictures();

// The profile file's document (the layout ProfileStore writes) for the profiles.
QByteArray fileBytes(const QList<Profile> &profiles);

// Writes fileBytes() to path; false on failure.
bool writeFile(const QString &path, const QList<Profile> &profiles);

} // namespace ProfileGen
