#include "portannouncement.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Each entry is a symbolic link named "sim-<pid>-<n>" whose target is the announced
// port path: creating a link is atomic, so a listing never sees half an entry, and
// the listing sees at once when its target has gone away.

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
};

// "sim-<pid>-<n>"
EntryName parseEntryName(const QString &name)
{
    if (!name.startsWith(entryPrefix))
        return {};
    const QStringList parts = name.mid(entryPrefix.size()).split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    bool pidOk = false;
    bool seqOk = false;
    const qlonglong pid = parts.at(0).toLongLong(&pidOk);
    const uint sequence = parts.at(1).toUInt(&seqOk);
    if (!pidOk || !seqOk || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return {};
    return {static_cast<pid_t>(pid), sequence};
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

QString defaultFolder()
{
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty())
        return QString();
    return runtime + QStringLiteral("/ruziro-rudi");
}

QString announce(const QString &folder, const QString &portPath)
{
    if (portPath.isEmpty() || !QFileInfo(portPath).isAbsolute() || !ensureFolder(folder))
        return QString();

    static QAtomicInteger<unsigned> sequence;
    const QByteArray target = QFile::encodeName(portPath);
    // A leftover entry of an earlier process with the same pid may hold the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString entry = QStringLiteral("%1/%2%3-%4")
                                  .arg(folder, entryPrefix)
                                  .arg(::getpid())
                                  .arg(sequence.fetchAndAddRelaxed(1));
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

QStringList announcedPorts(const QString &folder)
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
    QStringList ports;
    for (const Entry &e : entries) {
        if (!ports.contains(e.port))
            ports.append(e.port);
    }
    return ports;
}

} // namespace PortAnnouncement
