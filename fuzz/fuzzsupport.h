#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: one application object for the whole process and
// a check that stops the run with a readable reason.
namespace FuzzSupport {

inline void dropMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Chatter from the code under test would slow every execution down; only what
    // Qt considers an error is shown.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Timers, signals and file classes expect an application object. It stays alive
// until the process ends, reachable through the static pointer, so LeakSanitizer
// does not count it.
inline void startApplication()
{
    static int argc = 1;
    static char name[] = "ruziro-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *const app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    qInstallMessageHandler(dropMessages);
}

[[noreturn]] inline void fail(const char *file, int line, const char *condition)
{
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport

// Unlike Q_ASSERT it is never compiled out: the fuzzers run an optimised build.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            FuzzSupport::fail(__FILE__, __LINE__, #condition);                                               \
    } while (false)
