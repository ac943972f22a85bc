#include "app/panelenvironment.h"

#include "common/portannouncement.h"
#include "profiles/profileimages.h"
#include "profiles/profilestore.h"
#include "runs/runcsv.h"

#include <QSerialPortInfo>

PanelEnvironment PanelEnvironment::defaults()
{
    PanelEnvironment env;
    env.prompts = std::make_shared<QtPrompts>();
    env.platformPorts = [] {
        QStringList names;
        const auto ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : ports)
            names << info.portName();
        return names;
    };
    env.profileFilePath = ProfileStore::defaultFilePath();
    env.picturesFolder = QString::fromLatin1(ProfileImages::DefaultPicturesFolder);
    env.announceFolder = PortAnnouncement::defaultFolder();
    env.runsFilePath = RunCsv::defaultFilePath();
    return env;
}
