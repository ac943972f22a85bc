/*
 * Keeps the simulated device's memory and its USB identity in one JSON file between launches of
 * the simulator. load checks the file step by step: existence, file kind, size, JSON syntax,
 * format number and then every field. It reads through Reader, which goes on reading after a bad
 * field but remembers only the first failing key. Only a result that also passes
 * DeviceModel::isValidMemory reaches the caller. save writes the same keys and kinds that load
 * reads, then replaces the file through QSaveFile.
 */
#include "devicememoryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <climits>
#include <cmath>
#include <cstdint>

namespace DeviceMemoryFile {

namespace {

// load requires this exact value; any other number is refused as an unknown format.
constexpr int FormatVersion = 1;
// A made-up USB identity: no real adapter announces itself through the simulator's
// folder, so the numbers only have to stay the same for one simulated device.
constexpr quint16 SimulatorVendorId = 0x1209;
constexpr quint16 SimulatorProductId = 0x5252;
// A state file is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 MaxFileSize = 64 * 1024;

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

QJsonObject settingsObject(const DeviceModel::ModeSettings &s)
{
    return {{"work", s.work}, {"pause", s.pause}, {"release", s.release}, {"repeat", s.repeat}};
}

QString dateText(const QDate &date)
{
    // An invalid date is saved as an empty string, which Reader::date reads back as no date.
    return date.isValid() ? date.toString(DateFormat) : QString();
}

// Reading is strict: every field must be there with its kind, so that a file cut
// short or edited into nonsense is recognised as damaged instead of half applied.
class Reader
{
public:
    // The problem string belongs to the caller. It starts empty and holds the first failing key
    // once any read fails.
    explicit Reader(QString *problem) : m_problem(problem) {}

    // True while nothing has failed. Callers read many fields and check once, since each failing
    // read still returns a placeholder value.
    bool ok() const { return m_problem->isEmpty(); }

    // A missing key yields an empty object, so every read from it fails as well. Only the first
    // failure is kept.
    QJsonObject object(const QJsonObject &parent, const char *key)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        if (!v.isObject())
            fail(key);
        return v.toObject();
    }

    qint64 integer(const QJsonObject &parent, const char *key, qint64 min, qint64 max)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        const double d = v.toDouble(std::nan(""));
        // A non-number fails the kind test, and its NaN default would fail the range test too. A
        // fraction such as 2.5 fails the floor test. On failure min comes back so reading can go
        // on, and the damage is reported once at the end.
        if (!v.isDouble() || !(d >= double(min) && d <= double(max)) || std::floor(d) != d) {
            fail(key);
            return min;
        }
        return qint64(d);
    }

    bool boolean(const QJsonObject &parent, const char *key)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        if (!v.isBool())
            fail(key);
        return v.toBool();
    }

    QString text(const QJsonObject &parent, const char *key)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        if (!v.isString())
            fail(key);
        return v.toString();
    }

    // "" for a date the device does not have yet.
    QDate date(const QJsonObject &parent, const char *key)
    {
        // A missing or non-string field has already failed inside text and comes back empty, so it
        // returns an invalid date here without a second failure.
        const QString t = text(parent, key);
        if (t.isEmpty())
            return {};
        const QDate d = QDate::fromString(t, DateFormat);
        if (!d.isValid())
            fail(key);
        return d;
    }

    // Each setting only has to be a non-negative int here; the device's own ranges are applied
    // later by isValidMemory.
    DeviceModel::ModeSettings settings(const QJsonObject &parent, const char *key)
    {
        const QJsonObject o = object(parent, key);
        DeviceModel::ModeSettings s{};
        s.work = int(integer(o, "work", 0, INT_MAX));
        s.pause = int(integer(o, "pause", 0, INT_MAX));
        s.release = int(integer(o, "release", 0, INT_MAX));
        s.repeat = int(integer(o, "repeat", 0, INT_MAX));
        return s;
    }

    void fail(const char *key)
    {
        // Only the first failure is kept, so the reported field is the earliest wrong one read,
        // not the last.
        if (m_problem->isEmpty())
            *m_problem = QStringLiteral("поле «%1»").arg(QLatin1String(key));
    }

private:
    QString *m_problem;
};

// Always returns false, so save can report and fail in one return statement.
bool setDetail(QString *detail, const QString &text)
{
    if (detail)
        *detail = text;
    return false;
}

} // namespace

QString defaultPath()
{
    // The per-user state folder of the XDG base directories (Qt 6.4 has no name for it).
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the base directory rules require, and the home
    // folder's default state path is used instead.
    if (base.isEmpty() || !QFileInfo(base).isAbsolute())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/ruziro-rudi/simulator.json");
}

Contents factoryContents()
{
    // sizeof counts the terminating zero, hence the minus one. Each of the 10 random characters
    // comes from the 34 symbols shown, which gives a 12-character serial after the two-letter
    // head.
    static const char alphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    QString serial = QStringLiteral("RR");
    for (int i = 0; i < 10; ++i)
        serial += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    Contents contents;
    contents.identity = {SimulatorVendorId, SimulatorProductId, serial};
    return contents;
}

Outcome load(const QString &path, Contents *contents, QString *detail)
{
    QFileInfo info(path);
    if (!info.exists()) {
        setDetail(detail, QStringLiteral("файла нет"));
        return Outcome::Missing;
    }
    // A FIFO or a device in its place would block the simulator on open.
    if (!info.isFile()) {
        setDetail(detail, QStringLiteral("это не обычный файл"));
        return Outcome::Unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setDetail(detail, file.errorString());
        return Outcome::Unreadable;
    }
    // At most one byte past the limit is read, which is enough to tell an oversized file apart
    // without reading all of it.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    // Checked before the size, so a file holding only whitespace counts as Empty, not Damaged.
    if (bytes.trimmed().isEmpty()) {
        setDetail(detail, QStringLiteral("файл пуст"));
        return Outcome::Empty;
    }
    if (bytes.size() > MaxFileSize) {
        setDetail(detail, QStringLiteral("файл слишком велик"));
        return Outcome::Damaged;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        setDetail(detail, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                       : QStringLiteral("не объект JSON"));
        return Outcome::Damaged;
    }

    QString problem;
    Reader r(&problem);
    const QJsonObject root = doc.object();
    // A wrong or missing version fails inside integer, which then returns FormatVersion itself. So
    // it is the ok() test that catches it.
    if (r.integer(root, "format", FormatVersion, FormatVersion) != FormatVersion || !r.ok()) {
        setDetail(detail, QStringLiteral("неизвестный формат"));
        return Outcome::Damaged;
    }
    Contents read;
    const QJsonObject identity = r.object(root, "identity");
    read.identity.vendorId = quint16(r.integer(identity, "vendorId", 0, 0xffff));
    read.identity.productId = quint16(r.integer(identity, "productId", 0, 0xffff));
    read.identity.serialNumber = r.text(identity, "serialNumber");
    // Fields that each read correctly can still form an identity its own check refuses. That case
    // is reported under the serial number, and only when no earlier field failed.
    if (r.ok() && !read.identity.isValid())
        r.fail("serialNumber");

    DeviceModel::Memory &m = read.memory;
    m.settings[DeviceModel::Dispenser] = r.settings(root, "dispenser");
    m.settings[DeviceModel::Vacuum] = r.settings(root, "vacuum");
    m.mode = r.integer(root, "mode", 0, 1) == 1 ? DeviceModel::Vacuum : DeviceModel::Dispenser;
    m.indication = int(r.integer(root, "indication", 0, INT_MAX));
    m.soundOn = r.boolean(root, "sound");
    m.reminderMinutes = int(r.integer(root, "reminderMinutes", 0, INT_MAX));
    m.deviceNumber = int(r.integer(root, "deviceNumber", 0, INT_MAX));
    m.autonomous = r.boolean(root, "autonomous");
    m.accessCode = r.text(root, "accessCode");
    const QJsonObject stats = r.object(root, "statistics");
    m.statistics.starts = quint32(r.integer(stats, "starts", 0, UINT32_MAX));
    m.statistics.stops = quint32(r.integer(stats, "stops", 0, UINT32_MAX));
    m.statistics.cycles = quint32(r.integer(stats, "cycles", 0, UINT32_MAX));
    // Whole milliseconds stay exact in a JSON number up to 2^53.
    m.statistics.workMs = quint64(r.integer(stats, "workMs", 0, qint64(1) << 53));
    m.statistics.firstStart = r.date(stats, "firstStart");
    m.statistics.periodStart = r.date(stats, "periodStart");
    // Every field is read before this single check, so a damaged file reports its first bad key.
    if (!r.ok()) {
        setDetail(detail, problem);
        return Outcome::Damaged;
    }
    // Kinds and integer ranges alone let through values the device would refuse, such as a work
    // time outside its mode's range or an empty access code.
    if (!DeviceModel::isValidMemory(m)) {
        setDetail(detail, QStringLiteral("значения вне диапазонов прибора"));
        return Outcome::Damaged;
    }
    *contents = read;
    return Outcome::Loaded;
}

bool save(const QString &path, const Contents &contents, QString *error)
{
    const DeviceModel::Memory &m = contents.memory;
    const DeviceModel::Statistics &st = m.statistics;
    // Counters go in as qint64, so the unsigned 32- and 64-bit values become plain JSON numbers
    // that fall inside load's integer ranges.
    const QJsonObject root{
        {"format", FormatVersion},
        {"identity", QJsonObject{{"vendorId", contents.identity.vendorId},
                                 {"productId", contents.identity.productId},
                                 {"serialNumber", contents.identity.serialNumber}}},
        {"dispenser", settingsObject(m.settings[DeviceModel::Dispenser])},
        {"vacuum", settingsObject(m.settings[DeviceModel::Vacuum])},
        {"mode", int(m.mode)},
        {"indication", m.indication},
        {"sound", m.soundOn},
        {"reminderMinutes", m.reminderMinutes},
        {"deviceNumber", m.deviceNumber},
        {"autonomous", m.autonomous},
        {"accessCode", m.accessCode},
        {"statistics", QJsonObject{{"starts", qint64(st.starts)},
                                   {"stops", qint64(st.stops)},
                                   {"cycles", qint64(st.cycles)},
                                   {"workMs", qint64(st.workMs)},
                                   {"firstStart", dateText(st.firstStart)},
                                   {"periodStart", dateText(st.periodStart)}}},
    };
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);

    // The state folder may not exist on a first save. mkpath creates every missing level and also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return setDetail(error, QStringLiteral("не удалось создать папку ") + QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setDetail(error, file.errorString());
    // QSaveFile can take a short write or a failed flush for success and rename a
    // truncated file over the good one: check both before committing.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        // Discards the temporary file, so path keeps its old content.
        file.cancelWriting();
        return setDetail(error, reason);
    }
    // commit renames the finished temporary file over path. Any failure before this point leaves
    // the old file as it was.
    if (!file.commit())
        return setDetail(error, file.errorString());
    return true;
}

} // namespace DeviceMemoryFile
