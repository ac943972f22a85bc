#include "runs/openrunfile.h"

#include "profiles/atomicfile.h"
#include "runs/runcsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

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
// its age, since a long run does not touch its lock file.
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
    return RunCsv::writeFile(m_recordPath, {open}, error);
}

void OpenRunFile::close()
{
    if (!m_lock)
        return;
    QFile::remove(m_recordPath);
    m_lock->unlock();
    m_lock.reset();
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
