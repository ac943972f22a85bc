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

    static PanelEnvironment defaults();

    // The ports the panel can open: the platform's first, in its order, then the
    // simulators' in theirs.
    std::function<QList<PortIdentity>()> portLister() const;

    DialogServices dialogServices() const { return {prompts, picturesFolder}; }
};
