#pragma once

#include <QStringList>

// What a start without a loaded profile sends: the work and repeat the operator
// sees in the boxes at the click, never a value the boxes no longer show.
namespace StartPlan {

struct Boxes
{
    int work = 0;
    int workMinimum = 0;
    int workMaximum = 0;
    int repeat = 0;
    int repeatMinimum = 0;
    int repeatMaximum = 0;
    bool repeatShown = true; // the vacuum view hides the repeat box
};

// The device's own values as the panel last heard them.
struct Device
{
    bool known = false; // a settings report of this connection filled the mirror
    int work = 0;       // for the current mode
    int repeat = 0;
};

struct Start
{
    int work = 0;
    int repeat = 0;         // 0 = endless
    bool startOnly = false; // the device already holds both: "START" alone
    QStringList warnings;   // log lines for values the boxes could not show
};

Start fromBoxes(const Boxes &boxes, const Device &device);

} // namespace StartPlan
