// Profiles at scale: the profile store and the profile selector with 1 000 and
// 10 000 generated profiles, each figure beside the plain Qt operation it cannot
// beat (its floor) measured in the same run.
#include "bench/benchsupport.h"
#include "bench/profilegen.h"
#include "dialogs/profileselectordialog.h"
#include "profiles/atomicfile.h"
#include "profiles/profilestore.h"
#include "tests/common/scriptedprompts.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QtTest>

namespace {

using namespace Bench;

// main measures each count in turn into one shared table.
const int Counts[] = {1000, 10000};
// This group is the one the selector shows and profilesInGroup counts. The table note says about
// 60 % of the generated profiles fall in it.
const QString Group = QStringLiteral("Паста");
// The number of own pictures written into the images folder; ProfileGen adds the built-in ones
// beside them.
constexpr int PictureCount = 4;

// A search as an operator types it: a package, back to the full list, a type, a
// package family; 20 keystrokes.
struct Keystroke
{
    QChar text; // typed character, or
    bool back;  // a backspace
};
// Each word is typed character by character and then erased with one backspace per character. For
// "0603", "рез" and "SOT" that gives 4+4, 3+3 and 3+3 keys, 20 in all.
QList<Keystroke> typing()
{
    QList<Keystroke> keys;
    for (const QString &word : {QStringLiteral("0603"), QStringLiteral("рез"), QStringLiteral("SOT")}) {
        for (const QChar c : word)
            keys.append({c, false});
        for (qsizetype i = 0; i < word.size(); ++i)
            keys.append({QChar(), true});
    }
    return keys;
}

// QTest's key clicks know only Latin-1 keys; the search field takes any text.
void typeCharacter(QWidget *target, QChar character)
{
    // A Key_unknown event carrying the character as its text lets the line edit insert letters,
    // such as Cyrillic, that QTest key clicks cannot type. The release is sent as well, so the
    // field sees a complete keystroke.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &release);
}

// Three event-loop passes let queued paints and deferred work from the last step finish before the
// next timing starts.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The floor of a list rebuild: a bare QListWidget emptied and filled with the
// same number of rows, all with one icon.
double bareListRefillMs(int rows, int runs)
{
    // The pixmap and icon are built outside the timed lambda, so the floor counts only clearing,
    // creating the items and inserting them.
    QListWidget list;
    list.setIconSize(QSize(40, 40));
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::darkCyan);
    const QIcon icon(pixmap);
    return medianMs(runs, [&] {
        // Each run first clears the rows of the run before it, so every run rebuilds exactly
        // `rows` rows.
        list.clear();
        for (int i = 0; i < rows; ++i) {
            auto *item = new QListWidgetItem(QStringLiteral("0603 10 кОм v") + QString::number(i));
            item->setIcon(icon);
            list.addItem(item);
        }
    });
}

// Writes generated profiles and pictures into a temporary folder. It then times store load, save,
// group lookup, selector opening, list rebuild and search keystrokes, and adds each as a table row
// beside its floor.
void measure(int count, Table &table)
{
    progress(QStringLiteral("profiles: %1 profiles").arg(count));
    const QString label = grouped(count);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("profiles"));
    QDir(dir.path()).mkpath(QStringLiteral("images"));
    const QString pictures = dir.filePath(QStringLiteral("images"));
    const QString file = dir.filePath(QStringLiteral("profiles/profiles.json"));
    const QList<Profile> generated = ProfileGen::profiles(
        count, ProfileGen::writePictures(pictures, PictureCount) + ProfileGen::builtInPictures());
    ProfileGen::writeFile(file, generated);
    QFile read(file);
    read.open(QIODevice::ReadOnly);
    const QByteArray fileBytes = read.readAll();
    read.close();
    // The 10 000 case takes medians of 5 runs, and the smaller case medians of 11.
    const int runs = count >= 10000 ? 5 : 11;

    // Load + sort, beside the JSON parse alone.
    const double parseMs = medianMs(runs, [&] { QJsonDocument::fromJson(fileBytes); });
    // Constructing a store loads and sorts the file; each run's store is discarded when its lambda
    // ends.
    const double loadMs = medianMs(runs, [&] { ProfileStore store(file); });
    table.add(QStringLiteral("%1: store load + sort (%2 KB file)").arg(label).arg(fileBytes.size() / 1024),
              ms(loadMs), QStringLiteral("JSON parse alone ") + ms(parseMs), ratio(loadMs, parseMs));

    // One save, beside a plain QFile write of the same bytes.
    ProfileStore store(file);
    // Each save overwrites the profile file, so the bytes read back next are the store's own
    // output, which the plain write then copies.
    const double saveMs = medianMs(runs, [&] { store.save(file); });
    read.open(QIODevice::ReadOnly);
    const QByteArray saved = read.readAll();
    read.close();
    const QString plainPath = dir.filePath(QStringLiteral("plain.json"));
    const double plainMs = medianMs(runs, [&] {
        QFile plain(plainPath);
        plain.open(QIODevice::WriteOnly | QIODevice::Truncate);
        plain.write(saved);
        plain.close();
    });
    // AtomicFile writes the identical bytes to the same path, so its cost sits beside the plain
    // write.
    const double atomicMs = medianMs(runs, [&] { AtomicFile::write(plainPath, saved); });
    table.add(QStringLiteral("%1: one save (%2 KB)").arg(label).arg(saved.size() / 1024), ms(saveMs),
              QStringLiteral("plain QFile write ") + ms(plainMs), ratio(saveMs, plainMs),
              verdict(saveMs <= 100, QStringLiteral("≤ 100 ms")));
    table.add(QStringLiteral("%1:   of it: the same bytes through AtomicFile (QSaveFile, fsync, rename)")
                  .arg(label),
              ms(atomicMs), QStringLiteral("plain QFile write ") + ms(plainMs), ratio(atomicMs, plainMs));

    // profilesInGroup, beside a loop that only counts the group's profiles.
    int inGroup = 0;
    // Both the lookup and its floor take medians of 21 runs at every count. inGroup keeps the last
    // result so the row can show it.
    const double groupMs = medianMs(21, [&] { inGroup = int(store.profilesInGroup(Group).size()); });
    // The floor only counts the profiles whose group matches and builds no list; each comparison
    // adds 0 or 1.
    const double countMs = medianMs(21, [&] {
        int n = 0;
        for (const Profile &p : store.profiles())
            n += p.group == Group;
        inGroup = n;
    });
    table.add(QStringLiteral("%1: profilesInGroup(\"%2\") → %3").arg(label, Group).arg(inGroup), ms(groupMs),
              QStringLiteral("counting loop ") + ms(countMs), ratio(groupMs, countMs));

    // The selector: opening it (the constructor fills the list), a rebuild, keystrokes.
    DialogServices services{std::make_shared<ScriptedPrompts>(), pictures};
    QElapsedTimer clock;
    clock.start();
    // Only the constructor is timed here, and it fills the list once; the dialog is not yet shown.
    auto dialog = std::make_unique<ProfileSelectorDialog>(Group, &store, nullptr, services);
    const double openMs = clock.nsecsElapsed() / 1e6;
    // These lookups depend on the object names profileList and searchEdit inside the dialog.
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("profileList"));
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    const int rows = list->count();
    // The floor refills as many rows as the selector shows for the group.
    const double bareMs = bareListRefillMs(rows, runs);
    table.add(
        QStringLiteral("%1: selector opened (constructor, first populateList, %2 rows)").arg(label).arg(rows),
        ms(openMs), QStringLiteral("bare QListWidget refill ") + ms(bareMs), ratio(openMs, bareMs));
    // An empty filter rebuilds the full list with icons at every run.
    const double populateMs = medianMs(runs, [&] { dialog->populateList(QString()); });
    table.add(QStringLiteral("%1: populateList(\"\") with icons").arg(label), ms(populateMs),
              QStringLiteral("bare QListWidget refill ") + ms(bareMs), ratio(populateMs, bareMs));

    dialog->show();
    waitShown(dialog.get());
    search->setFocus();
    settle();
    QList<double> keystrokes;
    // The paint watcher on the list's viewport flags a repaint. Each keystroke is timed from
    // sending the key until that flag is set.
    PaintWatch listPainted;
    list->viewport()->installEventFilter(&listPainted);
    for (const Keystroke &key : typing()) {
        listPainted.painted = false;
        clock.restart();
        if (key.back)
            QTest::keyClick(search, Qt::Key_Backspace);
        else
            typeCharacter(search, key.text);
        spinUntil([&] { return listPainted.painted; });
        keystrokes << clock.nsecsElapsed() / 1e6;
        // Settling after each key keeps work left over from one keystroke out of the next
        // keystroke's time.
        settle();
    }
    // The filter comes off while both the viewport and listPainted are still alive.
    list->viewport()->removeEventFilter(&listPainted);
    const double keyMs = median(keystrokes);
    const double worstMs = *std::max_element(keystrokes.cbegin(), keystrokes.cend());
    // The 16 ms goal is checked only at 10 000 profiles; at 1 000 the condition is true whatever
    // the timing.
    table.add(QStringLiteral("%1: search keystroke, median of %2 (worst %3)")
                  .arg(label)
                  .arg(keystrokes.size())
                  .arg(ms(worstMs)),
              ms(keyMs), QStringLiteral("bare QListWidget refill ") + ms(bareMs), ratio(keyMs, bareMs),
              verdict(count < 10000 || keyMs <= 16, QStringLiteral("≤ 16 ms at 10 000")));
    // Destroying the dialog and then settling lets its deletion and any events it leaves finish
    // before the next count begins.
    dialog.reset();
    settle();
}

} // namespace

// Measures both counts into one table and prints it with notes on the data, the keystrokes and the
// picture cache.
int main(int argc, char *argv[])
{
    isolateUserFolders();
    QApplication app(argc, argv);
    Table table(QStringLiteral("Profiles at scale · platform %1 · group \"%2\" in the selector · %3")
                    .arg(platformName(), Group, machineLoad()));
    // Counts runs in ascending order, so the 1 000 run decodes the pictures and the 10 000 run
    // finds them already cached.
    for (const int count : Counts)
        measure(count, table);
    table.note(QStringLiteral("profiles: generated names (package, value, number), 10 types, about 60 % "
                              "in \"%1\"; %2 own pictures (256×256 PNG) and 4 built-in ones, some none.")
                   .arg(Group)
                   .arg(PictureCount));
    table.note(QStringLiteral("keystrokes: \"0603\", 4 × backspace, \"рез\", 3 × backspace, \"SOT\", "
                              "3 × backspace into searchEdit of the shown dialog, each from the key "
                              "press to the end of the event-loop pass that paints the list."));
    table.note(
        QStringLiteral("pictures are decoded once per process (cachedProfileIcon); the 1 000 run "
                       "opens the selector with a cold picture cache, the 10 000 run with a warm one."));
    table.print();
    return 0;
}
