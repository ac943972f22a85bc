#pragma once

#include "runs/runrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class QLockFile;

// The run going on, kept in a small file beside the journal while it lasts, so
// that a panel that dies in the middle of a run (killed, crashed) still leaves a
// row: the next panel to start books it as interrupted, ending at the file's last
// update. Each running panel has its own file and holds a lock file beside it
// from its first run on for as long as it lives; a file whose lock nobody holds
// belongs to a panel that is gone. The record is replaced whole on every write,
// so a kill at any moment leaves the old or the new content. It is not synced to
// the disk: a power cut in the middle of a run may lose it, and with it that
// run's row.
class OpenRunFile
{
public:
    explicit OpenRunFile(const QString &journalPath);
    ~OpenRunFile();
    OpenRunFile(const OpenRunFile &) = delete;
    OpenRunFile &operator=(const OpenRunFile &) = delete;

    QString recordPath() const { return m_recordPath; }
    QString lockPath() const;

    // Takes the lock (on the first write; it is kept from then on, so that a run's
    // start costs no new lock) and replaces the record with `run`, its end being
    // `lastSeen`. Returns false with the reason when it could not; the run goes on
    // without its safeguard.
    bool write(const RunRecord &run, const QDateTime &lastSeen, QString *error = nullptr);
    // The run was booked or is gone: the record goes. The lock stays until this
    // object goes, as the panel lives on.
    void close();

    struct Recovery
    {
        QList<RunRecord> booked; // rows added to the journal, as written
        QStringList errors;      // records that could not be booked (kept for the next start)
    };
    // Books the records of panels that are gone as interrupted rows of the journal
    // at `journalPath` and removes them. A run the dead panel had booked already
    // (it died between its row and removing its record) is not booked again.
    static Recovery recover(const QString &journalPath);

    // The file names beside the journal: "<journal>.open-<token>.run" and ".lock".
    static QString recordSuffix();
    static QString lockSuffix();

private:
    QString m_recordPath;
    std::unique_ptr<QLockFile> m_lock;
};
