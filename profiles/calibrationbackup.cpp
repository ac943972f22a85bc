/*
 * Makes, lists and prunes the calibration copies that sit beside a profile file. make picks a free
 * timestamped name and writes through AtomicFile; findCopies gathers the matching plain files and
 * sorts them newest first, which both copies and prune rely on. No state is kept between calls:
 * each call reads the folder afresh.
 */
#include "profiles/calibrationbackup.h"

#include "profiles/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Copy
{
    QString path;
    QString stamp;
    qint64 modified = 0;
    // The number after the tool, 1 when there is none, as the first copy of a name carries no
    // suffix.
    int clash = 1;
};

QList<Copy> findCopies(const QString &storePath)
{
    const QFileInfo store(storePath);
    static const QRegularExpression tail(
        QStringLiteral("^\\.calib-(\\d{8}-\\d{6})-(?:dose|area)(?:-(\\d+))?$"));
    QList<Copy> result;
    const QFileInfoList entries = QDir(store.absolutePath())
                                      .entryInfoList({store.fileName() + QStringLiteral(".calib-*")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Only plain files of our own naming; a link is someone else's doing.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        // Only the tail after the store's name must fit the form make writes; e.g. "-dose-3" after
        // the stamp gives clash 3.
        const QRegularExpressionMatch m = tail.match(entry.fileName().mid(store.fileName().size()));
        if (!m.hasMatch())
            continue;
        Copy copy;
        copy.path = entry.absoluteFilePath();
        copy.stamp = m.captured(1);
        copy.modified = entry.lastModified().toMSecsSinceEpoch();
        copy.clash = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        result.append(copy);
    }
    // The time in the name first: copying and unpacking change the files' own times.
    std::sort(result.begin(), result.end(), [](const Copy &a, const Copy &b) {
        // Stamps compare as text, which orders them by time since both fields are fixed-width
        // digits.
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        if (a.modified != b.modified)
            return a.modified > b.modified;
        // Last, the higher suffix goes first, as make gives later clashes higher numbers.
        return a.clash > b.clash;
    });
    return result;
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

bool taken(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link counts as taken too, since exists() alone is false for it.
    return info.exists() || info.isSymLink();
}

} // namespace

namespace CalibrationBackup {

QString make(const QString &storePath, Tool tool, const QByteArray &currentContent, const QDateTime &now,
             QString *error)
{
    const QString base = storePath + QStringLiteral(".calib-") +
                         now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         (tool == Tool::Dose ? QStringLiteral("-dose") : QStringLiteral("-area"));
    QString copyPath = base;
    // Counts up from 2 until a name is free: the first clash within one second gets "-2".
    for (int n = 2; taken(copyPath); ++n)
        copyPath = base + QLatin1Char('-') + QString::number(n);

    const QString folder = QFileInfo(storePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(error, QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
        return QString();
    }
    const QFileInfo store(storePath);
    // A dangling link at storePath still goes to copy, which then fails because it is not a
    // regular file.
    const bool copied = store.exists() || store.isSymLink()
                            ? AtomicFile::copy(storePath, copyPath, error)
                            : AtomicFile::write(copyPath, currentContent, error);
    return copied ? copyPath : QString();
}

QStringList copies(const QString &storePath)
{
    QStringList result;
    for (const Copy &copy : findCopies(storePath))
        result << copy.path;
    return result;
}

void prune(const QString &storePath, const QString &justMade, int keep)
{
    const QString spared = justMade.isEmpty() ? QString() : QFileInfo(justMade).absoluteFilePath();
    int kept = 0;
    for (const Copy &copy : findCopies(storePath)) {
        if (copy.path == spared)
            continue;
        // The spared copy takes one of the keep places; e.g. keep 10 with justMade given keeps it
        // plus the 9 newest others.
        if (kept < keep - (spared.isEmpty() ? 0 : 1))
            ++kept;
        else
            QFile::remove(copy.path);
    }
}

} // namespace CalibrationBackup
