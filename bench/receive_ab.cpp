/*
 * Compares the receive benchmark of two builds. In each round it starts the before build and then
 * the after build as a child process, sends their stdout and stderr to files in a temporary
 * folder, and parses the printed tables into figures keyed by name. compare() collects each key's
 * values over all rounds per build, then prints one table of medians with min–max ranges, ratios
 * and goal verdicts. A run that fails to start, exits badly or prints no usable table ends the
 * whole comparison with false.
 */
#include "bench/receive_ab.h"

#include "bench/benchsupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Each child gets this process's environment, including the variable compare() sets.
extern char **environ;

namespace ReceiveAB {

namespace {

using namespace Bench;

// One run's figures, by key ("mix_cpu/0" for the mix's CPU per line at the first
// log level, "kind_cpu/settings report", "peak_rss_kb"...), and the log levels'
// names as the run printed them.
struct Run
{
    // Keys number the log levels in their order in the output: index 0 is the first mix row.
    QMap<QString, double> figures;
    QStringList levels;
};

// Figures of all rounds of one build.
using Rounds = QMap<QString, QList<double>>;

// What the plain run prints: its tables' rows, "| figure | value | ... |".
bool parseTables(const QString &text, Run *run)
{
    // rate takes the wall and CPU time per line from a value cell. level takes the grouped line
    // count, digits and spaces such as "1 000", from the end of the figure cell.
    static const QRegularExpression rate(QStringLiteral("([\\d.]+) µs/line; CPU ([\\d.]+) µs/line"));
    static const QRegularExpression stall(QStringLiteral("^([\\d.]+) ms"));
    static const QRegularExpression level(QStringLiteral("log ([\\d ]+) lines$"));
    bool byKind = false;
    int mixRow = 0, stallRow = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A "== " heading starts a new table; only the one about kinds of line feeds the kind_cpu
        // keys.
        if (line.startsWith(QLatin1String("== "))) {
            byKind = line.contains(QLatin1String("by kind of line"));
            continue;
        }
        // A row starts with '|', so cell 0 is empty, cell 1 holds the figure and cell 2 the value.
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 4)
            continue;
        const QString figure = cells.at(1).trimmed();
        const QString value = cells.at(2).trimmed();
        if (figure.startsWith(QLatin1String("whole path, log "))) {
            const QRegularExpressionMatch m = rate.match(value);
            // A malformed mix or stall value fails the whole parse, while an unmatched by-kind row
            // is just skipped.
            if (!m.hasMatch())
                return false;
            run->figures[QStringLiteral("mix_wall/%1").arg(mixRow)] = m.captured(1).toDouble();
            run->figures[QStringLiteral("mix_cpu/%1").arg(mixRow)] = m.captured(2).toDouble();
            run->levels << level.match(figure).captured(1);
            ++mixRow;
        } else if (figure.startsWith(QLatin1String("longest event-loop stall"))) {
            const QRegularExpressionMatch m = stall.match(value);
            if (!m.hasMatch())
                return false;
            run->figures[QStringLiteral("stall/%1").arg(stallRow++)] = m.captured(1).toDouble();
        } else if (byKind && figure != QLatin1String("figure")) {
            const QRegularExpressionMatch m = rate.match(value);
            if (m.hasMatch())
                run->figures[QStringLiteral("kind_cpu/") + figure.section(QStringLiteral(" ("), 0, 0)] =
                    m.captured(2).toDouble();
        }
    }
    // The output is usable only with at least one mix row and one stall row per mix row, since
    // compare() indexes both by the same level.
    return mixRow > 0 && stallRow == mixRow;
}

// Runs `program` (its plain run) with its output in `folder`; its figures and its
// peak resident memory in *run. On failure says why, with the run's own messages.
bool runOnce(const Build &build, const QStringList &arguments, const QString &folder, Run *run)
{
    const QByteArray out = QFile::encodeName(folder + QStringLiteral("/out.txt"));
    const QByteArray err = QFile::encodeName(folder + QStringLiteral("/err.txt"));
    QList<QByteArray> args{QFile::encodeName(build.program)};
    for (const QString &argument : arguments)
        args << argument.toLocal8Bit();
    // argv points into the buffers of args, which must stay unchanged and alive until the spawn
    // has read them.
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 1 and 2 are opened onto out.txt and err.txt, truncated each time, so
    // each run's output replaces the last.
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_receive: could not start %s: %s\n", argv.front(), std::strerror(spawned));
        return false;
    }
    int status = 0;
    struct rusage usage
    {
    };
    // wait4 is retried when a signal interrupts it; it also fills usage with the child's resource
    // use, which gives the peak memory figure.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "bench_receive: lost the run of %s\n", argv.front());
            return false;
        }
    }
    QFile output(QFile::decodeName(out));
    QFile messages(QFile::decodeName(err));
    const bool read = output.open(QIODevice::ReadOnly);
    // Death by a signal, a non-zero exit, unreadable output and a table that does not parse all
    // count as failure, and the child's stderr is then echoed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read ||
        !parseTables(QString::fromUtf8(output.readAll()), run)) {
        std::fprintf(stderr, "bench_receive: the run of %s (%s) failed or printed no receive table:\n",
                     qPrintable(build.name), argv.front());
        if (messages.open(QIODevice::ReadOnly))
            std::fputs(messages.readAll().constData(), stderr);
        return false;
    }
    run->figures[QStringLiteral("peak_rss_kb")] = double(usage.ru_maxrss); // KiB on Linux
    return true;
}

int rounds()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("RUZIRO_BENCH_ROUNDS", &ok);
    // Unset, unparsable, zero or negative values all fall back to 5 rounds.
    return ok && value > 0 ? value : 5;
}

// How the table writes a figure: its number, and its unit after it.
struct Unit
{
    std::function<QString(double)> number;
    QString name;
};

// Two decimals below 10 and one from 10 up: 9.876 gives "9.88" and 12.34 gives "12.3".
const Unit Microseconds{[](double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); },
                        QStringLiteral(" µs")};
const Unit Milliseconds{[](double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); },
                        QStringLiteral(" ms")};
const Unit LinesPerSecond{[](double v) { return grouped(v); }, QString()};
// The figure is in KiB, so 153600 becomes "150 MB".
const Unit Megabytes{[](double kib) { return QString::number(kib / 1024.0, 'f', 0); }, QStringLiteral(" MB")};

// "12.3 µs (10.1–15.0)": the median and the range of the rounds.
QString spread(const QList<double> &values, const Unit &unit)
{
    // No values give a dash, and a single value gives only its median, with no range.
    if (values.isEmpty())
        return QStringLiteral("—");
    const QString middle = unit.number(median(values)) + unit.name;
    if (values.size() == 1)
        return middle;
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return middle + QStringLiteral(" (") + unit.number(*low) + QStringLiteral("–") + unit.number(*high) +
           QLatin1Char(')');
}

QList<double> rates(const QList<double> &wallUs)
{
    QList<double> result;
    // Turns microseconds per line into lines per second: 50 µs gives 20 000.
    for (double wall : wallUs)
        result << 1e6 / wall;
    return result;
}

// "7149e1a Merge the run journal…" → "7149e1a"
QString hashOf(const Build &build)
{
    // The first space-separated word of the name is taken as the hash.
    return build.name.section(QLatin1Char(' '), 0, 0);
}

} // namespace

bool compare(const Build &before, const Build &after, bool qtDefaultFont)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    // A revision whose plain run ends in an A/B of its own skips it.
    qputenv("RUZIRO_BENCH_AB", "0");
    QStringList arguments;
    if (qtDefaultFont)
        arguments << QStringLiteral("--qt-default-font");

    const int n = rounds();
    // Within each round, before runs first and after second, so a slow drift of the machine
    // touches both builds alike.
    const QList<const Build *> builds{&before, &after};
    QMap<const Build *, Rounds> figures;
    QStringList levels;
    for (int round = 0; round < n; ++round) {
        for (const Build *build : builds) {
            progress(
                QStringLiteral("receive A/B: round %1 of %2, %3").arg(round + 1).arg(n).arg(hashOf(*build)));
            Run run;
            if (!runOnce(*build, arguments, folder.path(), &run))
                return false;
            for (auto it = run.figures.cbegin(); it != run.figures.cend(); ++it)
                figures[build][it.key()] << it.value();
            if (build == &after)
                levels = run.levels;
        }
    }

    const Rounds &b = figures.value(&before);
    const Rounds &a = figures.value(&after);
    Table table(QStringLiteral("Receive path A/B · %1 against %2 · %3 · platform %4 · median of %5 rounds "
                               "(min–max) · %6")
                    .arg(hashOf(after), hashOf(before),
                         qtDefaultFont
                             ? QStringLiteral("both in Qt's default font, as %1's bench_receive measures")
                                   .arg(hashOf(before))
                             : QStringLiteral("both in the panel's application font"),
                         qEnvironmentVariable("QT_QPA_PLATFORM"))
                    .arg(n)
                    .arg(machineLoad()),
                {QStringLiteral("figure"), QStringLiteral("before: ") + hashOf(before),
                 QStringLiteral("after: ") + hashOf(after), QStringLiteral("ratio"), QStringLiteral("goal")});
    const auto row = [&](const QString &figure, const QString &key, const Unit &unit, const QString &goal) {
        const QList<double> was = b.value(key), is = a.value(key);
        table.add(figure, spread(was, unit), spread(is, unit), ratio(median(is), median(was)), goal);
    };
    const auto levelName = [&](int index) {
        return index == 0 ? QStringLiteral("empty log")
                          : QStringLiteral("log %1 lines").arg(levels.value(index));
    };
    // levels is never empty here, since every parsed run had a mix row, so last is at least 0.
    const int last = int(levels.size()) - 1;

    // Only the first level, the empty log, gets the CPU goal: 30 µs before and 9 µs after give
    // 0.30, so the ×0.33 goal is met and the ×0.25 stretch is missed.
    const double cpuRatio =
        median(a.value(QStringLiteral("mix_cpu/0"))) / median(b.value(QStringLiteral("mix_cpu/0")));
    for (int i = 0; i <= last; ++i)
        row(QStringLiteral("CPU per line, mix, ") + levelName(i), QStringLiteral("mix_cpu/%1").arg(i),
            Microseconds,
            i == 0 ? verdict(cpuRatio <= 1.0 / 3, QStringLiteral("≤ ×0.33")) +
                         (cpuRatio <= 0.25 ? QStringLiteral(" (stretch ≤ ×0.25 met)")
                                           : QStringLiteral(" (stretch ≤ ×0.25 missed)"))
                   : QString());
    // Rates are computed per round from the wall times before taking medians, for the empty and
    // the largest log only; the goal is a median of at least 10 000 lines per second for after.
    for (int i : {0, last}) {
        const QString key = QStringLiteral("mix_wall/%1").arg(i);
        const QList<double> was = rates(b.value(key)), is = rates(a.value(key));
        table.add(QStringLiteral("lines per second, mix, ") + levelName(i), spread(was, LinesPerSecond),
                  spread(is, LinesPerSecond), ratio(median(is), median(was)),
                  verdict(median(is) >= 10000, QStringLiteral("≥ 10 000")));
    }
    for (int i : {0, last}) {
        const QString key = QStringLiteral("stall/%1").arg(i);
        const QList<double> was = b.value(key);
        // Met when after's median stall is no higher than before's highest round; false when
        // before has no values.
        const bool met =
            !was.isEmpty() && median(a.value(key)) <= *std::max_element(was.cbegin(), was.cend());
        row(QStringLiteral("longest stall, 1 000-line burst, ") + levelName(i), key, Milliseconds,
            verdict(met, QStringLiteral("not above before's beyond its spread")));
    }
    // Kinds come from the after build's keys: a kind that only before printed gets no row, and one
    // that only after printed shows a dash for before.
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("kind_cpu/")))
            row(QStringLiteral("CPU per line, ") + it.key().section(QLatin1Char('/'), 1) +
                    QStringLiteral(" alone"),
                it.key(), Microseconds, QStringLiteral("reported"));
    }
    row(QStringLiteral("peak resident memory of the run (log up to %1 lines)").arg(levels.value(last)),
        QStringLiteral("peak_rss_kb"), Megabytes, QStringLiteral("reported"));

    table.note(QStringLiteral("before: ") + before.name);
    table.note(QStringLiteral("after:  ") + after.name);
    table.note(
        QStringLiteral("each build's own bench_receive makes its plain run (the mix of 5 000 lines through a "
                       "pseudo-terminal into a shown window, median of 3 runs per figure; bursts of 1 000 "
                       "lines; each kind of line alone); the two take turns, a process per run."));
    if (qtDefaultFont)
        table.note(
            QStringLiteral(
                "font: both in Qt's default font, the measurement %1's bench_receive makes (it sets no "
                "application font); the panel itself starts in Liberation Sans with Noto Color Emoji.")
                .arg(hashOf(before)));
    else
        table.note(QStringLiteral("font: both in the application font the panel's start sets."));
    table.note(
        QStringLiteral("CPU: the process's CPU time per line; memory: the run's peak resident set (wait4)."));
    table.print();
    return true;
}

} // namespace ReceiveAB
