#pragma once

#include <QByteArray>
#include <QString>

// Writing a file so that the path always holds either the old or the new whole
// content: a crash, a kill or a full disk in the middle leaves the old file.
namespace AtomicFile {

// Replaces the file at path with bytes. On failure the old file is untouched and
// *error (when given) holds the system's reason.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Copies a regular file to target (which should not exist yet) through the same
// checked, synced write; never opens anything but a regular file.
bool copy(const QString &source, const QString &target, QString *error = nullptr);

} // namespace AtomicFile
