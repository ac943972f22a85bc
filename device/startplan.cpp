#include "device/startplan.h"

#include <QtGlobal>

namespace StartPlan {

namespace {

// A box clamps a device value outside its range to its nearest end; the start
// sends what the box shows, and says so once.
void warnWhenClamped(int deviceValue, int shown, int minimum, int maximum, QStringList *warnings)
{
    if (deviceValue >= minimum && deviceValue <= maximum)
        return;
    if (shown != qBound(minimum, deviceValue, maximum))
        return; // the operator typed another value
    *warnings << QStringLiteral("⚠️ Значение прибора %1 "
                                "вне диапазона поля: отправлено %2")
                     .arg(deviceValue)
                     .arg(shown);
}

} // namespace

Start fromBoxes(const Boxes &boxes, const Device &device)
{
    Start start;
    start.work = boxes.work;
    start.repeat = boxes.repeatShown ? boxes.repeat : device.repeat;
    if (device.known) {
        warnWhenClamped(device.work, boxes.work, boxes.workMinimum, boxes.workMaximum, &start.warnings);
        if (boxes.repeatShown)
            warnWhenClamped(device.repeat, boxes.repeat, boxes.repeatMinimum, boxes.repeatMaximum,
                            &start.warnings);
    }
    // An endless run needs no chain only when the device is known to hold exactly
    // this work and endless repeat; otherwise the chain brings it there first.
    start.startOnly = start.repeat == 0 && device.known && device.work == start.work && device.repeat == 0;
    return start;
}

} // namespace StartPlan
