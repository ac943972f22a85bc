#pragma once

// The receive path's A/B between two builds: this tree's bench_receive against an
// earlier revision's (scripts/bench.sh builds that one in a worktree of its own).
// Both make the same measurement, the plain run every revision's bench_receive
// makes: the device mix through a real window at log 0, 10 000 and 100 000 lines,
// the longest stalls of its bursts and the cost by kind of line. The two
// executables take turns round by round, each run a process of its own, so that
// neither inherits the other's fonts or caches; the table gives the medians of
// the rounds with their spread, and each run's peak resident memory.

#include <QString>

namespace ReceiveAB {

struct Build
{
    QString program; // its bench_receive
    QString name;    // "<hash> <subject>", as the table names it
};

// Runs the rounds and prints the table; false when a run failed. With
// qtDefaultFont both runs leave Qt's default font, as the bench_receive of
// revisions before the application font was set in it does (they ignore the
// option: it is passed to both alike).
bool compare(const Build &before, const Build &after, bool qtDefaultFont);

} // namespace ReceiveAB
