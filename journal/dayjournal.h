#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The day journal: every line the event log shows, with the time it was shown and
// the port it came on, appended to a UTF-8 file per day (see JournalFormat).
//
// append() only queues the line; a writer thread of its own appends the queue to
// the day files at least once a second and once more when the journal is
// destroyed, so a slow or failing disk never holds up the window. Each write
// holds whole lines only and the files are opened for appending, so two panels
// of one user writing the same day file never mix their lines.
//
// When a write fails (folder read-only or gone, disk full, a day file that is a
// folder) the lines stay queued, up to a bound, and are retried every second;
// past the bound the oldest are dropped and one line of the journal says how many.
class DayJournal : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr int DefaultRetentionDays = 90;
    static constexpr int DefaultMaxKeptLines = 100000;

    struct Options
    {
        QString folder;
        Clock clock;                              // the system clock when empty
        int retentionDays = DefaultRetentionDays; // 0 or less: no day file is removed
        int maxKeptLines = DefaultMaxKeptLines;   // queued lines kept while writing fails
        int writeIntervalMs = 1000;
    };

    explicit DayJournal(Options options, QObject *parent = nullptr);
    // Writes what is still queued (one attempt), then stops the writer.
    ~DayJournal() override;

    // Queues one log line, stamped with the clock's time now.
    void append(const QString &port, const QString &text);
    // Asks the writer to write the queue now rather than at its next tick.
    void writeSoon();

    QString folder() const { return m_options.folder; }

    // <per-user data folder>/ruziro-rudi/journal
    static QString defaultFolder();
    // The number of days day files are kept, from the panel's per-user settings
    // ("journal/retentionDays", 90 when missing or not a number).
    static int retentionDaysSetting();
    // Removes the day files of `folder` dated more than `days` days before `today`
    // (by the date in the name; files of other names are never touched). Returns
    // how many were removed.
    static int removeExpired(const QString &folder, QDate today, int days);

signals:
    // The first failure after writing worked (or at start): the system's reason.
    void writeFailed(const QString &reason);
    // Writing works again after a failure; `lostLines` were dropped past the bound.
    void writeResumed(qint64 lostLines);
    // Day files removed at start for their age.
    void expiredFilesRemoved(int count, int days);

private:
    struct Entry
    {
        qint64 day; // Julian day of the date shown
        int msecs;  // time of day shown
        QString port;
        QString text;
    };

    void run(QDate today);
    bool writeQueued(std::deque<Entry> &batch, qint64 &lost, QString *error);
    qint64 appendToDay(qint64 day, const QByteArray &bytes, bool lineStart, QString *error);

    Options m_options;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue; // guarded by m_mutex
    qint64 m_lost = 0;         // guarded: lines dropped past the bound, not yet told in the journal
    bool m_stopping = false;   // guarded
    bool m_writeNow = false;   // guarded

    // Writer thread only.
    QByteArray m_tail; // the rest of a line a short write cut
    qint64 m_tailDay = 0;
    bool m_failing = false;
    qint64 m_lostTold = 0; // lines the journal said it lost since writing failed

    std::thread m_writer;
};
