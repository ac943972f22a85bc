#pragma once

#include "profiles/profileimages.h"

#include <QString>

class QListWidget;

// Fills the editor's picture list with offeredPictures, each with its icon, and
// makes the item of currentName current. "default.png" stands for "no picture of
// its own" and shows the default picture, whatever the folder holds of that name.
void fillPictureList(QListWidget *list, const QString &currentName,
                     const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);
