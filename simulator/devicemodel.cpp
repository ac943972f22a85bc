/*
 * Simulates the device's side of the serial dialogue. handleCommand takes one raw line and refuses
 * it when it is too long or not UTF-8; dispatch then matches the trimmed text to a handler,
 * ignoring letter case. Each handler checks its argument against the firmware ranges with
 * parseNumber, answers through say, and emits memoryChanged when a value the device keeps while
 * switched off has changed. Saving is left to whoever listens. memory, restoreMemory and
 * isValidMemory move that kept state in and out as one Memory value, and a single-shot precise
 * timer calls advance.
 */
#include "devicemodel.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

// Reply texts. Wherever a line is not meant to drive the panel it avoids the
// fragments the panel looks for ("РАБОТА", "ПАУЗА", "ОЖИДАНИЕ", "ГОТОВ", "ЗАВЕРШЕН",
// "РЕЖИМ:", "Звук", "🔊", "LIGHT", "PAUSE", "RESET", "REPEAT", "WORK", "Циклов:",
// "Время работы:", "Напоминание:" ...). That is why the help text spells the
// commands in lower case: the device takes them in any case, the panel's tests are
// case-sensitive.

namespace {

// Indexed by the light value, so it needs one entry for each value of lightRange, 0 through 3.
const char *const indicationNames[] = {"выключена", "только синий", "красный + зелёный", "динамичная"};

struct Range
{
    int min;
    int max;
};

// Ranges the firmware accepts; a little wider than the panel's spin boxes, since
// profiles may carry values outside them.
constexpr Range dispenserWorkRange{1, 100000};
// Vacuum work is in seconds and dispenser work in milliseconds, as the replies in setValue show.
constexpr Range vacuumWorkRange{1, 3599};
constexpr Range pauseRange{0, 60};
constexpr Range releaseRange{0, 5000};
constexpr Range repeatRange{0, 10000};
constexpr Range reminderRange{0, 120};
constexpr Range lightRange{0, 3};
constexpr Range deviceNumberRange{1, 999999};

// Plain decimal digits within the range; no sign, no spaces inside.
bool parseNumber(const QString &text, Range range, int *value)
{
    // At most nine digits, so toInt cannot overflow an int. Leading zeros pass, so "007" is 7, and
    // only surrounding spaces are trimmed.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return false;
    const int number = trimmed.toInt();
    if (number < range.min || number > range.max)
        return false;
    *value = number;
    return true;
}

QString rangeRefusal(const QString &command, Range range)
{
    return QStringLiteral("❌ %1: нужно целое число от %2 до %3").arg(command).arg(range.min).arg(range.max);
}

bool takePrefix(const QString &text, QLatin1String prefix, QString *rest)
{
    // Letter case of the prefix is ignored. rest is everything after it, untrimmed, so the
    // argument parsers do their own trimming.
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    *rest = text.mid(prefix.size());
    return true;
}

} // namespace

DeviceModel::DeviceModel(QObject *parent) : QObject(parent)
{
    // Parented to the model, so it is deleted with it.
    m_phaseTimer = new QTimer(this);
    m_phaseTimer->setSingleShot(true);
    m_phaseTimer->setTimerType(Qt::PreciseTimer);
    // Each timeout calls advance once; being single-shot, the timer fires again only when
    // restarted.
    connect(m_phaseTimer, &QTimer::timeout, this, &DeviceModel::advance);
}

DeviceModel::Memory DeviceModel::factoryMemory()
{
    // A model fresh from its constructor holds the factory values, so its memory is the factory
    // memory.
    return DeviceModel().memory();
}

bool DeviceModel::isValidMemory(const Memory &m)
{
    const auto within = [](qint64 value, Range range) {
        return value >= range.min && value <= range.max;
    };
    // The work range differs by mode; the other three ranges are shared by both modes.
    const auto settingsValid = [&](const ModeSettings &s, Range work) {
        return within(s.work, work) && within(s.pause, pauseRange) && within(s.release, releaseRange) &&
               within(s.repeat, repeatRange);
    };
    const Statistics &st = m.statistics;
    // Dates of the counters exist only together: the first run sets both.
    const bool datesValid = st.firstStart.isValid() == st.periodStart.isValid();
    // The access code must be non-empty, without surrounding whitespace and without line breaks.
    // Commands arrive trimmed and one line at a time, and codes are compared exactly, so such a
    // code could never be matched.
    return settingsValid(m.settings[Dispenser], dispenserWorkRange) &&
           settingsValid(m.settings[Vacuum], vacuumWorkRange) && (m.mode == Dispenser || m.mode == Vacuum) &&
           within(m.indication, lightRange) && within(m.reminderMinutes, reminderRange) &&
           within(m.deviceNumber, deviceNumberRange) && !m.accessCode.isEmpty() &&
           m.accessCode == m.accessCode.trimmed() && !m.accessCode.contains(QLatin1Char('\n')) && datesValid;
}

DeviceModel::Memory DeviceModel::memory() const
{
    return {{m_settings[Dispenser], m_settings[Vacuum]},
            m_mode,
            m_indication,
            m_soundOn,
            m_reminderMinutes,
            m_deviceNumber,
            m_autonomous,
            m_accessCode,
            m_stats};
}

bool DeviceModel::restoreMemory(const Memory &memory)
{
    // Checked before any member changes, so a refused memory leaves the model wholly as it was.
    if (!isValidMemory(memory))
        return false;
    m_settings[Dispenser] = memory.settings[Dispenser];
    m_settings[Vacuum] = memory.settings[Vacuum];
    m_mode = memory.mode;
    m_indication = memory.indication;
    m_soundOn = memory.soundOn;
    m_reminderMinutes = memory.reminderMinutes;
    m_deviceNumber = memory.deviceNumber;
    m_autonomous = memory.autonomous;
    m_accessCode = memory.accessCode;
    m_stats = memory.statistics;
    return true;
}

void DeviceModel::setTimeScale(double scale)
{
    // Zero, negative and NaN scales are ignored, and the previous scale stays.
    if (scale > 0)
        m_timeScale = scale;
}

void DeviceModel::boot()
{
    // Starts from the same halt as powerOff, then prints the lines the device shows after
    // power-up.
    haltSilently();
    // The microcontroller's ROM banner; the panel keeps these two heads out of its log.
    say(QStringLiteral("ESP-ROM:esp32c3-api1-20210207"));
    say(QStringLiteral("Saved PC:0x40048b82"));
    say(QStringLiteral(
        "ℹ️ Ruziro Rudi (симулятор) включён. Список команд: help"));
}

void DeviceModel::powerOff()
{
    haltSilently();
}

void DeviceModel::pressButton()
{
    say(QStringLiteral("🔘 Кнопка нажата!"));
}

void DeviceModel::pressPedal()
{
    // The pedal toggles: it stops a run in progress and otherwise starts one, passing true where
    // the START command passes false.
    if (isRunning())
        stopRun();
    else
        startRun(true);
}

void DeviceModel::handleCommand(const QByteArray &line)
{
    // Checked on the raw bytes before decoding, so an oversized line costs no decoding.
    if (line.size() > maxCommandLength) {
        say(QStringLiteral("❌ Строка длиннее %1 байт отброшена").arg(maxCommandLength));
        return;
    }
    // Stateless, so an incomplete UTF-8 sequence at the end of one line is an error here rather
    // than being carried into the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError()) {
        say(QStringLiteral("❌ Строка не в кодировке UTF-8 отброшена"));
        return;
    }
    const QString command = text.trimmed();
    if (command.isEmpty())
        return; // a bare Enter from a terminal
    dispatch(command);
}

void DeviceModel::dispatch(const QString &command)
{
    static const QRegularExpression setPattern(QStringLiteral("^SET\\s+(WORK|PAUSE|RESET|REPEAT)\\s*=(.*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Whitespace is collapsed and letters upper-cased, so " get ", "Get" and "autonomous   toggle"
    // all match their exact words below.
    const QString simple = command.simplified().toUpper();
    QString rest;

    if (simple == QLatin1String("GET")) {
        reportSettings();
    } else if (simple == QLatin1String("GETSTATS")) {
        reportStatistics();
    } else if (simple == QLatin1String("START")) {
        startRun(false);
    } else if (simple == QLatin1String("STOP")) {
        if (isRunning())
            stopRun();
        else
            say(QStringLiteral("ℹ️ Цикл не запущен"));
    } else if (simple == QLatin1String("HELP")) {
        help();
    } else if (simple == QLatin1String("SAVESTATS")) {
        emit memoryChanged();
        say(QStringLiteral("✅ Статистика сохранена"));
    } else if (simple == QLatin1String("AUTONOMOUS TOGGLE")) {
        // Takes no argument: each call flips the flag, and the reply names the new state.
        m_autonomous = !m_autonomous;
        emit memoryChanged();
        say(m_autonomous ? QStringLiteral("✅ Автономный режим ВКЛЮЧЕН")
                         : QStringLiteral("✅ Режим LINK (управление с компьютера)"));
    } else if (const auto match = setPattern.match(command); match.hasMatch()) {
        setValue(match.captured(1).toUpper(), match.captured(2));
    } else if (takePrefix(command, QLatin1String("MODE "), &rest)) {
        setMode(rest);
    } else if (takePrefix(command, QLatin1String("LIGHT "), &rest)) {
        setLight(rest);
    } else if (takePrefix(command, QLatin1String("SOUND "), &rest)) {
        sound(rest);
    } else if (takePrefix(command, QLatin1String("SETDATE="), &rest)) {
        setDate(rest);
    } else if (takePrefix(command, QLatin1String("RESETSTATS="), &rest)) {
        resetStatistics(rest);
    } else if (takePrefix(command, QLatin1String("IDACCESS="), &rest)) {
        idAccess(rest);
    } else if (takePrefix(command, QLatin1String("IDWRITE="), &rest)) {
        idWrite(rest);
    } else {
        say(QStringLiteral("❌ Неизвестная команда. Список команд: help"));
    }
}

void DeviceModel::setValue(const QString &name, const QString &value)
{
    // The values go to the current mode; a run in progress keeps the values it
    // started with.
    ModeSettings &s = m_settings[m_mode];
    int number = 0;
    // dispatch has already upper-cased the name, and setPattern admits only four names, so the
    // last branch handles REPEAT.
    if (name == QLatin1String("WORK")) {
        // Chosen by the current mode: in vacuum mode "set work=5000" is refused, since vacuum work
        // ends at 3599.
        const Range range = m_mode == Dispenser ? dispenserWorkRange : vacuumWorkRange;
        if (!parseNumber(value, range, &number)) {
            say(rangeRefusal(QStringLiteral("set work"), range));
            return;
        }
        s.work = number;
        emit memoryChanged();
        say(QStringLiteral("✅ Работа компрессора: %1 %2")
                .arg(number)
                .arg(m_mode == Dispenser ? QStringLiteral("мс") : QStringLiteral("сек")));
    } else if (name == QLatin1String("PAUSE")) {
        if (!parseNumber(value, pauseRange, &number)) {
            say(rangeRefusal(QStringLiteral("set pause"), pauseRange));
            return;
        }
        s.pause = number;
        emit memoryChanged();
        say(QStringLiteral("✅ Пауза между циклами: %1 сек").arg(number));
    } else if (name == QLatin1String("RESET")) {
        if (!parseNumber(value, releaseRange, &number)) {
            say(rangeRefusal(QStringLiteral("set reset"), releaseRange));
            return;
        }
        s.release = number;
        emit memoryChanged();
        say(QStringLiteral("✅ Сброс давления: %1 мс").arg(number));
    } else {
        if (!parseNumber(value, repeatRange, &number)) {
            say(rangeRefusal(QStringLiteral("set repeat"), repeatRange));
            return;
        }
        s.repeat = number;
        emit memoryChanged();
        // 0 means no limit on the number of cycles.
        say(number == 0 ? QStringLiteral("✅ Повторов: без ограничения")
                        : QStringLiteral("✅ Повторов: %1").arg(number));
    }
}

void DeviceModel::setMode(const QString &value)
{
    int number = 0;
    // The value is checked before the running state, so a bad value is reported as out of range
    // even during a run.
    if (!parseNumber(value, {0, 1}, &number)) {
        say(rangeRefusal(QStringLiteral("mode"), {0, 1}));
        return;
    }
    if (isRunning()) {
        say(QStringLiteral("❌ Во время цикла режим не переключается"));
        return;
    }
    m_mode = number == 0 ? Dispenser : Vacuum;
    emit memoryChanged();
    say(QStringLiteral("✅ Режим переключён: %1")
            .arg(m_mode == Dispenser ? QStringLiteral("ДОЗАТОР") : QStringLiteral("ВАКУУМАТОР")));
}

void DeviceModel::setLight(const QString &value)
{
    int number = 0;
    if (!parseNumber(value, lightRange, &number)) {
        say(rangeRefusal(QStringLiteral("light"), lightRange));
        return;
    }
    m_indication = number;
    emit memoryChanged();
    // number lies within lightRange here, which matches the four entries of indicationNames.
    say(QStringLiteral("✅ Подсветка: %1").arg(QString::fromUtf8(indicationNames[number])));
}

void DeviceModel::sound(const QString &what)
{
    // The fixed words are compared simplified and upper-cased. "idle=" is taken from the trimmed
    // original, letter case ignored, and 0 turns the reminder off.
    const QString word = what.simplified().toUpper();
    QString rest;
    if (word == QLatin1String("ON")) {
        m_soundOn = true;
        emit memoryChanged();
        say(QStringLiteral("✅ Звуковой сигнал включён"));
    } else if (word == QLatin1String("OFF")) {
        m_soundOn = false;
        emit memoryChanged();
        say(QStringLiteral("✅ Звуковой сигнал выключен"));
    } else if (word == QLatin1String("TEST")) {
        say(QStringLiteral("🎵 Тестовый сигнал"));
    } else if (takePrefix(what.trimmed(), QLatin1String("IDLE="), &rest)) {
        int minutes = 0;
        if (!parseNumber(rest, reminderRange, &minutes)) {
            say(rangeRefusal(QStringLiteral("sound idle"), reminderRange));
            return;
        }
        m_reminderMinutes = minutes;
        emit memoryChanged();
        say(minutes == 0 ? QStringLiteral("✅ Напоминание выключено")
                         : QStringLiteral("✅ Напоминание через %1 мин").arg(minutes));
    } else {
        say(QStringLiteral("❌ Неизвестная команда. Список команд: help"));
    }
}

void DeviceModel::setDate(const QString &value)
{
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    const QString text = value.trimmed();
    // Exactly eight digits, and they must form a real day: a month of 13 makes fromString return
    // an invalid date.
    const QDate date =
        eightDigits.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyyMMdd")) : QDate();
    if (!date.isValid()) {
        say(QStringLiteral("❌ setdate: нужна дата в виде ГГГГММДД"));
        return;
    }
    // Kept only in m_date, outside Memory and without memoryChanged. From here on, today() uses it
    // instead of the system date.
    m_date = date;
    say(QStringLiteral("✅ Дата прибора: %1").arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
}

void DeviceModel::resetStatistics(const QString &code)
{
    // Compared exactly and case-sensitively with the text after "=". Spaces after the "=" stay
    // part of the argument and make the match fail.
    if (code.isEmpty() || code != m_accessCode) {
        say(QStringLiteral("❌ Неверный код доступа"));
        return;
    }
    // The first start stays: it is the day the device went into service.
    const QDate firstStart = m_stats.firstStart;
    m_stats = Statistics();
    m_stats.firstStart = firstStart;
    // today() follows a date given with setdate, so the new period can start on the simulated day.
    m_stats.periodStart = today();
    emit memoryChanged();
    say(QStringLiteral("✅ Статистика сброшена"));
}

void DeviceModel::idAccess(const QString &code)
{
    if (code.isEmpty() || code != m_accessCode) {
        say(QStringLiteral("❌ Неверный код доступа"));
        return;
    }
    // Only a reply with no state change, so idwrite does not depend on an earlier idaccess.
    say(QStringLiteral("✅ Код принят, доступ открыт"));
}

void DeviceModel::idWrite(const QString &argument)
{
    // Split at the first comma: "idwrite=42,abc" gives number 42 and code "abc", and any later
    // commas belong to the code.
    const int comma = argument.indexOf(QLatin1Char(','));
    int number = 0;
    // The number is checked before the code, so a bad number gets the format reply even when the
    // code is also wrong.
    if (comma < 0 || !parseNumber(argument.left(comma), deviceNumberRange, &number)) {
        say(QStringLiteral("❌ idwrite: нужен номер от %1 до %2 и код через запятую")
                .arg(deviceNumberRange.min)
                .arg(deviceNumberRange.max));
        return;
    }
    const QString code = argument.mid(comma + 1);
    if (code.isEmpty() || code != m_accessCode) {
        say(QStringLiteral("❌ Неверный код доступа"));
        return;
    }
    m_deviceNumber = number;
    emit memoryChanged();
    say(QStringLiteral("✅ Номер прибора записан"));
    say(QStringLiteral("🆔 Маскированный номер: %1").arg(number));
}

QString DeviceModel::modeLine(Mode mode) const
{
    const ModeSettings &s = m_settings[mode];
    return QStringLiteral("📌 %1: WORK=%2 PAUSE=%3 RESET=%4 REPEAT=%5")
        .arg(mode == Dispenser ? QStringLiteral("ДОЗАТОР") : QStringLiteral("ВАКУУМАТОР"))
        .arg(s.work)
        .arg(s.pause)
        .arg(s.release)
        .arg(s.repeat);
}

void DeviceModel::reportSettings()
{
    // The panel keeps one pause, release and repeat value and takes them from every
    // line that carries them, so the current mode's line comes last; the mode line
    // then brings the values into its widgets and so follows both.
    const Mode other = m_mode == Dispenser ? Vacuum : Dispenser;
    say(QStringLiteral("--- НАСТРОЙКИ ---"));
    say(modeLine(other));
    say(modeLine(m_mode));
    say(m_mode == Dispenser ? QStringLiteral("📌 РЕЖИМ: ДОЗАТОР") : QStringLiteral("📌 РЕЖИМ: ВАКУУМАТОР"));
    // setLight and restoreMemory keep m_indication within lightRange, so it indexes
    // indicationNames.
    say(QStringLiteral("📌 ИНДИКАЦИЯ: LIGHT %1 (%2)")
            .arg(m_indication)
            .arg(QString::fromUtf8(indicationNames[m_indication])));
    say(m_soundOn ? QStringLiteral("🔊 Звук: ВКЛ") : QStringLiteral("🔇 Звук: ВЫКЛ"));
    say(m_reminderMinutes == 0 ? QStringLiteral("⏳ Напоминание: ОТКЛ")
                               : QStringLiteral("⏳ Напоминание: %1 мин").arg(m_reminderMinutes));
    say(QStringLiteral("🆔 Маскированный номер: %1").arg(m_deviceNumber));
    say(m_autonomous ? QStringLiteral("📌 РЕЖИМ РАБОТЫ: АВТОНОМНЫЙ") : QStringLiteral("📌 РЕЖИМ РАБОТЫ: LINK"));
    say(QStringLiteral("✅ Настройки загружены"));
}

void DeviceModel::reportStatistics()
{
    // A counter date not yet set shows as no data rather than as an empty field.
    const auto date = [](const QDate &d) {
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("нет данных");
    };
    say(QStringLiteral("--- СТАТИСТИКА ---"));
    say(QStringLiteral("📅 Дата первого запуска: %1").arg(date(m_stats.firstStart)));
    say(QStringLiteral("📅 Начало статистики: %1").arg(date(m_stats.periodStart)));
    say(QStringLiteral("Запусков: %1").arg(m_stats.starts));
    say(QStringLiteral("Остановок: %1").arg(m_stats.stops));
    say(QStringLiteral("Циклов: %1").arg(m_stats.cycles));
    // Whole seconds, with the milliseconds dropped: 2999 ms shows as 2.
    say(QStringLiteral("Время работы: %1 сек").arg(m_stats.workMs / 1000));
}

void DeviceModel::help()
{
    // Each entry goes out as its own reply line, in this order.
    static const char *const lines[] = {
        "ℹ️ Команды прибора (регистр букв не важен):",
        "get — текущие настройки; getstats — статистика",
        "start, stop — запустить или остановить серию циклов",
        "mode 0 — дозатор, mode 1 — вакууматор",
        "set work=<мс или сек> — время компрессора",
        "set pause=<0..60> — пауза после цикла, сек",
        "set reset=<0..5000> — сброс давления, мс",
        "set repeat=<0..10000> — число циклов, 0 — без ограничения",
        "sound on, sound off, sound test, sound idle=<0..120 мин>",
        "light <0..3> — подсветка",
        "setdate=<ГГГГММДД> — дата прибора",
        "savestats, resetstats=<код> — сохранить или обнулить статистику",
        "idaccess=<код>, idwrite=<номер>,<код> — номер прибора",
        "autonomous toggle — педаль или управление с компьютера",
    };
    for (const char *line : lines)
        say(QString::fromUtf8(line));
}

QDate DeviceModel::today() const
{
    // Without a date from setdate, each call reads the system date afresh, so calls on either side
    // of midnight give different days.
    return m_date.isValid() ? m_date : QDate::currentDate();
}
