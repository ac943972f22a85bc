// Test helper: books runs one after another, each kept open beside the journal
// for a while, until it is killed; reports every booked run on stdout. The runs
// start a minute apart from `first` on, so that no two share a start.
#include "runfixture.h"
#include "runs/runbook.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <runs.csv> <first run>\n", argv[0]);
        return 2;
    }
    RunBook book(QString::fromLocal8Bit(argv[1]));
    for (qint64 run = QByteArray(argv[2]).toLongLong();; ++run) {
        RunRecord started = sampleRun(sampleRun().start.addSecs(60 * run));
        started.cycles.reset();
        started.workTimeMs.reset();
        if (!book.begin(started))
            return 3;
        for (int second = 1; second <= 3; ++second) {
            if (!book.stillRunning(started.start.addSecs(second)))
                return 3;
        }
        if (!book.end(RunEnd::Completed, started.start.addSecs(4), 3, 6000))
            return 3;
        std::printf("booked %lld\n", run);
        std::fflush(stdout);
    }
}
