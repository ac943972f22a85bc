// Columns that do not fit share the width: narrow ones keep theirs, wide ones give
// up their excess evenly, headers stay whole while they can.
#include "common/testmain.h"
#include "dialogs/columnshare.h"

using Widths = QList<int>;

class ColumnShareTest : public QObject
{
    Q_OBJECT

private slots:
    void share_data();
    void share();
};

// Each row gives natural (content) widths, least (header) widths, the width available and the
// widths expected.
void ColumnShareTest::share_data()
{
    QTest::addColumn<Widths>("natural");
    QTest::addColumn<Widths>("least");
    QTest::addColumn<int>("available");
    QTest::addColumn<Widths>("expected");

    QTest::newRow("all fit: untouched")
        << Widths{100, 50, 80} << Widths{40, 40, 40} << 300 << Widths{100, 50, 80};
    QTest::newRow("the widest gives up its excess")
        << Widths{100, 50, 300} << Widths{40, 40, 40} << 350 << Widths{100, 50, 200};
    // 350 minus the narrow 50 leaves 300, split evenly between the two wide columns: 150 each.
    QTest::newRow("two wide ones share what is left evenly")
        << Widths{300, 50, 300} << Widths{40, 40, 40} << 350 << Widths{150, 50, 150};
    // 301 cannot split evenly, so the first cut column gets 151.
    QTest::newRow("an odd pixel goes to a cut column")
        << Widths{300, 50, 300} << Widths{40, 40, 40} << 351 << Widths{151, 50, 150};
    // The headers need 100 + 60 + 20 = 180; the remaining 60 is spread evenly, 20 each, giving
    // 120, 80 and 40.
    QTest::newRow("headers stay whole, contents are cut")
        << Widths{200, 200, 200} << Widths{100, 60, 20} << 240 << Widths{120, 80, 40};
    // The headers need 150 but only 90 is there, so each shrinks by 90/150: 100 to 60 and 50 to
    // 30.
    QTest::newRow("not even the headers fit: shrunk alike")
        << Widths{200, 200} << Widths{100, 50} << 90 << Widths{60, 30};
    // 30 stays below its 80 header because its contents need no more; the other column gets the
    // remaining 170.
    QTest::newRow("a column narrower than its header keeps its contents' width")
        << Widths{30, 400} << Widths{80, 80} << 200 << Widths{30, 170};
}

void ColumnShareTest::share()
{
    QFETCH(Widths, natural);
    QFETCH(Widths, least);
    QFETCH(int, available);
    QFETCH(Widths, expected);
    QCOMPARE(shareColumnWidths(natural, least, available), expected);
}

RUZIRO_TEST_MAIN(ColumnShareTest)
#include "tst_columnshare.moc"
