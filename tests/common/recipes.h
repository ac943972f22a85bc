#pragma once

#include "panelfixture.h"
#include "profiles/profile.h"
#include "profiles/profilestore.h"

// A paste recipe of one step, boosted over its last `boostCount` doses when asked.
inline Profile recipe(int work, int repeat, int boostCount = 0)
{
    Profile p;
    p.name = "0805";
    p.type = "Резистор";
    p.group = "Паста";
    p.steps = {{work, repeat}};
    p.boostEnabled = boostCount > 0;
    p.boostCount = boostCount;
    p.boostMultiplier = 1.5;
    return p;
}

// Loads a profile the way the selector does: stored first, then applied.
inline void loadStored(MainWindow &window, const Profile &profile)
{
    MainWindowProbe(window).store()->addProfile(profile);
    window.applyProfile(profile);
}
