#include "runs/runbook.h"

#include "runs/runcsv.h"

bool RunBook::end(RunEnd kind, const QDateTime &at, std::optional<qint64> cycles,
                  std::optional<qint64> workTimeMs, QString *error)
{
    if (!m_current)
        return true;
    RunRecord record = *m_current;
    m_current.reset();
    record.end = at;
    record.endKind = kind;
    if (kind == RunEnd::Completed && cycles && workTimeMs) {
        record.cycles = cycles;
        record.workTimeMs = workTimeMs;
    }
    return RunCsv::append(m_filePath, record, error);
}
