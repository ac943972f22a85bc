/*
 * Loads the profile file into a sorted list of profiles plus a type list, and writes the whole
 * document back after every change. load resets all state and reads the file through size, open,
 * JSON and layout checks; any failure records a problem and the file's absolute path through
 * markUnread. writeFile uses that path to keep a dated copy before it first replaces such a file.
 * Each mutating method edits m_profiles, sorts it when the order may change, and calls save. save
 * runs writeFile: it rebuilds the types, checks for an unread file, creates the folder for
 * changes, builds the document through m_writer and writes it atomically.
 */
#include "profiles/profilestore.h"

#include "profiles/atomicfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Rounds halves away from zero and keeps the result a WORK the device and the
// editor accept; NaN ends at the minimum as well.
int boundedWork(double value)
{
    const double rounded = std::round(value);
    // The test is negated so that a NaN, for which every comparison is false, also lands here;
    // e.g. 0.4 rounds to 0 and returns 1.
    if (!(rounded >= ProfileStore::MinWork))
        return ProfileStore::MinWork;
    // Checked before the int cast, since a double above the range may not fit an int; e.g.
    // 4000000.6 returns 3600000.
    if (rounded > ProfileStore::MaxWork)
        return ProfileStore::MaxWork;
    return int(rounded);
}

int lastWork(const Profile &profile)
{
    // The last step's WORK stands for the whole profile; a profile with no steps counts as 500.
    return profile.steps.isEmpty() ? 500 : profile.steps.constLast().work;
}

bool hasPadSize(const Profile &profile)
{
    // Both sides must be strictly positive; a NaN size fails as well, so such a profile takes no
    // part in area recalculation.
    return profile.padWidth > 0 && profile.padHeight > 0;
}

QString absolute(const QString &path)
{
    // The absolute form lets writeFile match m_unreadPath against a save path however that path
    // was spelled, relative or absolute.
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString ProfileStore::defaultFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/profiles/profiles.json");
}

const QStringList &ProfileStore::builtInTypes()
{
    // rebuildTypes appends these after the types the profiles use, so they are always in the list
    // after a save.
    static const QStringList types = {
        QStringLiteral("Резистор"),   QStringLiteral("Конденсатор"), QStringLiteral("Диод"),
        QStringLiteral("Транзистор"), QStringLiteral("Микросхема"),  QStringLiteral("Выводной компонент"),
        QStringLiteral("Разъём"),
    };
    return types;
}

ProfileStore::ProfileStore() : ProfileStore(defaultFilePath()) {}

ProfileStore::ProfileStore(const QString &filePath) : m_filePath(filePath), m_types(builtInTypes())
{
    load(m_filePath);
}

ProfileStore::~ProfileStore() = default;

void ProfileStore::markUnread(const QString &path, const QString &problem)
{
    // Stored absolute so that writeFile's comparison with absolute(path) holds.
    m_unreadPath = absolute(path);
    m_loadProblem = problem;
}

void ProfileStore::load(const QString &path)
{
    // Everything is reset so a second load on the same store neither mixes in earlier profiles nor
    // keeps an earlier problem.
    m_profiles.clear();
    m_types = builtInTypes();
    m_unreadPath.clear();
    m_loadProblem.clear();

    const QFileInfo info(path);
    // A dangling link does not exist but is still there, so it goes on to the regular-file test
    // and counts as unread instead of being written through.
    if (!info.exists() && !info.isSymLink()) {
        // No file yet: start empty and create it, if the folder is there.
        writeFile(path, SaveMode::StartUp);
        return;
    }
    // Whatever cannot be read here stays on disk untouched until a change has to
    // replace it; a copy of it is kept first (see writeFile).
    if (!info.isFile()) {
        // A folder, FIFO or device is left untouched; before the first change replaces it,
        // writeFile must first copy it aside.
        markUnread(path, QStringLiteral("это не обычный файл"));
        return;
    }
    // Checked before readAll, so an oversized file is never pulled into memory.
    if (info.size() > MaxFileBytes) {
        markUnread(path, QStringLiteral("файл слишком большой (%1 байт)").arg(info.size()));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        markUnread(path, QStringLiteral("файл не открывается: %1").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        markUnread(path, QStringLiteral("ошибка чтения: %1").arg(file.errorString()));
        return;
    }
    file.close();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        markUnread(path, QStringLiteral("файл не является документом JSON (%1, позиция %2)")
                             .arg(parseError.errorString())
                             .arg(parseError.offset));
        return;
    }
    if (!document.isObject()) {
        markUnread(path, QStringLiteral("в файле нет объекта JSON с профилями"));
        return;
    }

    const QJsonObject root = document.object();
    const QJsonValue profilesValue = root.value(QLatin1String("profiles"));
    // When "profiles" is missing or not an array, whole starts false and toArray gives an empty
    // array, so the loop adds nothing.
    bool whole = profilesValue.isArray();
    const QJsonArray profileArray = profilesValue.toArray();
    m_profiles.reserve(profileArray.size());
    for (const QJsonValue &element : profileArray) {
        // A skipped element would be lost by the next save, so whole turns false and that save
        // keeps a copy of the file first.
        if (!element.isObject()) {
            whole = false;
            continue;
        }
        bool complete = true;
        // fromJson reports through complete whether every value had the right kind; the profile is
        // kept either way.
        m_profiles.append(Profile::fromJson(element.toObject(), &complete));
        whole = whole && complete;
    }

    // Until the next rebuildTypes, m_types holds the built-in types followed by each distinct text
    // of the file's "types" array.
    QSet<QString> known(m_types.cbegin(), m_types.cend());
    const QJsonArray typeArray = root.value(QLatin1String("types")).toArray();
    for (const QJsonValue &element : typeArray) {
        const QString type = element.toString();
        if (!known.contains(type)) {
            known.insert(type);
            m_types.append(type);
        }
    }

    // The problem is recorded after parsing, so the profiles that were read stay loaded and
    // usable.
    if (!profilesValue.isArray())
        markUnread(path, QStringLiteral("в файле нет списка профилей"));
    else if (!whole)
        markUnread(path, QStringLiteral("часть записей в файле не прочитана (значения неверного вида)"));

    // An empty list from a partly read file is not written, since writeFile would refuse a StartUp
    // write over an unread file anyway.
    if (!m_profiles.isEmpty())
        sortProfiles();
    else if (whole)
        writeFile(path, SaveMode::StartUp); // a valid file without profiles is rewritten at once
}

bool ProfileStore::save(const QString &path)
{
    return writeFile(path, SaveMode::Change);
}

QByteArray ProfileStore::document()
{
    // Types are rebuilt just as writeFile does, so this returns exactly what a save would write.
    rebuildTypes();
    return m_writer.write(m_profiles, m_types);
}

bool ProfileStore::keepCopyOfUnreadFile(const QString &path, QString *reason)
{
    // The stamp has one-second resolution; the loop adds -1, -2 and so on when a copy of that name
    // already exists, a dangling link included.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".bad-") + stamp;
    QString copyPath = base;
    for (int n = 1; QFileInfo::exists(copyPath) || QFileInfo(copyPath).isSymLink(); ++n)
        copyPath = base + QLatin1Char('-') + QString::number(n);

    QString error;
    if (!AtomicFile::copy(path, copyPath, &error)) {
        *reason = QStringLiteral("файл не был прочитан целиком, а сохранить его копию не удалось (%1); "
                                 "файл оставлен без изменений")
                      .arg(error);
        return false;
    }
    // Clearing it means later saves replace the file directly, so only one copy is kept per load.
    m_unreadPath.clear();
    emit unreadableFileKept(copyPath);
    return true;
}

bool ProfileStore::writeFile(const QString &path, SaveMode mode)
{
    rebuildTypes();

    // Only Change writes emit saveFailed, so writes at start-up stay silent.
    const auto fail = [&](const QString &reason) {
        if (mode == SaveMode::Change)
            emit saveFailed(path, reason);
        return false;
    };

    // Only the path that load found unread is guarded; saving to any other path copies nothing.
    if (!m_unreadPath.isEmpty() && m_unreadPath == absolute(path)) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            m_unreadPath.clear(); // gone meanwhile: nothing left to keep
        } else {
            // A StartUp write never replaces an unread file, so an unreadable file survives until
            // the operator's first change.
            if (mode == SaveMode::StartUp)
                return false;
            QString reason;
            if (!keepCopyOfUnreadFile(path, &reason))
                return fail(reason);
        }
    }

    if (mode == SaveMode::Change) {
        const QString folder = QFileInfo(path).absolutePath();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
    }

    // The writer reuses the stored texts of unchanged profiles and converts only new or edited
    // ones.
    const QByteArray bytes = m_writer.write(m_profiles, m_types);

    QString error;
    if (!AtomicFile::write(path, bytes, &error))
        return fail(QStringLiteral("запись не удалась: %1").arg(error));
    return true;
}

Profile ProfileStore::profileAt(int index) const
{
    // An index out of range gives a default Profile instead of failing.
    if (index < 0 || index >= m_profiles.size())
        return Profile();
    return m_profiles.at(index);
}

QList<Profile> ProfileStore::profilesInGroup(const QString &group) const
{
    QList<Profile> result;
    for (const Profile &profile : m_profiles) {
        if (profile.group == group)
            result.append(profile);
    }
    return result;
}

// The type of an added or updated profile enters the type list through the
// rebuild inside the save, so no separate write for it is needed.
void ProfileStore::addProfile(const Profile &profile)
{
    m_profiles.append(profile);
    // Sorting after the append places the new profile in order, so indices the caller held before
    // may now name other profiles.
    sortProfiles();
    save(m_filePath);
}

void ProfileStore::updateProfile(int index, const Profile &profile)
{
    if (index < 0 || index >= m_profiles.size())
        return;
    m_profiles[index] = profile;
    // After the sort, index need not name the updated profile any more.
    sortProfiles();
    save(m_filePath);
}

void ProfileStore::removeProfile(int index)
{
    if (index < 0 || index >= m_profiles.size())
        return;
    // Removing an element keeps the rest in order, so no sort is needed.
    m_profiles.removeAt(index);
    save(m_filePath);
}

void ProfileStore::addType(const QString &type)
{
    if (type.isEmpty() || m_types.contains(type))
        return;
    m_types.append(type);
    save(m_filePath);
}

void ProfileStore::clearAll()
{
    m_profiles.clear();
    save(m_filePath);
}

void ProfileStore::rebuildTypes()
{
    // Types the profiles use come first, in profile order, then each missing built-in type; empty
    // types are skipped, and a file type no profile uses is not kept.
    QStringList types;
    QSet<QString> seen;
    for (const Profile &profile : std::as_const(m_profiles)) {
        if (!profile.type.isEmpty() && !seen.contains(profile.type)) {
            seen.insert(profile.type);
            types.append(profile.type);
        }
    }
    for (const QString &type : builtInTypes()) {
        if (!seen.contains(type)) {
            seen.insert(type);
            types.append(type);
        }
    }
    m_types = types;
}

// Type text, then the number in the name, then the name, each compared code unit
// by code unit. The sort is stable, so profiles equal on all three keys keep
// their file order and loading and saving an unchanged file changes nothing.
void ProfileStore::sortProfiles()
{
    struct Entry
    {
        // The number is extracted once per profile, not once per comparison.
        int number;
        int index;
    };
    std::vector<Entry> order;
    order.reserve(size_t(m_profiles.size()));
    for (int i = 0; i < m_profiles.size(); ++i)
        order.push_back({extractNumber(m_profiles.at(i).name), i});

    std::stable_sort(order.begin(), order.end(), [this](const Entry &a, const Entry &b) {
        const Profile &pa = m_profiles.at(a.index);
        const Profile &pb = m_profiles.at(b.index);
        if (const int byType = pa.type.compare(pb.type); byType != 0)
            return byType < 0;
        if (a.number != b.number)
            return a.number < b.number;
        return pa.name.compare(pb.name) < 0;
    });

    QList<Profile> sorted;
    sorted.reserve(m_profiles.size());
    // Only the entries were sorted, so each index still names its original profile, and each
    // appears once, so moving it out is sound.
    for (const Entry &entry : order)
        sorted.append(std::move(m_profiles[entry.index]));
    m_profiles = std::move(sorted);
}

bool ProfileStore::scaleAllWork(double factor)
{
    // NaN, infinities, zero and negatives are refused before any WORK is touched; e.g. factor 1.5
    // turns 333 into 499.5, which rounds to 500.
    if (!std::isfinite(factor) || factor <= 0)
        return false;
    for (Profile &profile : m_profiles) {
        for (ProfileStep &step : profile.steps)
            step.work = boundedWork(step.work * factor);
    }
    save(m_filePath);
    return true;
}

bool ProfileStore::recalculateByArea(const QString &referenceName, const QString &referenceType, int newWork)
{
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&](const Profile &profile) {
        return profile.name == referenceName && profile.type == referenceType;
    });
    if (found == m_profiles.cend()) {
        qDebug() << "❌ Эталонный профиль не найден (имя:" << referenceName << ", тип:" << referenceType
                 << ")";
        return false;
    }
    return recalculateByArea(int(found - m_profiles.cbegin()), newWork);
}

bool ProfileStore::recalculateByArea(int referenceIndex, int newWork)
{
    if (referenceIndex < 0 || referenceIndex >= m_profiles.size())
        return false;
    // A copy, so the reference's name, type and size stay fixed while the loop below rewrites
    // every profile's steps, the reference's own included.
    const Profile reference = m_profiles.at(referenceIndex);
    if (!hasPadSize(reference)) {
        qDebug() << "❌ Эталонный профиль имеет нулевые размеры площадки";
        return false;
    }
    // A reference WORK of 0 or less (only from a hand-edited file) gives no
    // meaningful ratio; nor does a new WORK below 1.
    const int refWork = lastWork(reference);
    if (refWork <= 0 || newWork < MinWork)
        return false;

    // Every profile of the reference's name and type (the same package in the
    // other group, too) doses the measured WORK itself.
    const auto isReference = [&](const Profile &profile) {
        return profile.name == reference.name && profile.type == reference.type;
    };
    const double refArea = reference.padHeight * reference.padWidth;
    // Example: refWork 400 and newWork 600 give ratio 1.5; a profile with twice refArea gets 400 ×
    // 1.5 × 2 = 1200.
    const double ratio = double(newWork) / double(refWork);
    // Profiles matching the reference take newWork as it is, capped at MaxWork; newWork is already
    // at least MinWork.
    const int referenceWork = std::min(newWork, int(MaxWork));
    for (Profile &profile : m_profiles) {
        // Profiles without a pad size keep their WORK values unchanged.
        if (!hasPadSize(profile))
            continue;
        const int work =
            isReference(profile)
                ? referenceWork
                : boundedWork(refWork * ratio * ((profile.padHeight * profile.padWidth) / refArea));
        // Every step of the profile gets the same WORK, not just the last one.
        for (ProfileStep &step : profile.steps)
            step.work = work;
    }
    save(m_filePath);
    return true;
}
