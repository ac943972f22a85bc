/*
 * Builds the panel's outside dependencies from their real default locations. It also makes one
 * port lister that puts the platform's ports first and then adds the ports announced in a folder.
 */
#include "app/panelenvironment.h"

#include "common/portannouncement.h"
#include "journal/dayjournal.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"
#include "runs/runcsv.h"

PanelEnvironment PanelEnvironment::defaults()
{
    PanelEnvironment env;
    env.prompts = std::make_shared<QtPrompts>();
    env.platformPorts = &PortIdentities::platformPorts;
    env.profileFilePath = ProfileStore::defaultFilePath();
    env.picturesFolder = QString::fromLatin1(ProfileImages::DefaultPicturesFolder);
    env.announceFolder = PortAnnouncement::defaultFolder();
    env.journalFolder = DayJournal::defaultFolder();
    env.runsFilePath = RunCsv::defaultFilePath();
    return env;
}

std::function<QList<PortIdentity>()> PanelEnvironment::portLister() const
{
    // The port function and folder are captured by value, so the lister keeps working after this
    // environment is changed or destroyed.
    return [platform = platformPorts, folder = announceFolder] {
        QList<PortIdentity> ports = platform ? platform() : QList<PortIdentity>();
        for (const PortIdentity &announced : PortIdentities::announcedPorts(folder)) {
            // An announced port is appended only when byName reports Unknown for its name in the
            // list built so far. The platform's entries come first and are never replaced.
            if (PortIdentities::byName(ports, announced.portName).kind == PortIdentity::Kind::Unknown)
                ports << announced;
        }
        return ports;
    };
}
