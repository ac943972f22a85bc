#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QtTest>

// Every test process gets its own per-user folders, so settings written by the
// panel (the statistics record) and simulator port announcements never touch a
// real user's files or another test running beside it.
namespace TestSupport {

inline QTemporaryDir &processHome()
{
    static QTemporaryDir dir;
    return dir;
}

inline void isolateUserFolders()
{
    const QString root = processHome().path();
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace TestSupport

// Like QTEST_MAIN, with the per-user folders isolated before Qt reads them.
#define RUZIRO_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TestSupport::isolateUserFolders();                                                                   \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
