// The chart's axes: round steps, the decimals the step needs, each label once.
#include "common/testmain.h"
#include "dialogs/axisscale.h"

class AxisScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void scale_roundStepsWithEachLabelOnce_data();
    void scale_roundStepsWithEachLabelOnce();
};

// Each row gives the maximum to show, the smallest step allowed (1 for cycle counts, 0 for time),
// and the exact labels expected. With no data, a maximum of 0 still gets five labels, 0 to 4,
// under either minimum step.
void AxisScaleTest::scale_roundStepsWithEachLabelOnce_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("minimumStep");
    QTest::addColumn<QStringList>("labels");

    const QStringList counts = {"0", "1", "2", "3", "4"};
    QTest::newRow("no runs, cycles") << 0.0 << 1.0 << counts;
    QTest::newRow("no runs, minutes") << 0.0 << 0.0 << counts;
    // With a minimum step of 1, small counts stop at the maximum rather than filling four
    // intervals with fractions: 3 cycles give 0 to 3.
    QTest::newRow("one cycle") << 1.0 << 1.0 << QStringList{"0", "1"};
    QTest::newRow("three cycles") << 3.0 << 1.0 << QStringList{"0", "1", "2", "3"};
    // 1/60 is about 0.0167; a step of 0.005 covers it in four intervals up to 0.020, and that step
    // needs three decimals. In the rows below, a step of 0.05 needs two decimals and 0.1 needs
    // one.
    QTest::newRow("a second of work, in minutes")
        << 1.0 / 60 << 0.0 << QStringList{"0.000", "0.005", "0.010", "0.015", "0.020"};
    QTest::newRow("one short run of 0.2 min")
        << 0.2 << 0.0 << QStringList{"0.00", "0.05", "0.10", "0.15", "0.20"};
    QTest::newRow("0.3 min") << 0.3 << 0.0 << QStringList{"0.0", "0.1", "0.2", "0.3"};
    QTest::newRow("seven minutes") << 7.0 << 0.0 << QStringList{"0", "2", "4", "6", "8"};
    QTest::newRow("two hours in minutes") << 120.0 << 0.0 << QStringList{"0", "50", "100", "150"};
    QTest::newRow("a full day in hours") << 23.5 << 0.0 << QStringList{"0", "10", "20", "30"};
    // For 437, a step of 200 gives three intervals up to 600, which lies above 437.
    QTest::newRow("a busy day's cycles") << 437.0 << 1.0 << QStringList{"0", "200", "400", "600"};
    QTest::newRow("a year of cycles on one day") << 86400.0 << 1.0 << QStringList{"0", "50000", "100000"};
    // 40 divides into four steps of 10, so 40 itself is the top and no further label follows.
    QTest::newRow("a round maximum is the top") << 40.0 << 1.0 << QStringList{"0", "10", "20", "30", "40"};
}

void AxisScaleTest::scale_roundStepsWithEachLabelOnce()
{
    QFETCH(double, maximum);
    QFETCH(double, minimumStep);
    QFETCH(QStringList, labels);

    // About four intervals are asked for; whatever step comes back, the top must still cover the
    // maximum.
    const AxisScale scale = axisScale(maximum, 4, minimumStep);
    QCOMPARE(scale.labels(), labels);
    QVERIFY(scale.top() >= maximum);
}

RUZIRO_TEST_MAIN(AxisScaleTest)
#include "tst_axisscale.moc"
