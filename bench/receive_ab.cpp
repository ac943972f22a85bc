#include "bench/receive_ab.h"
#include "bench/stallmeter.h"

#include "app/desktopsetup.h"
#include "app/logdrawing.h"
#include "bench/benchsupport.h"
#include "bench/connectedpanel.h"
#include "bench/devicemix.h"
#include "simulator/pseudoterminal.h"
#include "tests/common/panelfixture.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPort>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <malloc.h>

namespace ReceiveAB {

namespace {

using namespace Bench;

constexpr int BulkLines = 5000;
constexpr int BurstLines = 1000;
constexpr int MemoryLines = 10000;
constexpr int PaceLinesPerSecond = 16; // 9600 baud and the device's line lengths
constexpr int PaceSeconds = 8;
constexpr int FlatLogLines = 500000;

// Paths, by the name a child is given: today's path (the baseline) and the tuned
// one, as the panel is built.
struct Path
{
    const char *name;
    bool baseline;
};
const Path Paths[] = {
    {"today", true},
    {"tuned", false},
};

const Path *pathNamed(const QString &name)
{
    for (const Path &path : Paths)
        if (name == QLatin1String(path.name))
            return &path;
    return nullptr;
}

double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

struct Child
{
    PanelFixture fixture;
    PseudoTerminal pty;
    std::unique_ptr<MainWindow> window;
    int sentinel = 0;

    bool open(const Path &path)
    {
        pty.setPaced(false);
        if (!pty.open())
            return false;
        fixture.platformPorts = {pty.slavePath()};
        PanelEnvironment env = fixture.environment();
        env.baselineReceivePath = path.baseline;
        // Without the system's colour-emoji font a build derives no face either.
        env.logEmojiFace = !qEnvironmentVariableIsSet("RUZIRO_BENCH_NO_EMOJI_FACE");
        window = std::make_unique<MainWindow>(env);
        return connectShownWindow(*window, pty);
    }

    QTextDocument *log() { return MainWindowProbe(*window).ui().logTextEdit->document(); }

    // Sends the stream at full speed; CPU and wall time per line, and the longest
    // stall of the event loop while it went through.
    bool push(const DeviceMix::Stream &stream, double *cpuUs, double *wallUs, double *stallMs)
    {
        const QString last = DeviceMix::sentinel(++sentinel);
        const QByteArray bytes = stream.bytes + last.toUtf8() + "\r\n";
        QTextDocument *document = log();
        StallMeter stalls;
        QElapsedTimer clock;
        stalls.start();
        const double cpuStart = processCpuNs();
        clock.start();
        if (!pushUntilShown(pty, document, bytes, last, 600000))
            return false;
        const int lines = stream.lines + 1;
        if (wallUs)
            *wallUs = clock.nsecsElapsed() / 1e3 / lines;
        if (cpuUs)
            *cpuUs = (processCpuNs() - cpuStart) / 1e3 / lines;
        if (stallMs)
            *stallMs = stalls.stopMs();
        return true;
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

void report(const char *key, double value)
{
    std::printf("%s %.6f\n", key, value);
}

int child(const Path &path, const QString &measure)
{
    Child c;
    if (!c.open(path)) {
        std::fprintf(stderr, "bench_receive: the A/B child could not connect\n");
        return 1;
    }
    double cpu = 0, wall = 0, stall = 0;
    // Warm up: the fonts, the style and the first glyphs are loaded once per process.
    if (!c.push(DeviceMix::make(1000, -1, 500), &cpu, &wall, &stall))
        return 1;
    c.settle();

    if (measure == QLatin1String("bulk")) {
        if (!c.push(DeviceMix::make(BulkLines), &cpu, &wall, &stall))
            return 1;
        report("bulk_cpu_us", cpu);
        report("bulk_wall_us", wall);
        c.settle();
        if (!c.push(DeviceMix::make(BurstLines, -1, 1000), nullptr, nullptr, &stall))
            return 1;
        report("burst_stall_ms", stall);
        c.settle();
        // The heap between two equal pushes, so that the buffers a push leaves behind
        // are in both figures.
        if (!c.push(DeviceMix::make(MemoryLines, -1, 2000), nullptr, nullptr, nullptr))
            return 1;
        c.settle();
        malloc_trim(0);
        const int blocksBefore = c.log()->blockCount();
        const double heapBefore = heapBytes();
        if (!c.push(DeviceMix::make(MemoryLines, -1, 2500), nullptr, nullptr, nullptr))
            return 1;
        c.settle();
        malloc_trim(0);
        const int added = c.log()->blockCount() - blocksBefore;
        report("memory_per_1000_kb", (heapBytes() - heapBefore) / 1024.0 / added * 1000.0);
        return 0;
    }
    if (measure == QLatin1String("short")) { // a short run, for profilers
        if (!c.push(DeviceMix::make(2000), &cpu, &wall, &stall))
            return 1;
        report("short_cpu_us", cpu);
        return 0;
    }
    if (measure == QLatin1String("pace")) {
        // One line every 1/16 s, as a 9600-baud device delivers them.
        const DeviceMix::Stream mix = DeviceMix::make(PaceLinesPerSecond * PaceSeconds, -1, 3000);
        const QList<QByteArray> lines = mix.bytes.split('\n');
        const double cpuStart = processCpuNs();
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        while (sent < mix.lines) {
            if (clock.elapsed() >= sent * 1000 / PaceLinesPerSecond) {
                c.pty.writeRaw(lines.at(sent) + '\n');
                ++sent;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        const QString last = DeviceMix::sentinel(++c.sentinel);
        c.pty.writeRaw(last.toUtf8() + "\r\n");
        spinUntil([&] { return c.log()->lastBlock().text() == last; }, 60000);
        report("pace_cpu_us", (processCpuNs() - cpuStart) / 1e3 / (mix.lines + 1));
        return 0;
    }
    if (measure == QLatin1String("flat")) {
        QList<double> empty, full;
        for (int i = 0; i < 3; ++i) {
            if (!c.push(DeviceMix::make(BulkLines, -1, 4000 + i * 50), &cpu, nullptr, nullptr))
                return 1;
            empty << cpu;
        }
        // Fill the log as a long shift would, in reads of the mix.
        const DeviceMix::Stream filler = DeviceMix::make(20000, -1, 6000);
        while (c.log()->blockCount() < FlatLogLines)
            if (!c.push(filler, nullptr, nullptr, nullptr))
                return 1;
        c.settle();
        for (int i = 0; i < 3; ++i) {
            if (!c.push(DeviceMix::make(BulkLines, -1, 5000 + i * 50), &cpu, nullptr, nullptr))
                return 1;
            full << cpu;
        }
        report("flat_log_lines", c.log()->blockCount());
        report("flat_empty_cpu_us", median(empty));
        report("flat_full_cpu_us", median(full));
        return 0;
    }
    std::fprintf(stderr, "bench_receive: unknown A/B measure %s\n", qPrintable(measure));
    return 2;
}

// --- the parent's side ------------------------------------------------------

using Figures = QMap<QString, QList<double>>;

bool runOne(const QString &program, const QString &path, const QString &measure, Figures *figures,
            const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {QStringLiteral("--ab-child"), path, measure});
    if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_receive: the A/B child %s %s failed\n", qPrintable(path),
                     qPrintable(measure));
        return false;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            (*figures)[path + QLatin1Char('/') + QString::fromLatin1(parts.at(0))] << parts.at(1).toDouble();
    }
    return true;
}

int rounds()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("RUZIRO_BENCH_ROUNDS", &ok);
    return ok && value > 0 ? value : 5;
}

// "12.3 µs (10.1–15.0)": the median and the range of the rounds.
QString spread(const QList<double> &values, const std::function<QString(double)> &format)
{
    if (values.isEmpty())
        return QStringLiteral("—");
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    return format(median(values)) + QStringLiteral(" (") + format(*low) + QStringLiteral("–") +
           format(*high) + QLatin1Char(')');
}

QString kb(double value)
{
    return QString::number(value, 'f', 0) + QStringLiteral(" KB");
}

void bulkTable(const QString &title, const QString &program, const QStringList &paths,
               const QProcessEnvironment &environment)
{
    Figures f;
    const int n = rounds();
    for (int round = 0; round < n; ++round) {
        for (const QString &path : paths) {
            progress(QStringLiteral("A/B %1: round %2 of %3, %4").arg(title).arg(round + 1).arg(n).arg(path));
            if (!runOne(program, path, QStringLiteral("bulk"), &f, environment))
                return;
        }
    }
    Table table(QStringLiteral("Receive path A/B · %1 · median of %2 rounds (min–max) · %3")
                    .arg(title)
                    .arg(n)
                    .arg(machineLoad()));
    const QList<double> todayCpu = f.value(QStringLiteral("today/bulk_cpu_us"));
    const double base = median(todayCpu);
    table.add(QStringLiteral("today: CPU per line, mix"), spread(todayCpu, us), QString(),
              QStringLiteral("×1"), QStringLiteral("baseline"));
    for (const QString &path : paths.mid(1)) {
        const QList<double> cpu = f.value(path + QStringLiteral("/bulk_cpu_us"));
        const double r = median(cpu) / base;
        table.add(path + QStringLiteral(": CPU per line, mix"), spread(cpu, us),
                  QStringLiteral("today ") + us(base), ratio(median(cpu), base),
                  path == QLatin1String("tuned")
                      ? verdict(r <= 1.0 / 3, QStringLiteral("≤ ×0.33")) +
                            (r <= 0.25 ? QStringLiteral(" (stretch ≤ ×0.25 met)")
                                       : QStringLiteral(" (stretch ≤ ×0.25 missed)"))
                      : QStringLiteral("option"));
    }
    for (const QString &path : paths) {
        const QList<double> wall = f.value(path + QStringLiteral("/bulk_wall_us"));
        QList<double> rates;
        for (double w : wall)
            rates << 1e6 / w;
        table.add(path + QStringLiteral(": lines per second, mix"),
                  spread(rates, [](double v) { return grouped(v); }), QString(), QString(),
                  path == QLatin1String("tuned") ? verdict(median(rates) >= 10000, QStringLiteral("≥ 10 000"))
                                                 : QString());
    }
    const QList<double> todayStall = f.value(QStringLiteral("today/burst_stall_ms"));
    for (const QString &path : paths) {
        const QList<double> stall = f.value(path + QStringLiteral("/burst_stall_ms"));
        table.add(path + QStringLiteral(": longest stall, %1-line burst").arg(BurstLines), spread(stall, ms),
                  path == QLatin1String("today") ? QString()
                                                 : QStringLiteral("today ") + ms(median(todayStall)),
                  ratio(median(stall), median(todayStall)),
                  path == QLatin1String("tuned") ? QStringLiteral("not above today's beyond its spread")
                                                 : QString());
    }
    const QList<double> todayMemory = f.value(QStringLiteral("today/memory_per_1000_kb"));
    for (const QString &path : paths) {
        const QList<double> memory = f.value(path + QStringLiteral("/memory_per_1000_kb"));
        table.add(path + QStringLiteral(": heap per 1 000 log lines"), spread(memory, kb),
                  path == QLatin1String("today") ? QString()
                                                 : QStringLiteral("today ") + kb(median(todayMemory)),
                  ratio(median(memory), median(todayMemory)),
                  path == QLatin1String("tuned")
                      ? verdict(median(memory) <= 1.5 * median(todayMemory), QStringLiteral("≤ ×1.5"))
                      : QString());
    }
    table.note(QStringLiteral("paths: today = as before tuning (paragraphs shaped again at every paint, the "
                              "log's emoji from the system's font, a record write per statistics save, looks "
                              "set at once and on every report); tuned = as the panel is built (layouts kept "
                              "near the view, the log's emoji from the derived face where the build has it, "
                              "one record write and one sheet per look per read, looks set when they "
                              "change)."));
    table.note(QStringLiteral(
                   "each round runs every path in a child process of its own, in turn; CPU is the "
                   "child's CPU time per line of a %1-line run of the mix at full speed; heap is the growth "
                   "of glibc's heap in use over a second run of %2 lines, per 1 000 log lines it "
                   "added; kept layouts at most %3.")
                   .arg(BulkLines)
                   .arg(MemoryLines)
                   .arg(LogDrawing::MaxKeptLayouts));
    table.print();
}

void paceTable(const QString &program)
{
    Figures f;
    const int n = rounds();
    const QStringList paths{QStringLiteral("today"), QStringLiteral("tuned")};
    for (int round = 0; round < n; ++round)
        for (const QString &path : paths) {
            progress(QStringLiteral("A/B device pace: round %1 of %2, %3").arg(round + 1).arg(n).arg(path));
            if (!runOne(program, path, QStringLiteral("pace"), &f, QProcessEnvironment::systemEnvironment()))
                return;
        }
    const QList<double> today = f.value(QStringLiteral("today/pace_cpu_us"));
    const QList<double> tuned = f.value(QStringLiteral("tuned/pace_cpu_us"));
    Table table(QStringLiteral("Receive path A/B · the device's pace (%1 lines/s) · median of %2 rounds · %3")
                    .arg(PaceLinesPerSecond)
                    .arg(n)
                    .arg(machineLoad()));
    table.add(QStringLiteral("today: CPU per line"), spread(today, us), QString(), QStringLiteral("×1"),
              QStringLiteral("baseline"));
    table.add(QStringLiteral("tuned: CPU per line"), spread(tuned, us),
              QStringLiteral("today ") + us(median(today)), ratio(median(tuned), median(today)),
              verdict(median(tuned) <= 1.1 * median(today), QStringLiteral("≤ ×1.1")));
    table.note(QStringLiteral("%1 s of the mix, one line every 1/%2 s; the CPU includes the idle event loop "
                              "between lines.")
                   .arg(PaceSeconds)
                   .arg(PaceLinesPerSecond));
    table.print();
}

void flatTable(const QString &program)
{
    Figures f;
    progress(QStringLiteral("A/B: the tuned path with %1 log lines").arg(FlatLogLines));
    if (!runOne(program, QStringLiteral("tuned"), QStringLiteral("flat"), &f,
                QProcessEnvironment::systemEnvironment()))
        return;
    const double empty = median(f.value(QStringLiteral("tuned/flat_empty_cpu_us")));
    const double full = median(f.value(QStringLiteral("tuned/flat_full_cpu_us")));
    Table table(
        QStringLiteral("Receive path · tuned, log growing · median of 3 runs each · %1").arg(machineLoad()));
    table.add(QStringLiteral("CPU per line, log %1 lines")
                  .arg(grouped(median(f.value(QStringLiteral("tuned/flat_log_lines"))))),
              us(full), QStringLiteral("empty log ") + us(empty), ratio(full, empty),
              verdict(full <= 1.2 * empty, QStringLiteral("≤ ×1.2")));
    table.print();
}

} // namespace

bool runChildIfAsked(int argc, char **argv, int *exitCode)
{
    if (argc < 4 || qstrcmp(argv[1], "--ab-child") != 0)
        return false;
    const Path *path = pathNamed(QString::fromLatin1(argv[2]));
    if (!path) {
        *exitCode = 2;
        return true;
    }
    isolateUserFolders();
    QApplication app(argc, argv);
    DesktopSetup::applyFont(app); // the font the panel's own start sets
    *exitCode = child(*path, QString::fromLatin1(argv[3]));
    return true;
}

void printTables(const QString &program, bool bulkOnly)
{
    const QStringList all{QStringLiteral("today"), QStringLiteral("tuned")};
    bulkTable(QStringLiteral("colour emoji shown"), program, all, QProcessEnvironment::systemEnvironment());
    if (bulkOnly)
        return;
    paceTable(program);
    flatTable(program);

    // Without a colour-emoji font: fontconfig rejects Noto Color Emoji, so both paths
    // draw the emoji from the plain fonts that have them.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/ruziro-fonts-XXXXXX.conf"));
    if (config.open()) {
        config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                     "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                     "  <selectfont><rejectfont><glob>*NotoColorEmoji*</glob></rejectfont></selectfont>\n"
                     "</fontconfig>\n");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
        environment.insert(QStringLiteral("RUZIRO_BENCH_NO_EMOJI_FACE"), QStringLiteral("1"));
        bulkTable(QStringLiteral("no colour-emoji font"), program, all, environment);
    }
}

} // namespace ReceiveAB
