#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A process of ours that runs the panel's code (a test, a benchmark) gets its own
// per-user folders, so the statistics record it writes and the port announcements
// it reads never touch a real user's files or another process beside it.
namespace TestSupport {

inline QTemporaryDir &processHome()
{
    static QTemporaryDir dir;
    return dir;
}

// Call before the application object exists.
inline void isolateUserFolders()
{
    const QString root = processHome().path();
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    // The machine-wide settings (QSettings::SystemScope; /etc/xdg by default), so
    // a supervisor PIN an administrator set on this machine locks no test.
    qputenv("XDG_CONFIG_DIRS", (root + "/machine-config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_STATE_HOME", (root + "/state").toUtf8()); // the simulator's memory
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace TestSupport
