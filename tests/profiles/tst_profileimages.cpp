/*
 * Tests the profile picture helpers: turning a picture name into a path inside the pictures folder
 * or under the built-in resources, decoding pictures, caching scaled icons, listing and importing
 * files, and filling a QListWidget to choose from. init builds a fresh temporary folder with
 * ordinary pictures and a file that is no picture. It also adds entries with picture names that
 * are a folder, a FIFO or a link to a device, so rules about location and file kind are checked
 * apart from the suffix. cleanup restores the working folder, which one test changes, before the
 * temporary folder is deleted.
 */
#include "common/testmain.h"
#include "dialogs/picturelist.h"
#include "profiles/profileimages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>

#include <memory>
#include <sys/stat.h>

namespace {

// resolveImagePath returns this for any name it rejects.
const QString DefaultPath = QStringLiteral(":/images/default.png");

// Writes a solid PNG of the given size. The colour lets the icon test tell a replacement from the
// first picture.
bool writePicture(const QString &path, const QSize &size, Qt::GlobalColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// mkfifo makes a named pipe, which Qt has no call for. It returns 0 on success.
bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

// Every test gets a fresh pictures folder:
//   images/chip.png (100 x 50), images/broken.png (not a picture),
//   images/dir.png/ (a folder), images/fifo.png (a FIFO), images/device.png (a
//   link to /dev/null), images/sub/inner.png, and outside.png beside the folder.
// The resources hold ":/images/test-builtin.png" (20 x 10).
class ProfileImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolve_looksOnlyInsideThePicturesFolder_data();
    void resolve_looksOnlyInsideThePicturesFolder();
    void resolve_defaultFolderIsRelativeToTheWorkingFolder();
    void load_decodesOrFallsBackToTheEmptyDefault_data();
    void load_decodesOrFallsBackToTheEmptyDefault();
    void icon_scaledToFitAndDecodedOncePerFileVersion();
    void available_offersPictureFilesOfTheFolder();
    void available_defaultFirstUnlessTheFolderHasOne_data();
    void available_defaultFirstUnlessTheFolderHasOne();
    void import_takesTheNextFreeName();
    void import_failsWithoutFolderOrRegularSource_data();
    void import_failsWithoutFolderOrRegularSource();
    void fill_listsNamesIconsAndCurrentItem();
    void fill_offersBuiltInPicturesTheFolderLacks();

private:
    // Held through a pointer so init can make a new folder per test and cleanup can delete it at a
    // chosen moment. QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QString m_folder;
    // The working folder at the start of each test, restored by cleanup.
    QString m_startFolder;
};

void ProfileImagesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    m_folder = m_root + QStringLiteral("/images");
    // Saved before any test calls QDir::setCurrent.
    m_startFolder = QDir::currentPath();
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/dir.png")));
    QVERIFY(writePicture(m_folder + QStringLiteral("/chip.png"), QSize(100, 50)));
    QVERIFY(writeBytes(m_folder + QStringLiteral("/broken.png"), "this is no picture"));
    // The FIFO and the /dev/null link carry ".png" names, so only their file kind can make the
    // helpers reject them.
    QVERIFY(makeFifo(m_folder + QStringLiteral("/fifo.png")));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), m_folder + QStringLiteral("/device.png")));
    QVERIFY(writePicture(m_folder + QStringLiteral("/sub/inner.png"), QSize(10, 10)));
    QVERIFY(writePicture(m_root + QStringLiteral("/outside.png"), QSize(10, 10)));
}

void ProfileImagesTest::cleanup()
{
    // The working folder is set back first because one test moves into the temporary folder, which
    // is then deleted by the reset.
    QDir::setCurrent(m_startFolder);
    m_dir.reset();
}

void ProfileImagesTest::resolve_looksOnlyInsideThePicturesFolder_data()
{
    // "@" stands for the pictures folder.
    QTest::addColumn<QString>("name");
    // expected holds "@" in place of the folder path, replaced in the test because the folder
    // differs on every run.
    QTest::addColumn<QString>("expected");

    // An empty name falls back to the default picture.
    QTest::newRow("empty") << "" << DefaultPath;
    QTest::newRow("file in the folder") << "chip.png"
                                        << "@/chip.png";
    // Resolving does not decode: a file that cannot be read as a picture still resolves to its
    // path in the folder.
    QTest::newRow("file that cannot be decoded") << "broken.png"
                                                 << "@/broken.png";
    // A name that is not present in the folder is looked up among the resources under ":/images/".
    QTest::newRow("not in the folder: built-in") << "sot-323.png"
                                                 << ":/images/sot-323.png";
    // Parent references, sub-folders, backslash separators, absolute paths and a bare "." or ".."
    // all give the default. So do entries that are not regular files.
    QTest::newRow("parent folder") << "../outside.png" << DefaultPath;
    QTest::newRow("sub-folder") << "sub/inner.png" << DefaultPath;
    QTest::newRow("backslash") << "..\\outside.png" << DefaultPath;
    QTest::newRow("absolute") << "/etc/hostname" << DefaultPath;
    QTest::newRow("dot-dot") << ".." << DefaultPath;
    QTest::newRow("dot") << "." << DefaultPath;
    QTest::newRow("a folder") << "dir.png" << DefaultPath;
    QTest::newRow("a FIFO") << "fifo.png" << DefaultPath;
    QTest::newRow("a device") << "device.png" << DefaultPath;
}

void ProfileImagesTest::resolve_looksOnlyInsideThePicturesFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Puts the real folder path in place of "@".
    expected.replace(QLatin1Char('@'), m_folder);
    QCOMPARE(resolveImagePath(name, m_folder), expected);
}

// With no folder argument, resolveImagePath uses "images" relative to the working folder and
// returns a relative path. Moving into the temporary root makes "images/chip.png" exist.
void ProfileImagesTest::resolve_defaultFolderIsRelativeToTheWorkingFolder()
{
    QVERIFY(QDir::setCurrent(m_root));
    QCOMPARE(resolveImagePath(QStringLiteral("chip.png")), QStringLiteral("images/chip.png"));
    QCOMPARE(resolveImagePath(QStringLiteral("resistor.png")), QStringLiteral(":/images/resistor.png"));
    // loadProfilePicture without a folder uses the same default, so the 100 x 50 test picture
    // decodes.
    QCOMPARE(loadProfilePicture(QStringLiteral("chip.png")).size(), QSize(100, 50));
}

void ProfileImagesTest::load_decodesOrFallsBackToTheEmptyDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // invalid: no picture

    QTest::newRow("file in the folder") << "chip.png" << QSize(100, 50);
    QTest::newRow("built-in picture") << "test-builtin.png" << QSize(20, 10);
    QTest::newRow("file that cannot be decoded") << "broken.png" << QSize();
    QTest::newRow("unknown name") << "missing.png" << QSize();
    QTest::newRow("empty name") << "" << QSize();
    // Opening a FIFO for reading would block until a writer appeared, so the expected result here
    // is no picture without any read.
    QTest::newRow("FIFO is never opened") << "fifo.png" << QSize();
    QTest::newRow("device is never opened") << "device.png" << QSize();
    // A picture that exists outside the folder is still refused.
    QTest::newRow("picture outside the folder") << "../outside.png" << QSize();
}

void ProfileImagesTest::load_decodesOrFallsBackToTheEmptyDefault()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QPixmap picture = loadProfilePicture(name, m_folder);
    // An invalid expected size means a null pixmap. Otherwise the decoded size must match.
    QCOMPARE(picture.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(picture.size(), size);
}

void ProfileImagesTest::icon_scaledToFitAndDecodedOncePerFileVersion()
{
    // A 100 x 50 picture fitted into 50 x 50 keeps its aspect ratio and becomes 50 x 25. Fitted
    // into 20 x 20 it becomes 20 x 10.
    const QPixmap first = cachedProfileIcon(QStringLiteral("chip.png"), m_folder, QSize(50, 50));
    QCOMPARE(first.size(), QSize(50, 25));
    // An equal cacheKey shows that the second request returned the cached pixmap instead of
    // decoding again.
    QCOMPARE(cachedProfileIcon(QStringLiteral("chip.png"), m_folder, QSize(50, 50)).cacheKey(),
             first.cacheKey());
    QCOMPARE(cachedProfileIcon(QStringLiteral("chip.png"), m_folder, QSize(20, 20)).size(), QSize(20, 10));

    // The operator replaces the picture: the next icon shows the new one.
    const QString path = m_folder + QStringLiteral("/chip.png");
    // Rewrites chip.png as a blue 40 x 40 picture, then moves its modification time a minute
    // ahead. The file then counts as a new version even if the rewrite lands on the same timestamp
    // as the first picture.
    QVERIFY(writePicture(path, QSize(40, 40), Qt::blue));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const QPixmap replaced = cachedProfileIcon(QStringLiteral("chip.png"), m_folder, QSize(50, 50));
    // 40 x 40 fitted into 50 x 50 becomes 50 x 50, so icons are scaled up as well as down. The
    // blue centre pixel proves the new content was decoded.
    QCOMPARE(replaced.size(), QSize(50, 50));
    QCOMPARE(replaced.toImage().pixelColor(25, 25), QColor(Qt::blue));

    // An undecodable file gives a null icon rather than the default picture.
    QVERIFY(cachedProfileIcon(QStringLiteral("broken.png"), m_folder, QSize(50, 50)).isNull());
}

void ProfileImagesTest::available_offersPictureFilesOfTheFolder()
{
    // The contents are just "x": listing looks only at names and file kinds, not at whether a file
    // decodes.
    for (const char *name :
         {"UPPER.PNG", "photo.JpEg", "anim.gif", "bitmap.bmp", "shot.jpg", "notes.txt", ".hidden.png", "png"})
        QVERIFY(writeBytes(m_folder + QLatin1Char('/') + QLatin1String(name), "x"));
    QVERIFY(QFile::link(m_root + QStringLiteral("/nowhere.png"), m_folder + QStringLiteral("/dangling.png")));

    // Suffix matching ignores case and accepts png, jpg, jpeg, gif and bmp. Hidden files, a bare
    // "png", a text file, a dangling link and the folder, FIFO and device entries are left out.
    QStringList names = availableImages(m_folder);
    // default.png leads the list although the folder holds none.
    QCOMPARE(names.first(), QStringLiteral("default.png"));
    names.removeFirst();
    // The rest is sorted before comparing, since after the first entry only membership is checked.
    names.sort();
    QCOMPARE(names, (QStringList{"UPPER.PNG", "anim.gif", "bitmap.bmp", "broken.png", "chip.png",
                                 "photo.JpEg", "shot.jpg"}));
}

void ProfileImagesTest::available_defaultFirstUnlessTheFolderHasOne_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // A missing or empty folder still offers default.png alone.
    QTest::newRow("missing folder") << "missing" << QStringList{} << QStringList{"default.png"};
    QTest::newRow("empty folder") << "empty" << QStringList{} << QStringList{"default.png"};
    // The folder's own default.png is not listed twice.
    QTest::newRow("folder with default.png")
        << "own" << QStringList{"default.png"} << QStringList{"default.png"};
    // Names compare case-sensitively, so Default.PNG is a separate entry after default.png.
    QTest::newRow("Default.PNG is another name")
        << "own" << QStringList{"Default.PNG"} << QStringList{"default.png", "Default.PNG"};
}

void ProfileImagesTest::available_defaultFirstUnlessTheFolderHasOne()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    const QString path = m_root + QLatin1Char('/') + folder;
    // The "missing" row must leave its folder absent.
    if (folder != QLatin1String("missing"))
        QVERIFY(QDir().mkpath(path));
    for (const QString &file : files)
        QVERIFY(writePicture(path + QLatin1Char('/') + file, QSize(4, 4)));
    QCOMPARE(availableImages(path), expected);
}

// importImage copies a file into the folder and returns the name it was given. While a name is
// taken, it adds _1, _2 and so on before the suffix.
void ProfileImagesTest::import_takesTheNextFreeName()
{
    const QString source = m_root + QStringLiteral("/chosen");
    QVERIFY(QDir().mkpath(source));
    QVERIFY(writePicture(source + QStringLiteral("/chip.png"), QSize(8, 8)));
    QVERIFY(writePicture(source + QStringLiteral("/a.b.png"), QSize(8, 8)));
    QVERIFY(writeBytes(source + QStringLiteral("/README"), "no suffix"));

    // chip.png already exists in the folder from init, so the first copy becomes chip_1.png.
    QCOMPARE(importImage(source + QStringLiteral("/chip.png"), m_folder), QStringLiteral("chip_1.png"));
    QCOMPARE(importImage(source + QStringLiteral("/chip.png"), m_folder), QStringLiteral("chip_2.png"));
    QFile copied(m_folder + QStringLiteral("/chip_2.png"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QFile original(source + QStringLiteral("/chip.png"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The copy is byte-identical to the source, not re-encoded.
    QCOMPARE(copied.readAll(), original.readAll());

    // A file already in the folder gets a second copy under the next free name.
    QCOMPARE(importImage(m_folder + QStringLiteral("/chip.png"), m_folder), QStringLiteral("chip_3.png"));
    // The 100 x 50 size shows that chip_3.png copies the folder's own chip.png, not the 8 x 8 one
    // in the source folder.
    QCOMPARE(loadProfilePicture(QStringLiteral("chip_3.png"), m_folder).size(), QSize(100, 50));

    QCOMPARE(importImage(source + QStringLiteral("/a.b.png"), m_folder), QStringLiteral("a.b.png"));
    // Once a.b.png is taken, the next copy is a_1.png: only the part before the first dot is kept
    // as the base, and the last suffix is put back.
    QCOMPARE(importImage(source + QStringLiteral("/a.b.png"), m_folder), QStringLiteral("a_1.png"));
    QCOMPARE(importImage(source + QStringLiteral("/README"), m_folder), QStringLiteral("README"));
    // A name without a suffix simply gets _1 appended.
    QCOMPARE(importImage(source + QStringLiteral("/README"), m_folder), QStringLiteral("README_1"));
}

void ProfileImagesTest::import_failsWithoutFolderOrRegularSource_data()
{
    // "@" stands for the temporary folder.
    QTest::addColumn<QString>("source");
    // The FIFO and folder rows import into images/sub, an existing folder, so only the kind of
    // source can cause the failure.
    QTest::addColumn<QString>("folder");

    QTest::newRow("pictures folder missing") << "@/outside.png"
                                             << "@/missing";
    QTest::newRow("source missing") << "@/nothing.png"
                                    << "@/images";
    QTest::newRow("source is a FIFO") << "@/images/fifo.png"
                                      << "@/images/sub";
    QTest::newRow("source is a folder") << "@/images/dir.png"
                                        << "@/images/sub";
}

void ProfileImagesTest::import_failsWithoutFolderOrRegularSource()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    source.replace(QLatin1Char('@'), m_root);
    folder.replace(QLatin1Char('@'), m_root);
    // Includes hidden entries, so a temporary file left behind by a failed copy would show up.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    // An empty name signals failure, and the folder listing must be unchanged.
    QCOMPARE(importImage(source, folder), QString());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void ProfileImagesTest::fill_listsNamesIconsAndCurrentItem()
{
    QListWidget list;
    // Fills the list with chip.png as the current picture.
    fillPictureList(&list, QStringLiteral("chip.png"), m_folder);
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem *item = list.item(i);
        texts << item->text();
        // Each item stores its name as user data as well as text.
        QCOMPARE(item->data(Qt::UserRole).toString(), item->text());
    }
    QStringList expected = availableImages(m_folder);
    expected += builtInPictures();
    // The list shows the names the folder offers, followed by builtInPictures(), in that order.
    QCOMPARE(texts, expected);
    QVERIFY(list.currentItem());
    QCOMPARE(list.currentItem()->text(), QStringLiteral("chip.png"));
    // A single available size of 50 x 25 shows the icon is the 100 x 50 picture fitted into 50 x
    // 50.
    QCOMPARE(list.currentItem()->icon().availableSizes(), QList<QSize>{QSize(50, 25)});
    // default.png is not in this folder and broken.png cannot be decoded, so both are listed
    // without an icon.
    QVERIFY(list.findItems(QStringLiteral("default.png"), Qt::MatchExactly).first()->icon().isNull());
    QVERIFY(list.findItems(QStringLiteral("broken.png"), Qt::MatchExactly).first()->icon().isNull());

    // Filling again with a name the list lacks rebuilds the list to the same length instead of
    // appending, and leaves no current item.
    fillPictureList(&list, QStringLiteral("gone.png"), m_folder);
    QCOMPARE(list.count(), texts.size());
    QCOMPARE(list.currentItem(), nullptr);
}

// The folder's own resistor.png is listed once, in the folder's place, and is the
// picture shown; the other package pictures come from the program, the window's
// background never.
void ProfileImagesTest::fill_offersBuiltInPicturesTheFolderLacks()
{
    QVERIFY(writePicture(m_folder + QStringLiteral("/resistor.png"), QSize(40, 40)));
    QListWidget list;
    // defolt.jpg is not in the folder. The checks below find it among the built-in entries and
    // make it current.
    fillPictureList(&list, QStringLiteral("defolt.jpg"), m_folder);

    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    // Exactly one resistor.png, placed ahead of capacitor.png.
    QCOMPARE(texts.count(QStringLiteral("resistor.png")), 1);
    QVERIFY(texts.indexOf(QStringLiteral("resistor.png")) < texts.indexOf(QStringLiteral("capacitor.png")));
    QVERIFY(!texts.contains(QStringLiteral("background.png")));
    for (const QString &name : {QStringLiteral("capacitor.png"), QStringLiteral("d-pak.png"),
                                QStringLiteral("sot-323.png"), QStringLiteral("defolt.jpg")}) {
        const QList<QListWidgetItem *> found = list.findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->data(Qt::UserRole).toString(), name);
        QVERIFY2(!found.first()->icon().isNull(), qPrintable(name));
    }
    const QListWidgetItem *own = list.findItems(QStringLiteral("resistor.png"), Qt::MatchExactly).first();
    // The folder's 40 x 40 resistor.png fitted into 50 x 50 gives this size, so the icon comes
    // from the folder's file.
    QCOMPARE(own->icon().availableSizes(), QList<QSize>{QSize(50, 50)});
    QVERIFY(list.currentItem());
    QCOMPARE(list.currentItem()->text(), QStringLiteral("defolt.jpg"));
}

RUZIRO_TEST_MAIN(ProfileImagesTest)
#include "tst_profileimages.moc"
