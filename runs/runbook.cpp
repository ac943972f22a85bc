#include "runs/runbook.h"

#include "runs/runcsv.h"

bool RunBook::begin(const RunRecord &started, QString *error)
{
    // A correction of the open run keeps the moment it was last seen going on.
    const QDateTime seen =
        m_current && m_keptAt.isValid() && m_keptAt > started.start ? m_keptAt : started.start;
    m_current = started;
    m_keptAt = seen;
    return m_openFile.write(started, seen, error);
}

bool RunBook::stillRunning(const QDateTime &at, QString *error)
{
    if (!m_current)
        return true;
    if (m_keptAt.isValid() && m_keptAt.msecsTo(at) < KeepIntervalMs)
        return true;
    m_keptAt = at;
    return m_openFile.write(*m_current, at, error);
}

bool RunBook::end(RunEnd kind, const QDateTime &at, std::optional<qint64> cycles,
                  std::optional<qint64> workTimeMs, QString *error)
{
    if (!m_current)
        return true;
    RunRecord record = *m_current;
    m_current.reset();
    m_keptAt = QDateTime();
    record.end = at;
    record.endKind = kind;
    if (kind == RunEnd::Completed && cycles && workTimeMs) {
        record.cycles = cycles;
        record.workTimeMs = workTimeMs;
    }
    const bool written = RunCsv::append(m_filePath, record, error);
    // Removed only once the row is there: a panel dying between the two leaves a
    // record the next start finds already booked.
    m_openFile.close();
    return written;
}
