// The day journal's cost and the log's save and copy at 500 000 lines.
//
// Journal on against off: two shown panel windows of the same build, one with the
// journal and one without, each fed the benchmark's device-line mix through a
// pseudo-terminal of its own, runs taken in turn (on, off, on, …). The figure is
// the process's CPU time per line from the first byte until the last line is in
// the log and, with the journal on, in the day file; the off runs wait the same
// second idle, so both include the idle ticks.
//
// Save and copy: a window whose log holds 500 000 lines of the mix; the longest
// gap between the ticks of a 1 ms timer while «💾 Сохранить лог…» and «Копировать
// весь лог» run, against Qt's select-all + copy of the same log.
//
//   bench_journal [menu]     (menu: only the save and copy table)
#include "app/logmenu.h"
#include "bench/benchsupport.h"
#include "bench/connectedpanel.h"
#include "bench/devicemix.h"
#include "bench/stallmeter.h"
#include "journal/dayjournal.h"
#include "journal/journalformat.h"
#include "simulator/pseudoterminal.h"
#include "tests/common/panelfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

using namespace Bench;

constexpr int RunLines = 20000; // lines per measured run
constexpr int Runs = 5;         // runs per arm; the median counts
constexpr int BigLog = 500000;
constexpr int FlushWaitMs = 1000; // what the off runs wait, as the on runs wait for the file

struct Panel
{
    PanelFixture fixture;
    PseudoTerminal pty;
    std::unique_ptr<MainWindow> window;

    bool open(bool journal)
    {
        fixture.journalOn = journal;
        pty.setPaced(false);
        if (!pty.open())
            return false;
        fixture.platformPorts = {pty.slavePath()};
        window = fixture.makeWindow();
        return connectShownWindow(*window, pty);
    }

    QTextEdit *log() { return MainWindowProbe(*window).ui().logTextEdit; }

    QString dayFile() const
    {
        return fixture.journalFolder() + QLatin1Char('/') + JournalFormat::fileName(QDate::currentDate());
    }

    // The last bytes of the day file, without reading the whole file each time.
    QByteArray dayFileTail() const
    {
        QFile file(dayFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(std::max<qint64>(0, file.size() - 256));
        return file.readAll();
    }
};

void clearLog(Panel &panel)
{
    panel.log()->clear();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Process events, sleeping between passes so that waiting costs no CPU of its own.
bool idleUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// CPU µs per line of one run; negative when it did not finish.
double runOnce(Panel &panel, const DeviceMix::Stream &stream, int number, bool journal)
{
    const QString sentinel = DeviceMix::sentinel(number);
    const QByteArray bytes = stream.bytes + sentinel.toUtf8() + "\r\n";
    QTextDocument *log = panel.log()->document();
    const double cpuStart = processCpuNs();
    if (!pushUntilShown(panel.pty, log, bytes, sentinel, 300000))
        return -1;
    bool written = true;
    if (journal) {
        const QByteArray tail = sentinel.toUtf8() + '\n';
        written = idleUntil([&] { return panel.dayFileTail().endsWith(tail); }, 10000);
    } else {
        QElapsedTimer wait;
        wait.start();
        idleUntil([&] { return wait.elapsed() >= FlushWaitMs; }, FlushWaitMs + 1000);
    }
    const double cpuUs = (processCpuNs() - cpuStart) / 1e3 / (stream.lines + 1);
    clearLog(panel);
    return written ? cpuUs : -1;
}

// Fills the log with `lines` lines of the mix as shown, many per edit.
void fillBigLog(MainWindow &window, int lines)
{
    MainWindowProbe probe(window);
    // The lines of the mix as shown, less their emoji: Qt 6.4 shapes a colour emoji
    // slowly, and half a million of them would take the fill many minutes here;
    // saving and copying read the text, not its shapes.
    static const QRegularExpression emoji(
        QStringLiteral("[\\x{1F000}-\\x{1FFFF}\\x{2600}-\\x{27BF}\\x{FE0F}]"));
    QStringList shown;
    for (const DeviceMix::Line &line : DeviceMix::block(0)) {
        if (!probe.isHiddenFromLog(line.text))
            shown << QString(line.text).remove(emoji);
    }
    QTextEdit *edit = probe.ui().logTextEdit;
    QTextCursor cursor(edit->document());
    int count = edit->document()->blockCount();
    while (count < lines) {
        QString chunk;
        const int n = std::min(10000, lines - count);
        for (int i = 0; i < n; ++i)
            chunk += QLatin1Char('\n') + shown.at((count + i) % shown.size());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(chunk);
        count += n;
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct Stall
{
    double longestMs = 0;
    double totalMs = 0;
};

Stall measureStall(const std::function<void()> &start, const std::function<bool()> &done)
{
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    start();
    spinUntil(done, 120000);
    Stall stall;
    stall.totalMs = clock.nsecsElapsed() / 1e6;
    stall.longestMs = meter.stopMs();
    return stall;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateUserFolders();
    QApplication app(argc, argv);
    const QString platform = platformName();

    const bool menuOnly = QCoreApplication::arguments().contains(QStringLiteral("menu"));
    if (!menuOnly) {
        // --- Journal on against off -------------------------------------------------
        Panel on, off;
        if (!on.open(true) || !off.open(false)) {
            std::fprintf(stderr, "bench_journal: could not connect the windows to pseudo-terminals\n");
            return 1;
        }
        const DeviceMix::Stream mix = DeviceMix::make(RunLines);
        QList<double> onCpu, offCpu;
        int number = 0;
        progress(QStringLiteral("journal (%1): %2 runs on and off").arg(platform).arg(Runs));
        // One run of each first, not counted: the day file and the caches start warm.
        runOnce(on, mix, ++number, true);
        runOnce(off, mix, ++number, false);
        for (int run = 0; run < Runs; ++run) {
            const double a = runOnce(on, mix, ++number, true);
            const double b = runOnce(off, mix, ++number, false);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "bench_journal: a run did not finish\n");
                return 1;
            }
            onCpu << a;
            offCpu << b;
        }
        const auto spread = [](QList<double> values) {
            std::sort(values.begin(), values.end());
            return us(values.first()) + QStringLiteral("…") + us(values.last());
        };
        const double onUs = median(onCpu), offUs = median(offCpu);
        Table journal(QStringLiteral("Day journal · platform %1 · %2 lines per run, median of %3 runs · %4")
                          .arg(platform)
                          .arg(RunLines)
                          .arg(Runs)
                          .arg(machineLoad()));
        journal.add(QStringLiteral("CPU per line, journal on"),
                    us(onUs) + QStringLiteral(" (runs ") + spread(onCpu) + QLatin1Char(')'),
                    QStringLiteral("journal off: ") + us(offUs) + QStringLiteral(" (runs ") + spread(offCpu) +
                        QLatin1Char(')'),
                    ratio(onUs, offUs), verdict(onUs <= offUs * 1.05, QStringLiteral("≤ ×1.05")));
        // The journal alone, without a window: what append() costs the caller and what
        // the writer thread adds, per line of the same mix as shown.
        {
            QTemporaryDir folder;
            QStringList shown;
            for (const DeviceMix::Line &line : DeviceMix::block(0))
                shown << line.text;
            constexpr int Lines = 200000;
            QList<double> alone;
            for (int run = 0; run < Runs; ++run) {
                const double cpuStart = processCpuNs();
                {
                    DayJournal day({folder.path() + QStringLiteral("/run%1").arg(run), {}, 90, Lines, 1000});
                    for (int i = 0; i < Lines; ++i)
                        day.append(QStringLiteral("ttyUSB0"), shown.at(i % shown.size()));
                } // closing writes the rest
                alone << (processCpuNs() - cpuStart) / 1e3 / Lines;
            }
            journal.add(QStringLiteral("CPU per line, the journal alone (append + write)"),
                        us(median(alone)) + QStringLiteral(" (runs ") + spread(alone) + QLatin1Char(')'),
                        QStringLiteral("journal off: ") + us(offUs), ratio(median(alone), offUs),
                        QStringLiteral("report only"));
        }
        journal.note(
            QStringLiteral("CPU: the whole process (window, device end, journal writer thread) from the "
                           "first byte until the last line is in the log and in the day file; off runs "
                           "idle %1 ms instead of waiting for the file.")
                .arg(FlushWaitMs));
        journal.note(QStringLiteral("runs taken in turn, on then off, after one uncounted run of each."));
        journal.print();
    }

    // --- Save and copy at 500 000 lines ------------------------------------------
    progress(QStringLiteral("log menu (%1): filling the log to %2 lines").arg(platform).arg(BigLog));
    PanelFixture fixture;
    fixture.journalOn = false;
    auto window = fixture.makeWindow();
    window->show();
    waitShown(window.get());
    fillBigLog(*window, BigLog);
    progress(QStringLiteral("log menu (%1): filled").arg(platform));
    MainWindowProbe probe(*window);
    QTextEdit *edit = probe.ui().logTextEdit;
    LogMenu *menu = window->findChild<LogMenu *>();
    if (!menu) {
        std::fprintf(stderr, "bench_journal: the window has no log menu\n");
        return 1;
    }
    const QString path = fixture.dir.filePath(QStringLiteral("log.txt"));

    Table table(QStringLiteral("Log save and copy · platform %1 · log %2 lines · %3")
                    .arg(platform)
                    .arg(grouped(edit->document()->blockCount()))
                    .arg(machineLoad()));
    progress(QStringLiteral("log menu (%1): Qt's select-all + copy").arg(platform));
    const Stall qtCopy = measureStall(
        [edit] {
            edit->selectAll();
            edit->copy();
        },
        [] { return true; });
    QTextCursor none = edit->textCursor();
    none.clearSelection();
    edit->setTextCursor(none);

    // What the machine alone does to the 1 ms timer: the window idle as long as a save.
    QList<double> idleStall;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer idle;
        idleStall
            << measureStall([&idle] { idle.start(); }, [&idle] { return idle.elapsed() >= 3000; }).longestMs;
    }
    QList<double> saveStall, saveTotal, copyStall, copyTotal;
    for (int run = 0; run < 3; ++run) {
        progress(QStringLiteral("log menu (%1): save and copy, run %2").arg(platform).arg(run + 1));
        QFile::remove(path);
        fixture.prompts->answer(path);
        QSignalSpy saved(menu, &LogMenu::finished);
        const Stall save = measureStall([menu] { menu->saveLog(); }, [&] { return saved.size() > 0; });
        QSignalSpy copied(menu, &LogMenu::finished);
        const Stall copy = measureStall([menu] { menu->copyLog(); }, [&] { return copied.size() > 0; });
        saveStall << save.longestMs;
        saveTotal << save.totalMs;
        copyStall << copy.longestMs;
        copyTotal << copy.totalMs;
    }
    const qint64 savedBytes = QFileInfo(path).size();
    table.add(
        QStringLiteral("«💾 Сохранить лог…»: longest stall (whole save)"),
        ms(median(saveStall)) + QStringLiteral(" (") + ms(median(saveTotal)) + QLatin1Char(')'),
        QStringLiteral("Qt select-all + copy: ") + ms(qtCopy.longestMs),
        ratio(median(saveStall), qtCopy.longestMs),
        verdict(*std::max_element(saveStall.cbegin(), saveStall.cend()) <= 200, QStringLiteral("≤ 200 ms")));
    table.add(
        QStringLiteral("«Копировать весь лог»: longest stall (whole copy)"),
        ms(median(copyStall)) + QStringLiteral(" (") + ms(median(copyTotal)) + QLatin1Char(')'),
        QStringLiteral("Qt select-all + copy: ") + ms(qtCopy.longestMs),
        ratio(median(copyStall), qtCopy.longestMs),
        verdict(*std::max_element(copyStall.cbegin(), copyStall.cend()) <= 200, QStringLiteral("≤ 200 ms")));
    table.add(QStringLiteral("the window idle for 3 s: longest stall"), ms(median(idleStall)),
              QStringLiteral("1 ms timer tick"), QString(), QStringLiteral("report only"));
    table.note(QStringLiteral("stall: longest gap between ticks of a 1 ms timer from the choice until the "
                              "result is told in the log; median of 3 runs (the goal holds for the worst). "
                              "Saved file: %1 bytes.")
                   .arg(grouped(double(savedBytes))));
    table.print();
    return 0;
}
