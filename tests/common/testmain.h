#pragma once

#include "userfolders.h"
#include "waits.h"

#include <QApplication>
#include <QtTest>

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
