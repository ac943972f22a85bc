#pragma once

#include "runs/runrecord.h"

#include <QString>
#include <optional>

// The run going on, from its start until it ends and becomes a row of the journal.
// The main window tells it both moments; it knows no widgets and no device.
class RunBook
{
public:
    explicit RunBook(QString filePath) : m_filePath(std::move(filePath)) {}

    QString filePath() const { return m_filePath; }
    bool isOpen() const { return m_current.has_value(); }
    const std::optional<RunRecord> &current() const { return m_current; }

    // A new start while a run is open replaces it unwritten: the device runs one
    // run at a time, so the earlier one is already over in a way nobody saw.
    void begin(const RunRecord &started) { m_current = started; }

    // Writes the open run as a row and closes it. Nothing happens when no run is
    // open (the same end reported twice). Returns false with the reason when the
    // row could not be written; the run is closed either way.
    bool end(RunEnd kind, const QDateTime &at, std::optional<qint64> cycles, std::optional<qint64> workTimeMs,
             QString *error = nullptr);

private:
    QString m_filePath;
    std::optional<RunRecord> m_current;
};
