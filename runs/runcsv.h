#pragma once

#include "runs/runrecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <atomic>

// The run journal's file: UTF-8 with a byte-order mark, ";" between fields, CRLF
// between rows, a header row, RFC 4180 quoting and date-times in ISO 8601 with the
// offset, so that a Russian spreadsheet opens it in columns. A text field that a
// spreadsheet would take for a formula gets one leading "'", which the reader
// removes again.
namespace RunCsv {

constexpr int ColumnCount = 16;
// A row longer than this is skipped unread: nothing the panel writes comes near.
constexpr qsizetype MaxRowBytes = 8 * 1024 * 1024;

// <per-user generic data folder>/ruziro-rudi/runs.csv
QString defaultFilePath();

QStringList columnNames();
QByteArray headerRow();                        // without the line break
QByteArray formatRow(const RunRecord &record); // without the line break
QString formatDateTime(const QDateTime &value);

// Appends one row in a single write to the end of the file (created with its
// byte-order mark and header when missing or empty). A last row left without its
// line break (a power cut in the middle of a write) gets one first, so that it
// stays a row of its own. Two panels appending at once never mix their rows.
// On failure returns false with the reason in *error.
bool append(const QString &path, const RunRecord &record, QString *error = nullptr);

// The bytes of a complete file holding these rows, as writeFile writes them.
QByteArray fileBytes(const QList<RunRecord> &records);

// Writes the rows as a complete file of their own (an export), replacing `path`
// whole or not at all.
bool writeFile(const QString &path, const QList<RunRecord> &records, QString *error = nullptr);

struct ReadOptions
{
    QDate from; // rows whose start date lies outside [from, to] are passed over;
    QDate to;   // an invalid date leaves that side open
    const std::atomic<bool> *cancel = nullptr; // set from another thread to stop early
    std::atomic<qint64> *bytesDone = nullptr;  // progress, for another thread to watch
};

struct ReadResult
{
    QList<RunRecord> records; // in file order
    int skipped = 0;          // torn or malformed rows
    qint64 fileBytes = 0;
    bool missing = false; // no file yet: an empty journal, not a fault
    bool cancelled = false;
    QString error; // the file exists but cannot be read
};

ReadResult read(const QString &path, const ReadOptions &options = {});
// The same over bytes in memory (the whole file's content).
ReadResult parse(const QByteArray &bytes, const ReadOptions &options = {});

} // namespace RunCsv
