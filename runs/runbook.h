#pragma once

#include "runs/openrunfile.h"
#include "runs/runrecord.h"

#include <QString>
#include <optional>

// The run going on, from its start until it ends and becomes a row of the journal.
// The main window tells it both moments and that the run is still going on; while
// it is open it is also kept beside the journal, for the next panel to book should
// this one die first. It knows no widgets and no device.
class RunBook
{
public:
    // How often at most the kept run is rewritten while it goes on.
    static constexpr qint64 KeepIntervalMs = 1000;

    explicit RunBook(QString filePath) : m_filePath(std::move(filePath)), m_openFile(m_filePath) {}

    QString filePath() const { return m_filePath; }
    bool isOpen() const { return m_current.has_value(); }
    const std::optional<RunRecord> &current() const { return m_current; }
    const OpenRunFile &openFile() const { return m_openFile; }

    // A new start while a run is open replaces it unwritten: the device runs one
    // run at a time, so the earlier one is already over in a way nobody saw. Also
    // how the window corrects the open run. Returns false with the reason when the
    // run could not be kept beside the journal (it is open all the same).
    bool begin(const RunRecord &started, QString *error = nullptr);

    // The open run is still going on at `at`: kept so, at most once a second.
    bool stillRunning(const QDateTime &at, QString *error = nullptr);

    // Writes the open run as a row and closes it. Nothing happens when no run is
    // open (the same end reported twice). Returns false with the reason when the
    // row could not be written; the run is closed either way.
    bool end(RunEnd kind, const QDateTime &at, std::optional<qint64> cycles, std::optional<qint64> workTimeMs,
             QString *error = nullptr);

private:
    QString m_filePath;
    std::optional<RunRecord> m_current;
    OpenRunFile m_openFile;
    QDateTime m_keptAt; // the open run's last moment as kept beside the journal
};
