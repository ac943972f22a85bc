/*
 * Table-driven checks of the ReportRules functions that interpret the panel's text lines. They
 * cover number reading with 32- and 64-bit overflow, and which lines are hidden from the log in
 * full and compact views. Other tables cover the values a settings line yields, masked-id
 * formatting and statistics-line classification. The last ones check the wait-estimate text and
 * total work time of a run plan. Two describe helpers flatten a SettingsUpdate or StatisticsLine
 * into one string, so each row compares a single readable value. The cleanup slot restores the C
 * locale after every test, because estimate changes the default locale.
 */
#include "common/testmain.h"
#include "device/reportrules.h"

#include <QLocale>
#include <QObject>
#include <QtTest>
#include <limits>

using namespace ReportRules;

namespace {

// One readable text per extracted value, in the order the window applies them, so a
// failing row shows at a glance what was taken from the line.
QString describe(const SettingsUpdate &u)
{
    QStringList parts;
    // Prints only optionals that are set, so a row's expected text lists just what the line
    // provided, and an absent value differs from a stored zero.
    const auto add = [&parts](const char *name, const std::optional<int> &value) {
        if (value)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(*value);
    };
    add("dispenserWork", u.dispenserWork);
    add("vacuumWork", u.vacuumWork);
    add("pause", u.pauseSeconds);
    add("reset", u.resetMs);
    add("repeat", u.repeat);
    add("mode", u.mode);
    add("indication", u.indication);
    if (u.stopAfterIndication)
        parts << QStringLiteral("stop");
    if (u.soundOn)
        parts << QStringLiteral("soundOn");
    if (u.soundOff)
        parts << QStringLiteral("soundOff");
    add("reminder", u.reminderMinutes);
    if (u.maskedId)
        parts << QStringLiteral("id=") + *u.maskedId;
    return parts.join(u' ');
}

QString describe(const StatisticsLine &s)
{
    // Dates are printed in ISO form, so a panel date of 05.03.2024 appears as 2024-03-05.
    switch (s.kind) {
    case StatisticsLine::NotStatistics:
        return QStringLiteral("not statistics");
    case StatisticsLine::Consumed:
        return QStringLiteral("consumed");
    case StatisticsLine::FirstStart:
        return QStringLiteral("first start ") + s.date.toString(Qt::ISODate);
    case StatisticsLine::PeriodStart:
        return QStringLiteral("period start ") + s.date.toString(Qt::ISODate);
    case StatisticsLine::ResetConfirmed:
        return QStringLiteral("reset");
    case StatisticsLine::Starts:
        return QStringLiteral("starts %1").arg(s.value);
    case StatisticsLine::Cycles:
        return QStringLiteral("cycles %1").arg(s.value);
    case StatisticsLine::WorkTime:
        return QStringLiteral("work ms %1").arg(s.value);
    case StatisticsLine::Stops:
        return QStringLiteral("stops %1").arg(s.value);
    }
    return QString();
}

// Forty digits overflow both int and qint64, so this string drives the overflow path of every
// number reader.
const QString FortyDigits = QStringLiteral("1234567890123456789012345678901234567890");

} // namespace

class ReportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, undoing the setDefault calls made in estimate so later tests
    // see the C locale.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readNumber_data();
    void readNumber();
    void hiddenFromLog_data();
    void hiddenFromLog();
    void settingsLine_data();
    void settingsLine();
    void maskedId_data();
    void maskedId();
    void statisticsLine_data();
    void statisticsLine();
    void estimate_data();
    void estimate();
    void runWorkTime_data();
    void runWorkTime();
};

void ReportRulesTest::readNumber_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("value");
    QTest::addColumn<qint64>("value64");

    QTest::newRow("plain") << "1500" << 1500 << qint64(1500);
    QTest::newRow("leading zeros") << "000000000000000042" << 42 << qint64(42);
    QTest::newRow("largest 32-bit") << "2147483647" << 2147483647 << qint64(2147483647);
    // Overflow yields 0 rather than a clamped or wrapped value; the 64-bit reader still holds
    // 2147483648 and the 64-bit maximum.
    QTest::newRow("one above 32 bits") << "2147483648" << 0 << qint64(2147483648);
    QTest::newRow("largest 64-bit") << "9223372036854775807" << 0 << std::numeric_limits<qint64>::max();
    QTest::newRow("one above 64 bits") << "9223372036854775808" << 0 << qint64(0);
    QTest::newRow("forty digits") << FortyDigits << 0 << qint64(0);
    QTest::newRow("empty") << "" << 0 << qint64(0);
    // Only ASCII digits count: a sign, Arabic-Indic or full-width digits all read as 0, the same
    // result as no digits at all.
    QTest::newRow("sign") << "-5" << 0 << qint64(0);
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0663\u0664") << 0 << qint64(0);
    QTest::newRow("full-width digit") << QStringLiteral("\uFF15") << 0 << qint64(0);
}

void ReportRulesTest::readNumber()
{
    QFETCH(QString, digits);
    QFETCH(int, value);
    QFETCH(qint64, value64);
    QCOMPARE(ReportRules::readNumber(digits), value);
    QCOMPARE(readNumber64(digits), value64);
}

void ReportRulesTest::hiddenFromLog_data()
{
    QTest::addColumn<QString>("line");
    // "all", "none", "compact" (both modes), "compact dispenser", "compact vacuum"
    QTest::addColumn<QString>("hiddenIn");

    const auto row = [](const char *name, const QString &line, const char *hiddenIn) {
        QTest::newRow(name) << line << QString::fromLatin1(hiddenIn);
    };
    row("command echo", QStringLiteral("📩 Получено: GET"), "all");
    // The echo mark hides a line only when it starts the line.
    row("echo mark not at the start", QStringLiteral("Ответ 📩"), "none");
    row("boot line", QStringLiteral("ESP-ROM:esp32c3-api1-20210207"), "all");
    row("boot register dump", QStringLiteral("Saved PC:0x40380000"), "all");
    row("settings saved", QStringLiteral("✅ Настройки сохранены"), "all");
    row("timer ready", QStringLiteral("✅ Таймер готов к работе"), "all");
    row("dispenser banner", QStringLiteral("▶ ДОЗАТОР"), "all");
    row("vacuum banner", QStringLiteral("▶ ВАКУУМАТОР"), "all");
    row("volume", QStringLiteral("🔊 Громкость: 5"), "all");
    row("masked number", QStringLiteral("🆔 Маскированный номер: 255"), "all");
    row("waiting estimate", QStringLiteral("⏳ ОЖИДАНИЕ: 7 СЕК"), "all");
    // The waiting estimate is hidden, but the idle state line sharing its word is kept, so that
    // word alone does not decide.
    row("idle state line", QStringLiteral("💤 ОЖИДАНИЕ"), "none");
    row("stop at", QStringLiteral("⏹ ОСТАНОВКА НА ПАУЗЕ"), "all");
    row("cycle time", QStringLiteral("⏱ Время: 3 сек"), "all");
    // Work-time statistics stay visible although the cycle-time line, which begins with the same
    // word, is hidden.
    row("work time statistics", QStringLiteral("Время работы: 10"), "none");
    row("run started", QStringLiteral("▶ ЦИКЛ ЗАПУЩЕН"), "all");
    row("all cycles done", QStringLiteral("✅ ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ"), "all");
    // The done and ready words also hide other forms that contain them; the next row, spelled with
    // Ё, is not matched.
    row("done as part of a word", QStringLiteral("ЦИКЛ ЗАВЕРШЕНО"), "all");
    row("ready as part of a word", QStringLiteral("ГОТОВО"), "all");
    row("vacuum done with Ё", QStringLiteral("ВАКУУМАТОР ЗАВЕРШЁН"), "none");
    row("profile loading", QStringLiteral("📦 Загружаем профиль 0805"), "all");
    // Rows marked compact are hidden only in compact view, whatever the mode.
    row("settings head", QStringLiteral("--- НАСТРОЙКИ ---"), "compact");
    row("settings loaded", QStringLiteral("✅ Настройки загружены"), "compact");
    row("range warning", QStringLiteral("❌ 1..3599 сек"), "compact");
    row("sound", QStringLiteral("🔊 Звук: ВКЛ"), "compact");
    row("work head", QStringLiteral("⏱ WORK: 500"), "compact");
    row("before start", QStringLiteral("📊 ДО СТАРТА: 3"), "compact");
    row("panel's own end line echoed", QStringLiteral("✅ Циклы завершены"), "compact");
    row("dispenser values with pin", QStringLiteral("📌 ДОЗАТОР: WORK=500"), "compact");
    // Without the pin mark, a value line is hidden in compact view only while its own mode is
    // selected: mode 0 for dispenser, 1 for vacuum. A line naming both modes is hidden in either.
    row("dispenser values", QStringLiteral("ДОЗАТОР: WORK=500"), "compact dispenser");
    row("vacuum values", QStringLiteral("ВАКУУМАТОР: WORK=30"), "compact vacuum");
    row("both modes' values", QStringLiteral("ДОЗАТОР: 1 ВАКУУМАТОР: 2"), "compact");
    // Mode-selection lines are never hidden, so the operator always sees mode changes.
    row("mode line dispenser", QStringLiteral("📌 РЕЖИМ: ДОЗАТОР"), "none");
    row("mode line vacuum", QStringLiteral("📌 РЕЖИМ: ВАКУУМАТОР"), "none");
    row("control mode", QStringLiteral("📌 РЕЖИМ РАБОТЫ: LINK"), "none");
    row("statistics", QStringLiteral("Запусков: 12"), "none");
    row("unknown", QStringLiteral("что-то новое"), "none");
}

void ReportRulesTest::hiddenFromLog()
{
    QFETCH(QString, line);
    QFETCH(QString, hiddenIn);

    // Each row is checked in all four combinations of compact flag and mode 0 or 1; rows marked
    // all must be hidden even outside compact view.
    const bool all = hiddenIn == QLatin1String("all");
    const bool compactBoth = hiddenIn == QLatin1String("compact");
    QCOMPARE(isHiddenFromLog(line, false, 0), all);
    QCOMPARE(isHiddenFromLog(line, false, 1), all);
    QCOMPARE(isHiddenFromLog(line, true, 0),
             all || compactBoth || hiddenIn == QLatin1String("compact dispenser"));
    QCOMPARE(isHiddenFromLog(line, true, 1),
             all || compactBoth || hiddenIn == QLatin1String("compact vacuum"));
}

void ReportRulesTest::settingsLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("values");

    const auto row = [](const char *name, const QString &line, const char *values) {
        QTest::newRow(name) << line << QString::fromUtf8(values);
    };
    // describe lists values in a fixed field order, not the order they appear in the line.
    row("dispenser report feeds four tests", QStringLiteral("📌 ДОЗАТОР: WORK=500 PAUSE=2 RESET=300 REPEAT=5"),
        "dispenserWork=500 pause=2 reset=300 repeat=5");
    row("vacuum report", QStringLiteral("📌 ВАКУУМАТОР: WORK: 30"), "vacuumWork=30");
    // A line naming both modes assigns its one work value to both.
    row("both modes named, one value", QStringLiteral("ДОЗАТОР: ВАКУУМАТОР: WORK=7"),
        "dispenserWork=7 vacuumWork=7");
    row("work head with colon", QStringLiteral("📌 ДОЗАТОР: ⏱ WORK :  1500 мс"), "dispenserWork=1500");
    // WORK is stored only when a mode name is on the line.
    row("work without a mode", QStringLiteral("⏱ WORK: 500"), "");
    // Zero work, pause and reset are treated as absent, while a zero repeat is stored.
    row("zero work, pause and release ignored", QStringLiteral("ДОЗАТОР: WORK=0 PAUSE=0 RESET=0"), "");
    row("zero repeat stored", QStringLiteral("🔄 REPEAT: 0"), "repeat=0");
    // Endless repeat is stored as 0 and wins over a number on the same line.
    row("endless repeat", QStringLiteral("🔄 REPEAT: БЕСКОНЕЧНО"), "repeat=0");
    row("endless wins over a number", QStringLiteral("REPEAT=5 (БЕСКОНЕЧ.)"), "repeat=0");
    row("repeat without a number", QStringLiteral("REPEAT: много"), "");
    row("pause with spaces", QStringLiteral("PAUSE = 3"), "pause=3");
    row("pause without a number", QStringLiteral("PAUSE=abc RESET=250"), "reset=250");
    row("largest pause", QStringLiteral("PAUSE=2147483647"), "pause=2147483647");
    // An overflowing pause reads 0 and is then dropped like any zero pause. For REPEAT, 0 is a
    // valid value, so forty digits store repeat=0.
    row("pause too large reads 0 and is ignored", QStringLiteral("PAUSE=2147483648"), "");
    row("forty-digit work ignored", QStringLiteral("ДОЗАТОР: WORK=") + FortyDigits, "");
    row("forty-digit repeat reads 0", QStringLiteral("REPEAT=") + FortyDigits, "repeat=0");
    row("non-ASCII digits are no number", QStringLiteral("PAUSE=\u0663 RESET=\uFF15"), "");
    // Reading stops at the first non-ASCII digit, keeping the 1 before it.
    row("non-ASCII digit ends the number", QStringLiteral("PAUSE=1\u0663"), "pause=1");
    // RESET must not match the start of RESETSTATS.
    row("reset statistics command is not a release value", QStringLiteral("RESETSTATS=1234"), "");
    row("mode dispenser", QStringLiteral("📌 РЕЖИМ: ДОЗАТОР"), "mode=0");
    row("mode vacuum", QStringLiteral("📌 РЕЖИМ: ВАКУУМАТОР"), "mode=1");
    // With both names after the mode head, the dispenser is chosen regardless of their order.
    row("dispenser tested first", QStringLiteral("РЕЖИМ: ВАКУУМАТОР → ДОЗАТОР"), "mode=0");
    row("control-mode line is no mode line", QStringLiteral("📌 РЕЖИМ РАБОТЫ: ДОЗАТОР"), "");
    row("mode word without the head", QStringLiteral("▶ ВАКУУМАТОР"), "");
    // A LIGHT number from 0 to 3 sets indication and the stop flag. The sound, reminder and mask
    // text after it then yields nothing.
    row("light number stops the line", QStringLiteral("💡 LIGHT 2 🔊 Напоминание: 5 Маска: 1"),
        "indication=2 stop");
    row("light zero", QStringLiteral("LIGHT0"), "indication=0 stop");
    // A LIGHT number above 3 is ignored, so the word BLUE gives indication 1 and the speaker
    // symbol still counts.
    row("light above 3 falls back to words", QStringLiteral("💡 LIGHT 7 BLUE 🔊"), "indication=1 soundOn");
    // The overflowing number reads 0, which is a valid indication, so it still stops the line.
    row("too large light number reads 0", QStringLiteral("LIGHT ") + FortyDigits, "indication=0 stop");
    row("indication word upper-cased", QStringLiteral("📌 ИНДИКАЦИЯ: Динамичный"), "indication=3");
    row("indication English word", QStringLiteral("📌 ИНДИКАЦИЯ: red"), "indication=2");
    // The result follows the order in which words are checked, not their order in the line: the
    // off word beats the blue word that precedes it.
    row("first row wins", QStringLiteral("📌 ИНДИКАЦИЯ: СИНИЙ ВЫКЛ"), "indication=0");
    row("indication without a known word", QStringLiteral("📌 ИНДИКАЦИЯ: ???"), "");
    // Indication words need the indication head or the light symbol to count.
    row("indication word without the head", QStringLiteral("Подсветка: синий"), "");
    row("indication by words goes on", QStringLiteral("💡 Выкл 🔇"), "indication=0 soundOff");
    row("sound on", QStringLiteral("Звук ВКЛ"), "soundOn");
    row("volume ticks sound", QStringLiteral("🔊 Громкость: 5"), "soundOn");
    // The speaker symbol sets soundOn by itself, as the volume row shows, so an off line with that
    // symbol sets both flags.
    row("sound off after on", QStringLiteral("🔊 Звук: ВЫКЛ"), "soundOn soundOff");
    row("sound off", QStringLiteral("Звук ВЫКЛ"), "soundOff");
    // The off word for the reminder is stored as 0 minutes.
    row("reminder off", QStringLiteral("⏳ Напоминание: ОТКЛ"), "reminder=0");
    row("reminder kept unclamped", QStringLiteral("⏳ Напоминание: 90 мин"), "reminder=90");
    row("reminder without a number", QStringLiteral("Напоминание: никогда"), "");
    // Mask digits go through formatMaskedId: 255 shows as 0X000000FF, and a number too large for
    // 32 bits keeps its digits.
    row("masked number", QStringLiteral("🆔 Маскированный номер: 255"), "id=0X000000FF");
    row("mask head", QStringLiteral("Маска: 123456"), "id=0X0001E240");
    row("masked number too large", QStringLiteral("Маска:99999999999"), "id=99999999999");
    row("mask without digits", QStringLiteral("Маска: ****"), "");
    row("one line feeding every test",
        QStringLiteral("ДОЗАТОР: WORK=5 PAUSE=6 RESET=7 REPEAT=8 РЕЖИМ: ДОЗАТОР ИНДИКАЦИЯ RED Звук: ВКЛ "
                       "Напоминание: 9 Маска: 10"),
        "dispenserWork=5 pause=6 reset=7 repeat=8 mode=0 indication=2 soundOn reminder=9 id=0X0000000A");
}

void ReportRulesTest::settingsLine()
{
    QFETCH(QString, line);
    QFETCH(QString, values);
    QCOMPARE(describe(parseSettingsLine(line)), values);
}

void ReportRulesTest::maskedId_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("shown");

    // Values up to 2147483647 are shown as 0X plus eight upper-case hex digits: 123456 is 0x1E240,
    // padded to 0X0001E240. Anything larger is returned as received.
    QTest::newRow("zero") << "0"
                          << "0X00000000";
    QTest::newRow("letters upper case") << "255"
                                        << "0X000000FF";
    QTest::newRow("six hex digits") << "123456"
                                    << "0X0001E240";
    QTest::newRow("largest 32-bit") << "2147483647"
                                    << "0X7FFFFFFF";
    QTest::newRow("leading zeros") << "0000000000000016"
                                   << "0X00000010";
    QTest::newRow("too large, digits as received") << "2147483648"
                                                   << "2147483648";
    QTest::newRow("forty digits as received") << FortyDigits << FortyDigits;
}

void ReportRulesTest::maskedId()
{
    QFETCH(QString, digits);
    QFETCH(QString, shown);
    QCOMPARE(formatMaskedId(digits), shown);
}

void ReportRulesTest::statisticsLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("meaning");

    const auto row = [](const char *name, const QString &line, const char *meaning) {
        QTest::newRow(name) << line << QString::fromLatin1(meaning);
    };
    // Dates must be DD.MM.YYYY with two-digit day and month and form a real calendar date. A
    // recognised head with a bad or missing date is Consumed, not NotStatistics.
    row("first start", QStringLiteral("📅 Дата первого запуска: 05.03.2024"), "first start 2024-03-05");
    row("first start on a leap day", QStringLiteral("📅 Дата первого запуска:29.02.2024"),
        "first start 2024-02-29");
    row("impossible day", QStringLiteral("📅 Дата первого запуска: 31.02.2024"), "consumed");
    row("no leap day", QStringLiteral("📅 Дата первого запуска: 29.02.2023"), "consumed");
    row("month 13", QStringLiteral("📅 Дата первого запуска: 01.13.2024"), "consumed");
    row("day 0", QStringLiteral("📅 Дата первого запуска: 00.01.2024"), "consumed");
    row("year 0", QStringLiteral("📅 Дата первого запуска: 01.01.0000"), "consumed");
    row("short date form", QStringLiteral("📅 Дата первого запуска: 5.3.2024"), "consumed");
    row("not set", QStringLiteral("📅 Дата первого запуска: не установлена"), "consumed");
    // The first-start head counts only with the calendar mark before it.
    row("first start without the calendar mark", QStringLiteral("Дата первого запуска: 05.03.2024"),
        "not statistics");
    row("period start", QStringLiteral("📅 Начало статистики: 01.01.2025"), "period start 2025-01-01");
    row("impossible period start", QStringLiteral("📅 Начало статистики: 31.04.2025"), "consumed");
    row("reset confirmed", QStringLiteral("✅ Статистика сброшена"), "reset");
    row("starts", QStringLiteral("🚀 Запусков: 12"), "starts 12");
    // Counter heads are found anywhere in the line, with or without a space before the number.
    row("starts inside text", QStringLiteral("всего Запусков:12 раз"), "starts 12");
    // Starts is tested before cycles, so a starts head without a number consumes the line even
    // though a cycles value follows.
    row("starts without a number", QStringLiteral("Запусков: нет Циклов: 5"), "consumed");
    row("starts tested before cycles", QStringLiteral("Циклов: 5 Запусков: 7"), "starts 7");
    // Counters are read as 64-bit, so 3000000000 is kept, while forty digits overflow and read 0.
    row("starts beyond 32 bits", QStringLiteral("Запусков: 3000000000"), "starts 3000000000");
    row("starts beyond 64 bits read 0", QStringLiteral("Запусков: ") + FortyDigits, "starts 0");
    row("cycles", QStringLiteral("🔁 Циклов: 4711"), "cycles 4711");
    // Work time arrives in seconds and is stored in ms: 3725 becomes 3725000. 9223372036854775 ×
    // 1000 still fits in qint64, but one more second does not and reads 0.
    row("work time in ms", QStringLiteral("⏱ Время работы: 3725"), "work ms 3725000");
    row("work time beyond 32-bit ms", QStringLiteral("Время работы: 4294968"), "work ms 4294968000");
    row("largest work time", QStringLiteral("Время работы: 9223372036854775"), "work ms 9223372036854775000");
    row("work time overflowing ms reads 0", QStringLiteral("Время работы: 9223372036854776"), "work ms 0");
    row("work time without a number", QStringLiteral("Время работы: —"), "consumed");
    row("stops", QStringLiteral("⏹ Остановок: 3"), "stops 3");
    // Work time is tested before stops, so its missing number consumes the line.
    row("work time tested before stops", QStringLiteral("Остановок: 3 Время работы: x"), "consumed");
    // Date heads are tested before counters, so an impossible date consumes the line despite the
    // valid starts count.
    row("date decides before the counters", QStringLiteral("📅 Дата первого запуска: 31.02.2024 Запусков: 5"),
        "consumed");
    row("first start before period start",
        QStringLiteral("📅 Начало статистики: 01.01.2025 📅 Дата первого запуска: 05.03.2024"),
        "first start 2024-03-05");
    row("period start before reset", QStringLiteral("✅ Статистика сброшена 📅 Начало статистики: 02.01.2025"),
        "period start 2025-01-02");
    row("cycle time line is not statistics", QStringLiteral("⏱ Время: 3 сек"), "not statistics");
}

void ReportRulesTest::statisticsLine()
{
    QFETCH(QString, line);
    QFETCH(QString, meaning);
    QCOMPARE(describe(parseStatisticsLine(line)), meaning);
}

void ReportRulesTest::estimate_data()
{
    QTest::addColumn<int>("normalWork");
    QTest::addColumn<int>("normalRepeat");
    QTest::addColumn<int>("boostWork");
    QTest::addColumn<int>("boostRepeat");
    QTest::addColumn<int>("resetMs");
    QTest::addColumn<int>("pauseSeconds");
    QTest::addColumn<bool>("withBoost");
    QTest::addColumn<QString>("line");

    // One cycle lasts work ms + reset ms + pause s × 1000. Here that is 500 + 1000 + 1000 = 2500
    // ms, printed as 2.500; three cycles give 7.5 s with one decimal.
    QTest::newRow("several cycles") << 500 << 3 << 0 << 0 << 1000 << 1 << false
                                    << QStringLiteral("⏳ ОЖИДАНИЕ: 7.5 СЕК (3 цикла × 2.500 СЕК)");
    // Counts 1 and 0 use one form of the cycle word, while 2, 3 and 2147483647 use another.
    QTest::newRow("one cycle") << 500 << 1 << 0 << 0 << 1000 << 1 << false
                               << QStringLiteral("⏳ ОЖИДАНИЕ: 2.5 СЕК (1 цикл × 2.500 СЕК)");
    QTest::newRow("endless") << 500 << 0 << 0 << 0 << 1000 << 1 << false
                             << QStringLiteral("⏳ ОЖИДАНИЕ: 0.0 СЕК (0 цикл × 2.500 СЕК)");
    // 1234 + 300 + 0 = 1534 ms per cycle, and 2 × 1534 = 3068 ms rounds to 3.1 s.
    QTest::newRow("rounded") << 1234 << 2 << 0 << 0 << 300 << 0 << false
                             << QStringLiteral("⏳ ОЖИДАНИЕ: 3.1 СЕК (2 цикла × 1.534 СЕК)");
    // Normal: 800 + 1000 + 1000 = 2800 ms × 7 = 19600. Boost: 3200 ms × 3 = 9600. The total of
    // 29200 ms prints as 29.2.
    QTest::newRow("with boost")
        << 800 << 7 << 1200 << 3 << 1000 << 1 << true
        << QStringLiteral("⏳ ОЖИДАНИЕ: 29.2 СЕК (всего: 7 обычных × 2.800 СЕК + 3 усиленных × 3.200 СЕК)");
    // A cycle of 2147483647 ms times 2147483647 repeats must not overflow int; only the digits
    // shown here are expected.
    QTest::newRow("large values") << 2147483647 << 2147483647 << 0 << 0 << 0 << 0 << false
                                  << QStringLiteral("⏳ ОЖИДАНИЕ: 4611686014132420.0 СЕК "
                                                    "(2147483647 цикла × 2147483.647 СЕК)");
}

void ReportRulesTest::estimate()
{
    QFETCH(int, normalWork);
    QFETCH(int, normalRepeat);
    QFETCH(int, boostWork);
    QFETCH(int, boostRepeat);
    QFETCH(int, resetMs);
    QFETCH(int, pauseSeconds);
    QFETCH(bool, withBoost);
    QFETCH(QString, line);

    RunPlan plan;
    plan.normalWork = normalWork;
    plan.normalRepeat = normalRepeat;
    plan.boostWork = boostWork;
    plan.boostRepeat = boostRepeat;
    plan.resetMs = resetMs;
    plan.pauseSeconds = pauseSeconds;

    // The operator's locale writes decimals with a comma; the panel's line does not.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        // setDefault changes the process-wide default locale; the cleanup slot resets it to C
        // after this test.
        QLocale::setDefault(locale);
        QCOMPARE(estimateLine(plan, withBoost), line);
    }
}

void ReportRulesTest::runWorkTime_data()
{
    QTest::addColumn<int>("normalWork");
    QTest::addColumn<int>("boostWork");
    QTest::addColumn<int>("resetMs");
    QTest::addColumn<int>("pauseSeconds");
    QTest::addColumn<qint64>("normalRepeats");
    QTest::addColumn<qint64>("boostRepeats");
    QTest::addColumn<qint64>("ms");

    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr int intMax = std::numeric_limits<int>::max();
    // 2.8 s × 7 in floating point is 19.599999…: whole milliseconds must not lose one.
    QTest::newRow("normal and boost phases")
        << 800 << 1200 << 1000 << 1 << qint64(7) << qint64(3) << qint64(29200);
    // 500 + 1000 + 1000 = 2500 ms per cycle × 3 = 7500 ms.
    QTest::newRow("no boost") << 500 << 0 << 1000 << 1 << qint64(3) << qint64(0) << qint64(7500);
    QTest::newRow("nothing run") << 500 << 1200 << 1000 << 1 << qint64(0) << qint64(0) << qint64(0);
    // 1000 ms × 5000000 = 5000000000 ms, which needs 64 bits.
    QTest::newRow("beyond 32 bits") << 1000 << 0 << 0 << 0 << qint64(5000000) << qint64(0)
                                    << qint64(5000000000);
    // With every member at int max, the product far exceeds qint64, and the result saturates at
    // the qint64 maximum instead of wrapping.
    QTest::newRow("largest members") << intMax << intMax << intMax << intMax << qint64(intMax)
                                     << qint64(intMax) << max;
    // Each phase alone is 9223372036854775 × 1000 ms, just under the maximum; their sum overflows
    // and is clamped to the maximum as well.
    QTest::newRow("sum beyond 64 bits") << 1000 << 1000 << 0 << 0 << max / 1000 << max / 1000 << max;
}

void ReportRulesTest::runWorkTime()
{
    QFETCH(int, normalWork);
    QFETCH(int, boostWork);
    QFETCH(int, resetMs);
    QFETCH(int, pauseSeconds);
    QFETCH(qint64, normalRepeats);
    QFETCH(qint64, boostRepeats);
    QFETCH(qint64, ms);

    RunPlan plan;
    plan.normalWork = normalWork;
    plan.boostWork = boostWork;
    plan.resetMs = resetMs;
    plan.pauseSeconds = pauseSeconds;
    QCOMPARE(runWorkTimeMs(plan, normalRepeats, boostRepeats), ms);
}

RUZIRO_TEST_MAIN(ReportRulesTest)
#include "tst_reportrules.moc"
