#include "portannouncement.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

// Each entry is a symbolic link named "sim-<pid>-<n>" (or, with an identity,
// "sim-<pid>-<n>-<vvvv><pppp>-<serial>") whose target is the announced port path:
// creating a link is atomic, so a listing never sees half an entry nor a port
// without the identity it came with, and the listing sees at once when its target
// has gone away.

namespace PortAnnouncement {

namespace {

const QString entryPrefix = QStringLiteral("sim-");

// The folder may hold only what this user put there: a folder owned by someone else
// (or a link to one) could make the panel open any path as a serial port.
bool folderIsOurs(const QString &folder)
{
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool ensureFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!folderIsOurs(folder))
        return false;
    return ::chmod(path.constData(), 0700) == 0;
}

struct EntryName
{
    pid_t pid = 0; // 0 when the name is not an entry of ours
    uint sequence = 0;
    Identity identity;
};

bool serialNumberIsValid(const QString &serial)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    return pattern.match(serial).hasMatch();
}

// "vvvvpppp" in hexadecimal
bool parseIds(const QString &text, Identity *identity)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    identity->vendorId = quint16(text.left(4).toUInt(nullptr, 16));
    identity->productId = quint16(text.mid(4).toUInt(nullptr, 16));
    return true;
}

// "sim-<pid>-<n>" or "sim-<pid>-<n>-<vvvv><pppp>-<serial>"
EntryName parseEntryName(const QString &name)
{
    if (!name.startsWith(entryPrefix))
        return {};
    const QStringList parts = name.mid(entryPrefix.size()).split(QLatin1Char('-'));
    if (parts.size() != 2 && parts.size() != 4)
        return {};
    bool pidOk = false;
    bool seqOk = false;
    const qlonglong pid = parts.at(0).toLongLong(&pidOk);
    const uint sequence = parts.at(1).toUInt(&seqOk);
    if (!pidOk || !seqOk || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return {};
    EntryName parsed{static_cast<pid_t>(pid), sequence, {}};
    if (parts.size() == 4) {
        if (!parseIds(parts.at(2), &parsed.identity) || !serialNumberIsValid(parts.at(3)))
            return {};
        parsed.identity.serialNumber = parts.at(3);
    }
    return parsed;
}

bool processAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

struct Entry
{
    QString port;
    qint64 createdNs;
    EntryName name;
};

} // namespace

// Without XDG_RUNTIME_DIR (a root shell, a service, some containers) Qt falls back
// to <temp>/runtime-<user> and warns about it whenever it is asked. The panel and
// the simulator take that same folder without asking Qt, made private to the user
// as Qt makes it; a runtime folder that is set but unusable is still Qt's to report.
QString runtimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString user;
    if (const passwd *entry = ::getpwuid(::geteuid()))
        user = QFile::decodeName(entry->pw_name);
    if (user.isEmpty())
        user = QString::number(::geteuid());
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    return ensureFolder(folder) ? folder : QString();
}

bool Identity::isValid() const
{
    return serialNumberIsValid(serialNumber);
}

QString defaultFolder()
{
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/ruziro-rudi");
}

QString announce(const QString &folder, const QString &portPath, const Identity &identity)
{
    if (portPath.isEmpty() || !QFileInfo(portPath).isAbsolute())
        return QString();
    QString suffix;
    if (!identity.serialNumber.isEmpty()) {
        if (!identity.isValid())
            return QString();
        suffix = QStringLiteral("-%1%2-%3")
                     .arg(identity.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(identity.productId, 4, 16, QLatin1Char('0'))
                     .arg(identity.serialNumber);
    }
    if (!ensureFolder(folder))
        return QString();

    static QAtomicInteger<unsigned> sequence;
    const QByteArray target = QFile::encodeName(portPath);
    // A leftover entry of an earlier process with the same pid may hold the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString entry = QStringLiteral("%1/%2%3-%4")
                                  .arg(folder, entryPrefix)
                                  .arg(::getpid())
                                  .arg(sequence.fetchAndAddRelaxed(1)) +
                              suffix;
        const QByteArray link = QFile::encodeName(entry);
        if (::symlink(target.constData(), link.constData()) == 0)
            return entry;
        if (errno != EEXIST)
            return QString();
        ::unlink(link.constData());
    }
    return QString();
}

void withdraw(const QString &entryPath)
{
    if (!entryPath.isEmpty())
        ::unlink(QFile::encodeName(entryPath).constData());
}

QList<Announced> announcements(const QString &folder)
{
    if (folder.isEmpty() || !folderIsOurs(folder))
        return {};

    std::vector<Entry> entries;
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const EntryName parsed = parseEntryName(name);
        if (parsed.pid == 0)
            continue; // not ours: leave it alone
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray link = QFile::encodeName(path);
        struct stat st;
        if (::lstat(link.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        const QString port = QFileInfo(path).symLinkTarget();
        const bool portExists = !port.isEmpty() && QFileInfo::exists(port);
        if (!processAlive(parsed.pid) || !portExists) {
            // A simulator that was killed, or whose pseudo-terminal is gone.
            ::unlink(link.constData());
            continue;
        }
        const qint64 created = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        entries.push_back({port, created, parsed});
    }

    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // File times advance in clock ticks of a few milliseconds; within one tick
        // one simulator's own entries still keep their order.
        if (a.createdNs != b.createdNs)
            return a.createdNs < b.createdNs;
        if (a.name.pid != b.name.pid)
            return a.name.pid < b.name.pid;
        return a.name.sequence < b.name.sequence;
    });
    QList<Announced> announced;
    QStringList ports;
    for (const Entry &e : entries) {
        if (!ports.contains(e.port)) {
            ports.append(e.port);
            announced.append({e.port, e.name.identity});
        }
    }
    return announced;
}

QStringList announcedPorts(const QString &folder)
{
    QStringList ports;
    for (const Announced &a : announcements(folder))
        ports.append(a.port);
    return ports;
}

} // namespace PortAnnouncement
