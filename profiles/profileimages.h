#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Pictures of component packages: the operator's `images` folder (relative to the
// working folder unless a caller names another) and the built-in pictures under
// ":/images/".
//
// Picture names come from the profile file, so they are only ever looked up
// inside the pictures folder or the resources: a name with a folder part ("/",
// "\\", "." or "..") or one that names anything but a regular file there (a
// folder, a FIFO, a device) counts as unknown and gives the default picture path.
namespace ProfileImages {

inline constexpr const char *DefaultPicturesFolder = "images";
inline constexpr const char *DefaultPicturePath = ":/images/default.png";

} // namespace ProfileImages

// picturesFolder + "/" + imageName for a regular file there, the default picture
// path for an empty or unsafe name, otherwise ":/images/" + imageName (whether
// that resource exists is for the caller to find out).
QString resolveImagePath(const QString &imageName,
                         const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);
// The picture files (png, jpg, jpeg, bmp, gif, any letter case) of the folder, in
// the file system's order, with "default.png" in front unless the folder has one.
QStringList availableImages(const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);
// Copies the chosen file into the pictures folder under a free name; returns the
// stored name, or an empty text when the copy failed.
QString importImage(const QString &sourcePath,
                    const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);
// The package pictures built into the program, as a profile names them (the
// window's background is not one of them).
const QStringList &builtInPictures();
// The names a picture list offers: those of availableImages, then each built-in
// picture the folder has no file of that name for (the folder's file is the one a
// profile of that name shows).
QStringList offeredPictures(const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);
// Loads the picture a profile names, falling back to the (empty) default picture.
QPixmap loadProfilePicture(const QString &imageName,
                           const QString &picturesFolder = ProfileImages::DefaultPicturesFolder);

// The picture a profile names (with the same fallback as loadProfilePicture),
// scaled to fit size keeping its aspect ratio, with smooth scaling; a null
// pixmap when there is no picture. Lists that show thousands of profiles share a
// handful of pictures, so decoded and scaled pictures are kept in a process-wide
// cache keyed by the resolved path, the file's modification time and size (a
// replaced file is decoded anew). GUI thread only, like QPixmap itself.
QPixmap cachedProfileIcon(const QString &imageName, const QString &picturesFolder, const QSize &size);
