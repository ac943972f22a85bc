// Test helper: saves the profile file in an endless loop until it is killed, and
// reports every completed save on stdout.
#include "profiles/profilestore.h"
#include "saverplan.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <profiles.json>\n", argv[0]);
        return 2;
    }
    ProfileStore store(QString::fromLocal8Bit(argv[1]));
    if (store.profiles().isEmpty() || !store.loadProblem().isEmpty())
        return 3;
    for (int round = 1;; ++round) {
        Profile p = store.profileAt(0);
        p.package = SaverPlan::packageOf(round);
        store.updateProfile(0, p);
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}
