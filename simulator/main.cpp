// ruziro-rudi-sim: a Ruziro Rudi substitute on a pseudo-terminal, for trying the
// panel without the device.

#include "common/portannouncement.h"
#include "devicemodel.h"
#include "pseudoterminal.h"
#include "simulatorfront.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    parser.addOptions({fast, timeScale, code, quiet});
    parser.process(app);

    bool scaleOk = false;
    const double scale = parser.value(timeScale).toDouble(&scaleOk);
    if (!scaleOk || !(scale > 0) || scale > 1000) {
        std::fprintf(
            stderr, "%s\n",
            QStringLiteral("--time-scale: нужно число больше 0 и не больше 1000").toUtf8().constData());
        return 2;
    }
    const QString accessCode = parser.value(code);
    if (accessCode.isEmpty() || accessCode != accessCode.trimmed() ||
        accessCode.contains(QLatin1Char('\n'))) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("--code: нужен непустой код без пробелов по краям").toUtf8().constData());
        return 2;
    }

    DeviceModel model;
    model.setTimeScale(scale);
    model.setAccessCode(accessCode);
    PseudoTerminal port;
    port.setPaced(!parser.isSet(fast));

    SimulatorFront::Options options;
    options.quiet = parser.isSet(quiet);
    options.announceFolder = PortAnnouncement::defaultFolder();
    SimulatorFront front(&model, &port, options);
    if (!front.start())
        return 1;
    return app.exec();
}
