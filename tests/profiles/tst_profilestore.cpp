/*
 * Tests ProfileStore, which reads profiles from a JSON file, keeps them sorted in memory and
 * rewrites the whole file after each change. The helpers write input documents with QJsonDocument
 * and read the file back, so each test prepares a file, constructs a store on it and compares
 * memory with disk. The tests cover the exact output, sort order, the types list, index bounds,
 * and start-up with missing, empty, unreadable or non-regular files. They also cover failed saves
 * under a file-size limit or a killed process, and the two WORK recalculations. Several tests
 * delete the file after loading, so any write shows up as the file coming back.
 */
#include "common/files.h"
#include "common/testmain.h"
#include "profiles/profilestore.h"
#include "saverplan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// profilesInGroup compares groups exactly, and the tests use both names.
const QString Paste = QStringLiteral("Паста");
const QString Flux = QStringLiteral("Флюс");

// The file sits in a "profiles" sub-folder that several tests leave uncreated, to check when the
// folder is made.
QString storePath(const QTemporaryDir &dir)
{
    return dir.path() + QStringLiteral("/profiles/profiles.json");
}

// Lists every entry beside the file, hidden and system ones included, sorted by name. Tests expect
// only "profiles.json", so a leftover temporary file or an extra copy fails them.
QStringList entriesBeside(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Each value in works becomes one step with that work and 7 as its second field. isDefault is set
// to false.
Profile makeProfile(const QString &type, const QString &name, const QString &group = Paste,
                    const QList<int> &works = {500})
{
    Profile p;
    p.type = type;
    p.name = name;
    p.group = group;
    p.isDefault = false;
    for (int work : works)
        p.steps.append({work, 7});
    return p;
}

// Uses the same layout as the store's file: a "profiles" array and a "types" array, empty unless
// types are given.
QByteArray documentOf(const QList<Profile> &profiles, const QStringList &types = {})
{
    QJsonArray array;
    for (const Profile &p : profiles)
        array.append(p.toJson());
    return QJsonDocument(QJsonObject{{QLatin1String("profiles"), array},
                                     {QLatin1String("types"), QJsonArray::fromStringList(types)}})
        .toJson();
}

// A file that does not parse gives an empty object, so later lookups return empty lists.
QJsonObject rootOf(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

QStringList typesInFile(const QString &path)
{
    QStringList types;
    for (const QJsonValue &value : rootOf(path).value(QLatin1String("types")).toArray())
        types << value.toString();
    return types;
}

QList<Profile> profilesInFile(const QString &path)
{
    QList<Profile> profiles;
    for (const QJsonValue &value : rootOf(path).value(QLatin1String("profiles")).toArray())
        profiles << Profile::fromJson(value.toObject());
    return profiles;
}

// Joins the step works with commas, so steps 300 and 350 give "300,350". A profile with no steps
// gives an empty string.
QString works(const Profile &p)
{
    QStringList parts;
    for (const ProfileStep &step : p.steps)
        parts << QString::number(step.work);
    return parts.join(QLatin1Char(','));
}

// Reverses works. SkipEmptyParts turns "" into an empty list, and signs survive, so "-10" gives
// -10.
QList<int> worksFrom(const QString &text)
{
    QList<int> list;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << part.toInt();
    return list;
}

} // namespace

class ProfileStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void golden_writesTheExactFileAndRoundTripsIt();
    void order_typeThenNumberThenName_data();
    void order_typeThenNumberThenName();
    void types_rebuiltFromProfilesOnSave_data();
    void types_rebuiltFromProfilesOnSave();
    void types_followAddedAndRemovedProfiles();
    void indexes_outOfRangeChangeNothing_data();
    void indexes_outOfRangeChangeNothing();
    void update_movesProfileToItsSortedPlace();
    void group_comparedExactly();

    void start_missingFileIsCreatedInExistingFolder();
    void start_missingFolderIsCreatedOnlyByAChange();
    void start_validFileWithoutProfilesIsRewritten();
    void unread_fileIsCopiedAsideBeforeTheFirstChange_data();
    void unread_fileIsCopiedAsideBeforeTheFirstChange();
    void unread_nonRegularFileIsNeverWrittenOver_data();
    void unread_nonRegularFileIsNeverWrittenOver();
    void unread_hugeFileIsNotRead();
    void load_hundredThousandProfiles();

    void save_thatDoesNotFitLeavesTheOldFile_data();
    void save_thatDoesNotFitLeavesTheOldFile();
    void save_folderThatCannotBeCreatedIsReported();
    void save_killedMidWriteLeavesOldOrNewFile();

    void scale_roundsAndBoundsEveryStep_data();
    void scale_roundsAndBoundsEveryStep();
    void scale_refusesFactorThatIsNoPositiveNumber_data();
    void scale_refusesFactorThatIsNoPositiveNumber();
    void area_setsWorkByPadArea();
    void area_refusesUnusableReference_data();
    void area_refusesUnusableReference();
};

// The input has keys missing, unknown keys, a top-level "work", a whole number
// written with a fraction, Cyrillic, escapes, an unused type, and the same name
// and type in both groups (flux first: file order is kept among equals).
void ProfileStoreTest::golden_writesTheExactFileAndRoundTripsIt()
{
    // The input and the expected output are read from files found beside the test.
    const QByteArray input = readBytes(QFINDTESTDATA("data/golden-input.json"));
    const QByteArray golden = readBytes(QFINDTESTDATA("data/golden-output.json"));
    QVERIFY(!input.isEmpty() && !golden.isEmpty());

    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, input));

    ProfileStore store(path);
    QCOMPARE(store.loadProblem(), QString());
    QCOMPARE(readBytes(path), input); // loading alone never writes a file with profiles
    QVERIFY(store.save(path));
    // Comparing line lists first makes a failure show the differing line. The byte comparison
    // after it is the actual requirement.
    QCOMPARE(QString::fromUtf8(readBytes(path)).split(QLatin1Char('\n')),
             QString::fromUtf8(golden).split(QLatin1Char('\n')));
    QCOMPARE(readBytes(path), golden);

    // Reloading the written file gives the same profiles, and saving them again reproduces it byte
    // for byte, so the format is stable across a round trip.
    ProfileStore again(path);
    QCOMPARE(again.profiles(), store.profiles());
    QVERIFY(again.save(path));
    QCOMPARE(readBytes(path), golden);
    // No extra copy or temporary file remains beside it.
    QCOMPARE(entriesBeside(path), QStringList{QStringLiteral("profiles.json")});
}

void ProfileStoreTest::order_typeThenNumberThenName_data()
{
    // Each entry is "type|name|tag"; the tags give the expected order.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expectedTags");

    // Names are ordered by the number they contain, 0402 < 0603 < 1206, and a name with no number
    // (SOT) sorts before all of them.
    QTest::newRow("numbers by value, names without number first")
        << QStringList{"Резистор|1206|a", "Резистор|0402|b", "Резистор|SOT|c", "Резистор|0603|d"}
        << QStringList{"c", "b", "d", "a"};

    QStringList builtIn;
    for (const QString &type : ProfileStore::builtInTypes())
        builtIn << type + QStringLiteral("|1|") + type;
    // Each built-in type gets the same name, so only the type decides. The expected order is by
    // UTF-16 code units, not by any locale collation.
    QTest::newRow("built-in types by code units")
        << builtIn << QStringList{"Выводной компонент", "Диод",      "Конденсатор", "Микросхема", "Разъём",
                                  "Резистор",           "Транзистор"};
    QTest::newRow("empty type first") << QStringList{"Резистор|1|a", "|9|b"} << QStringList{"b", "a"};
    // By code units Z (0x5A) < a (0x61) < Я (0x42F) < ё (0x451), so case is not folded.
    QTest::newRow("type case-sensitive by code units")
        << QStringList{"a|1|a", "Z|1|Z", "ё|1|ё", "Я|1|Я"} << QStringList{"Z", "a", "Я", "ё"};
    // All three names carry 10, so the names themselves break the tie: "10" < "C10a" < "C10b".
    QTest::newRow("same number, then name")
        << QStringList{"R|C10b|b", "R|C10a|a", "R|10|c"} << QStringList{"c", "a", "b"};

    // Enough elements that an unstable sort would move the equal ones around.
    QStringList mixed;
    // 0402 sorts before 0805, so every u tag comes first. Within each size the file order u0, u1 …
    // or t0, t1 … must survive.
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        mixed << QStringLiteral("R|0805|t%1").arg(i) << QStringLiteral("R|0402|u%1").arg(i);
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("u%1").arg(i);
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("t%1").arg(i);
    QTest::newRow("equal keys keep file order") << mixed << expected;
}

void ProfileStoreTest::order_typeThenNumberThenName()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expectedTags);

    QList<Profile> input;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // Each entry splits into type, name and a tag kept in package, a field the order ignores,
        // so the tags show where each profile ended up.
        Profile p = makeProfile(parts[0], parts[1]);
        p.package = parts[2];
        input << p;
    }
    QTemporaryDir dir;
    const QString path = storePath(dir);
    const QByteArray bytes = documentOf(input);
    QVERIFY(writeBytes(path, bytes));

    ProfileStore store(path);
    QStringList tags;
    for (const Profile &p : store.profiles())
        tags << p.package;
    QCOMPARE(tags, expectedTags);
    QCOMPARE(readBytes(path), bytes); // sorted in memory, written only by the next change

    Profile added = makeProfile(QStringLiteral("Резистор"), QStringLiteral("0805"));
    added.package = QStringLiteral("added");
    // addProfile saves at once. The file then holds the sorted order with the new profile placed
    // somewhere in it.
    store.addProfile(added);
    tags.clear();
    for (const Profile &p : profilesInFile(path))
        tags << p.package;
    // removeAll returning 1 shows the new profile was written once. What remains must keep the
    // order checked above.
    QCOMPARE(tags.removeAll(QStringLiteral("added")), 1);
    QCOMPARE(tags, expectedTags);
}

void ProfileStoreTest::types_rebuiltFromProfilesOnSave_data()
{
    QTest::addColumn<QStringList>("profileTypes");
    QTest::addColumn<QStringList>("fileTypes");
    QTest::addColumn<QStringList>("afterLoad");
    QTest::addColumn<QStringList>("afterSave");

    const QStringList builtIn = ProfileStore::builtInTypes();
    // With no profiles, the file's own type is not kept, even straight after load.
    QTest::newRow("no profiles") << QStringList{} << QStringList{"Дроссель"} << builtIn << builtIn;
    // When every built-in type is in use, the saved list is all of them sorted by code units.
    QTest::newRow("every built-in in use")
        << builtIn << QStringList{} << builtIn
        << QStringList{"Выводной компонент", "Диод",      "Конденсатор", "Микросхема", "Разъём",
                       "Резистор",           "Транзистор"};
    // Types in use come first in sorted order, then the unused built-ins in their own order. The
    // empty type of the third profile is not listed.
    QTest::newRow("own type in use") << QStringList{"Резистор", "Дроссель", ""} << QStringList{} << builtIn
                                     << QStringList{
                                            "Дроссель",   "Резистор",   "Конденсатор",        "Диод",
                                            "Транзистор", "Микросхема", "Выводной компонент", "Разъём"};
    // On load, a type from the file that is missing from the built-ins is appended after them.
    // Saving rebuilds the list from the profiles, and the type is dropped because no profile uses
    // it.
    QTest::newRow("unused type of the file lasts until a save")
        << QStringList{"Резистор"} << QStringList{"Дроссель", "Резистор"} << builtIn + QStringList{"Дроссель"}
        << QStringList{"Резистор",   "Конденсатор",        "Диод",  "Транзистор",
                       "Микросхема", "Выводной компонент", "Разъём"};
}

void ProfileStoreTest::types_rebuiltFromProfilesOnSave()
{
    QFETCH(QStringList, profileTypes);
    QFETCH(QStringList, fileTypes);
    QFETCH(QStringList, afterLoad);
    QFETCH(QStringList, afterSave);

    QList<Profile> profiles;
    for (const QString &type : profileTypes)
        profiles << makeProfile(type, QStringLiteral("1"));
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf(profiles, fileTypes)));

    ProfileStore store(path);
    QCOMPARE(store.types(), afterLoad);
    QVERIFY(store.save(path));
    QCOMPARE(store.types(), afterSave);
    // Memory and file must agree after the save.
    QCOMPARE(typesInFile(path), afterSave);
}

void ProfileStoreTest::types_followAddedAndRemovedProfiles()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    ProfileStore store(path);

    // The store creates the file on this first change, and the new type leads the list because it
    // is in use.
    store.addProfile(makeProfile(QStringLiteral("Дроссель"), QStringLiteral("L1")));
    QCOMPARE(store.types().first(), QStringLiteral("Дроссель"));
    QCOMPARE(typesInFile(path).first(), QStringLiteral("Дроссель"));

    // A type no profile uses does not survive the save that addType makes.
    store.addType(QStringLiteral("Фильтр"));
    QVERIFY(!store.types().contains(QStringLiteral("Фильтр")));
    QVERIFY(!typesInFile(path).contains(QStringLiteral("Фильтр")));

    // Removing the only profile leaves the built-in list in its default order.
    store.removeProfile(0);
    QCOMPARE(store.types(), ProfileStore::builtInTypes());
    QCOMPARE(typesInFile(path), ProfileStore::builtInTypes());
}

void ProfileStoreTest::indexes_outOfRangeChangeNothing_data()
{
    QTest::addColumn<int>("index");
    // Indexes just outside both ends, and at the int limits.
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 2;
    QTest::newRow("int min") << std::numeric_limits<int>::min();
    QTest::newRow("int max") << std::numeric_limits<int>::max();
}

void ProfileStoreTest::indexes_outOfRangeChangeNothing()
{
    QFETCH(int, index);
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf({makeProfile("R", "1"), makeProfile("R", "2")})));
    ProfileStore store(path);
    const QList<Profile> before = store.profiles();
    QVERIFY(QFile::remove(path)); // any write would bring the file back

    // An out-of-range index yields a default-constructed Profile.
    QCOMPARE(store.profileAt(index), Profile());
    store.updateProfile(index, makeProfile("C", "9"));
    store.removeProfile(index);
    // Neither update nor remove changed memory, and because the file stayed away, neither saved.
    QCOMPARE(store.profiles(), before);
    QVERIFY(!QFile::exists(path));
}

void ProfileStoreTest::update_movesProfileToItsSortedPlace()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(
        path, documentOf({makeProfile("R", "0402"), makeProfile("R", "0603"), makeProfile("R", "1206")})));
    ProfileStore store(path);
    Profile changed = store.profileAt(0);
    changed.name = QStringLiteral("2010");
    // Renaming 0402 to 2010 moves it after 1206 because the store re-sorts on update. Index 0 now
    // holds 0603 and the changed profile sits at index 2.
    store.updateProfile(0, changed);

    QCOMPARE(store.profileAt(0).name, QStringLiteral("0603"));
    QCOMPARE(store.profileAt(2), changed);
    // The file follows the new order.
    QCOMPARE(profilesInFile(path), store.profiles());
}

void ProfileStoreTest::group_comparedExactly()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    // Only two profiles match Paste exactly. The lowercase variant and the one with a trailing
    // space count as other groups, and the type does not matter.
    QVERIFY(writeBytes(path, documentOf({makeProfile("R", "3", Paste), makeProfile("R", "2", "паста"),
                                         makeProfile("R", "1", Paste + " "), makeProfile("C", "1", Paste),
                                         makeProfile("R", "4", Flux)})));
    ProfileStore store(path);
    QStringList found;
    for (const Profile &p : store.profilesInGroup(Paste))
        found << p.type + p.name;
    // Results come in store order, so C1 precedes R3.
    QCOMPARE(found, (QStringList{"C1", "R3"}));
}

void ProfileStoreTest::start_missingFileIsCreatedInExistingFolder()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));

    // With the folder present and the file absent, construction alone writes a file with an empty
    // profiles array and the built-in types, and reports no problem.
    ProfileStore store(path);
    QVERIFY(store.profiles().isEmpty());
    QCOMPARE(store.types(), ProfileStore::builtInTypes());
    QCOMPARE(store.loadProblem(), QString());
    QCOMPARE(rootOf(path).value(QLatin1String("profiles")), QJsonValue(QJsonArray()));
    QCOMPARE(typesInFile(path), ProfileStore::builtInTypes());
}

void ProfileStoreTest::start_missingFolderIsCreatedOnlyByAChange()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);

    // With the folder absent, construction creates nothing. The folder appears only when the first
    // change saves.
    ProfileStore store(path);
    QSignalSpy failed(&store, &ProfileStore::saveFailed);
    QVERIFY(store.profiles().isEmpty());
    QCOMPARE(store.types(), ProfileStore::builtInTypes());
    QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));

    const Profile added = makeProfile("R", "0603");
    store.addProfile(added);
    // Creating the missing folder on that save is not a failure.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(profilesInFile(path), QList<Profile>{added});
}

void ProfileStoreTest::start_validFileWithoutProfilesIsRewritten()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    // A well-formed file with no profiles, an extra type and an unknown key.
    QVERIFY(writeBytes(path, R"({"profiles": [], "types": ["Дроссель"], "note": 1})"));

    ProfileStore store(path);
    // Such a file is no load problem, yet it is rewritten at once: the unknown key is dropped, the
    // types are rebuilt, and no copy is kept aside.
    QCOMPARE(store.loadProblem(), QString());
    QCOMPARE(typesInFile(path), ProfileStore::builtInTypes());
    QVERIFY(!rootOf(path).contains(QLatin1String("note")));
    QCOMPARE(entriesBeside(path), QStringList{"profiles.json"});
}

void ProfileStoreTest::unread_fileIsCopiedAsideBeforeTheFirstChange_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("profilesRead");

    const QByteArray valid = documentOf({makeProfile("R", "0603")});
    // profilesRead is how many profiles still load from a file that reports a problem. In the last
    // three rows the readable profile survives while the bad element or field is reported.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01garbage\x89PNG", 15) << 0;
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << 0;
    // Deep nesting must fail without yielding any profile.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') + QByteArray(100000, ']') << 0;
    QTest::newRow("root is an array") << QByteArray(R"([{"name": "0603"}])") << 0;
    QTest::newRow("profiles is an object") << QByteArray(R"({"profiles": {"name": "0603"}})") << 0;
    QTest::newRow("profiles missing") << QByteArray(R"({"types": ["Дроссель"]})") << 0;
    QTest::newRow("element not an object")
        << QByteArray(R"({"profiles": [{"name": "0603", "steps": [{"work": 700}]}, 5]})") << 1;
    QTest::newRow("value of the wrong type")
        << QByteArray(R"({"profiles": [{"name": "0603", "steps": [{"work": "700"}]}]})") << 1;
    QTest::newRow("step not an object")
        << QByteArray(R"({"profiles": [{"name": "0603", "steps": [5]}]})") << 1;
}

void ProfileStoreTest::unread_fileIsCopiedAsideBeforeTheFirstChange()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, profilesRead);

    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, bytes));

    ProfileStore store(path);
    QSignalSpy kept(&store, &ProfileStore::unreadableFileKept);
    QSignalSpy failed(&store, &ProfileStore::saveFailed);
    QCOMPARE(store.profiles().size(), profilesRead);
    // Every row reports a load problem, but the file is not touched until a change.
    QVERIFY(!store.loadProblem().isEmpty());
    QCOMPARE(readBytes(path), bytes); // left alone until a change
    QCOMPARE(entriesBeside(path), QStringList{"profiles.json"});

    // The first change copies the unread file aside before writing, so its bytes are kept. The
    // signal carries the copy's path.
    store.addProfile(makeProfile("C", "1"));
    QCOMPARE(kept.count(), 1);
    const QString copyPath = kept.at(0).at(0).toString();
    // The copy takes the file's name plus ".bad-" and groups of 8 and 6 digits, and it sits in the
    // same folder.
    static const QRegularExpression copyName(QStringLiteral("^profiles\\.json\\.bad-\\d{8}-\\d{6}$"));
    QVERIFY2(copyName.match(QFileInfo(copyPath).fileName()).hasMatch(), qPrintable(copyPath));
    QCOMPARE(QFileInfo(copyPath).absolutePath(), QFileInfo(path).absolutePath());
    QCOMPARE(readBytes(copyPath), bytes);
    // The new file holds what was read, plus the added profile.
    QCOMPARE(profilesInFile(path).size(), profilesRead + 1);

    // A second change writes again without another copy. That leaves two entries beside the file:
    // the file itself and the one copy.
    store.addProfile(makeProfile("C", "2"));
    QCOMPARE(kept.count(), 1); // told once
    QCOMPARE(entriesBeside(path).size(), 2);
    QCOMPARE(failed.count(), 0);
}

void ProfileStoreTest::unread_nonRegularFileIsNeverWrittenOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("dangling link") << "link";
}

void ProfileStoreTest::unread_nonRegularFileIsNeverWrittenOver()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Creates the non-regular entry: a folder, a FIFO, or a link whose target does not exist.
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(dir.path() + "/nowhere.json", path));

    // A FIFO must not be opened: that would block until a writer appears.
    ProfileStore store(path);
    QSignalSpy kept(&store, &ProfileStore::unreadableFileKept);
    QSignalSpy failed(&store, &ProfileStore::saveFailed);
    QVERIFY(store.profiles().isEmpty());
    QVERIFY(!store.loadProblem().isEmpty());

    // The change stays in memory, but the save fails once with the path and a non-empty message,
    // and nothing is copied aside.
    store.addProfile(makeProfile("R", "1"));
    QCOMPARE(store.profiles().size(), 1); // kept in memory
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QCOMPARE(kept.count(), 0);

    // The entry keeps its kind, and nothing else appears beside it.
    const QFileInfo after(path);
    QVERIFY(!after.isFile());
    QCOMPARE(after.isDir(), kind == "folder");
    QCOMPARE(after.isSymLink(), kind == "link");
    QCOMPARE(entriesBeside(path), QStringList{"profiles.json"});
}

void ProfileStoreTest::unread_hugeFileIsNotRead()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf({makeProfile("R", "1")})));
    // MaxFileBytes + 1 is the smallest size the store must refuse to read.
    QVERIFY(QFile::resize(path, ProfileStore::MaxFileBytes + 1)); // sparse: no real disk use

    ProfileStore store(path);
    QVERIFY(store.profiles().isEmpty());
    QVERIFY(!store.loadProblem().isEmpty());
    // The oversized file keeps its size: loading neither truncates nor rewrites it.
    QCOMPARE(QFileInfo(path).size(), ProfileStore::MaxFileBytes + 1);
}

void ProfileStoreTest::load_hundredThousandProfiles()
{
    QList<Profile> profiles;
    profiles.reserve(100000);
    // 7919 shares no factor with 100000, so (i * 7919) % 100000 gives each number from 0 to 99999
    // once, out of order. i % 7 cycles through the built-in types, so loading must really sort.
    for (int i = 0; i < 100000; ++i)
        profiles << makeProfile(ProfileStore::builtInTypes().at(i % 7), QString::number((i * 7919) % 100000));
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf(profiles)));

    ProfileStore store(path);
    QCOMPARE(store.profiles().size(), 100000);
    QCOMPARE(store.loadProblem(), QString());
    const QList<Profile> &loaded = store.profiles();
    // Checks each neighbouring pair: types ascend, and within a type the number taken from the
    // name never decreases.
    for (int i = 1; i < loaded.size(); ++i) {
        const Profile &a = loaded.at(i - 1);
        const Profile &b = loaded.at(i);
        QVERIFY(a.type < b.type || (a.type == b.type && extractNumber(a.name) <= extractNumber(b.name)));
    }
}

void ProfileStoreTest::save_thatDoesNotFitLeavesTheOldFile_data()
{
    QTest::addColumn<QByteArray>("oldBytes");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("oldReadInWhole");

    // Qt's write buffer is 16 KB: a small document only fails in the flush, a
    // large one in a short write; both must keep the old file.
    const QByteArray valid = documentOf({makeProfile("R", "0603")});
    // nameLength sets the document's size. A 3000-character name already exceeds the 2500-byte
    // limit below, and 100000 characters also overflow the write buffer.
    QTest::newRow("document within the write buffer") << valid << 3000 << true;
    QTest::newRow("document beyond the write buffer") << valid << 100000 << true;
    // A 5000-byte file that is not JSON must be copied aside before the first save, and the limit
    // makes that copy fail.
    QTest::newRow("copy of an unread file does not fit") << QByteArray(5000, 'x') << 10 << false;
}

void ProfileStoreTest::save_thatDoesNotFitLeavesTheOldFile()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(int, nameLength);
    QFETCH(bool, oldReadInWhole);

    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, oldBytes));
    ProfileStore store(path);
    QSignalSpy failed(&store, &ProfileStore::saveFailed);
    QSignalSpy kept(&store, &ProfileStore::unreadableFileKept);
    const Profile added = makeProfile("R", QString(nameLength, QLatin1Char('n')));
    {
        // FileSizeLimit comes from the test support code. While it is in scope, the test expects
        // writes beyond 2500 bytes to fail.
        FileSizeLimit limit(2500);
        QVERIFY(limit.active());
        store.addProfile(added);
        QVERIFY(!store.save(path));
    }
    // Two failures: one from the save that addProfile makes and one from the explicit save.
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    // The old bytes are intact, and the added profile stayed in memory.
    QCOMPARE(readBytes(path), oldBytes);
    QCOMPARE(entriesBeside(path), QStringList{"profiles.json"}); // no temporary file left
    QVERIFY(store.profiles().contains(added));

    // Once there is room again, nothing was lost.
    QVERIFY(store.save(path));
    // Outside the block the limit is gone, so the save succeeds. For the unread file the copy
    // aside now succeeds too, so unreadableFileKept fires only at this point.
    QVERIFY(profilesInFile(path).contains(added));
    QCOMPARE(kept.count(), oldReadInWhole ? 0 : 1);
}

void ProfileStoreTest::save_folderThatCannotBeCreatedIsReported()
{
    QTemporaryDir dir;
    // A regular file named blocker stands where a folder on the path must be created, so creating
    // that folder fails.
    QVERIFY(writeBytes(dir.path() + "/blocker", "a file where the folder should be"));
    const QString path = dir.path() + "/blocker/profiles/profiles.json";

    ProfileStore store(path);
    QSignalSpy failed(&store, &ProfileStore::saveFailed);
    store.addProfile(makeProfile("R", "1"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), path);
    // The second signal argument must contain the word checked here, which names the folder as the
    // cause.
    QVERIFY(failed.at(0).at(1).toString().contains(QStringLiteral("папку")));
    // The profile stays in memory despite the failed save.
    QCOMPARE(store.profiles().size(), 1);
}

// A process that saves in a loop is killed at random moments; the file must
// always be the old or the new whole document.
void ProfileStoreTest::save_killedMidWriteLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = storePath(dir);
    // SaverPlan supplies the starting document and the package values used by the saver program.
    QVERIFY(writeBytes(path, SaverPlan::seedDocument()));
    QByteArray versionA;
    QByteArray versionB;
    {
        // versionA is what this store writes for the seed document. versionB is the file after the
        // first profile's package is changed to packageOf(1). Each round compares the file against
        // exactly these two.
        ProfileStore store(path);
        QVERIFY(store.save(path));
        versionA = readBytes(path);
        Profile p = store.profileAt(0);
        p.package = SaverPlan::packageOf(1);
        store.updateProfile(0, p);
        versionB = readBytes(path);
    }
    QVERIFY(versionA != versionB);
    // Each round starts from versionA on disk.
    QVERIFY(writeBytes(path, versionA));

    QRandomGenerator random(20240601); // fixed: a failure can be replayed
    int completedSaves = 0;
    for (int round = 0; round < 25; ++round) {
        QProcess saver;
        // Runs the saver program on the same file, then kills it after a random delay.
        saver.start(QStringLiteral(PROFILE_SAVER_PATH), {path});
        QVERIFY2(saver.waitForStarted(30000), qPrintable(saver.errorString()));
        // Waiting for its first output makes sure the saver is running before the random delay
        // starts.
        QVERIFY2(saver.waitForReadyRead(30000), qPrintable(saver.readAllStandardError()));
        QThread::usleep(random.bounded(30000)); // the kill lands anywhere in a save
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));
        // Counts the "saved" reports the saver printed before it was killed.
        completedSaves += int(saver.readAllStandardOutput().count("saved"));

        const QByteArray now = readBytes(path);
        // After every kill the file must be one of the two whole documents, never a mix or a
        // truncation.
        QVERIFY2(now == versionA || now == versionB,
                 qPrintable(QStringLiteral("round %1: the file has %2 bytes and is neither version")
                                .arg(round)
                                .arg(now.size())));
    }
    // At least one completed save per round on average, so the kills hit a process that had been
    // saving.
    QVERIFY(completedSaves >= 25);
}

void ProfileStoreTest::scale_roundsAndBoundsEveryStep_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("after");

    // 300 × 1.25 = 375, 2 × 1.25 = 2.5 rounds away from zero to 3, and 400 × 1.25 = 500.
    QTest::newRow("400 to 500 ms, halves away from zero") << "300,2,400" << 1.25 << "375,3,500";
    // 300 × 0.001 = 0.3, raised to the minimum of 1.
    QTest::newRow("below 1 becomes 1") << "300" << 0.001 << "1";
    QTest::newRow("three steps keep their ratio") << "100,200,300" << 2.0 << "200,400,600";
    // 3000000 × 2 and 2000000000 × 2 both exceed 3600000 and are held there, the second without
    // overflowing int.
    QTest::newRow("bounded to the longest WORK") << "3000000,2000000000" << 2.0 << "3600000,3600000";
    // -10 × 1.5 = -15 is raised to 1 like any result below 1.
    QTest::newRow("negative WORK from the file") << "-10" << 1.5 << "1";
}

void ProfileStoreTest::scale_roundsAndBoundsEveryStep()
{
    QFETCH(QString, before);
    QFETCH(double, factor);
    QFETCH(QString, after);

    // Two profiles in different groups get the same steps: one has boost settings and a pad width,
    // the other is marked default. Both must be scaled, so the factor applies to every profile
    // whatever these fields hold.
    Profile ordinary = makeProfile("R", "1", Paste, worksFrom(before));
    ordinary.boostEnabled = true;
    ordinary.boostCount = 2;
    ordinary.padWidth = 1.5;
    Profile typical = makeProfile("R", "2", Flux, worksFrom(before));
    typical.isDefault = true;
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf({ordinary, typical})));
    ProfileStore store(path);

    QVERIFY(store.scaleAllWork(factor));
    for (Profile expected : {ordinary, typical}) {
        const QList<int> scaled = worksFrom(after);
        // Only the works change. Every other field must come out as it was written.
        for (int i = 0; i < expected.steps.size(); ++i)
            expected.steps[i].work = scaled.at(i);
        QVERIFY(store.profiles().contains(expected));
    }
    QCOMPARE(profilesInFile(path), store.profiles());
}

void ProfileStoreTest::scale_refusesFactorThatIsNoPositiveNumber_data()
{
    QTest::addColumn<double>("factor");
    // Zero, negative, NaN and infinite factors are all refused.
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
    QTest::newRow("not a number") << std::nan("");
    QTest::newRow("infinite (old WORK 0)") << std::numeric_limits<double>::infinity();
}

void ProfileStoreTest::scale_refusesFactorThatIsNoPositiveNumber()
{
    QFETCH(double, factor);
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf({makeProfile("R", "1", Paste, {300, 400})})));
    ProfileStore store(path);
    const QList<Profile> before = store.profiles();
    // Deleted so that any save would bring the file back.
    QVERIFY(QFile::remove(path));

    // A refusal returns false and leaves memory and disk unchanged.
    QVERIFY(!store.scaleAllWork(factor));
    QCOMPARE(store.profiles(), before);
    QVERIFY(!QFile::exists(path));
}

void ProfileStoreTest::area_setsWorkByPadArea()
{
    const auto padded = [](const QString &name, const QString &group, double width, double height,
                           const QList<int> &works) {
        Profile p = makeProfile(QStringLiteral("Резистор"), name, group, works);
        p.padWidth = width;
        p.padHeight = height;
        return p;
    };
    // The reference pad area is 1.0 × 0.5 = 0.5, and the new WORK is 200.
    const QList<Profile> input = {
        padded("0805", Paste, 1.0, 0.5, {300, 350}), // the reference: its last WORK is 350
        padded("0805", Flux, 2.0, 2.0, {10}),        // same name and type in the other group
        padded("1206", Paste, 2.0, 0.5, {100, 150, 170}),
        padded("0402", Paste, 0.0, 0.0, {123}),   // no pad size
        padded("2512", Paste, 1000, 1000, {100}), // far beyond the longest WORK
        padded("SOT", Paste, 0.3, 0.2, {}),       // no steps to set
    };
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf(input)));
    ProfileStore store(path);

    // Every step of a profile with the reference name and type is set to 200, in either group.
    // Other profiles get 200 times their own pad area divided by 0.5.
    QVERIFY(store.recalculateByArea(QStringLiteral("0805"), QStringLiteral("Резистор"), 200));
    QHash<QString, QString> result;
    for (const Profile &p : store.profiles())
        result.insert(p.name + p.group, works(p));
    QCOMPARE(result.value("0805" + Paste), QStringLiteral("200,200"));
    QCOMPARE(result.value("0805" + Flux), QStringLiteral("200"));
    // 1206 has area 2.0 × 0.5 = 1.0, twice the reference, so every step becomes 400 and its own
    // step ratios are not kept.
    QCOMPARE(result.value("1206" + Paste), QStringLiteral("400,400,400"));
    // A zero pad area leaves the steps as they were.
    QCOMPARE(result.value("0402" + Paste), QStringLiteral("123"));
    // 1000 × 1000 would give 200 × 2000000, which is held to 3600000.
    QCOMPARE(result.value("2512" + Paste), QStringLiteral("3600000"));
    // With no steps there is nothing to set, so the text is empty.
    QCOMPARE(result.value("SOT" + Paste), QString());
    QCOMPARE(profilesInFile(path), store.profiles());
}

void ProfileStoreTest::area_refusesUnusableReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("newWork");
    QTest::addColumn<QString>("debugLine");

    // A refused reference either prints the debug line given here or, with empty text, is checked
    // without one.
    QTest::newRow("not found") << "R9" << 200
                               << R"(❌ Эталонный профиль не найден (имя: "R9" , тип: "Резистор" ))";
    QTest::newRow("no pad size") << "NOPAD" << 200 << "❌ Эталонный профиль имеет нулевые размеры площадки";
    // ZERO's first WORK is 100 but its last is 0, and that is enough for refusal.
    QTest::newRow("last WORK 0") << "ZERO" << 200 << "";
    QTest::newRow("last WORK negative") << "NEG" << 200 << "";
    // R1 is a usable reference, so only the new WORK of 0 causes the refusal.
    QTest::newRow("new WORK 0") << "R1" << 0 << "";
}

void ProfileStoreTest::area_refusesUnusableReference()
{
    QFETCH(QString, reference);
    QFETCH(int, newWork);
    QFETCH(QString, debugLine);

    const auto padded = [](const QString &name, double width, const QList<int> &works) {
        Profile p = makeProfile(QStringLiteral("Резистор"), name, Paste, works);
        p.padWidth = width;
        p.padHeight = 0.5;
        return p;
    };
    QTemporaryDir dir;
    const QString path = storePath(dir);
    QVERIFY(writeBytes(path, documentOf({padded("R1", 1.0, {300}), padded("NOPAD", 0.0, {300}),
                                         padded("ZERO", 1.0, {100, 0}), padded("NEG", 1.0, {-5}),
                                         padded("OTHER", 2.0, {123})})));
    ProfileStore store(path);
    const QList<Profile> before = store.profiles();
    QVERIFY(QFile::remove(path));

    // ignoreMessage silences the expected line and also fails the test if the line is never
    // printed.
    if (!debugLine.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, debugLine.toUtf8().constData());
    QVERIFY(!store.recalculateByArea(reference, QStringLiteral("Резистор"), newWork));
    QCOMPARE(store.profiles(), before);
    // The file stays deleted, so no refused recalculation saved.
    QVERIFY(!QFile::exists(path));
}

RUZIRO_TEST_MAIN(ProfileStoreTest)
#include "tst_profilestore.moc"
