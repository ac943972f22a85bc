#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>

// The day files' names and lines. A line is the time the log showed it
// (HH:mm:ss.zzz), a tab, the port's name, a tab, the text as shown and a line
// feed. A backslash, a CR and an LF inside the text are written as \\, \r and \n,
// so that every log line stays one line of the file.
namespace JournalFormat {

// Appends one whole line, LF included, to out.
void appendLine(QByteArray &out, int msecsOfDay, QStringView port, QStringView text);

// The text part of a line with its escapes resolved (the reverse of the escaping).
QString unescape(QStringView escaped);

// "2026-12-13.log"
QString fileName(QDate date);

// The date a day file's name holds; invalid for any other name.
QDate dateOfFileName(const QString &name);

} // namespace JournalFormat
