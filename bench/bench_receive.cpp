// Receive path: lines per second from the device's bytes to the event log, in a
// real MainWindow, with the log holding 0, 10 000 and 100 000 lines.
//
// The lines go through a real pseudo-terminal (the simulator's PseudoTerminal,
// unpaced) into the window's own QSerialPort, so the link's read itself runs: the
// framer, the hidden-line rules, the interpreter and the log, with the repaint
// each event-loop pass brings. The device's end lives in the same thread, as in
// the panel's end-to-end tests, and its cost is included. The baseline is the
// framer alone over the same bytes, in reads of 4 KB.
//
//   bench_receive [--qt-default-font]
//       the plain run, in the application font the panel's start sets (or in Qt's
//       default font, as the bench_receive of earlier revisions measures);
//   bench_receive --ab <before's bench_receive> <before's name> <this build's name>
//                 [--qt-default-font]
//       the receive A/B against an earlier build (see bench/receive_ab.h).
#include "app/desktopsetup.h"
#include "bench/benchsupport.h"
#include "bench/connectedpanel.h"
#include "bench/devicemix.h"
#include "bench/receive_ab.h"
#include "bench/stallmeter.h"
#include "device/lineframer.h"
#include "simulator/pseudoterminal.h"
#include "tests/common/panelfixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

using namespace Bench;

constexpr int ReadBytes = 4096;  // one read of the framer baseline
constexpr int RunLines = 5000;   // lines per measured run
constexpr int Runs = 3;          // runs per figure; the median counts
constexpr int BurstLines = 1000; // the burst whose longest stall is reported
const int LogLevels[] = {0, 10000, 100000};

// A shown panel window connected to a fake device over a pseudo-terminal.
struct ConnectedWindow
{
    PanelFixture fixture;
    PseudoTerminal pty;
    std::unique_ptr<MainWindow> window;

    bool open()
    {
        pty.setPaced(false);
        if (!pty.open())
            return false;
        fixture.platformPorts = {pty.slavePath()};
        window = fixture.makeWindow();
        return connectShownWindow(*window, pty);
    }

    QTextDocument *log() { return MainWindowProbe(*window).ui().logTextEdit->document(); }
};

// Fills the log up to `lines` lines with the texts the mix shows.
void fillLog(MainWindow &window, int lines)
{
    MainWindowProbe probe(window);
    QTextDocument *document = probe.ui().logTextEdit->document();
    QStringList shown;
    for (const DeviceMix::Line &line : DeviceMix::block(0)) {
        if (!probe.isHiddenFromLog(line.text))
            shown << line.text;
    }
    for (int i = 0; document->blockCount() < lines; ++i) {
        probe.appendLog(shown.at(i % shown.size()));
        if (i % 1000 == 999)
            QCoreApplication::processEvents();
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Drops the log's lines past the first `lines`, so that every run starts from the
// same log.
void trimLog(MainWindow &window, int lines)
{
    QTextEdit *edit = MainWindowProbe(window).ui().logTextEdit;
    QTextDocument *document = edit->document();
    if (document->blockCount() > lines) {
        QTextCursor cursor(document->findBlockByNumber(lines - 1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
}

double framerAloneNs(const QByteArray &bytes, int *lines)
{
    QElapsedTimer clock;
    clock.start();
    LineFramer framer;
    QString line;
    int count = 0;
    for (qsizetype at = 0; at < bytes.size(); at += ReadBytes) {
        framer.append(bytes.mid(at, ReadBytes));
        while (framer.nextLine(&line))
            ++count;
        framer.discardOverflow();
    }
    const double ns = clock.nsecsElapsed();
    *lines = count;
    return ns;
}

struct PtyRun
{
    double wallUs = 0; // per line
    double cpuUs = 0;  // per line, the whole process
    double longestStallMs = 0;
    bool complete = false;
};

// Writes the stream and a closing sentinel line to the fake device's end and runs
// the event loop until the sentinel is the log's last line.
PtyRun throughPty(ConnectedWindow &connected, const DeviceMix::Stream &stream, int number)
{
    const QString sentinel = DeviceMix::sentinel(number);
    const QByteArray bytes = stream.bytes + sentinel.toUtf8() + "\r\n";
    QTextDocument *log = connected.log();
    StallMeter stalls;
    PtyRun run;
    QElapsedTimer clock;
    stalls.start();
    const double cpuStart = processCpuNs();
    clock.start();
    if (!pushUntilShown(connected.pty, log, bytes, sentinel, 300000))
        return run;
    const int lines = stream.lines + 1;
    run.wallUs = clock.nsecsElapsed() / 1e3 / lines;
    run.cpuUs = (processCpuNs() - cpuStart) / 1e3 / lines;
    run.longestStallMs = stalls.stopMs();
    run.complete = true;
    return run;
}

QString rate(double wallUs, double cpuUs)
{
    return grouped(1e6 / wallUs) + QStringLiteral(" lines/s (") + us(wallUs) + QStringLiteral("/line; CPU ") +
           us(cpuUs) + QStringLiteral("/line)");
}

} // namespace

int main(int argc, char *argv[])
{
    isolateUserFolders();
    bool qtDefaultFont = false;
    for (int i = 1; i < argc; ++i)
        qtDefaultFont = qtDefaultFont || qstrcmp(argv[i], "--qt-default-font") == 0;
    if (argc > 1 && qstrcmp(argv[1], "--ab") == 0) {
        if (argc < 5) {
            std::fprintf(stderr, "usage: bench_receive --ab <before's bench_receive> <before's name> <this "
                                 "build's name> [--qt-default-font]\n");
            return 2;
        }
        QCoreApplication app(argc, argv);
        const ReceiveAB::Build before{QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3])};
        const ReceiveAB::Build after{QCoreApplication::applicationFilePath(), QString::fromUtf8(argv[4])};
        return ReceiveAB::compare(before, after, qtDefaultFont) ? 0 : 1;
    }
    QApplication app(argc, argv);
    if (!qtDefaultFont)
        DesktopSetup::applyFont(app); // the font the panel's own start sets
    const QString platform = platformName();

    const DeviceMix::Stream mix = DeviceMix::make(RunLines);
    const DeviceMix::Stream burst = DeviceMix::make(BurstLines, -1, 1000);

    ConnectedWindow connected;
    if (!connected.open()) {
        std::fprintf(stderr, "bench_receive: could not connect the window to a pseudo-terminal\n");
        return 1;
    }
    MainWindow &window = *connected.window;

    // Baseline: the framer alone over the same bytes.
    int framed = 0;
    QList<double> framerRuns;
    for (int i = 0; i < 7; ++i)
        framerRuns << framerAloneNs(mix.bytes, &framed);
    const double framerUs = median(framerRuns) / 1e3 / framed;

    Table table(QStringLiteral("Receive path · platform %1 · %2 lines per run, median of %3 runs · %4")
                    .arg(platform)
                    .arg(RunLines)
                    .arg(Runs)
                    .arg(machineLoad()));
    table.add(QStringLiteral("framer alone (baseline)"),
              grouped(1e6 / framerUs) + QStringLiteral(" lines/s (") + us(framerUs) +
                  QStringLiteral("/line)"),
              QString(), QStringLiteral("×1"));

    struct Level
    {
        int logLines;
        PtyRun run; // medians of the runs
        double worstStallMs;
    };
    QList<Level> levels;
    int sentinelNumber = 0;
    const auto measure = [&](const DeviceMix::Stream &stream, int logLines, double *worstStall = nullptr) {
        QList<double> wall, cpu, stalls;
        for (int run = 0; run < Runs; ++run) {
            const PtyRun one = throughPty(connected, stream, ++sentinelNumber);
            if (!one.complete) {
                std::fprintf(stderr, "bench_receive: a run through the pseudo-terminal did not finish\n");
                std::exit(1);
            }
            wall << one.wallUs;
            cpu << one.cpuUs;
            stalls << one.longestStallMs;
            trimLog(window, logLines);
        }
        if (worstStall)
            *worstStall = *std::max_element(stalls.cbegin(), stalls.cend());
        PtyRun result;
        result.wallUs = median(wall);
        result.cpuUs = median(cpu);
        result.longestStallMs = median(stalls);
        return result;
    };
    for (const int level : LogLevels) {
        progress(QStringLiteral("receive (%1): log at %2 lines").arg(platform).arg(level));
        fillLog(window, level);
        const int start = std::max(level, int(connected.log()->blockCount()));
        trimLog(window, start);
        Level measured{start, measure(mix, start), 0};
        measured.run.longestStallMs = measure(burst, start, &measured.worstStallMs).longestStallMs;
        levels.append(measured);
    }

    const Level &empty = levels.first();
    for (const Level &level : std::as_const(levels)) {
        table.add(QStringLiteral("whole path, log %1 lines").arg(grouped(level.logLines)),
                  rate(level.run.wallUs, level.run.cpuUs), QStringLiteral("framer ") + us(framerUs),
                  ratio(level.run.wallUs, framerUs),
                  verdict(1e6 / level.run.wallUs >= 10000, QStringLiteral("≥ 10 000 lines/s")));
    }
    const Level &full = levels.last();
    table.add(QStringLiteral("per-line cost, log %1 vs empty log").arg(grouped(full.logLines)),
              us(full.run.wallUs) + QStringLiteral(" (CPU ") + us(full.run.cpuUs) + QLatin1Char(')'),
              QStringLiteral("log %1: ").arg(empty.logLines) + us(empty.run.wallUs) +
                  QStringLiteral(" (CPU ") + us(empty.run.cpuUs) + QLatin1Char(')'),
              ratio(full.run.wallUs, empty.run.wallUs) + QStringLiteral(" (CPU ") +
                  ratio(full.run.cpuUs, empty.run.cpuUs) + QLatin1Char(')'),
              verdict(full.run.wallUs <= 2 * empty.run.wallUs, "≤ ×2"));
    for (const Level &level : std::as_const(levels))
        table.add(QStringLiteral("longest event-loop stall, %1-line burst, log %2 lines")
                      .arg(BurstLines)
                      .arg(grouped(level.logLines)),
                  ms(level.run.longestStallMs) + QStringLiteral(" (worst of %1: ").arg(Runs) +
                      ms(level.worstStallMs) + QLatin1Char(')'),
                  QStringLiteral("1 ms timer tick"), ratio(level.run.longestStallMs, 1.0),
                  QStringLiteral("report only"));
    table.note(
        QStringLiteral("mix: blocks of 100 lines: settings report 10, statistics report 7, run state "
                       "lines 55 (5 series of 3 cycles, most of them hidden heads), unknown lines 28."));
    table.note(
        QStringLiteral("statistics lines that save the record (QSettings): %1 of the %2 lines of a run "
                       "(%3 per 1 000 lines).")
            .arg(mix.savingLines)
            .arg(mix.lines)
            .arg(mix.savingLines * 1000 / mix.lines));
    table.note(
        QStringLiteral("path: a pseudo-terminal into the window's own QSerialPort, the link's read "
                       "itself; the device's end writes %1 KB at a time in the same thread (included).")
            .arg(WriteBytes / 1024));
    table.note(QStringLiteral("CPU: the process's CPU time per line (Xvfb's own work not included); wall "
                              "time suffers when other programs share the machine, CPU time much less."));
    table.note(
        QStringLiteral("stall: longest gap between ticks of a 1 ms timer while a %1-line burst (%2 bytes) "
                       "goes through; median of %3 bursts.")
            .arg(BurstLines)
            .arg(burst.bytes.size())
            .arg(Runs));
    table.print();

    // Where the time goes: each kind of line alone, empty log.
    progress(QStringLiteral("receive (%1): cost by kind of line").arg(platform));
    trimLog(window, empty.logLines);
    Table kinds(QStringLiteral("Receive path by kind of line · platform %1 · log %2 lines · %3")
                    .arg(platform)
                    .arg(empty.logLines)
                    .arg(machineLoad()));
    for (int kind = 0; kind < DeviceMix::KindCount; ++kind) {
        const DeviceMix::Stream only = DeviceMix::make(kind == DeviceMix::Statistics ? 600 : 3000, kind);
        const PtyRun cost = measure(only, empty.logLines);
        QString figure = DeviceMix::kindName(kind) +
                         QStringLiteral(" (%1 per 100 in the mix").arg(mix.perKind[kind] * 100 / mix.lines);
        if (only.savingLines)
            figure += QStringLiteral(", %1 of %2 save the record").arg(only.savingLines).arg(only.lines);
        figure += QLatin1Char(')');
        kinds.add(figure, rate(cost.wallUs, cost.cpuUs), QStringLiteral("framer ") + us(framerUs),
                  ratio(cost.wallUs, framerUs));
    }
    kinds.print();
    return 0;
}
