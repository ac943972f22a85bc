#include "runs/openrunfile.h"

#include "runs/runcsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace {

// Taking a lock writes its owner right after creating the file; a lock that names
// no owner for this long was left by a process killed in between.
constexpr qint64 OwnerlessLockAgeMs = 60 * 1000;

QString prefixFor(const QString &journalPath)
{
    return QFileInfo(journalPath).fileName() + QStringLiteral(".open-");
}

QString lockPathOf(const QString &recordPath)
{
    return recordPath.chopped(OpenRunFile::recordSuffix().size()) + OpenRunFile::lockSuffix();
}

// A lock counts as held exactly while the process that took it lives: never by
// its age, since a panel does not touch its lock file once it has it.
std::unique_ptr<QLockFile> makeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

bool alreadyBooked(const QString &journalPath, const RunRecord &run)
{
    RunCsv::ReadOptions options;
    options.from = run.start.date();
    options.to = run.start.date();
    const QString start = RunCsv::formatDateTime(run.start);
    const RunCsv::ReadResult journal = RunCsv::read(journalPath, options);
    for (const RunRecord &booked : journal.records) {
        if (RunCsv::formatDateTime(booked.start) == start && booked.startKind == run.startKind &&
            booked.port == run.port)
            return true;
    }
    return false;
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Replaces the record whole: the new content is written to a file beside it,
// which then takes the record's name in one rename. Once written, the bytes are
// the system's to keep whatever becomes of the process, so a kill at any moment
// leaves the old record or the new one (and perhaps the unfinished file, which
// the next start removes). Nothing is synced to the disk: the record stands in
// for a panel that dies, not for a power cut, and a sync at every run's start
// held the window up for as long as the disk took.
bool replaceRecord(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, file.errorString());
    const qint64 written = file.write(bytes);
    const bool flushed = written == bytes.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    if (!flushed) {
        file.remove();
        return fail(
            error,
            written < 0 || written == bytes.size()
                ? reason
                : QStringLiteral("записано %1 из %2 байт (%3)").arg(written).arg(bytes.size()).arg(reason));
    }
    std::error_code failure;
    std::filesystem::rename(file.filesystemFileName(), QFile(path).filesystemFileName(), failure);
    if (failure) {
        file.remove();
        return fail(error, QString::fromLocal8Bit(failure.message()));
    }
    return true;
}

// What a save killed in the middle leaves beside the record.
void removeLeftovers(const QString &recordPath)
{
    const QFileInfo info(recordPath);
    const QStringList names =
        info.dir().entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(info.dir().filePath(name));
}

} // namespace

QString OpenRunFile::recordSuffix()
{
    return QStringLiteral(".run");
}

QString OpenRunFile::lockSuffix()
{
    return QStringLiteral(".lock");
}

OpenRunFile::OpenRunFile(const QString &journalPath)
{
    const QFileInfo journal(journalPath);
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    m_recordPath = journal.dir().filePath(prefixFor(journalPath) + token + recordSuffix());
}

OpenRunFile::~OpenRunFile() = default;

QString OpenRunFile::lockPath() const
{
    return lockPathOf(m_recordPath);
}

bool OpenRunFile::write(const RunRecord &run, const QDateTime &lastSeen, QString *error)
{
    if (!m_lock) {
        QDir().mkpath(QFileInfo(m_recordPath).absolutePath());
        auto lock = makeLock(lockPath());
        if (!lock->tryLock(0)) {
            if (error)
                *error = QStringLiteral("файл блокировки %1 не создан").arg(lockPath());
            return false;
        }
        m_lock = std::move(lock);
    }
    RunRecord open = run;
    open.end = lastSeen;
    open.endKind = RunEnd::Interrupted;
    open.cycles.reset();
    open.workTimeMs.reset();
    return replaceRecord(m_recordPath, RunCsv::fileBytes({open}), error);
}

void OpenRunFile::close()
{
    if (m_lock)
        QFile::remove(m_recordPath);
}

OpenRunFile::Recovery OpenRunFile::recover(const QString &journalPath)
{
    Recovery recovery;
    const QFileInfo journal(journalPath);
    const QDir dir = journal.dir();
    const QString prefix = prefixFor(journalPath);
    // A record's owner may have died before its first write, after its record was
    // removed, or between: every lock and record name leads to one owner.
    QStringList records;
    for (const QString &name : dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        QString record;
        if (name.endsWith(recordSuffix()))
            record = name;
        else if (name.endsWith(lockSuffix()))
            record = name.chopped(lockSuffix().size()) + recordSuffix();
        else
            continue; // a save's leftover goes with its record
        if (!records.contains(record))
            records << record;
    }

    for (const QString &name : records) {
        const QString recordPath = dir.filePath(name);
        auto lock = makeLock(lockPathOf(recordPath));
        if (!lock->tryLock(0)) {
            // Its panel is running, or died while taking the lock: then the lock
            // names no owner and no record was ever written under it.
            qint64 pid = 0;
            QString host;
            QString app;
            if (!QFileInfo::exists(recordPath) && !lock->getLockInfo(&pid, &host, &app) &&
                QFileInfo(lock->fileName()).lastModified().msecsTo(QDateTime::currentDateTime()) >
                    OwnerlessLockAgeMs)
                QFile::remove(lock->fileName());
            continue;
        }
        const RunCsv::ReadResult read = RunCsv::read(recordPath);
        bool done = true;
        if (read.records.size() == 1) {
            RunRecord run = read.records.front();
            run.endKind = RunEnd::Interrupted;
            if (!alreadyBooked(journalPath, run)) {
                QString error;
                if (RunCsv::append(journalPath, run, &error)) {
                    recovery.booked << run;
                } else {
                    recovery.errors << error;
                    done = false;
                }
            }
        }
        if (done) {
            QFile::remove(recordPath);
            removeLeftovers(recordPath);
        }
        lock->unlock();
    }
    return recovery;
}
