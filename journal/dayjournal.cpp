#include "journal/dayjournal.h"

#include "journal/journalformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVarLengthArray>

#include <cerrno>
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace {

// A write holds whole lines of one day, up to about this many bytes.
constexpr qsizetype ChunkBytes = 256 * 1024;

QString lostLinesText(qint64 count)
{
    return QStringLiteral("⚠️ В журнал не записано строк: %1 "
                          "(файл журнала не удавалось записать)")
        .arg(count);
}

} // namespace

DayJournal::DayJournal(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] {
            return QDateTime::currentDateTime();
        };
    const QDate today = m_options.clock().date();
    m_writer = std::thread([this, today] { run(today); });
}

DayJournal::~DayJournal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

void DayJournal::append(const QString &port, const QString &text)
{
    const QDateTime now = m_options.clock();
    Entry entry{now.date().toJulianDay(), now.time().msecsSinceStartOfDay(), port, text};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(entry));
    if (qsizetype(m_queue.size()) > m_options.maxKeptLines) {
        m_queue.pop_front();
        ++m_lost;
    }
}

void DayJournal::writeSoon()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writeNow = true;
    }
    m_wake.notify_one();
}

QString DayJournal::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ruziro-rudi/journal");
}

int DayJournal::retentionDaysSetting()
{
    const QSettings settings(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    bool ok = false;
    const int days = settings.value(QStringLiteral("journal/retentionDays")).toInt(&ok);
    return ok ? days : DefaultRetentionDays;
}

int DayJournal::removeExpired(const QString &folder, QDate today, int days)
{
    if (days <= 0 || !today.isValid())
        return 0;
    const QDate oldestKept = today.addDays(-days);
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QDate date = JournalFormat::dateOfFileName(name);
        if (date.isValid() && date < oldestKept && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

void DayJournal::run(QDate today)
{
    const int removed = removeExpired(m_options.folder, today, m_options.retentionDays);
    if (removed > 0) {
        const int days = m_options.retentionDays;
        QMetaObject::invokeMethod(
            this, [this, removed, days] { emit expiredFilesRemoved(removed, days); }, Qt::QueuedConnection);
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.writeIntervalMs),
                        [this] { return m_stopping || m_writeNow; });
        m_writeNow = false;
        const bool last = m_stopping;
        if (!m_queue.empty() || !m_tail.isEmpty()) {
            std::deque<Entry> batch;
            batch.swap(m_queue);
            qint64 lost = m_lost;
            m_lost = 0;
            lock.unlock();

            QString error;
            const bool written = writeQueued(batch, lost, &error);
            if (!written && !m_failing) {
                QMetaObject::invokeMethod(
                    this, [this, error] { emit writeFailed(error); }, Qt::QueuedConnection);
            }

            lock.lock();
            // What could not be written goes back in front of what came meanwhile,
            // and the bound holds for both together.
            if (!batch.empty()) {
                for (Entry &entry : m_queue)
                    batch.push_back(std::move(entry));
                m_queue.swap(batch);
            }
            m_lost += lost;
            while (qsizetype(m_queue.size()) > m_options.maxKeptLines) {
                m_queue.pop_front();
                ++m_lost;
            }
            if (written && m_failing) {
                const qint64 lostTold = m_lostTold;
                m_lostTold = 0;
                QMetaObject::invokeMethod(
                    this, [this, lostTold] { emit writeResumed(lostTold); }, Qt::QueuedConnection);
            }
            m_failing = !written;
        }
        if (last)
            return;
    }
}

// Writes the tail of a cut line, the line telling of lost lines, then the batch,
// day by day. On failure `batch` and `lost` hold what is still to be written.
bool DayJournal::writeQueued(std::deque<Entry> &batch, qint64 &lost, QString *error)
{
    if (!m_tail.isEmpty()) {
        const qint64 n = appendToDay(m_tailDay, m_tail, false, error);
        if (n < m_tail.size()) {
            m_tail.remove(0, qMax<qint64>(n, 0));
            return false;
        }
        m_tail.clear();
    }

    if (lost > 0 && !batch.empty()) {
        QByteArray note;
        JournalFormat::appendLine(note, batch.front().msecs, u"-", lostLinesText(lost));
        const qint64 n = appendToDay(batch.front().day, note, true, error);
        if (n > 0 && n < note.size()) {
            m_tail = note.mid(n);
            m_tailDay = batch.front().day;
        }
        if (n > 0) {
            m_lostTold += lost;
            lost = 0;
        }
        if (n < note.size())
            return false;
    }

    while (!batch.empty()) {
        const qint64 day = batch.front().day;
        QByteArray chunk;
        QVarLengthArray<qsizetype, 512> ends;
        for (auto it = batch.cbegin(); it != batch.cend() && it->day == day && chunk.size() < ChunkBytes;
             ++it) {
            JournalFormat::appendLine(chunk, it->msecs, it->port, it->text);
            ends.append(chunk.size());
        }
        const qint64 n = appendToDay(day, chunk, true, error);
        qsizetype done = 0;
        while (done < ends.size() && ends[done] <= n)
            ++done;
        if (done < ends.size() && n > (done ? ends[done - 1] : 0)) {
            // A short write cut this line: its rest goes first next time, so the
            // file never keeps half a line in its middle.
            m_tail = chunk.mid(n, ends[done] - n);
            m_tailDay = day;
            ++done;
        }
        batch.erase(batch.begin(), batch.begin() + done);
        if (n < chunk.size())
            return false;
    }
    return true;
}

// Appends bytes to the day's file; returns how many were written (-1: none, the
// file could not be opened). With lineStart, a file that does not end with a line
// feed (edited by hand) first gets one, so the new lines start lines of their own.
qint64 DayJournal::appendToDay(qint64 day, const QByteArray &bytes, bool lineStart, QString *error)
{
    const QString path =
        m_options.folder + QLatin1Char('/') + JournalFormat::fileName(QDate::fromJulianDay(day));
    if (!QDir().mkpath(m_options.folder)) {
        *error = QStringLiteral("не удалось создать папку ") + m_options.folder;
        return -1;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return -1;
    }
#ifdef Q_OS_UNIX
    // Another panel may be appending to the same file: while it writes, its last
    // line can look cut to a reader. The lock (held by every panel around its
    // check and write) keeps the check from seeing that.
    const int fd = file.handle();
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
#endif
    if (lineStart && file.size() > 0) {
        QFile reader(path);
        char last = '\n';
        if (reader.open(QIODevice::ReadOnly) && reader.seek(reader.size() - 1))
            reader.getChar(&last);
        if (last != '\n' && file.write("\n", 1) != 1) {
            *error = path + QStringLiteral(": ") + qt_error_string(errno);
            return 0;
        }
    }
    errno = 0;
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        *error = path + QStringLiteral(": ") + (errno ? qt_error_string(errno) : file.errorString());
    return qMax<qint64>(written, 0);
}
