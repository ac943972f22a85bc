/*
 * Turns the device's text report lines into values: log filtering, settings updates, statistics
 * entries, a waiting-time estimate and a run's work time. Numbers come from regular expressions
 * that capture ASCII digits, and readDecimal reads them with an overflow check, so no reader
 * wraps. The parsers test fragments in a fixed order, and the first matching fragment often
 * decides what the line means. The functions keep no state beyond their static, once-compiled
 * expressions and fragment tables.
 */
#include "reportrules.h"

#include <QRegularExpression>
#include <QStringView>
#include <limits>

namespace ReportRules {

namespace {

// The device writes ASCII digits. The expressions capture [0-9] rather than \d so that
// no other script's digits can ever reach the number reader, whatever the options.
std::optional<qint64> readDecimal(QStringView digits, qint64 max)
{
    // Empty input is rejected here, so readNumber gives 0 for an empty capture.
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        // Any character that is not an ASCII digit, a sign or space included, rejects the whole
        // text rather than ending the number.
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const int digit = u - u'0';
        // Checked before multiplying, so value never exceeds max. With the int limit 2147483647,
        // value 214748364 takes digit 7 (bound 214748364) but not digit 8 (bound 214748363).
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A linear scan of a fixed fragment table; the array size is deduced, so the tables need no count.
template <std::size_t N> bool containsAny(const QString &line, const QStringView (&fragments)[N])
{
    for (const QStringView fragment : fragments) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

// The first number captured by `expression` in `line`, if it matches.
std::optional<int> capturedNumber(const QRegularExpression &expression, const QString &line)
{
    const QRegularExpressionMatch match = expression.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // An overflowing capture reads as 0 rather than failing, so callers that need a positive value
    // test for it.
    return readNumber(match.capturedView(1));
}

std::optional<qint64> capturedNumber64(const QRegularExpression &expression, const QString &line)
{
    const QRegularExpressionMatch match = expression.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return readNumber64(match.capturedView(1));
}

// dd.MM.yyyy from the three groups; an invalid QDate when the date cannot exist.
QDate capturedDate(const QRegularExpressionMatch &match)
{
    // Group 1 is the day and group 3 the year, reordered into QDate's year, month, day; 31.02.2024
    // gives an invalid date.
    return QDate(readNumber(match.capturedView(3)), readNumber(match.capturedView(2)),
                 readNumber(match.capturedView(1)));
}

} // namespace

int readNumber(QStringView digits)
{
    // readDecimal is bounded by the int limit here, so the cast cannot truncate; overflow or junk
    // gives 0.
    return int(readDecimal(digits, std::numeric_limits<int>::max()).value_or(0));
}

qint64 readNumber64(QStringView digits)
{
    return readDecimal(digits, std::numeric_limits<qint64>::max()).value_or(0);
}

bool isHiddenFromLog(const QString &line, bool compactLog, int mode)
{
    // Boot lines of the device's microcontroller and its cycle chatter, which the panel
    // replaces by its own short messages.
    static const QStringView alwaysHidden[] = {
        u"Настройки сохранены",
        u"Saved PC:",
        u"ESP-ROM:",
        u"Таймер готов к работе",
        u"▶ ДОЗАТОР",
        u"▶ ВАКУУМАТОР",
        u"🔊 Громкость:",
        u"🆔 Маскированный номер:",
        u"ПРИНУДИТЕЛЬНАЯ ОСТАНОВКА",
        u"ОТРАБОТКА СБРОСА",
        u"⏹ ОСТАНОВКА НА",
        u"Время:",
        u"ОСТАНОВЛЕН ПОСЛЕ СБРОСА",
        u"--- ЗАПУСК ЦИКЛА ---",
        u"▶ Режим:",
        u"▶ ЦИКЛ ЗАПУЩЕН",
        u"ВСЕ ЦИКЛЫ ЗАВЕРШЕНЫ",
        u"ЗАВЕРШЕН",
        u"ГОТОВ",
        u"📦 Выбрана группа",
        u"📦 Загружаем профиль",
        u"⏳ ОЖИДАНИЕ:",
    };
    // The settings report, which the compact log shows through the widgets instead.
    static const QStringView compactHidden[] = {
        u"--- НАСТРОЙКИ ---", u"📌 ДОЗАТОР:",          u"📌 ВАКУУМАТОР:",     u"⏱ WORK:",
        u"🔄 REPEAT:",         u"📌 ИНДИКАЦИЯ:",        u"🔊 Звук:",           u"⏳ Напоминание:",
        u"📊 ДО СТАРТА:",      u"Настройки загружены", u"✅ Циклы завершены", u"❌ 1..3599 сек",
    };

    // A line starting with 📩, or holding any always-hidden fragment, is hidden in both log modes.
    if (line.startsWith(u"📩") || containsAny(line, alwaysHidden))
        return true;
    if (!compactLog)
        return false;
    // In compact mode the settings report fragments are hidden next; with a mode other than 0 or 1
    // the value-line test below is skipped.
    if (containsAny(line, compactHidden))
        return true;
    // The current mode's own value lines; the other mode's stay visible.
    if (mode == 1)
        return line.contains(u"ВАКУУМАТОР:");
    if (mode == 0)
        return line.contains(u"ДОЗАТОР:");
    return false;
}

SettingsUpdate parseSettingsLine(const QString &line)
{
    static const QRegularExpression workExpression(QStringLiteral("WORK\\s*[=:]\\s*([0-9]+)"));
    static const QRegularExpression pauseExpression(QStringLiteral("PAUSE\\s*[=:]\\s*([0-9]+)"));
    static const QRegularExpression resetExpression(QStringLiteral("RESET\\s*[=:]\\s*([0-9]+)"));
    static const QRegularExpression repeatExpression(QStringLiteral("REPEAT\\s*[=:]\\s*([0-9]+)"));
    static const QRegularExpression lightExpression(QStringLiteral("LIGHT\\s*([0-9]+)"));
    static const QRegularExpression reminderExpression(QStringLiteral("Напоминание:\\s*([0-9]+)"));
    static const QRegularExpression idExpression(
        QStringLiteral("(?:Маска:|Маскированный номер:)\\s*([0-9]+)"));

    SettingsUpdate update;

    // The work value: a line may name both modes, and then it sets both.
    if (line.contains(u"WORK")) {
        // The mode words present decide which mode gets the value. A WORK line naming neither mode
        // is ignored, as is a value of 0 or one too large for int, which reads as 0.
        const bool dispenser = line.contains(u"ДОЗАТОР:");
        const bool vacuum = line.contains(u"ВАКУУМАТОР:");
        if (dispenser || vacuum) {
            const std::optional<int> work = capturedNumber(workExpression, line);
            if (work && *work > 0) {
                if (dispenser)
                    update.dispenserWork = work;
                if (vacuum)
                    update.vacuumWork = work;
            }
        }
    }

    // PAUSE and RESET take only positive values; 0, overflow and a missing number leave the mirror
    // unchanged.
    if (line.contains(u"PAUSE")) {
        const std::optional<int> pause = capturedNumber(pauseExpression, line);
        if (pause && *pause > 0)
            update.pauseSeconds = pause;
    }

    if (line.contains(u"RESET")) {
        const std::optional<int> reset = capturedNumber(resetExpression, line);
        if (reset && *reset > 0)
            update.resetMs = reset;
    }

    // 0 is a valid repeat count: endless.
    if (line.contains(u"REPEAT")) {
        // The endless word wins over any number on the line; otherwise a REPEAT without a matching
        // number leaves repeat absent.
        if (line.contains(u"БЕСКОНЕЧ")) // also covers БЕСКОНЕЧНО
            update.repeat = 0;
        else
            update.repeat = capturedNumber(repeatExpression, line);
    }

    if (line.contains(u"РЕЖИМ:")) {
        // ДОЗАТОР is tested first, so a line naming both modes selects 0.
        if (line.contains(u"ДОЗАТОР"))
            update.mode = 0;
        else if (line.contains(u"ВАКУУМАТОР"))
            update.mode = 1;
    }

    if (line.contains(u"ИНДИКАЦИЯ") || line.contains(u"LIGHT") || line.contains(u"💡")) {
        const std::optional<int> light = capturedNumber(lightExpression, line);
        // readNumber never goes below 0, so the bounds leave 0 to 3; a LIGHT value of 4 or more
        // falls through to the word test.
        if (light && *light >= 0 && *light <= 3) {
            update.indication = light;
            update.stopAfterIndication = true;
            // Returning here skips the sound, reminder and masked-number tests for this line.
            return update;
        }
        // Without a usable number the device's wording decides, rows in index order.
        static const QStringView words[4][2] = {
            {u"ВЫКЛ", u"OFF"},
            {u"СИНИЙ", u"BLUE"},
            {u"КРАСНЫЙ", u"RED"},
            {u"ДИНАМИЧ", u"DYNAMIC"},
        };
        const QString upper = line.toUpper();
        // The loop stops at the first row that matches, so a line with both OFF and RED gives 0.
        for (int index = 0; index < 4 && !update.indication; ++index) {
            if (upper.contains(words[index][0]) || upper.contains(words[index][1]))
                update.indication = index;
        }
    }

    // Both may hold for one line; the window applies "on" first, so "off" wins.
    update.soundOn = line.contains(u"Звук: ВКЛ") || line.contains(u"Звук ВКЛ") || line.contains(u"🔊");
    update.soundOff = line.contains(u"Звук: ВЫКЛ") || line.contains(u"Звук ВЫКЛ") || line.contains(u"🔇");

    if (line.contains(u"Напоминание:")) {
        // ОТКЛ anywhere on the line gives 0; otherwise a reminder line without a number leaves the
        // value absent.
        if (line.contains(u"ОТКЛ"))
            update.reminderMinutes = 0;
        else
            update.reminderMinutes = capturedNumber(reminderExpression, line);
    }

    if (line.contains(u"Маска:") || line.contains(u"Маскированный номер:")) {
        const QRegularExpressionMatch match = idExpression.match(line);
        // A masked-number line whose digits do not follow the label leaves maskedId absent.
        if (match.hasMatch())
            update.maskedId = formatMaskedId(match.captured(1));
    }

    return update;
}

QString formatMaskedId(const QString &digits)
{
    // Bounded by the int limit, so the hex form never needs more than eight digits: "255" gives
    // 0x000000ff, upper-cased whole to 0X000000FF.
    const std::optional<qint64> value = readDecimal(digits, std::numeric_limits<int>::max());
    if (!value)
        return digits;
    return (QStringLiteral("0x") + QString::number(*value, 16).rightJustified(8, u'0')).toUpper();
}

StatisticsLine parseStatisticsLine(const QString &line)
{
    static const QRegularExpression firstStartExpression(
        QStringLiteral("Дата первого запуска:\\s*([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})"));
    static const QRegularExpression periodStartExpression(
        QStringLiteral("Начало статистики:\\s*([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})"));
    static const QRegularExpression startsExpression(QStringLiteral("Запусков:\\s*([0-9]+)"));
    static const QRegularExpression cyclesExpression(QStringLiteral("Циклов:\\s*([0-9]+)"));
    static const QRegularExpression workTimeExpression(QStringLiteral("Время работы:\\s*([0-9]+)"));
    static const QRegularExpression stopsExpression(QStringLiteral("Остановок:\\s*([0-9]+)"));

    StatisticsLine result;

    // The first fragment found decides; a fragment without a usable value still takes
    // the line, so that the later tests never see it.
    const auto dateLine = [&](const QRegularExpression &expression, StatisticsLine::Kind kind) {
        const QRegularExpressionMatch match = expression.match(line);
        const QDate date = match.hasMatch() ? capturedDate(match) : QDate();
        // An impossible date (31.02.) must not wipe the date already held.
        result.kind = date.isValid() ? kind : StatisticsLine::Consumed;
        result.date = date;
        return result;
    };
    const auto numberLine = [&](const QRegularExpression &expression, StatisticsLine::Kind kind) {
        const std::optional<qint64> number = capturedNumber64(expression, line);
        // Only a missing match makes the line Consumed; an overflowing count reads as 0 and is
        // still reported under its kind.
        result.kind = number ? kind : StatisticsLine::Consumed;
        result.value = number.value_or(0);
        return result;
    };

    // The date lines are tested first, so a line carrying a date label and a counter label is read
    // as a date.
    if (line.contains(u"📅 Дата первого запуска:"))
        return dateLine(firstStartExpression, StatisticsLine::FirstStart);
    if (line.contains(u"📅 Начало статистики:"))
        return dateLine(periodStartExpression, StatisticsLine::PeriodStart);
    if (line.contains(u"✅ Статистика сброшена")) {
        result.kind = StatisticsLine::ResetConfirmed;
        return result;
    }
    if (line.contains(u"Запусков:"))
        return numberLine(startsExpression, StatisticsLine::Starts);
    if (line.contains(u"Циклов:"))
        return numberLine(cyclesExpression, StatisticsLine::Cycles);
    if (line.contains(u"Время работы:")) {
        // The device counts whole seconds; the panel holds milliseconds.
        numberLine(workTimeExpression, StatisticsLine::WorkTime);
        // A seconds count above the limit divided by 1000 would overflow when scaled, so it gives
        // 0; for example 90 becomes 90000 ms.
        if (result.value > std::numeric_limits<qint64>::max() / 1000)
            result.value = 0;
        else
            result.value *= 1000;
        return result;
    }
    if (line.contains(u"Остановок:"))
        return numberLine(stopsExpression, StatisticsLine::Stops);
    // No statistics fragment: NotStatistics, with value 0 and an invalid date.
    return result;
}

QString estimateLine(const RunPlan &plan, bool withBoost)
{
    // Fixed point with a point as decimal separator, whatever the operator's locale.
    const auto seconds = [](double value, int decimals) {
        return QString::number(value, 'f', decimals);
    };

    // resetMs 1000, pauseSeconds 1 and normalWork 1000 give a 3 s cycle; two repeats print 6.0
    // СЕК, with 3.000 СЕК per cycle.
    const double release = plan.resetMs / 1000.0;
    const double pause = plan.pauseSeconds;
    const double normalCycle = plan.normalWork / 1000.0 + release + pause;

    if (withBoost) {
        const double boostCycle = plan.boostWork / 1000.0 + release + pause;
        const double total = plan.normalRepeat * normalCycle + plan.boostRepeat * boostCycle;
        return QStringLiteral("⏳ ОЖИДАНИЕ: %1 СЕК (всего: %2 обычных × %3 СЕК + %4 усиленных × %5 СЕК)")
            .arg(seconds(total, 1), QString::number(plan.normalRepeat), seconds(normalCycle, 3),
                 QString::number(plan.boostRepeat), seconds(boostCycle, 3));
    }
    const double total = plan.normalRepeat * normalCycle;
    // The suffix а is appended only when more than one cycle is planned.
    return QStringLiteral("⏳ ОЖИДАНИЕ: %1 СЕК (%2 цикл%3 × %4 СЕК)")
        .arg(seconds(total, 1), QString::number(plan.normalRepeat),
             plan.normalRepeat > 1 ? QStringLiteral("а") : QString(), seconds(normalCycle, 3));
}

namespace {

qint64 saturatingProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    // The compiler builtin reports overflow without undefined behaviour; the clamp takes the sign
    // the true product would have.
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Signed addition can only overflow when both operands share a sign, so a's sign picks the
    // limit.
    return a < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

} // namespace

qint64 runWorkTimeMs(const RunPlan &plan, qint64 normalRepeats, qint64 boostRepeats)
{
    // Every part of a cycle is a whole number of milliseconds, so the product is exact
    // in integers; in floating point 2.8 s × 7 × 1000 truncates to 19599 ms.
    const qint64 common = qint64(plan.resetMs) + qint64(plan.pauseSeconds) * 1000;
    const qint64 normalCycleMs = qint64(plan.normalWork) + common;
    const qint64 boostCycleMs = qint64(plan.boostWork) + common;
    // Each phase saturates on its own before the sum, so a huge repeat count gives the qint64
    // maximum rather than a wrapped negative.
    return saturatingSum(saturatingProduct(normalCycleMs, normalRepeats),
                         saturatingProduct(boostCycleMs, boostRepeats));
}

} // namespace ReportRules
