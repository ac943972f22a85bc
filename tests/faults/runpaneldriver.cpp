// Test helper: the panel's window in a process of its own, connected to the
// device announced in <folder>/announce on <port>, with its files in <folder>. It
// starts a run from «▶ СТАРТ», prints "running" once the run is kept beside the
// run journal, and goes on until it is killed. Its per-user folders are the ones
// it was started with.
#include "common/panelfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <port>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    PanelEnvironment env;
    env.prompts = std::make_shared<ScriptedPrompts>();
    env.picturesFolder = folder.filePath(QStringLiteral("images"));
    env.platformPorts = [] {
        return QList<PortIdentity>();
    };
    env.profileFilePath = folder.filePath(QStringLiteral("profiles/profiles.json"));
    env.announceFolder = folder.filePath(QStringLiteral("announce"));
    env.runsFilePath = folder.filePath(QStringLiteral("runs.csv"));
    MainWindow window(env);
    MainWindowProbe probe(window);
    probe.ui().portsCombo->setCurrentText(QString::fromLocal8Bit(argv[2]));
    probe.ui().connectPortButton->click();

    bool started = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!started) {
            if (probe.log().contains(QStringLiteral("✅ Настройки загружены")) && !probe.sendLocked()) {
                probe.ui().startStopButton->click();
                started = true;
            }
            return;
        }
        const QStringList kept = folder.entryList({QStringLiteral("runs.csv.open-*.run")}, QDir::Files);
        if (!kept.isEmpty()) {
            std::printf("running\n");
            std::fflush(stdout);
            watch.stop();
        }
    });
    watch.start(20);
    return app.exec();
}
