// The run journal's file as a spreadsheet and our own reader see it: its form,
// text that must come back exactly, rows edited or torn, and writers that meet.
#include "common/files.h"
#include "common/testmain.h"
#include "runfixture.h"

#include <QTemporaryDir>
#include <QThread>

// Each slot works either in its own QTemporaryDir or on bytes held in memory, so no slot depends
// on another's files.
class RunCsvTest : public QObject
{
    Q_OBJECT

private slots:
    // The path's "sub" folder does not exist beforehand, so the first append must create it and
    // then write the BOM and header ahead of the first row.
    void file_hasBomHeaderAndSpreadsheetForm();
    void text_readsBackExactly_data();
    void text_readsBackExactly();
    void badRows_areSkippedAndCounted_data();
    void badRows_areSkippedAndCounted();
    void tornLastRow_staysAloneAfterNextAppend();
    void fullDisk_leavesOnlyTheTornRow();
    void placesThatAreNoFile();
    void twoWriters_neverMixTheirRows();
    void millionRows_areReadInRange();
};

void RunCsvTest::file_hasBomHeaderAndSpreadsheetForm()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/runs.csv"));
    RunRecord stopped = sampleRun();
    stopped.endKind = RunEnd::StoppedAtPanel;
    stopped.cycles.reset();
    stopped.workTimeMs.reset();
    stopped.boostWork.reset();
    stopped.boostRepeat.reset();
    stopped.profileName.clear();
    stopped.profileType.clear();
    stopped.profileGroup.clear();
    QVERIFY(RunCsv::append(path, sampleRun()));
    QVERIFY(RunCsv::append(path, stopped));

    // Unset cycles and work time are written as an em dash. Unset boost fields and cleared profile
    // texts are written as empty cells. Mode 0 is written as "ДОЗАТОР". Both start and end keep
    // their +03:00 offset, and every line, the header included, ends in CR LF.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Начало;Конец;Запуск;Окончание;Режим;Порт;ID прибора;Профиль;Тип;Группа;Работа;Повторы;"
        "Усиленная работа;Усиленные повторы;Циклы;Время работы, мс\r\n"
        "2026-03-10T09:15:00+03:00;2026-03-10T09:15:42+03:00;панель;завершён;ДОЗАТОР;COM3;0x0000007B;"
        "0603;Резистор;Паста;800;7;1200;3;10;23600\r\n"
        "2026-03-10T09:15:00+03:00;2026-03-10T09:15:42+03:00;панель;стоп с панели;ДОЗАТОР;COM3;0x0000007B;"
        ";;;800;7;;;—;—\r\n";
    QCOMPARE(TestSupport::readBytes(path), expected);

    const RunCsv::ReadResult read = RunCsv::read(path);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records[0].start, sampleRun().start);
    // QDateTime equality compares instants only, so the offset read back needs a check of its own.
    QCOMPARE(read.records[0].start.offsetFromUtc(), 3 * 3600);
    QCOMPARE(read.records[0].boostRepeat, std::optional<int>(3));
    QCOMPARE(read.records[0].workTimeMs, std::optional<qint64>(23600));
    QCOMPARE(read.records[1].endKind, RunEnd::StoppedAtPanel);
    QVERIFY(!read.records[1].cycles);
    QVERIFY(!read.records[1].boostWork);
    // With all three profile texts cleared, hasProfile reports that the row has no profile.
    QVERIFY(!read.records[1].hasProfile());
}

// Each row gives a name and the exact bytes its cell must have in the file. A leading =, +, -, @,
// tab or CR gets an apostrophe prefix. A leading apostrophe is doubled so that reading can strip
// exactly one. A separator, quote or line break puts the cell in quotes, with inner quotes
// doubled.
void RunCsvTest::text_readsBackExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("cell"); // how the name's cell is written

    QTest::newRow("plain") << QStringLiteral("0805 🔧") << QByteArray("0805 🔧");
    QTest::newRow("separator") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
    QTest::newRow("quotes") << QStringLiteral("\"big\" 1206") << QByteArray("\"\"\"big\"\" 1206\"");
    QTest::newRow("line breaks") << QStringLiteral("one\r\ntwo\nthree")
                                 << QByteArray("\"one\r\ntwo\nthree\"");
    QTest::newRow("formula =") << QStringLiteral("=1+2") << QByteArray("'=1+2");
    QTest::newRow("formula +") << QStringLiteral("+7") << QByteArray("'+7");
    QTest::newRow("formula -") << QStringLiteral("-A1") << QByteArray("'-A1");
    QTest::newRow("formula @") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("tab first") << QStringLiteral("\t=1") << QByteArray("'\t=1");
    // The leading CR needs both treatments: an apostrophe because it comes first, and quotes
    // because it is a line break.
    QTest::newRow("CR first") << QStringLiteral("\r=1") << QByteArray("\"'\r=1\"");
    QTest::newRow("apostrophe first") << QStringLiteral("'quoted") << QByteArray("''quoted");
    QTest::newRow("formula and separator") << QStringLiteral("=a;b") << QByteArray("\"'=a;b\"");
    QTest::newRow("spaces kept") << QStringLiteral("  0402  ") << QByteArray("  0402  ");
    // An apostrophe anywhere but first is left as it is.
    QTest::newRow("inner apostrophe") << QStringLiteral("a'b") << QByteArray("a'b");
}

// The same name goes into port, device ID, profile name and type. The group is fixed, so
// ";cell;cell;Флюс;" pins down the adjacent name and type cells, while port and device ID are
// checked only after reading back.
void RunCsvTest::text_readsBackExactly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, cell);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    RunRecord run = sampleRun();
    run.profileName = name;
    run.profileType = name;
    run.profileGroup = QStringLiteral("Флюс");
    run.port = name;
    run.deviceId = name;
    QVERIFY(RunCsv::append(path, run));
    // A quoted line break must not split the first record or leak into the sample row appended
    // after it.
    QVERIFY(RunCsv::append(path, sampleRun())); // the row after it is unharmed

    QVERIFY(TestSupport::readBytes(path).contains(";" + cell + ";" + cell + ";Флюс;"));
    const RunCsv::ReadResult read = RunCsv::read(path);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records[0].profileName, name);
    QCOMPARE(read.records[0].profileType, name);
    QCOMPARE(read.records[0].port, name);
    QCOMPARE(read.records[0].deviceId, name);
    QCOMPARE(read.records[1].profileName, sampleRun().profileName);
}

// Each row holds one bad or odd line that is placed between two good rows. "skipped" is how many
// rows the reader must drop and count; "read" is how many odd but valid rows it keeps.
void RunCsvTest::badRows_areSkippedAndCounted_data()
{
    QTest::addColumn<QByteArray>("bad"); // put between two good rows
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("read"); // rows read besides the two good ones

    const QByteArray good = RunCsv::formatRow(sampleRun());
    // Splitting at every ';' works here only because the sample row holds no quoted separator.
    const auto replaced = [&good](int column, const QByteArray &value) {
        QList<QByteArray> fields = good.split(';');
        fields[column] = value;
        return fields.join(';') + "\r\n";
    };
    // Cutting off the last cell leaves 15 columns.
    QTest::newRow("too few columns") << good.left(good.lastIndexOf(';')) + "\r\n" << 1 << 0;
    QTest::newRow("too many columns") << good + ";x\r\n" << 1 << 0;
    QTest::newRow("date not a date") << replaced(0, "вчера") << 1 << 0;
    QTest::newRow("date without offset") << replaced(0, "2026-03-10T09:15:00") << 1 << 0;
    QTest::newRow("month 13") << replaced(1, "2026-13-10T09:15:00+03:00") << 1 << 0;
    QTest::newRow("number with text") << replaced(10, "800ms") << 1 << 0;
    QTest::newRow("negative repeat") << replaced(11, "-7") << 1 << 0;
    // 4294967296 is 2 to the 32nd, so the reader must reject it instead of letting it wrap.
    QTest::newRow("repeat past 32 bits") << replaced(11, "4294967296") << 1 << 0;
    QTest::newRow("cycles with text") << replaced(14, "10 шт") << 1 << 0;
    // Cycles without a work time are rejected: the two are set together or not at all.
    QTest::newRow("cycles without time") << replaced(15, "—") << 1 << 0;
    // Clearing only the boost repeat count while boost work stays set is rejected in the same way.
    QTest::newRow("half a boost") << replaced(13, "") << 1 << 0;
    QTest::newRow("unknown end kind") << replaced(3, "взорван") << 1 << 0;
    QTest::newRow("unknown mode") << replaced(4, "НАСОС") << 1 << 0;
    QTest::newRow("quote never closed") << replaced(7, "\"0603") << 1 << 0;
    QTest::newRow("text after closing quote") << replaced(7, "\"0603\"x") << 1 << 0;
    QTest::newRow("two bad rows") << replaced(0, "x") + replaced(1, "y") << 2 << 0;
    // Blank lines of either ending are passed over without being counted.
    QTest::newRow("blank lines") << QByteArray("\r\n\n\r\n") << 0 << 0;
    // A header repeated mid-file is passed over without being counted.
    QTest::newRow("second header") << RunCsv::headerRow() + "\r\n" << 0 << 0;
    // The explicit length of 9 is needed because the bytes start with a NUL, which would otherwise
    // end the array at once.
    QTest::newRow("binary garbage") << QByteArray("\x00\xFF\xFE;;\"\x01\r\n", 9) << 1 << 0;
    // A 1 MB name is still accepted as long as the row stays under MaxRowBytes.
    QTest::newRow("1 MB name is read") << replaced(7, QByteArray(1024 * 1024, 'x')) << 0 << 1;
    // An end before the start is kept, so a clock set back loses no run.
    QTest::newRow("end before start (clock set back)") << replaced(1, "2026-03-10T08:00:00+03:00") << 0 << 1;
    QTest::newRow("LF only") << good + "\n" << 0 << 1;
    // The quotes keep the run of x characters as one cell, so the only fault is the row's size.
    QTest::newRow("row past the size limit")
        << replaced(7, "\"" + QByteArray(RunCsv::MaxRowBytes, 'x') + "\"") << 1 << 0;
}

// Each case runs with and without a BOM. Checking the first and last profile names shows that the
// bad row swallowed neither good row around it.
void RunCsvTest::badRows_areSkippedAndCounted()
{
    QFETCH(QByteArray, bad);
    QFETCH(int, skipped);
    QFETCH(int, read);
    const QByteArray good = RunCsv::formatRow(sampleRun()) + "\r\n";
    for (const bool bom : {true, false}) {
        QByteArray file = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + RunCsv::headerRow() + "\r\n";
        file += good + bad + good;
        const RunCsv::ReadResult result = RunCsv::parse(file);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(result.records.size(), 2 + read);
        QCOMPARE(result.records.front().profileName, QStringLiteral("0603"));
        QCOMPARE(result.records.back().profileName, QStringLiteral("0603"));
    }
}

// Two cuts are tried: one in the middle of a date, and one inside a quote that never closes.
// Exactly one skipped row and two records show that the open quote did not pull the next row into
// itself.
void RunCsvTest::tornLastRow_staysAloneAfterNextAppend()
{
    // A power cut in the middle of a row, even inside a quoted name: the next row
    // starts on a line of its own and is read; the torn one is counted.
    for (const QByteArray &cut :
         {QByteArray("2026-03-10T09:15:00+03:00;2026-03"), QByteArray("…;\"half a na")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("runs.csv"));
        QVERIFY(RunCsv::append(path, sampleRun()));
        // The fragment is added with no line ending, as a power cut would leave it.
        QVERIFY(TestSupport::writeBytes(path, TestSupport::readBytes(path) + cut));
        RunRecord next = sampleRun();
        next.profileName = QStringLiteral("после обрыва");
        QVERIFY(RunCsv::append(path, next));

        const RunCsv::ReadResult read = RunCsv::read(path);
        QCOMPARE(read.skipped, 1);
        QCOMPARE(read.records.size(), 2);
        QCOMPARE(read.records[1].profileName, next.profileName);
    }
}

// The limit sits 40 bytes past the current size. The two dates of a row already take 51 bytes, so
// only a fragment can be written. After the limit is lifted, a full row must still follow on a
// line of its own.
void RunCsvTest::fullDisk_leavesOnlyTheTornRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    QVERIFY(RunCsv::append(path, sampleRun()));
    // The size includes the BOM and the header as well as the first row.
    const qint64 size = QFileInfo(path).size();
    {
        // Room for part of a row only.
        TestSupport::FileSizeLimit limit(rlim_t(size + 40));
        QVERIFY(limit.active());
        QString error;
        QVERIFY(!RunCsv::append(path, sampleRun(), &error));
        QVERIFY(!error.isEmpty());
    }
    QVERIFY(RunCsv::append(path, sampleRun()));
    const RunCsv::ReadResult read = RunCsv::read(path);
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.skipped, 1);
}

// A missing file is "missing" with no error. A folder at the path makes both append and read fail
// with a message and is left in place. A zero-byte file reads without error and then gets its BOM
// and header on the first append.
void RunCsvTest::placesThatAreNoFile()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    const RunCsv::ReadResult none = RunCsv::read(missing);
    QVERIFY(none.missing);
    QVERIFY(none.error.isEmpty());
    QVERIFY(none.records.isEmpty());

    const QString folder = dir.filePath(QStringLiteral("runs.csv"));
    QVERIFY(QDir().mkpath(folder));
    QString error;
    QVERIFY(!RunCsv::append(folder, sampleRun(), &error));
    QVERIFY(!error.isEmpty());
    const RunCsv::ReadResult read = RunCsv::read(folder);
    QVERIFY(!read.missing);
    QVERIFY(!read.error.isEmpty());
    QVERIFY(QFileInfo(folder).isDir());

    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    QVERIFY(TestSupport::writeBytes(empty, QByteArray()));
    const RunCsv::ReadResult emptyRead = RunCsv::read(empty);
    QVERIFY(emptyRead.error.isEmpty());
    QCOMPARE(emptyRead.skipped, 0);
    QVERIFY(RunCsv::append(empty, sampleRun()));
    QVERIFY(TestSupport::readBytes(empty).startsWith("\xEF\xBB\xBF" + RunCsv::headerRow() + "\r\n"));
}

// Each thread appends 300 rows with names of over 20000 characters. 601 rows read with none
// skipped shows that no row was cut into another. The append results inside the threads are not
// checked, but a lost row would change the count.
void RunCsvTest::twoWriters_neverMixTheirRows()
{
    // Two panels of one user: each appends long rows through its own descriptor.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.csv"));
    QVERIFY(RunCsv::append(path, sampleRun()));
    constexpr int RowsEach = 300;
    const auto writer = [&path](const QString &name) {
        return QThread::create([path, name] {
            RunRecord run = sampleRun();
            run.profileName = name + QString(20000, QLatin1Char('z'));
            for (int i = 0; i < RowsEach; ++i)
                RunCsv::append(path, run);
        });
    };
    std::unique_ptr<QThread> a(writer(QStringLiteral("A")));
    std::unique_ptr<QThread> b(writer(QStringLiteral("B")));
    a->start();
    b->start();
    // The wait times out after two minutes; a thread that has not finished fails the test.
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));

    const RunCsv::ReadResult read = RunCsv::read(path);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.records.size(), 1 + 2 * RowsEach);
}

// The 100 distinct day rows repeat in turn, so each day occurs 1000000 / 100 = 10000 times. 15
// February is day 45 after 1 January, so a range of that single day must give exactly 10000
// records.
void RunCsvTest::millionRows_areReadInRange()
{
    // A million rows over 100 days; the window asks for one day of them.
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0), Qt::OffsetFromUTC, 3 * 3600);
    QList<QByteArray> dayRows;
    for (int day = 0; day < 100; ++day)
        dayRows << RunCsv::formatRow(sampleRun(first.addDays(day))) + "\r\n";
    QByteArray file = "\xEF\xBB\xBF" + RunCsv::headerRow() + "\r\n";
    // The reserve avoids repeated growth of the buffer; the extra 1000 bytes cover the BOM and
    // header.
    file.reserve(qsizetype(dayRows.front().size()) * 1000000 + 1000);
    for (int i = 0; i < 1000000; ++i)
        file += dayRows[i % 100];

    std::atomic<qint64> done{0};
    RunCsv::ReadOptions options;
    options.from = options.to = QDate(2026, 2, 15);
    options.bytesDone = &done;
    const RunCsv::ReadResult read = RunCsv::parse(file, options);
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.records.size(), 10000);
    // The progress counter must end at the full input size, BOM and header included.
    QCOMPARE(done.load(), qint64(file.size()));
}

RUZIRO_TEST_MAIN(RunCsvTest)
#include "tst_runcsv.moc"
