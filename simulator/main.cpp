// ruziro-rudi-sim: a Ruziro Rudi substitute on a pseudo-terminal, for trying the
// panel without the device.

#include "common/portannouncement.h"
#include "devicememoryfile.h"
#include "devicemodel.h"
#include "pseudoterminal.h"
#include "simulatorfront.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>
#include <memory>

// Checks the options first and returns 2 on any bad one, then settles where the device memory
// comes from, hands that memory to the model, wires saving, and lets the front join the model to
// the pseudo-terminal; 1 means the front could not start.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ruziro-rudi-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Симулятор прибора Ruziro Rudi на псевдотерминале."));
    parser.addHelpOption();
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("Отвечать без задержки линии 9600 бод (для тестов)."));
    const QCommandLineOption timeScale(QStringLiteral("time-scale"),
                                       QStringLiteral("Множитель длительностей циклов: 1 — реальное время, "
                                                      "0.1 — в десять раз быстрее."),
                                       QStringLiteral("x"), QStringLiteral("1"));
    const QCommandLineOption code(QStringLiteral("code"),
                                  QStringLiteral("Код доступа прибора (по умолчанию 1234)."),
                                  QStringLiteral("код"), QStringLiteral("1234"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Не печатать диалог с панелью."));
    const QCommandLineOption fresh(QStringLiteral("fresh"),
                                   QStringLiteral("Начать с заводских значений и ничего не сохранять."));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("Файл состояния прибора (по умолчанию %1).").arg(DeviceMemoryFile::defaultPath()),
        QStringLiteral("файл"));
    parser.addOptions({fast, timeScale, code, quiet, fresh, state});
    parser.process(app);

    bool scaleOk = false;
    const double scale = parser.value(timeScale).toDouble(&scaleOk);
    // Written as !(scale > 0) so that a NaN, which fails every comparison, is refused together
    // with 0 and negative values.
    if (!scaleOk || !(scale > 0) || scale > 1000) {
        std::fprintf(
            stderr, "%s\n",
            QStringLiteral("--time-scale: нужно число больше 0 и не больше 1000").toUtf8().constData());
        return 2;
    }
    const QString accessCode = parser.value(code);
    // The code must be non-empty, have no leading or trailing whitespace and hold no newline,
    // since it travels inside single command lines.
    if (accessCode.isEmpty() || accessCode != accessCode.trimmed() ||
        accessCode.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("--code: нужен непустой код без пробелов по краям").toUtf8().constData());
        return 2;
    }

    // An explicit but empty --state would otherwise fall back silently to a path the user did not
    // ask for.
    if (parser.isSet(state) && parser.value(state).isEmpty()) {
        std::fprintf(stderr, "%s\n", QStringLiteral("--state: нужен путь к файлу").toUtf8().constData());
        return 2;
    }
    // --fresh means nothing is read or written, so a state file given with it would be ignored.
    if (parser.isSet(state) && parser.isSet(fresh)) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("--state и --fresh вместе не имеют смысла").toUtf8().constData());
        return 2;
    }

    // The device's memory: read at start, written whenever the device stores it.
    // Fresh, or with the file held by another simulator, nothing is written.
    QStringList notes;
    DeviceMemoryFile::Contents contents = DeviceMemoryFile::factoryContents();
    QString statePath;
    std::unique_ptr<QLockFile> lock;
    if (parser.isSet(fresh)) {
        notes << QStringLiteral("Заводские значения (--fresh): состояние не читается и не сохраняется");
    } else {
        // The absolute path is used for the lock, the load, every save and the notes; mkpath makes
        // the folder so the lock and the first save can be created.
        statePath = QFileInfo(parser.isSet(state) ? parser.value(state) : DeviceMemoryFile::defaultPath())
                        .absoluteFilePath();
        QDir().mkpath(QFileInfo(statePath).absolutePath());
        lock = std::make_unique<QLockFile>(statePath + QStringLiteral(".lock"));
        // A lock left by a simulator that was killed is taken over; a living one is not.
        lock->setStaleLockTime(0);
        // tryLock(0) gives up at once instead of waiting. Clearing statePath sends the code below
        // to the else branch, so the simulator runs on factory values and no save is ever
        // connected.
        if (!lock->tryLock(0)) {
            notes << QStringLiteral("Внимание: файл состояния %1 занят другим симулятором — "
                                    "заводские значения, состояние не сохраняется")
                         .arg(statePath);
            statePath.clear();
        }
    }
    if (!statePath.isEmpty()) {
        QString detail;
        const DeviceMemoryFile::Outcome outcome = DeviceMemoryFile::load(statePath, &contents, &detail);
        // Missing, empty and damaged files are replaced by factory contents at once; a loaded file
        // is left as it is unless --code changes it.
        bool writeNow = true;
        switch (outcome) {
        case DeviceMemoryFile::Outcome::Loaded:
            notes << QStringLiteral("Состояние прибора: %1").arg(statePath);
            writeNow = false;
            break;
        case DeviceMemoryFile::Outcome::Missing:
            notes << QStringLiteral("Файла состояния %1 нет — заводские значения").arg(statePath);
            break;
        case DeviceMemoryFile::Outcome::Empty:
            notes << QStringLiteral("Файл состояния %1 пуст — заводские значения").arg(statePath);
            break;
        case DeviceMemoryFile::Outcome::Damaged: {
            // The damaged file is kept aside for a look before it is replaced.
            const QString aside = statePath + QStringLiteral(".bad");
            // QFile::copy does not overwrite an existing file, so an older .bad copy is removed
            // first; if the copy still fails the note simply leaves out the aside path.
            QFile::remove(aside);
            const bool kept = QFile::copy(statePath, aside);
            notes << QStringLiteral("Внимание: файл состояния %1 повреждён (%2) — заводские значения%3")
                         .arg(statePath, detail,
                              kept ? QStringLiteral("; прежний файл: ") + aside : QString());
            break;
        }
        case DeviceMemoryFile::Outcome::Unreadable:
            notes << QStringLiteral("Внимание: файл состояния %1 не читается (%2) — "
                                    "заводские значения, состояние не сохраняется")
                         .arg(statePath, detail);
            statePath.clear();
            writeNow = false;
            break;
        }
        // A --code that differs from the stored one forces a save, unless the file was unreadable.
        // For example, a loaded file with code 1234 and --code 5678 gets saved, while --code 1234
        // leaves writeNow false.
        if (parser.isSet(code) && contents.memory.accessCode != accessCode)
            writeNow = !statePath.isEmpty();
        // Without --code the stored access code wins over the option's default.
        if (parser.isSet(code))
            contents.memory.accessCode = accessCode;
        QString error;
        // Written at once, so that the identity made for a new device stays its own.
        if (writeNow && !DeviceMemoryFile::save(statePath, contents, &error))
            notes << QStringLiteral("Внимание: состояние не сохранено: %1").arg(error);
    } else {
        // With no state file, the option value is used, and that value is 1234 when --code is
        // absent.
        contents.memory.accessCode = accessCode;
    }

    DeviceModel model;
    model.setTimeScale(scale);
    model.restoreMemory(contents.memory);
    if (!statePath.isEmpty()) {
        // The lambda captures contents and statePath by reference; both live until main returns.
        // Each store copies the model's memory over contents.memory, keeping contents.identity,
        // and rewrites the whole file.
        QObject::connect(&model, &DeviceModel::memoryChanged, &model, [&] {
            contents.memory = model.memory();
            QString error;
            // Errors go to stdout beside the dialog, and the flush makes them show at once even
            // when stdout is a pipe.
            if (!DeviceMemoryFile::save(statePath, contents, &error))
                std::fprintf(
                    stdout, "%s\n",
                    QStringLiteral("Внимание: состояние не сохранено: %1").arg(error).toUtf8().constData());
            std::fflush(stdout);
        });
    }
    PseudoTerminal port;
    // Pacing holds replies to the 9600-baud rate unless --fast is given.
    port.setPaced(!parser.isSet(fast));

    SimulatorFront::Options options;
    options.quiet = parser.isSet(quiet);
    options.announceFolder = PortAnnouncement::defaultFolder();
    // The identity comes from the loaded or newly saved contents, so a device that was saved keeps
    // the same identity on every later start.
    options.identity = contents.identity;
    options.startNotes = notes;
    SimulatorFront front(&model, &port, options);
    // If the front fails to start, main returns 1 before the event loop runs.
    if (!front.start())
        return 1;
    return app.exec();
}
