/*
 * Tests for recognising a serial device again after it is lost: the identity rule
 * PortIdentities::isSameDevice and its list lookups, storing the last port in the panel's
 * settings, LinkWatcher's search, and NoAnswerWatch's silence deadline. The timing tests drive a
 * VirtualClock by hand, so looks and deadlines fall at exact moments with no real waiting, and
 * each step checks counters or signal spies right after advancing.
 */
#include "common/testmain.h"
#include "common/virtualclock.h"
#include "device/linkwatcher.h"
#include "device/noanswerwatch.h"
#include "link/rememberedport.h"

#include <QSettings>
#include <QtTest>

namespace {

using Kind = PortIdentity::Kind;

// The serial defaults to empty, the case of a USB adapter that reports none.
PortIdentity usb(const QString &name, quint16 vid, quint16 pid, const QString &serial = {})
{
    return {name, Kind::Usb, vid, pid, serial};
}
PortIdentity plain(const QString &name)
{
    return {name, Kind::Plain, 0, 0, {}};
}
// Every announced identity here carries the same vendor and product numbers, so only the serial
// tells two apart.
PortIdentity simulator(const QString &name, const QString &serial)
{
    return {name, Kind::Announced, 0x1209, 0x5252, serial};
}
// An Unknown identity has no numbers; the last row shows it never matches, not even itself.
PortIdentity unknown(const QString &name)
{
    return {name, Kind::Unknown, 0, 0, {}};
}

} // namespace

class TestLinkRules : public QObject
{
    Q_OBJECT

private slots:
    void sameDevice_data();
    void sameDevice();
    void remembered_isPickedAmongTheListedPorts();
    void remembered_survivesARestartAndIgnoresAnUnreadableRecord();
    void watcher_findsOnlyTheLostDeviceAndSaysAFailedOpenOnce();
    void noAnswer_isSaidAfterThreeSilentSecondsAndClearedByALine();
};

void TestLinkRules::sameDevice_data()
{
    QTest::addColumn<PortIdentity>("lost");
    QTest::addColumn<PortIdentity>("candidate");
    QTest::addColumn<bool>("same");

    // A USB port with a serial matches on vendor, product and serial whatever its name; any one of
    // the three differing fails even under the old name.
    const PortIdentity ftdi = usb("ttyUSB0", 0x0403, 0x6001, "A10KX3");
    QTest::newRow("usb serial, same name") << ftdi << ftdi << true;
    QTest::newRow("usb serial, another name") << ftdi << usb("ttyUSB1", 0x0403, 0x6001, "A10KX3") << true;
    QTest::newRow("usb serial, another serial under the old name")
        << ftdi << usb("ttyUSB0", 0x0403, 0x6001, "B77") << false;
    QTest::newRow("usb serial, another product") << ftdi << usb("ttyUSB0", 0x0403, 0x6015, "A10KX3") << false;
    QTest::newRow("usb serial, another vendor") << ftdi << usb("ttyUSB0", 0x1a86, 0x6001, "A10KX3") << false;

    // Without a serial the name must match too, and the candidate must also lack a serial and
    // carry the same numbers.
    const PortIdentity ch340 = usb("ttyUSB0", 0x1a86, 0x7523);
    QTest::newRow("usb without serial, same name") << ch340 << ch340 << true;
    QTest::newRow("usb without serial, another name") << ch340 << usb("ttyUSB1", 0x1a86, 0x7523) << false;
    QTest::newRow("usb without serial, one with a serial under the old name")
        << ch340 << usb("ttyUSB0", 0x1a86, 0x7523, "X1") << false;
    QTest::newRow("usb without serial, another product under the old name")
        << ch340 << usb("ttyUSB0", 0x0403, 0x6001) << false;

    // Plain ports match by kind and name only.
    QTest::newRow("plain, same name") << plain("ttyS0") << plain("ttyS0") << true;
    QTest::newRow("plain, another name") << plain("ttyS0") << plain("ttyS1") << false;
    QTest::newRow("plain, a usb adapter under the old name")
        << plain("ttyS0") << usb("ttyS0", 0x1a86, 0x7523) << false;
    // A plain port under /dev/pts never matches, even against itself.
    QTest::newRow("plain pseudo-terminal never by name")
        << plain("/dev/pts/3") << plain("/dev/pts/3") << false;

    // Announced ports match by serial across names; a USB port with the same numbers and serial
    // still differs, since its kind differs.
    const PortIdentity sim = simulator("/dev/pts/3", "RR01");
    QTest::newRow("simulator, same name") << sim << sim << true;
    QTest::newRow("simulator, another name") << sim << simulator("/dev/pts/9", "RR01") << true;
    QTest::newRow("simulator, another one under the old name")
        << sim << simulator("/dev/pts/3", "RR02") << false;
    QTest::newRow("simulator, a bare pseudo-terminal under the old name")
        << sim << unknown("/dev/pts/3") << false;
    QTest::newRow("simulator, a usb adapter with its numbers")
        << sim << usb("/dev/pts/3", 0x1209, 0x5252, "RR01") << false;

    QTest::newRow("unknown, same name") << unknown("/dev/pts/5") << unknown("/dev/pts/5") << false;
}

void TestLinkRules::sameDevice()
{
    QFETCH(PortIdentity, lost);
    QFETCH(PortIdentity, candidate);
    QFETCH(bool, same);
    QCOMPARE(PortIdentities::isSameDevice(lost, candidate), same);
}

void TestLinkRules::remembered_isPickedAmongTheListedPorts()
{
    const QList<PortIdentity> listed{plain("ttyS0"), usb("ttyUSB0", 0x1a86, 0x7523),
                                     usb("ttyUSB1", 0x0403, 0x6001, "A1"), simulator("/dev/pts/4", "RR9")};
    // indexOfSameDevice gives the index of the listed entry that isSameDevice accepts, or -1; a
    // default identity matches nothing.
    QCOMPARE(PortIdentities::indexOfSameDevice(listed, usb("ttyUSB7", 0x0403, 0x6001, "A1")), 2);
    QCOMPARE(PortIdentities::indexOfSameDevice(listed, simulator("/dev/pts/1", "RR9")), 3);
    QCOMPARE(PortIdentities::indexOfSameDevice(listed, plain("ttyS0")), 0);
    QCOMPARE(PortIdentities::indexOfSameDevice(listed, plain("ttyS1")), -1);
    QCOMPARE(PortIdentities::indexOfSameDevice(listed, PortIdentity()), -1);

    // byName returns the listed entry with that name, or an Unknown identity of that name when
    // none is listed.
    QCOMPARE(PortIdentities::byName(listed, "ttyUSB1"), listed.at(2));
    QCOMPARE(PortIdentities::byName(listed, "/dev/pts/8"), unknown("/dev/pts/8"));
}

void TestLinkRules::remembered_survivesARestartAndIgnoresAnUnreadableRecord()
{
    // The test starts with nothing stored; each store replaces the one before, so load gives the
    // latest.
    QVERIFY(RememberedPort::load().isEmpty());
    for (const PortIdentity &port :
         {usb("ttyUSB3", 0x0403, 0x6001, "A1"), simulator("/dev/pts/2", "RR7"), plain("COM3")}) {
        RememberedPort::store(port);
        QCOMPARE(RememberedPort::load(), port);
    }
    // Kept apart from the statistics record, in the panel's own settings.
    QSettings panel(QStringLiteral("Ruziro Rudi"), QStringLiteral("Panel"));
    // COM3 was stored last in the loop above.
    QCOMPARE(panel.value("link/portName").toString(), QStringLiteral("COM3"));
    QSettings statistics(QStringLiteral("Ruziro Rudi"), QStringLiteral("Statistics"));
    QVERIFY(!statistics.contains("link/portName"));

    const QString path = panel.fileName();
    panel.clear();
    panel.sync();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Overwrites the panel's settings file with a broken group header, control bytes and a
    // non-numeric vendor id.
    file.write("[link\nportName=\x01\xff\nkind=usb\nvendorId=zz\n");
    file.close();
    const PortIdentity garbled = RememberedPort::load();
    // Whatever is read, it never names a device that the rule could take for another.
    QVERIFY(PortIdentities::indexOfSameDevice({usb("ttyUSB0", 0x0403, 0x6001, "A1")}, garbled) == -1);
    // The file is removed, so later runs start with nothing stored.
    QFile::remove(path);
}

void TestLinkRules::watcher_findsOnlyTheLostDeviceAndSaysAFailedOpenOnce()
{
    VirtualClock clock;
    QList<PortIdentity> listed{plain("ttyS0"), simulator("/dev/pts/3", "OTHER")};
    int looks = 0;
    // The lister counts its calls and captures listed by reference, so later changes to the list
    // are seen.
    LinkWatcher watcher(clock, [&] {
        ++looks;
        return listed;
    });
    QSignalSpy found(&watcher, &LinkWatcher::deviceFound);
    watcher.waitFor(simulator("/dev/pts/3", "RR1"));
    QVERIFY(watcher.isWaiting());

    // The first look is a second later; another device under the old name is not
    // the lost one.
    clock.advance(LinkWatcher::LookIntervalMs - 1);
    QCOMPARE(looks, 0);
    // The first look falls exactly LookIntervalMs after waitFor: nothing at one millisecond short,
    // two looks at twice the interval.
    clock.advance(LinkWatcher::LookIntervalMs + 1);
    QCOMPARE(looks, 2);
    QCOMPARE(found.size(), 0);

    // The third look finds RR1 under a new name; /dev/pts/3 carries the serial OTHER.
    listed << simulator("/dev/pts/6", "RR1");
    clock.advance(LinkWatcher::LookIntervalMs);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).at(0).value<PortIdentity>().portName, QStringLiteral("/dev/pts/6"));
    // noteOpenFailed is true only the first time in a waiting period, so the failure is reported
    // once.
    QVERIFY(watcher.noteOpenFailed());
    QVERIFY(!watcher.noteOpenFailed());
    // The wait goes on while the port does not open, one look a second.
    clock.advance(LinkWatcher::LookIntervalMs);
    // While still waiting, every look that sees the device emits deviceFound again.
    QCOMPARE(found.size(), 2);
    QCOMPARE(looks, 4);
    QVERIFY(!watcher.noteOpenFailed());
    watcher.stop();
    QVERIFY(!watcher.isWaiting());
    // After stop no looks happen, however much time passes.
    clock.advance(10 * LinkWatcher::LookIntervalMs);
    QCOMPARE(looks, 4);

    // A new waiting period says its failed open again, and looks at its own pace
    // even when it begins right after a stop.
    watcher.waitFor(plain("ttyS0"));
    // A new waitFor resets the once-only report.
    QVERIFY(watcher.noteOpenFailed());
    clock.advance(LinkWatcher::LookIntervalMs);
    // The first look comes a full interval after the new waitFor, not at the old pace.
    QCOMPARE(looks, 5);
    watcher.stop();
}

void TestLinkRules::noAnswer_isSaidAfterThreeSilentSecondsAndClearedByALine()
{
    VirtualClock clock;
    NoAnswerWatch watch(clock);
    QSignalSpy changes(&watch, &NoAnswerWatch::silenceChanged);
    watch.expectAnswer();
    clock.advance(NoAnswerWatch::TimeoutMs - 1);
    QVERIFY(!watch.isSilent());
    // A second request keeps the first one's deadline.
    watch.expectAnswer();
    // TimeoutMs is now reached since the first request, not the second, so silence begins.
    clock.advance(1);
    QVERIFY(watch.isSilent());
    QCOMPARE(changes.size(), 1);
    watch.expectAnswer(); // still silent: said once
    clock.advance(NoAnswerWatch::TimeoutMs);
    // The signal fires only on a change, so a long silence still counts once.
    QCOMPARE(changes.size(), 1);
    watch.lineArrived();
    QVERIFY(!watch.isSilent());
    // A line ends the silence and emits a second change.
    QCOMPARE(changes.size(), 2);

    // An answer in time says nothing; a close drops the deadline.
    watch.expectAnswer();
    clock.advance(NoAnswerWatch::TimeoutMs / 2);
    // An answer within half the timeout clears the deadline with no signal.
    watch.lineArrived();
    watch.expectAnswer();
    // After reset, two full timeouts pass without silence, so the deadline set just before was
    // dropped.
    watch.reset();
    clock.advance(2 * NoAnswerWatch::TimeoutMs);
    QCOMPARE(changes.size(), 2);
    QVERIFY(!watch.isSilent());
}

RUZIRO_TEST_MAIN(TestLinkRules)
#include "tst_linkrules.moc"
