#pragma once

#include "device/timesource.h"
#include "dialogs/dialogservices.h"
#include "dialogs/prompts.h"
#include "link/portidentity.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// What the panel takes from the world outside its window. The defaults are the
// real ones; tests replace them so that parallel runs never share a file, a
// folder or a port announcement, and answer the dialogs themselves.
struct PanelEnvironment
{
    std::shared_ptr<Prompts> prompts;                   // message, input and file boxes
    QString picturesFolder;                             // the operator's pictures
    std::function<QList<PortIdentity>()> platformPorts; // the ports the platform lists
    QString profileFilePath;                            // the profile file
    QString announceFolder;                             // where device simulators announce their ports
    QString journalFolder;                              // the day journal's files; empty: no journal
    std::function<QDateTime()> journalClock;            // the journal's clock; empty: the system clock
    QString runsFilePath;                               // the run journal
    // The supervisor lock's clocks and timers; tests give it a virtual clock.
    TimeSource *timeSource = &SystemTimeSource::instance();
    // The receive path as it was before it was tuned, for the benchmarks to measure
    // against: every paragraph of the log shaped again at every paint (no
    // app/logdrawing.h), the log's emoji from the system's font alone (no
    // app/logemojiface.h), each statistics save written at once, each look's style
    // sheet set at once, and the autonomous look and the identifier's sheet set on
    // every report.
    bool baselineReceivePath = false;
    // The log draws its listed emoji from the face the build derives, where it has
    // one; false draws them from the system's fonts alone, as a build without it.
    bool logEmojiFace = true;

    static PanelEnvironment defaults();

    // The ports the panel can open: the platform's first, in its order, then the
    // simulators' in theirs.
    std::function<QList<PortIdentity>()> portLister() const;

    DialogServices dialogServices() const { return {prompts, picturesFolder}; }
};
