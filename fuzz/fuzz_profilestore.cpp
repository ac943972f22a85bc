// The profile file from arbitrary bytes: Profile::fromJson on whatever JSON the
// bytes hold, and the store loading them as its file. Whatever the store then
// writes must load again to the same profiles.
#include "fuzzsupport.h"
#include "profiles/profile.h"
#include "profiles/profilestore.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace {

// One folder for the whole run, on a memory file system where there is one: the
// store syncs every file it writes, which on a disk would dominate each execution.
QTemporaryDir &workFolder()
{
    static QTemporaryDir dir = [] {
        const QString memory = QStringLiteral("/dev/shm");
        if (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable())
            return QTemporaryDir(memory + QStringLiteral("/ruziro-fuzz-XXXXXX"));
        return QTemporaryDir();
    }();
    return dir;
}

// A profile written out and read back is the same profile, and nothing of it is
// lost on the way.
void checkProfileRoundTrip(const QJsonObject &object)
{
    const Profile profile = Profile::fromJson(object);
    const QByteArray written = QJsonDocument(profile.toJson()).toJson(QJsonDocument::Compact);
    QJsonParseError error;
    const QJsonDocument reread = QJsonDocument::fromJson(written, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);
    FUZZ_CHECK(reread.isObject());
    bool complete = false;
    FUZZ_CHECK(Profile::fromJson(reread.object(), &complete) == profile);
    FUZZ_CHECK(complete);
}

void checkProfiles(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        checkProfileRoundTrip(document.object());
        const QJsonArray profiles = document.object().value(QLatin1String("profiles")).toArray();
        for (const QJsonValue &element : profiles)
            checkProfileRoundTrip(element.toObject());
    } else if (document.isArray()) {
        for (const QJsonValue &element : document.array())
            checkProfileRoundTrip(element.toObject());
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void checkStoreRoundTrip(const QByteArray &bytes)
{
    const QString loadedPath = workFolder().filePath(QStringLiteral("loaded.json"));
    const QString savedPath = workFolder().filePath(QStringLiteral("saved.json"));
    FUZZ_CHECK(writeFile(loadedPath, bytes));

    // Whatever the file held, the store starts with what it could read of it.
    ProfileStore store(loadedPath);
    FUZZ_CHECK(store.save(savedPath));

    const ProfileStore reloaded(savedPath);
    FUZZ_CHECK(reloaded.loadProblem().isEmpty());
    FUZZ_CHECK(reloaded.profiles() == store.profiles());
    // The type list is rebuilt from the profiles on every save; its order is the
    // store's business, its content is not.
    const QStringList savedTypes = store.types();
    const QStringList reloadedTypes = reloaded.types();
    FUZZ_CHECK(QSet<QString>(savedTypes.cbegin(), savedTypes.cend()) ==
               QSet<QString>(reloadedTypes.cbegin(), reloadedTypes.cend()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    FUZZ_CHECK(workFolder().isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkProfiles(bytes);
    checkStoreRoundTrip(bytes);
    return 0;
}
