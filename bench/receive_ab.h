#pragma once

// The receive path's goals measured as A/B: today's path (PanelEnvironment's
// baselineReceivePath) against the tuned one and each of its parts, in the same run
// and build. Every measurement runs in a child process of the benchmark, one window
// each, the paths taking turns round by round, so that no path inherits another's
// fonts or caches; medians of the rounds with their spread.

#include <QString>

namespace ReceiveAB {

// The child's side: `bench_receive --ab-child <path> <measure>`; true when argv asks
// for it (the result then is the exit code in *exitCode).
bool runChildIfAsked(int argc, char **argv, int *exitCode);

// The parent's side: runs the children and prints the tables (with bulkOnly, only
// the full-speed table with colour emoji).
void printTables(const QString &program, bool bulkOnly = false);

} // namespace ReceiveAB
