#include "profiles/profileimages.h"

#include "profiles/atomicfile.h"

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString DefaultPath = QString::fromLatin1(ProfileImages::DefaultPicturePath);
const QString ResourceFolder = QStringLiteral(":/images/");

// A bare file name: nothing that could step out of the pictures folder.
bool isBareName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Resources never change; a file is known by its path, time and size, so a
// picture replaced in the folder is not served from the cache.
QString versionKey(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')))
        return path;
    const QFileInfo info(path);
    return path + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch()) +
           QLatin1Char('\n') + QString::number(info.size());
}

int costInKilobytes(const QPixmap &pixmap)
{
    return qMax(1, int(qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8 / 1024));
}

struct PictureCaches
{
    QCache<QString, QPixmap> decoded{64 * 1024}; // cost in KB
    QCache<QString, QPixmap> scaled{16 * 1024};
};

PictureCaches &caches()
{
    static PictureCaches *instance = [] {
        // Pixmaps must go while the application object still exists.
        qAddPostRoutine([] {
            caches().decoded.clear();
            caches().scaled.clear();
        });
        return new PictureCaches;
    }();
    return *instance;
}

// Decodes what is at path, once per version; never opens anything but a regular
// file or an existing resource (a FIFO would block the window for good).
QPixmap decoded(const QString &path)
{
    const QString key = versionKey(path);
    if (const QPixmap *hit = caches().decoded.object(key))
        return *hit;
    QPixmap pixmap;
    const bool loadable = path.startsWith(QLatin1Char(':')) ? QFile::exists(path) : QFileInfo(path).isFile();
    if (loadable)
        pixmap.load(path);
    caches().decoded.insert(key, new QPixmap(pixmap), costInKilobytes(pixmap));
    return pixmap;
}

QPixmap pictureAt(const QString &path)
{
    const QPixmap pixmap = decoded(path);
    return pixmap.isNull() ? decoded(DefaultPath) : pixmap;
}

QPixmap scaledPictureAt(const QString &path, const QSize &size)
{
    const QString key = versionKey(path) + QLatin1Char('\n') + QString::number(size.width()) +
                        QLatin1Char('x') + QString::number(size.height());
    if (const QPixmap *hit = caches().scaled.object(key))
        return *hit;
    QPixmap pixmap = pictureAt(path);
    if (!pixmap.isNull())
        pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    caches().scaled.insert(key, new QPixmap(pixmap), costInKilobytes(pixmap));
    return pixmap;
}

} // namespace

QString resolveImagePath(const QString &imageName, const QString &picturesFolder)
{
    if (imageName.isEmpty() || !isBareName(imageName))
        return DefaultPath;
    const QString local = picturesFolder + QLatin1Char('/') + imageName;
    const QFileInfo info(local);
    if (info.exists())
        return info.isFile() ? local : DefaultPath;
    if (info.isSymLink())
        return DefaultPath; // a dangling link is no picture of ours either
    return ResourceFolder + imageName;
}

QStringList availableImages(const QString &picturesFolder)
{
    static const QStringList patterns = {QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                         QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                                         QStringLiteral("*.gif")};
    // Files without System leaves out FIFOs, sockets, devices and dangling links,
    // but not a link to a device; isFile() checks what a link leads to.
    QStringList names;
    const QFileInfoList entries = QDir(picturesFolder).entryInfoList(patterns, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            names.append(entry.fileName());
    }
    if (!names.contains(QLatin1String("default.png")))
        names.prepend(QStringLiteral("default.png"));
    return names;
}

QString importImage(const QString &sourcePath, const QString &picturesFolder)
{
    const QFileInfo source(sourcePath);
    QString fileName = source.fileName();
    if (fileName.isEmpty() || !source.isFile())
        return QString();
    const QString folder = picturesFolder + QLatin1Char('/');
    if (isTaken(folder + fileName)) {
        // chip.png → chip_1.png; a.b.png → a_1.png. A name without a suffix gets no
        // trailing dot (Windows would drop it, and the stored name would not match).
        const QString base = source.baseName();
        const QString suffix = source.suffix();
        for (int n = 1;; ++n) {
            fileName = base + QLatin1Char('_') + QString::number(n);
            if (!suffix.isEmpty())
                fileName += QLatin1Char('.') + suffix;
            if (!isTaken(folder + fileName))
                break;
        }
    }
    if (!QFileInfo(picturesFolder).isDir())
        return QString();
    if (!AtomicFile::copy(sourcePath, folder + fileName))
        return QString();
    return fileName;
}

const QStringList &builtInPictures()
{
    static const QStringList names = {QStringLiteral("capacitor.png"), QStringLiteral("d-pak.png"),
                                      QStringLiteral("resistor.png"), QStringLiteral("sot-323.png"),
                                      QStringLiteral("defolt.jpg")};
    return names;
}

QStringList offeredPictures(const QString &picturesFolder)
{
    QStringList names = availableImages(picturesFolder);
    for (const QString &builtIn : builtInPictures()) {
        if (!names.contains(builtIn))
            names.append(builtIn);
    }
    return names;
}

QPixmap loadProfilePicture(const QString &imageName, const QString &picturesFolder)
{
    return pictureAt(resolveImagePath(imageName, picturesFolder));
}

QPixmap cachedProfileIcon(const QString &imageName, const QString &picturesFolder, const QSize &size)
{
    return scaledPictureAt(resolveImagePath(imageName, picturesFolder), size);
}
