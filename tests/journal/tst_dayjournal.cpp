// The day journal on its own: the lines it writes, the file each goes to, what it
// does when writing fails, and which old day files it removes at start.
#include "common/files.h"
#include "common/testmain.h"
#include "journal/dayjournal.h"
#include "journal/journalformat.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

using namespace TestSupport;

namespace {

// A clock the test sets; the journal reads it on the GUI thread only.
struct TestClock
{
    // The starting instant is 2026-12-13 10:00. Lines appended without moving the clock go to
    // 2026-12-13.log, and the retention rows count their ages back from that day.
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
    DayJournal::Clock clock()
    {
        // The function captures this, so each call reads whatever now holds at that moment; tests
        // change now between appends to date each line, and the TestClock must outlive any journal
        // given it.
        return [this] {
            return now;
        };
    }
};

QStringList fileLines(const QString &path)
{
    // Splitting after a trailing newline leaves an empty last item, which is dropped, so a file of
    // whole lines gives exactly one entry per line.
    QStringList lines = QString::fromUtf8(readBytes(path)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text of each line that has the journal's shape; lines of another shape
// (torn, garbage) come back as "<bad> …".
QStringList texts(const QStringList &lines)
{
    // Time as HH:MM:SS.mmm, a tab, a port field without tabs, a tab, then everything left is
    // captured. A tab inside the text stays in the capture, e.g. "10:05:07.042\t-\ta\tb" gives
    // "a\tb"; the text is not unescaped here.
    static const QRegularExpression shape(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\t[^\\t]*\\t(.*)$"));
    QStringList result;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = shape.match(line);
        result << (m.hasMatch() ? m.captured(1) : QStringLiteral("<bad> ") + line);
    }
    return result;
}

} // namespace

class DayJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void line_timePortAndEscapes_data();
    void line_timePortAndEscapes();
    void fileName_onlyDayNamesHaveADate_data();
    void fileName_onlyDayNamesHaveADate();
    void days_eachLineGoesToTheFileOfItsDate();
    void failure_keepsLinesUpToTheBoundAndWritesThemLater_data();
    void failure_keepsLinesUpToTheBoundAndWritesThemLater();
    void dayFile_linesStartOnALineOfTheirOwn_data();
    void dayFile_linesStartOnALineOfTheirOwn();
    void twoPanels_neverMixTheirLines();
    void retention_removesOnlyOldDayFilesByName_data();
    void retention_removesOnlyOldDayFilesByName();
};

void DayJournalTest::line_timePortAndEscapes_data()
{
    QTest::addColumn<int>("msecs");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");

    // 10:05:07.042 as milliseconds since midnight: (36000 + 300 + 7) * 1000 + 42 = 36307042.
    const int tenPast = (10 * 3600 + 5 * 60 + 7) * 1000 + 42;
    QTest::newRow("plain") << tenPast << "ttyUSB0"
                           << "OK" << QByteArray("10:05:07.042\tttyUSB0\tOK\n");
    QTest::newRow("no port, blank line") << 0 << "-"
                                         << "" << QByteArray("00:00:00.000\t-\t\n");
    // 86399999 ms, the largest value within a day, must print as 23:59:59.999 and not roll over.
    QTest::newRow("last millisecond of the day") << 24 * 3600 * 1000 - 1 << "COM3"
                                                 << "x" << QByteArray("23:59:59.999\tCOM3\tx\n");
    QTest::newRow("Cyrillic and emoji")
        << tenPast << "-"
        << "✅ Циклы завершены" << QString("10:05:07.042\t-\t✅ Циклы завершены\n").toUtf8();
    // A backslash is written doubled, so the escapes used for line breaks (backslash n, backslash
    // r) cannot be confused with a real backslash followed by n.
    QTest::newRow("backslash") << tenPast << "-"
                               << "C:\\profiles\\n"
                               << QByteArray("10:05:07.042\t-\tC:\\\\profiles\\\\n\n");
    // A CR inside the text is written as backslash r, so the written line holds no raw CR.
    QTest::newRow("inner CR") << tenPast << "pts/3"
                              << "WORK\rRESET" << QByteArray("10:05:07.042\tpts/3\tWORK\\rRESET\n");
    QTest::newRow("line breaks of a profile name") << tenPast << "-"
                                                   << "\nR1\r\n"
                                                   << QByteArray("10:05:07.042\t-\t\\nR1\\r\\n\n");
    // Tabs are not escaped; a reader takes everything after the second tab as the text.
    QTest::newRow("tab kept in the last field") << tenPast << "-"
                                                << "a\tb" << QByteArray("10:05:07.042\t-\ta\tb\n");
}

void DayJournalTest::line_timePortAndEscapes()
{
    QFETCH(int, msecs);
    QFETCH(QString, port);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);

    // The buffer starts with other bytes, so the comparison shows appendLine adds to the end and
    // keeps what was there.
    QByteArray out("before\n");
    JournalFormat::appendLine(out, msecs, port, text);
    QCOMPARE(out, QByteArray("before\n") + line);
    // The text part reads back to the text shown.
    const QString written = QString::fromUtf8(line).chopped(1).section(QLatin1Char('\t'), 2);
    // The expected line minus its newline, from its third tab-separated field on, must unescape
    // back to the original text, the tab row included.
    QCOMPARE(JournalFormat::unescape(written), text);
}

void DayJournalTest::fileName_onlyDayNamesHaveADate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    QTest::newRow("day file") << "2026-12-13.log" << QDate(2026, 12, 13);
    QTest::newRow("leap day") << "2024-02-29.log" << QDate(2024, 2, 29);
    // Only names of the exact zero-padded shape that also name a real calendar day give a date;
    // everything else gives an invalid QDate.
    QTest::newRow("no such day") << "2026-02-30.log" << QDate();
    QTest::newRow("month 13") << "2026-13-01.log" << QDate();
    QTest::newRow("short digits") << "2026-1-1.log" << QDate();
    QTest::newRow("copy beside it") << "2026-12-13.log.bak" << QDate();
    QTest::newRow("other file") << "notes.txt" << QDate();
    QTest::newRow("runs record") << "runs.csv" << QDate();
}

void DayJournalTest::fileName_onlyDayNamesHaveADate()
{
    QFETCH(QString, name);
    QFETCH(QDate, date);
    QCOMPARE(JournalFormat::dateOfFileName(name), date);
    // For valid dates the name is also built back from the date and must be the same string.
    if (date.isValid())
        QCOMPARE(JournalFormat::fileName(date), name);
}

// Midnight and a clock set back across it: every line goes to the file of the
// date the log showed it, in the order it was shown.
void DayJournalTest::days_eachLineGoesToTheFileOfItsDate()
{
    QTemporaryDir dir;
    TestClock clock;
    const QDate first(2026, 12, 13), second(2026, 12, 14);
    {
        // The fourth option is the position the failure test fills with its Bound; here it is 100,
        // well above the four lines written.
        DayJournal journal({dir.path(), clock.clock(), 90, 100, 1000});
        // 23:59:59.999 is the last millisecond of the 13th; the next append, one millisecond
        // later, falls on the 14th.
        clock.now = QDateTime(first, QTime(23, 59, 59, 999));
        journal.append(QStringLiteral("ttyUSB0"), QStringLiteral("before midnight"));
        clock.now = QDateTime(second, QTime(0, 0));
        journal.append(QStringLiteral("ttyUSB0"), QStringLiteral("after midnight"));
        // With the clock moved back, the line goes into the 13th's file again, after its first
        // line.
        clock.now = QDateTime(first, QTime(23, 59, 58, 5)); // the clock set back
        journal.append(QStringLiteral("-"), QStringLiteral("set back"));
        clock.now = QDateTime(second, QTime(0, 0, 1));
        // A null text still gives a line whose text field is empty, as "00:00:01.000\t-\t" below
        // shows.
        journal.append(QStringLiteral("-"), QString());
    } // closing writes what is queued

    // Compared after the journal is destroyed; each date keeps its append order although the dates
    // alternate.
    QCOMPARE(fileLines(dir.filePath(QStringLiteral("2026-12-13.log"))),
             (QStringList{"23:59:59.999\tttyUSB0\tbefore midnight", "23:59:58.005\t-\tset back"}));
    QCOMPARE(fileLines(dir.filePath(QStringLiteral("2026-12-14.log"))),
             (QStringList{"00:00:00.000\tttyUSB0\tafter midnight", "00:00:01.000\t-\t"}));
}

void DayJournalTest::failure_keepsLinesUpToTheBoundAndWritesThemLater_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("folder cannot be made") << "blocked";
    QTest::newRow("day file made a folder") << "day folder";
    QTest::newRow("disk full before a line") << "full";
    QTest::newRow("disk full inside a line") << "full mid-line";
}

void DayJournalTest::failure_keepsLinesUpToTheBoundAndWritesThemLater()
{
    QFETCH(QString, fault);
    // Root is not held back by permission bits, so the read-only fault cannot happen and the row
    // is skipped.
    if (fault == QLatin1String("read-only") && geteuid() == 0)
        QSKIP("root writes into read-only folders");

    QTemporaryDir dir;
    TestClock clock;
    // For "blocked" the folder lies under a path named file that is then made a regular file, so
    // the folder cannot be created.
    const QString folder = fault == QLatin1String("blocked") ? dir.filePath(QStringLiteral("file/journal"))
                                                             : dir.filePath(QStringLiteral("journal"));
    const QString dayFile = folder + QStringLiteral("/2026-12-13.log");
    const QByteArray earlier("09:00:00.000\t-\tearlier\n");
    // Except for "blocked", the day file begins with one whole earlier line that the journal must
    // append after.
    if (fault != QLatin1String("blocked"))
        QVERIFY(writeBytes(dayFile, earlier));

    // Twelve appends against a bound of five: the check below needs at least 12 - 5 - 1 = 6 lines
    // reported as dropped.
    constexpr int Bound = 5;
    constexpr int Total = 12;
    // Holds a FileSizeLimit of the earlier line's size (23 bytes), so no byte more fits for
    // "full", or 20 bytes more for "full mid-line", so a write can get partway into a line.
    // Resetting it is how that fault ends.
    std::unique_ptr<FileSizeLimit> fullDisk;
    if (fault == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    else if (fault == QLatin1String("blocked"))
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), "not a folder"));
    else if (fault == QLatin1String("day folder"))
        QVERIFY(QFile::remove(dayFile) && QDir().mkpath(dayFile));
    else
        fullDisk =
            std::make_unique<FileSizeLimit>(earlier.size() + (fault == QLatin1String("full") ? 0 : 20));

    {
        DayJournal journal({folder, clock.clock(), 90, Bound, 50});
        QSignalSpy failed(&journal, &DayJournal::writeFailed);
        QSignalSpy resumed(&journal, &DayJournal::writeResumed);
        // Three lines first, then a wait for writeFailed, so the failure is under way before the
        // rest are appended.
        for (int i = 0; i < 3; ++i)
            journal.append(QStringLiteral("-"), QStringLiteral("line %1 with some words").arg(i));
        QVERIFY(failed.wait(10000));
        for (int i = 3; i < Total; ++i)
            journal.append(QStringLiteral("-"), QStringLiteral("line %1 with some words").arg(i));
        // Several retries fail meanwhile; the log is told once.
        QTest::qWait(300);
        QCOMPARE(failed.size(), 1);
        // The signal's first argument carries the reason text.
        QVERIFY2(!failed.first().first().toString().isEmpty(), "the reason is given");

        // Each fault is undone in its own way, after which the journal must recover by itself.
        if (fault == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        else if (fault == QLatin1String("blocked"))
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("file"))));
        else if (fault == QLatin1String("day folder"))
            QVERIFY(QDir(dayFile).removeRecursively());
        else
            fullDisk.reset();
        // Recovery emits writeResumed; failed stays at 1, so recovering does not report a second
        // failure.
        QVERIFY(resumed.wait(10000));
        QCOMPARE(failed.size(), 1);

        // Whatever the fault cut, every line is whole: the ones kept are there, the
        // ones dropped past the bound are counted by one line, nothing else is missing.
        const QStringList written = texts(fileLines(dayFile));
        QStringList expected;
        if (fault != QLatin1String("blocked") && fault != QLatin1String("day folder"))
            expected << QStringLiteral("earlier");
        // lost sums the counts in the notice lines; next is the number of the line expected next,
        // so each notice skips as many numbers as it reports.
        qint64 lost = 0;
        int next = 0;
        for (const QString &text : written) {
            if (text == QLatin1String("earlier"))
                continue;
            static const QRegularExpression note(
                QStringLiteral("^⚠️ В журнал не записано строк: (\\d+) "));
            const QRegularExpressionMatch m = note.match(text);
            // Any text other than a notice or exactly the next expected line fails, printing the
            // whole file.
            QVERIFY2(m.hasMatch() || text == QStringLiteral("line %1 with some words").arg(next),
                     qPrintable(written.join(QLatin1Char('\n'))));
            if (m.hasMatch()) {
                lost += m.captured(1).toLongLong();
                next += m.captured(1).toInt();
            } else {
                ++next;
            }
        }
        // Every append is accounted for, either written or counted in a notice.
        QCOMPARE(next, Total);
        QVERIFY(lost >= Total - Bound - 1);
        // writeResumed's first argument must be the same count the notices report.
        QCOMPARE(resumed.first().first().toLongLong(), lost);
        // Lines of the wrong shape come back marked <bad>; none may be left, so a line cut by the
        // disk-full fault must not remain torn in the file.
        QVERIFY(!written.join(QLatin1Char('\n')).contains(QLatin1String("<bad>")));
    }
}

void DayJournalTest::dayFile_linesStartOnALineOfTheirOwn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file") << QByteArray() << QByteArray("10:00:00.000\t-\tnew\n");
    QTest::newRow("whole lines") << QByteArray("a\n") << QByteArray("a\n10:00:00.000\t-\tnew\n");
    // The explicit length of 10 keeps the NUL byte. Garbage without a final newline gets one
    // before the new line, while "a\n" needs none.
    QTest::newRow("edited into garbage") << QByteArray("\x00\xff garbage", 10)
                                         << QByteArray("\x00\xff garbage", 10) + "\n10:00:00.000\t-\tnew\n";
}

void DayJournalTest::dayFile_linesStartOnALineOfTheirOwn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString dayFile = dir.filePath(QStringLiteral("2026-12-13.log"));
    // An empty before means no file at all, not an empty one.
    if (!before.isEmpty())
        QVERIFY(writeBytes(dayFile, before));
    TestClock clock;
    {
        DayJournal journal({dir.path(), clock.clock(), 90, 100, 1000});
        journal.append(QStringLiteral("-"), QStringLiteral("new"));
    }
    // Read after the journal's scope ends, so the queued line has been written.
    QCOMPARE(readBytes(dayFile), after);
}

// Two panels of one user append to the same day file at the same time.
void DayJournalTest::twoPanels_neverMixTheirLines()
{
    QTemporaryDir dir;
    TestClock clock;
    // 20000 lines each, every one over 200 two-byte UTF-8 characters, so both journals make many
    // writes that can interleave.
    constexpr int Lines = 20000;
    QStringList expected;
    {
        // Each journal's bound equals the number of lines, so none should be dropped.
        DayJournal one({dir.path(), clock.clock(), 90, Lines, 1});
        DayJournal two({dir.path(), clock.clock(), 90, Lines, 1});
        const QString filler(200, QChar(u'ж'));
        for (int i = 0; i < Lines; ++i) {
            const QString a = QStringLiteral("one %1 ").arg(i) + filler;
            const QString b = QStringLiteral("two %1 ").arg(i) + filler;
            one.append(QStringLiteral("ttyUSB0"), a);
            two.append(QStringLiteral("ttyUSB1"), b);
            expected << a << b;
        }
    }
    QStringList written = texts(fileLines(dir.filePath(QStringLiteral("2026-12-13.log"))));
    // The two journals' lines may interleave in any order, so both lists are sorted; equality then
    // shows each line is whole and appears exactly once.
    written.sort();
    expected.sort();
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);
}

void DayJournalTest::retention_removesOnlyOldDayFilesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("removed");
    // Today is 2026-12-13.
    QTest::newRow("today") << "2026-12-13.log" << 90 << false;
    // 2026-09-14 is 90 days before 2026-12-13 and is kept; 2026-09-13 is 91 days and is removed,
    // so only files older than the setting go.
    QTest::newRow("exactly 90 days old") << "2026-09-14.log" << 90 << false;
    QTest::newRow("91 days old") << "2026-09-13.log" << 90 << true;
    QTest::newRow("years old") << "2019-01-01.log" << 90 << true;
    QTest::newRow("dated in the future") << "2031-01-01.log" << 90 << false;
    // 2026-12-05 is 8 days before the 13th, one more than a 7-day setting allows.
    QTest::newRow("8 days old, kept 7") << "2026-12-05.log" << 7 << true;
    // A setting of 0 turns removal off, however old the file is.
    QTest::newRow("old, 0 keeps all") << "2019-01-01.log" << 0 << false;
    // Removal goes by name only: a name that gives no date is never removed, whatever its age.
    QTest::newRow("old copy of another name") << "2019-01-01.log.bak" << 90 << false;
    QTest::newRow("no such date") << "2019-02-30.log" << 90 << false;
    QTest::newRow("other file") << "runs.csv" << 90 << false;
}

void DayJournalTest::retention_removesOnlyOldDayFilesByName()
{
    QFETCH(QString, name);
    QFETCH(int, days);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeBytes(path, "10:00:00.000\t-\told\n"));
    // A folder with a day file's name is never removed.
    const QString folderNamedLikeADay = dir.filePath(QStringLiteral("2000-01-01.log"));
    // Its name is a valid date far beyond any limit used here, so only the check for a file, not a
    // folder, keeps it.
    QVERIFY(QDir().mkpath(folderNamedLikeADay));
    TestClock clock;
    auto journal =
        std::make_unique<DayJournal>(DayJournal::Options{dir.path(), clock.clock(), days, 100, 1000});
    // expiredFilesRemoved carries the number of files removed and the days setting; the spy is
    // made before the event loop runs again.
    QSignalSpy told(journal.get(), &DayJournal::expiredFilesRemoved);
    if (removed) {
        QVERIFY(told.wait(10000));
        QCOMPARE(told.first().at(0).toInt(), 1);
        QCOMPARE(told.first().at(1).toInt(), days);
    } else {
        // After the reset and processEvents, any signal already queued would have reached the spy.
        journal.reset(); // the writer has done its start work
        QCoreApplication::processEvents();
        QCOMPARE(told.size(), 0);
    }
    // The file's presence must match the row's expectation.
    QCOMPARE(QFile::exists(path), !removed);
    QVERIFY(QFileInfo(folderNamedLikeADay).isDir());
}

RUZIRO_TEST_MAIN(DayJournalTest)
#include "tst_dayjournal.moc"
