// The run journal: reading 100 000 rows, against reading the same bytes and only
// cutting them into lines (the floor any reader of the file pays); and the journal
// window with those rows: from open() to its first paint, and until its table is
// filled.
#include "bench/benchsupport.h"
#include "dialogs/runjournalwindow.h"
#include "runs/runcsv.h"

#include <QTemporaryDir>

namespace {

using namespace Bench;

// The file holds a header row and RowCount data rows; main checks the read against exactly this
// count.
constexpr int RowCount = 100000;
constexpr int Rounds = 5;

// A hundred thousand runs over the last 30 days, with the names and quoting a
// real journal has.
QString writeJournal(const QString &path)
{
    // The bytes start with a UTF-8 byte order mark, and every row, the header included, ends in
    // CRLF, so the file holds RowCount + 1 newline bytes.
    QByteArray bytes = "\xEF\xBB\xBF" + RunCsv::headerRow() + "\r\n";
    const QDateTime first = QDateTime::currentDateTime().addDays(-29);
    for (int i = 0; i < RowCount; ++i) {
        RunRecord r;
        // Starts are 25 s apart and begin 29 days back: row 99 999 starts 2 499 975 s (about 28.9
        // days) later, just before now.
        r.start = first.addSecs(qint64(i) * 25);
        r.end = r.start.addSecs(20);
        // The start and end kinds cycle with i; only rows whose end kind is Completed get cycles
        // and work time below.
        r.startKind = RunStart(i % 4);
        r.endKind = RunEnd(i % 6);
        r.port = QStringLiteral("/dev/ttyUSB0");
        r.deviceId = QStringLiteral("0x0000007B");
        // Rows with i divisible by 3 (0, 3, 6, …) take the name with a semicolon and double
        // quotes; the others take "0603 n" with n from 0 to 49.
        r.profileName = i % 3 ? QStringLiteral("0603 %1").arg(i % 50) : QStringLiteral("SOT-23; \"малый\"");
        r.profileType = QStringLiteral("Резистор");
        r.profileGroup = i % 2 ? QStringLiteral("Паста") : QStringLiteral("Флюс");
        r.normalWork = 500 + i % 300;
        r.normalRepeat = 3;
        // Every fifth row carries boost values; the others keep RunRecord's defaults.
        if (i % 5 == 0) {
            r.boostWork = 900;
            r.boostRepeat = 2;
        }
        if (r.endKind == RunEnd::Completed) {
            r.cycles = 3;
            r.workTimeMs = 6000;
        }
        bytes += RunCsv::formatRow(r) + "\r\n";
    }
    QFile file(path);
    // A failed open or a short write stops the program, since every figure below is read from this
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the journal");
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateUserFolders();
    QApplication app(argc, argv);
    progress(QStringLiteral("run journal (%1)").arg(platformName()));

    QTemporaryDir dir;
    const QString path = writeJournal(dir.filePath(QStringLiteral("runs.csv")));
    const qint64 size = QFileInfo(path).size();

    int rows = 0;
    // rows keeps the count of the last round's read.
    const double read = medianMs(Rounds, [&] { rows = int(RunCsv::read(path).records.size()); });
    qint64 lines = 0;
    // The floor reads every byte in one call and counts '\n', with no decoding and no fields.
    const double floor = medianMs(Rounds, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        lines = file.readAll().count('\n');
    });
    // The header plus RowCount rows gives RowCount + 1 newlines.
    if (rows != RowCount || lines != RowCount + 1)
        qFatal("read %d rows of %d", rows, RowCount);

    QList<double> shown;
    QList<double> filled;
    for (int round = 0; round < Rounds; ++round) {
        // A new window each round, so every round opens the file from scratch.
        RunJournalWindow window(path);
        PaintWatch watch;
        window.installEventFilter(&watch);
        QElapsedTimer clock;
        clock.start();
        window.open();
        // The result is ignored: after spinUntil's default 10 s limit the round still records the
        // elapsed time.
        spinUntil([&] { return watch.painted; });
        shown << clock.nsecsElapsed() / 1e6;
        // isReading() turning false ends the wait; reading gets up to 60 s.
        spinUntil([&] { return !window.isReading(); }, 60000);
        filled << clock.nsecsElapsed() / 1e6;
        if (window.shownRuns().size() != RowCount)
            qFatal("the window shows %d rows", int(window.shownRuns().size()));
    }

    Table table(QStringLiteral("Run journal, %1 rows (%2 MB) · %3 · %4")
                    .arg(grouped(RowCount))
                    .arg(size / 1e6, 0, 'f', 1)
                    .arg(platformName(), machineLoad()));
    table.add(QStringLiteral("read %1 rows").arg(grouped(RowCount)), ms(read),
              ms(floor) + QStringLiteral(" (bytes cut into lines)"), ratio(read, floor),
              verdict(read <= 1000, QStringLiteral("≤ 1 s")));
    const double shownMedian = median(shown);
    const double filledMedian = median(filled);
    table.add(QStringLiteral("window: open() to first paint"), ms(shownMedian), QString(), QString(),
              verdict(shownMedian <= 300, QStringLiteral("≤ 300 ms")));
    table.add(QStringLiteral("window: open() to table filled"), ms(filledMedian),
              ms(read) + QStringLiteral(" (read)"), ratio(filledMedian, read));
    table.note(QStringLiteral("medians of %1 rounds; the window reads on a thread of its own").arg(Rounds));
    table.print();
    return 0;
}
