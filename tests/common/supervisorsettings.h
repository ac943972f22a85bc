#pragma once

#include "common/files.h"

#include <QSettings>
#include <QString>

// The supervisor lock's settings in this test process's own per-user and
// machine-wide folders (see userfolders.h), emptied before and after each use.
struct SupervisorSettings
{
    SupervisorSettings() { clear(); }
    ~SupervisorSettings() { clear(); }
    SupervisorSettings(const SupervisorSettings &) = delete;
    SupervisorSettings &operator=(const SupervisorSettings &) = delete;

    static void clear()
    {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings settings(scope, QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
            settings.setFallbacksEnabled(false);
            settings.clear();
            settings.sync();
        }
    }

    static void write(QSettings::Scope scope, const QString &key, const QVariant &value)
    {
        QSettings settings(scope, QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
        settings.setFallbacksEnabled(false);
        settings.setValue(QStringLiteral("supervisor/") + key, value);
        settings.sync();
    }
    static QVariant read(QSettings::Scope scope, const QString &key)
    {
        QSettings settings(scope, QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
        settings.setFallbacksEnabled(false);
        return settings.value(QStringLiteral("supervisor/") + key);
    }
    // Both files as they are on disk, to show what they hold.
    static QByteArray bytesOnDisk()
    {
        QByteArray bytes;
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            bytes += TestSupport::readBytes(
                QSettings(scope, QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel")).fileName());
        return bytes;
    }
};
