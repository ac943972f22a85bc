// The simulator's command parser: arbitrary bytes, cut at line feeds as its
// terminal does, go to a freshly powered device one line at a time. Runs that
// start are never timed out: their timers do not fire inside one execution.
#include "fuzzsupport.h"
#include "simulator/devicemodel.h"

#include <QByteArray>

namespace {

bool within(int value, int min, int max)
{
    return value >= min && value <= max;
}

// Whatever it was told, the device holds only values its firmware accepts; the
// panel reads them back from its reports.
void checkState(const DeviceModel &device)
{
    const DeviceModel::ModeSettings dispenser = device.settings(DeviceModel::Dispenser);
    const DeviceModel::ModeSettings vacuum = device.settings(DeviceModel::Vacuum);
    FUZZ_CHECK(within(dispenser.work, 1, 100000));
    FUZZ_CHECK(within(vacuum.work, 1, 3599));
    for (const DeviceModel::ModeSettings &s : {dispenser, vacuum}) {
        FUZZ_CHECK(within(s.pause, 0, 60));
        FUZZ_CHECK(within(s.release, 0, 5000));
        FUZZ_CHECK(within(s.repeat, 0, 10000));
    }
    FUZZ_CHECK(device.mode() == DeviceModel::Dispenser || device.mode() == DeviceModel::Vacuum);
    FUZZ_CHECK(within(device.indication(), 0, 3));
    FUZZ_CHECK(within(device.reminderMinutes(), 0, 120));
    FUZZ_CHECK(within(device.deviceNumber(), 1, 999999));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    DeviceModel device;
    // Every reply is one line on the wire: a line break inside one would make the
    // panel read two lines.
    QObject::connect(&device, &DeviceModel::lineOut, [](const QString &line) {
        FUZZ_CHECK(!line.isEmpty());
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
    });
    qsizetype from = 0;
    while (from <= input.size()) {
        qsizetype end = input.indexOf('\n', from);
        if (end < 0)
            end = input.size();
        QByteArray line = input.mid(from, end - from);
        if (line.endsWith('\r'))
            line.chop(1);
        device.handleCommand(line);
        checkState(device);
        from = end + 1;
    }
    return 0;
}
