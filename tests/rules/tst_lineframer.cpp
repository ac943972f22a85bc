/*
 * Checks how LineFramer turns a stream of byte reads into trimmed text lines. Table rows pass
 * their reads through the same sequence the caller uses: append, take lines, then discard
 * overflow. Each row then compares the resulting events and the count of bytes still pending.
 * Further cases check that one-byte reads give the same lines as a single read, and that a very
 * large read yields every line in order. Others check that clear drops a held tail, and that
 * checking overflow before taking lines keeps complete lines already buffered.
 */
#include "common/testmain.h"
#include "device/lineframer.h"

#include <QObject>
#include <QtTest>

namespace {

// Event recorded when discardOverflow reports a dropped tail; no trimmed line in the tables equals
// it, so it cannot be mistaken for device text.
const QString Overflow = QStringLiteral("<overflow>");
// Separator after each read, so an expected list shows which read produced which line: reads "AB"
// and "C\r\nD" give "|", "ABC", "|".
const QString EndOfRead = QStringLiteral("|");

// Feeds the reads as the window does (append, take every line, then bound the tail)
// and records what came out: the lines, an overflow marker, and "|" after each read.
QStringList feed(LineFramer &framer, const QByteArrayList &reads)
{
    QStringList events;
    for (const QByteArray &read : reads) {
        framer.append(read);
        QString line;
        // Every complete line is drained before the overflow check, so the bound is applied only
        // to the unterminated tail left behind.
        while (framer.nextLine(&line))
            events << line;
        // Checked once per read, after the lines; a tail is judged again each time a read grows
        // it, as the row with the bound crossed by a later read shows.
        if (framer.discardOverflow())
            events << Overflow;
        events << EndOfRead;
    }
    return events;
}

// Cuts bytes at ascending offsets into consecutive pieces, so n cuts give n+1 parts: cuts {1, 3}
// give [0,1), [1,3) and [3,end).
QByteArrayList splitAt(const QByteArray &bytes, const QList<int> &cuts)
{
    QByteArrayList parts;
    int from = 0;
    for (int cut : cuts) {
        parts << bytes.mid(from, cut - from);
        from = cut;
    }
    parts << bytes.mid(from);
    return parts;
}

} // namespace

class LineFramerTest : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void byteByByteGivesTheSameLinesAsOneRead();
    void largeReadOfManyLinesKeepsEveryLineInOrder();
    void clearDropsTheTail();
    void overflowCheckBeforeTakingLinesKeepsThem();
};

void LineFramerTest::framing_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qsizetype>("pending");

    // Unterminated tail of exactly MaxTailBytes, the largest tail kept; one more byte makes
    // discardOverflow drop it.
    const QByteArray bound(LineFramer::MaxTailBytes, 'X');
    // In UTF-8 this starts with a four-byte symbol, a space and then two-byte letters. Offset 6
    // therefore falls inside the first letter, and offsets 1 and 3 fall inside the symbol.
    const QByteArray sound = QStringLiteral("🔊 Звук: ВКЛ\n").toUtf8();

    // pending counts raw bytes still held, here the single "D" after the completed line.
    QTest::newRow("line completed by the next read, its tail waits")
        << QByteArrayList{"AB", "C\r\nD"} << QStringList{"|", "ABC", "|"} << qsizetype(1);
    QTest::newRow("two lines in one read, in order")
        << QByteArrayList{"first\nsecond\n"} << QStringList{"first", "second", "|"} << qsizetype(0);
    QTest::newRow("carriage return before the feed dropped")
        << QByteArrayList{"OK\r\n"} << QStringList{"OK", "|"} << qsizetype(0);
    QTest::newRow("carriage return and feed in different reads")
        << QByteArrayList{"AB\r", "\nC"} << QStringList{"|", "AB", "|"} << qsizetype(1);
    QTest::newRow("carriage return inside the line stays")
        << QByteArrayList{"A\rB\r\n"} << QStringList{"A\rB", "|"} << qsizetype(0);
    QTest::newRow("second carriage return removed by trimming")
        << QByteArrayList{"A\r\r\n"} << QStringList{"A", "|"} << qsizetype(0);
    QTest::newRow("padding trimmed") << QByteArrayList{"  OK \r\n"} << QStringList{"OK", "|"} << qsizetype(0);
    // Lines that are empty after trimming produce no event, including the empty line ended by the
    // second read's leading feed.
    QTest::newRow("empty and blank lines skipped")
        << QByteArrayList{"\n\r\n   \r\n\t\n", "\nX\n\n"} << QStringList{"|", "X", "|"} << qsizetype(0);
    // With no line feed the trailing carriage return is not stripped, so all four bytes stay
    // pending.
    QTest::newRow("no line feed, no line") << QByteArrayList{"ABC\r"} << QStringList{"|"} << qsizetype(4);
    QTest::newRow("two-byte character split across reads")
        << splitAt(sound, {6}) << QStringList{"|", "🔊 Звук: ВКЛ", "|"} << qsizetype(0);
    QTest::newRow("four-byte character split across three reads")
        << splitAt(sound, {1, 3}) << QStringList{"|", "|", "🔊 Звук: ВКЛ", "|"} << qsizetype(0);
    // Each invalid byte becomes one U+FFFD: the lone 0xFF and the truncated 0xD0 just before the
    // feed.
    QTest::newRow("invalid UTF-8 becomes replacement characters") << QByteArrayList{"\xff"
                                                                                    "A\xd0\n"}
                                                                  << QStringList{"\uFFFD"
                                                                                 "A\uFFFD",
                                                                                 "|"}
                                                                  << qsizetype(0);
    QTest::newRow("tail of exactly the bound stays")
        << QByteArrayList{bound} << QStringList{"|"} << qsizetype(LineFramer::MaxTailBytes);
    QTest::newRow("tail one byte above the bound dropped")
        << QByteArrayList{bound + "X"} << QStringList{Overflow, "|"} << qsizetype(0);
    QTest::newRow("bound counts only the tail after the lines")
        << QByteArrayList{"L\n" + bound} << QStringList{"L", "|"} << qsizetype(LineFramer::MaxTailBytes);
    QTest::newRow("bound crossed by a later read")
        << QByteArrayList{bound, "Y"} << QStringList{"|", Overflow, "|"} << qsizetype(0);
    QTest::newRow("tail at the bound completed by a later read")
        << QByteArrayList{bound, "\n"} << QStringList{"|", QString(bound), "|"} << qsizetype(0);
    // The whole overlong tail is dropped, including the two bytes past the bound. So "end" from
    // the next read forms a line of its own, and the 4 bytes of "next" stay pending.
    QTest::newRow("after an overflow the rest arrives as a line of its own")
        << QByteArrayList{bound + "XX", "end\nnext"} << QStringList{Overflow, "|", "end", "|"}
        << qsizetype(4);
}

void LineFramerTest::framing()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, events);
    QFETCH(qsizetype, pending);

    LineFramer framer;
    QCOMPARE(feed(framer, reads), events);
    QCOMPARE(framer.pendingBytes(), pending);
}

void LineFramerTest::byteByByteGivesTheSameLinesAsOneRead()
{
    // Mixes CRLF and bare LF endings, a blank line, padding, an inner carriage return, an invalid
    // byte and an unterminated tail, so that splitting at every byte boundary exercises each rule.
    const QByteArray stream =
        QStringLiteral("--- НАСТРОЙКИ ---\r\n\r\n  📌 ДОЗАТОР: WORK=500 \n⏳ Напоминание: 20\r\nA\rB\n")
            .toUtf8() +
        "\xff\n" + QStringLiteral("💡 LIGHT 2\r\ntail").toUtf8();
    LineFramer whole;
    QStringList expected = feed(whole, {stream});
    // Only lines are compared, since one read and many reads produce different numbers of
    // separators.
    expected.removeAll(EndOfRead);

    LineFramer single;
    QByteArrayList bytes;
    for (char c : stream)
        bytes << QByteArray(1, c);
    QStringList events = feed(single, bytes);
    events.removeAll(EndOfRead);

    QCOMPARE(events, expected);
    // Six lines: the blank line is skipped, and "tail" has no feed and so stays as the 4 pending
    // bytes.
    QCOMPARE(expected.size(), 6);
    QCOMPARE(single.pendingBytes(), 4);
}

void LineFramerTest::largeReadOfManyLinesKeepsEveryLineInOrder()
{
    // A burst after a long stall arrives as one read; taking its lines one by one must
    // not move the rest of the buffer each time.
    constexpr int LineCount = 200000;
    QByteArray read;
    for (int i = 0; i < LineCount; ++i)
        read += "Циклов: " + QByteArray::number(i) + "\r\n";
    read += "partial";

    LineFramer framer;
    framer.append(read);
    QString line;
    int count = 0;
    bool inOrder = true;
    while (framer.nextLine(&line)) {
        inOrder = inOrder && line == QStringLiteral("Циклов: %1").arg(count);
        ++count;
    }
    QVERIFY(inOrder);
    QCOMPARE(count, LineCount);
    // The 7-byte "partial" tail is under the bound, so no overflow is reported before the large
    // append.
    QVERIFY(!framer.discardOverflow());
    QCOMPARE(framer.pendingBytes(), 7);

    // A megabyte without a line feed is dropped once, whole.
    framer.append(QByteArray(1 << 20, 'G'));
    QVERIFY(!framer.nextLine(&line));
    QVERIFY(framer.discardOverflow());
    QCOMPARE(framer.pendingBytes(), 0);
}

void LineFramerTest::clearDropsTheTail()
{
    LineFramer framer;
    framer.append("old tail");
    framer.clear();
    QCOMPARE(framer.pendingBytes(), 0);
    // After clear the old bytes do not prefix the next line, so "new" comes out alone.
    QCOMPARE(feed(framer, {"new\n"}), (QStringList{"new", "|"}));
}

void LineFramerTest::overflowCheckBeforeTakingLinesKeepsThem()
{
    LineFramer framer;
    framer.append("keep\n" + QByteArray(LineFramer::MaxTailBytes + 1, 'X'));
    // Overflow is checked while "keep\n" is still buffered. Only the overlong bytes after the last
    // feed are dropped, so the complete line before them survives.
    QVERIFY(framer.discardOverflow());
    QString line;
    QVERIFY(framer.nextLine(&line));
    QCOMPARE(line, QStringLiteral("keep"));
    QVERIFY(!framer.nextLine(&line));
    QCOMPARE(framer.pendingBytes(), 0);
}

RUZIRO_TEST_MAIN(LineFramerTest)
#include "tst_lineframer.moc"
